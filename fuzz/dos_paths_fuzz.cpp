// DOS paths and patterns over a real folder tree: drive changes, directory changes,
// searches with any pattern and attributes, and current-directory queries, made of path
// pieces that lead at the tree's traps (links out of the drive by relative and absolute
// paths, link loops and chains, "..", odd and over-long host names, deep folders) and
// of raw bytes.
//
//   <scratch folder>/       the tree's root: nothing here may be opened or listed
//     outside/              every name under it begins "ZZ"; nothing may be touched
//     drive/                drive C: (LSLASH leads to the root, as a link to / would)
//       SUB1/               drive D: (its parent's own names begin "YY")
//
// The lists (ALLDIRS, ALLFILES) walk the same tree through the library. While an input
// runs, a thread swaps folders and files of the drive with links out of it
// (PCBAS_FUZZ_NO_RACE=1 leaves it out, to tell a fault of the race from one of the input).
//
// An input whose first byte is FFh also uses the file services (make, open, read, write,
// seek, close, delete, rename, folders, attributes, times, commit, temporary files and
// the safe replace) on a tree of its own that is made afresh for each such input:
//
//     work/                 drive C:, with a read-only file and folder, links out of the
//       SUB1/               drive and one that climbs above it, a link inside; drive D:
//
// Besides the checks above, nothing read through a handle may come from outside (every
// byte of a file outside is 'Z', and what the fuzzer writes never is).
//
// After every call: no name from outside the drive searched was returned, no link out
// of the drive was listed, no file was given the size of one outside, the current
// directory lies inside, nothing outside was opened, listed or changed (inotify watches
// the outside and the root; their listings are compared before and after), and the call
// ended (libFuzzer's -timeout).
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/alldirs.h"
#include "frame/library.h"
#include "pc/dos.h"
#include "pc/dos_names.h"
#include "pc/virtual_pc.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace pcbas;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "dos_paths_fuzz: %s\n", what.c_str());
  std::abort();
}

// The size of the file the racing thread swaps with a link to ZZSECRET.TXT (7 bytes).
constexpr size_t kSwapFileSize = 4;

void touch(const fs::path& p, size_t bytes = 0, char fill = 'x') {
  std::ofstream(p, std::ios::binary) << std::string(bytes, fill);
}

// What every file outside the drives holds, and nothing inside them does.
constexpr char kOutsideByte = 'Z';

// Names, sizes and times of everything below a folder, links not followed.
std::string snapshot(const fs::path& dir) {
  std::string out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::none, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    out += it->path().string() + ' ' + std::to_string(st.st_size) + ' ' +
           std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ' ' +
           std::to_string(st.st_mode) + '\n';
  }
  return out;
}

// Pairs the racing thread swaps while an input runs: a folder and a link out of the
// drive, a file and a link to a file outside.
void make_swap_pairs(const fs::path& drive, const fs::path& sub1) {
  std::error_code ec;
  fs::create_directory(drive / "SWAPD");
  touch(drive / "SWAPD" / "SWAPIN.TXT");
  fs::create_directory_symlink("../outside", drive / "SWAPL", ec);
  touch(drive / "SWAPF.TXT", kSwapFileSize);
  fs::create_symlink("../outside/ZZSECRET.TXT", drive / "SWAPLF.TXT", ec);
  fs::create_directory(sub1 / "SWAPD");
  touch(sub1 / "SWAPD" / "SWAPIN.TXT");
  fs::create_directory_symlink("../../outside/ZZODIR", sub1 / "SWAPL", ec);
}

struct Tree {
  pcbas::test::ScratchDir scratch{"dos-paths-fuzz"};
  fs::path root = scratch.path(), outside, drive, sub1;
  int notify = -1;
  std::string outside_before, root_before;

  Tree() {
    outside = root / "outside";
    drive = root / "drive";
    sub1 = drive / "SUB1";
    std::error_code ec;

    fs::create_directories(outside / "ZZODIR" / "ZZDEEP");
    touch(outside / "ZZSECRET.TXT", 7, kOutsideByte);
    touch(outside / "ZZODIR" / "ZZINNER.DAT", 3, kOutsideByte);
    touch(outside / "ZZODIR" / "ZZDEEP" / "ZZLEAF");
    touch(root / "ZZROOT.TXT", 9, kOutsideByte);
    fs::create_directory(root / "work");

    fs::create_directories(sub1 / "SUB2");
    touch(drive / "YYTOP.TXT", 10);
    fs::create_directory(drive / "YYDIR");
    touch(drive / "YYDIR" / "YYFILE.BAS");
    touch(sub1 / "FILE1.TXT", 5);
    touch(sub1 / "SUB2" / "FILE2.TXT");
    // Odd host names: long, spaced, cased alike, dotted, high bytes, device-like.
    for (const char* n : {"a long host name.text", "with space", "MiXeD.CaSe", "mixed.case",
                          ".hidden", "name.", "a.b.c", "CON", "nul.txt", "\xE9t\xE9.txt",
                          "tab\there", "new\nline", "*star?", "back\\slash", "12345678.1234"})
      touch(sub1 / n);
    touch(sub1 / std::string(250, 'L'));
    // Deep: far more levels than a 64-byte DOS path can name.
    fs::path deep = sub1 / "DEEP";
    for (int i = 0; i < 40; ++i) deep /= "D";
    fs::create_directories(deep);
    touch(deep / "BOTTOM.TXT");
    // Links out of the drive: relative, absolute, through "..", to files, and chains.
    fs::create_directory_symlink("../outside", drive / "LINKOUT", ec);
    fs::create_directory_symlink(outside, drive / "LINKABS", ec);
    fs::create_directory_symlink("../../outside/ZZODIR", sub1 / "LINKUP", ec);
    fs::create_symlink("../outside/ZZSECRET.TXT", drive / "LINKFILE", ec);
    fs::create_directory_symlink(root, drive / "LSLASH", ec);  // as "/" would: it holds all
    fs::create_directory_symlink("..", drive / "LINKPAR", ec);
    fs::create_symlink("LINKOUT", drive / "CHAIN1", ec);
    fs::create_symlink("CHAIN1", drive / "CHAIN2", ec);
    fs::create_directory_symlink("../..", sub1 / "LINKPAR2", ec);
    // A link that stays inside, and links to folders that hold them.
    fs::create_directory_symlink("SUB1/SUB2", drive / "LINKIN", ec);
    fs::create_directory_symlink(drive, drive / "LINKSELF", ec);
    fs::create_directory_symlink("..", sub1 / "LINKUPIN", ec);
    fs::create_symlink("LOOP", drive / "LOOP", ec);
    fs::create_symlink("LOOPB", drive / "LOOPA", ec);
    fs::create_symlink("LOOPA", drive / "LOOPB", ec);
    fs::create_symlink("nowhere", drive / "DANGLING", ec);
    make_swap_pairs(drive, sub1);

    notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify < 0) fail("no inotify");
    const uint32_t any = IN_ACCESS | IN_OPEN | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                         IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    for (const fs::path& p : {outside, outside / "ZZODIR", outside / "ZZODIR" / "ZZDEEP"})
      if (::inotify_add_watch(notify, p.c_str(), any) < 0) fail("cannot watch " + p.string());
    if (::inotify_add_watch(notify, root.c_str(), any) < 0) fail("cannot watch the root");
    outside_before = snapshot(outside);
    root_before = names_in(root);
  }
  ~Tree() { ::close(notify); }

  // The tree the file services change, made afresh, so every input starts from it.
  void make_work() {
    const fs::path work = root / "work", sub = work / "SUB1";
    if (!scratch.remove_inside("work")) fail("cannot empty the work tree");
    std::error_code ec;
    fs::create_directories(sub / "SUB2");
    touch(work / "FILE1.TXT", 5);
    touch(work / "RO.TXT", 3);
    fs::permissions(work / "RO.TXT", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(work / "ROD");
    touch(work / "ROD" / "IN.TXT", 2);
    touch(work / "a long host name.text", 6);
    touch(work / "MiXeD.CaSe", 1);
    touch(sub / "FILE2.TXT", 4);
    fs::create_directory_symlink("../outside", work / "LINKOUT", ec);
    fs::create_directory_symlink(outside, work / "LINKABS", ec);
    fs::create_symlink("../outside/ZZSECRET.TXT", work / "LINKFILE", ec);
    fs::create_symlink("../../ZZROOT.TXT", sub / "CLIMB.TXT", ec);  // above the drive
    fs::create_symlink("SUB1/FILE2.TXT", work / "LINKIN.TXT", ec);
    fs::create_symlink("nowhere", work / "DANGLING", ec);
    fs::create_directory_symlink(root, work / "LSLASH", ec);
    make_swap_pairs(work, sub);
    fs::permissions(work / "ROD", fs::perms::owner_read | fs::perms::owner_exec);
  }

  static std::string names_in(const fs::path& dir) {
    std::string out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) out += e.path().filename().string() + '\n';
    return out;
  }

  // What inotify saw since the last drain, for anything but the drives' own folders.
  std::string drain() {
    std::string seen;
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(notify, buf, sizeof buf);
      if (n <= 0) break;
      for (char* p = buf; p < buf + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(p);
        p += sizeof(inotify_event) + ev->len;
        if (ev->len && (std::string_view(ev->name) == "drive" || std::string_view(ev->name) == "work"))
          continue;
        seen += "event " + std::to_string(ev->mask) +
                (ev->len ? std::string(" on ") + ev->name : "") + '\n';
      }
    }
    return seen;
  }
};

Tree& tree() {
  static Tree t;
  return t;
}

// While an input runs, a thread swaps each pair of SWAP names back and forth, so walks,
// listings and status calls meet links appearing where folders and files just were.
class Swapper {
 public:
  // restore: swap each pair back at the end (a tree made afresh for each input need not).
  Swapper(const fs::path& drive, const fs::path& sub1, bool restore)
      : restore_(restore),
        drive_(::open(drive.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        sub1_(::open(sub1.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        pairs_{{{drive_, "SWAPD", "SWAPL"}, {drive_, "SWAPF.TXT", "SWAPLF.TXT"},
                {sub1_, "SWAPD", "SWAPL"}}},
        thread_([this] {
          while (!stop_)
            for (Pair& p : pairs_) swap(p);
        }) {}
  ~Swapper() {
    stop_ = true;
    thread_.join();
    // Each pair as it was made, so every input starts from the same tree.
    for (Pair& p : pairs_)
      if (restore_ && p.swaps % 2 != 0 && !swap(p)) fail("cannot swap a pair back");
    ::close(drive_);
    ::close(sub1_);
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

 private:
  struct Pair {
    int fd;
    const char *a, *b;
    long swaps = 0;
  };
  static bool swap(Pair& p) {
    if (::renameat2(p.fd, p.a, p.fd, p.b, RENAME_EXCHANGE) != 0) return false;
    ++p.swaps;
    return true;
  }

  bool restore_;
  int drive_, sub1_;
  std::array<Pair, 3> pairs_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Path pieces that lead at the traps.
constexpr const char* kPieces[] = {
    "\\",      "..",       ".",        "C:",        "D:",       "E:",
    "*",       "?",        "*.*",      "SUB1",      "SUB2",     "DEEP",
    "D",       "LINKOUT",  "LINKABS",  "LINKUP",    "LINKFILE", "LSLASH",
    "LINKPAR", "LINKPAR2", "CHAIN2",   "LINKIN",    "LINKSELF", "LINKUPIN",
    "LOOP",    "LOOPA",    "DANGLING", "YYDIR",     "ZZODIR",   "OUTSIDE",
    "/",       "BASIS~1",  "BASIS~2",  "FILE1.TXT", ".TXT",     "????????.???",
    "..\\..",  "\\..\\",   "CON",
};

// And those of the work tree, for the file services.
constexpr const char* kFilePieces[] = {
    "\\",         "..",        ".",          "C:",           "D:",        "E:",
    "*",           "?",         "SUB1",       "SUB2",         "FILE1.TXT", "FILE2.TXT",
    "RO.TXT",      "ROD",       "IN.TXT",     "ALONGH~1.TEX", "MIXED.CAS", "LINKOUT",
    "LINKABS",     "LINKFILE",  "CLIMB.TXT",  "LINKIN.TXT",   "DANGLING",  "LSLASH",
    "SWAPD",       "SWAPL",     "SWAPF.TXT",  "SWAPLF.TXT",   "SWAPIN.TXT", "NEW.TXT",
    "NEWDIR",      "ZZSECRET.TXT", "OUTSIDE", "/",            "..\\..",   "CON",
};

struct Pieces {
  const char* const* names;
  size_t count;
};
constexpr Pieces kSearchPieces{kPieces, std::size(kPieces)};
constexpr Pieces kWorkPieces{kFilePieces, std::size(kFilePieces)};

std::string make_path(const uint8_t*& p, const uint8_t* end, Pieces from = kSearchPieces) {
  std::string out;
  const size_t pieces = p < end ? *p++ % 24 : 0;
  for (size_t k = 0; k < pieces && p < end; ++k) {
    const uint8_t b = *p++;
    if (b < 200) {
      out += from.names[b % from.count];
      if (b & 0x40) out += '\\';
    } else {
      for (size_t n = b % 8; n > 0 && p < end; --n) out += static_cast<char>(*p++);
    }
  }
  return out;
}

std::string returned_name(const FindRecord& r) {
  const char* name = reinterpret_cast<const char*>(r.bytes + FindRecord::kNameOffset);
  return std::string(name, strnlen(name, 13));
}

// Names the file services made in this input (by a path, or as a temporary file):
// they may look like names from outside, and are not.
std::set<std::string>& made_names() {
  static std::set<std::string> made;
  return made;
}

// The DOS name the last component of a path makes, if it is one.
void note_made(const std::string& path) {
  const auto [folder, leaf] = split_last(until_nul(path));
  (void)folder;
  if (auto name = dos_component(leaf)) made_names().insert(*name);
}

// A name from outside drive `letter`'s folder, or a link out of it, must never show.
void check_name(char letter, const std::string& name, const char* where) {
  if (made_names().count(name)) return;
  const bool outside =
      name.rfind("ZZ", 0) != std::string::npos || name.find("OUTSIDE") != std::string::npos;
  const bool out_link = name.rfind("LINKOUT", 0) == 0 || name.rfind("LINKABS", 0) == 0 ||
                        name.rfind("LINKUP", 0) == 0 || name == "LINKFILE" || name == "LSLASH" ||
                        name == "LINKPAR" || name.rfind("LINKPAR2", 0) == 0 || name == "CHAIN1" ||
                        name == "CHAIN2" ||
                        // links to a folder that holds them
                        name == "LINKSELF" || name == "LINKUPIN";
  const bool above_d = letter == 'D' && (name.rfind("YY", 0) == 0 || name == "LINKUPIN" ||
                                         name == "SUB1" || name == "LINKIN");
  if (outside || out_link || above_d)
    fail(std::string(where) + " on drive " + letter + " returned \"" + name + "\"");
}

// A search's entry: its name checked, and the swapped file's size its own, not that of
// the file outside its link leads to (unless the file services may have written it:
// what they read is checked instead).
void check_found(char letter, const FindRecord& r, const char* where, bool sizes = true) {
  const std::string name = returned_name(r);
  check_name(letter, name, where);
  const uint32_t size = r.bytes[26] | r.bytes[27] << 8 | r.bytes[28] << 16 |
                        static_cast<uint32_t>(r.bytes[29]) << 24;
  if (sizes && (name == "SWAPF.TXT" || name == "SWAPLF.TXT") && size != kSwapFileSize)
    fail(std::string(where) + " gave " + name + " the size of a file outside");
}

// Every name in a list element: the pieces between separators.
void check_text(char letter, std::string_view text, const char* where) {
  std::string piece;
  for (size_t k = 0; k <= text.size(); ++k) {
    const char c = k < text.size() ? text[k] : '\0';
    if (c == '\0' || c == ' ' || c == '\\' || c == '.' || c == ':') {
      if (!piece.empty()) check_name(letter, piece, where);
      piece.clear();
      if (c == '\0') break;
    } else {
      piece += c;
    }
  }
}

// A list's elements: up to 64 of 80 bytes each.
struct List {
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<StringDescriptor> elements;
  explicit List(size_t n) : bytes(n, std::vector<uint8_t>(80, ' ')), elements(n) {
    for (size_t k = 0; k < n; ++k) elements[k] = {80, bytes[k].data()};
  }
  void check(char letter, const char* where) const {
    for (const auto& b : bytes)
      check_text(letter, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()),
                 where);
  }
};

char drive_of(const std::string& pattern, uint8_t current) {
  if (pattern.size() >= 2 && pattern[1] == ':')
    return static_cast<char>(std::toupper(static_cast<unsigned char>(pattern[0])));
  return static_cast<char>('A' + current);
}

// One of the calls every input may make: drives, directories, searches and the lists.
void search_op(VirtualPc& pc, uint8_t kind, const uint8_t*& p, const uint8_t* end, Pieces pieces,
               bool sizes = true) {
  switch (kind) {
    case 0:
      pc.dos_select_drive(p < end ? *p++ % 28 : 0);
      break;
    case 1:
      pc.dos_change_directory(make_path(p, end, pieces));
      break;
    case 2: {
      const std::string pattern = make_path(p, end, pieces);
      const uint16_t attributes = p < end ? *p++ : 0;
      const char letter = drive_of(pattern, pc.dos_current_drive());
      int found = 0;
      for (uint16_t rc = pc.dos_find_first(pattern, attributes); rc == kDosOk && found < 2000;
           rc = pc.dos_find_next(), ++found)
        check_found(letter, *pc.dos_get_dta(), "a search", sizes);
      break;
    }
    case 3: {
      // The search goes on after other calls, as a program may interleave them.
      const char letter = static_cast<char>('A' + pc.dos_current_drive());
      for (int k = p < end ? *p++ % 8 : 0; k > 0; --k)
        if (pc.dos_find_next() == kDosOk)
          check_found(letter, *pc.dos_get_dta(), "a later search", sizes);
      break;
    }
    case 4: {
      std::string letters = make_path(p, end, pieces);
      // The drive string's first character names the drive.
      const char letter =
          letters.empty() ? static_cast<char>('A' + pc.dos_current_drive())
                          : static_cast<char>(std::toupper(static_cast<unsigned char>(letters[0])));
      List list(1 + (p < end ? *p++ % 64 : 0));
      int16_t capacity = static_cast<int16_t>(list.elements.size());
      int16_t option = static_cast<int16_t>(p < end ? *p++ * 0x101 : 0);
      StringDescriptor drive{static_cast<int16_t>(letters.size()),
                             reinterpret_cast<uint8_t*>(letters.data())};
      Library lib(pc);
      ALLDIRS(lib, list.elements[0], capacity, drive, option);
      list.check(letter, "ALLDIRS");
      break;
    }
    case 5: {
      std::string pattern = make_path(p, end, pieces);
      const char letter = drive_of(pattern, pc.dos_current_drive());
      List list(1 + (p < end ? *p++ % 64 : 0));
      int16_t capacity = static_cast<int16_t>(list.elements.size());
      int16_t attribute = p < end ? *p++ : 0;
      int16_t status = 0;
      StringDescriptor text{static_cast<int16_t>(pattern.size()),
                            reinterpret_cast<uint8_t*>(pattern.data())};
      Library lib(pc);
      ALLFILES(lib, text, attribute, list.elements[0], capacity, status);
      list.check(letter, "ALLFILES");
      break;
    }
    default: {
      const uint8_t drive = p < end ? *p++ % 6 : 0;
      char path[64];
      std::memset(path, 0x7E, sizeof path);
      if (pc.dos_get_current_directory(drive, path) == kDosOk) {
        if (!std::memchr(path, 0, sizeof path)) fail("a current directory without its end");
        const char letter = drive ? static_cast<char>('A' + drive - 1)
                                  : static_cast<char>('A' + pc.dos_current_drive());
        std::string dir(path);
        for (size_t from = 0; from <= dir.size();) {
          size_t to = dir.find('\\', from);
          if (to == std::string::npos) to = dir.size();
          if (to > from) check_name(letter, dir.substr(from, to - from), "the current directory");
          from = to + 1;
        }
      }
      break;
    }
  }
}

uint8_t next_byte(const uint8_t*& p, const uint8_t* end) {
  return p < end ? *p++ : 0;
}

// Bytes to write, never the byte the files outside hold.
std::string contents(const uint8_t*& p, const uint8_t* end) {
  std::string out(next_byte(p, end) * 17u % 700, 'a');
  for (size_t k = 0; k < out.size(); ++k) out[k] = static_cast<char>('a' + (k + (p < end ? *p : 0)) % 26);
  return out;
}

// The handles an input has open, by the order they were opened.
struct Handles {
  std::vector<uint16_t> open;
  uint16_t pick(const uint8_t*& p, const uint8_t* end) {
    const uint8_t b = next_byte(p, end);
    // Now and then one that is not open, or a standard device.
    if (open.empty() || b >= 240) return static_cast<uint16_t>(b % 24);
    return open[b % open.size()];
  }
  void opened(uint16_t rc, uint16_t h) {
    if (rc == kDosOk) open.push_back(h);
  }
  void closed(uint16_t h) { std::erase(open, h); }
};

void check_read(std::string_view bytes, const char* where) {
  if (bytes.find(kOutsideByte) != std::string_view::npos)
    fail(std::string(where) + " read the contents of a file outside");
}

// One call of the file services on the work tree.
void file_op(VirtualPc& pc, uint8_t kind, const uint8_t*& p, const uint8_t* end, Handles& hs) {
  Dos& dos = pc.dos();
  switch (kind) {
    case 0: {  // make or open
      const uint8_t how = next_byte(p, end);
      const std::string path = make_path(p, end, kWorkPieces);
      uint16_t h = 0;
      uint16_t rc = kDosAccessDenied;
      if (how % 4 == 0) rc = pc.dos_create(path, how >> 2 & 0x3F, h);
      if (how % 4 == 1) rc = pc.dos_create_new(path, how >> 2 & 0x3F, h);
      if (how % 4 < 2 && rc == kDosOk) {
        note_made(path);
        hs.opened(rc, h);
      }
      if (how % 4 == 2) hs.opened(pc.dos_open(path, next_byte(p, end), h), h);
      if (how % 4 == 3) {
        char name[13];
        std::memset(name, 0x7E, sizeof name);
        const uint16_t rc = pc.dos_create_temp(path, how >> 2 & 0x3F, h, name);
        if (rc == kDosOk && !std::memchr(name, 0, sizeof name)) fail("a temporary name without its end");
        if (rc == kDosOk) made_names().insert(name);
        hs.opened(rc, h);
      }
      break;
    }
    case 1: {  // read
      const uint16_t h = hs.pick(p, end);
      std::string buf(next_byte(p, end) * 37u % 2000, '\0');
      size_t n = 0;
      pc.dos_read(h, {reinterpret_cast<uint8_t*>(buf.data()), buf.size()}, n);
      if (n > buf.size()) fail("a read counted more than it was given room for");
      check_read(std::string_view(buf).substr(0, n), "a read");
      break;
    }
    case 2: {  // write
      const uint16_t h = hs.pick(p, end);
      const std::string text = contents(p, end);
      size_t n = 0;
      pc.dos_write(h, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, n);
      if (n > text.size()) fail("a write counted more than it was given");
      break;
    }
    case 3: {  // seek
      const uint16_t h = hs.pick(p, end);
      const uint8_t origin = next_byte(p, end) % 4;
      const int32_t offset = static_cast<int32_t>(next_byte(p, end) | next_byte(p, end) << 8) - 0x4000;
      uint32_t at = 0;
      pc.dos_seek(h, origin, offset, at);
      break;
    }
    case 4: {  // close
      const uint16_t h = hs.pick(p, end);
      pc.dos_close(h);
      hs.closed(h);
      break;
    }
    case 5: {  // names
      const uint8_t how = next_byte(p, end);
      const std::string path = make_path(p, end, kWorkPieces);
      uint16_t attributes = 0;
      switch (how % 6) {
        case 0: pc.dos_delete(path); break;
        case 1: {
          const std::string to = make_path(p, end, kWorkPieces);
          if (pc.dos_rename(path, to) == kDosOk) note_made(to);
          break;
        }
        case 2:
          if (pc.dos_make_directory(path) == kDosOk) note_made(path);
          break;
        case 3: pc.dos_remove_directory(path); break;
        case 4: pc.dos_get_attributes(path, attributes); break;
        default: pc.dos_set_attributes(path, how >> 3); break;
      }
      break;
    }
    case 6: {  // what an open file is
      const uint16_t h = hs.pick(p, end);
      const uint8_t how = next_byte(p, end);
      uint16_t date = 0, time = 0;
      FileIdentity id;
      if (how % 4 == 0) pc.dos_commit(h);
      if (how % 4 == 1) pc.dos_get_file_time(h, date, time);
      if (how % 4 == 2) pc.dos_set_file_time(h, next_byte(p, end) * 0x101u, next_byte(p, end) * 0x101u);
      if (how % 4 == 3) dos.identify(h, id);
      break;
    }
    default: {  // a whole save, against the file as it is now or as it was
      const uint8_t how = next_byte(p, end);
      const std::string path = make_path(p, end, kWorkPieces);
      FileIdentity expected;
      dos.identify(path, expected);
      if (how & 1) expected.mtime_ns ^= 1;  // another program's change
      uint16_t h = 0;
      if (dos.begin_replace(path, h) != kDosOk) break;
      const std::string text = contents(p, end);
      size_t n = 0;
      pc.dos_write(h, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, n);
      if (how & 2) {
        pc.dos_close(h);  // given up
      } else {
        FileIdentity written;
        if (dos.finish_replace(h, expected, &written) == kDosOk) {
          if (!written.exists) fail("a save that went has no file");
          note_made(path);
        }
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Tree& t = tree();
  static VirtualPc pc;
  pc.reset();
  // The file services change what they are given: their inputs get a tree of their own.
  const bool files = size > 0 && data[0] == 0xFF;
  if (files) t.make_work();
  const fs::path drive = files ? t.root / "work" : t.drive;
  pc.dos().unmap_drive('C');
  pc.dos().map_drive('C', drive);
  pc.dos().map_drive('D', drive / "SUB1");
  // A label with the bytes a pattern gives meaning to, for searches with the label bit.
  pc.dos().set_volume_label('C', "A*B?.C\\D:");
  pc.dos_select_drive(2);
  t.drain();
  static const bool no_race = std::getenv("PCBAS_FUZZ_NO_RACE") != nullptr;
  std::optional<Swapper> race;
  if (!no_race) race.emplace(drive, drive / "SUB1", !files);

  const uint8_t* p = data + (files ? 1 : 0);
  const uint8_t* end = data + size;
  Handles handles;
  made_names().clear();
  for (int op = 0; op < 24 && p < end; ++op) {
    const uint8_t what = *p++;
    if (!files) {
      search_op(pc, what % 7, p, end, kSearchPieces);
    } else if (what % 15 < 7) {
      search_op(pc, what % 15, p, end, kWorkPieces, false);
    } else {
      file_op(pc, static_cast<uint8_t>(what % 15 - 7), p, end, handles);
    }
    if (std::string seen = t.drain(); !seen.empty()) fail("outside the drive:\n" + seen);
  }
  pc.reset();  // the handles closed, saves not finished given up
  race.reset();
  if (std::string seen = t.drain(); !seen.empty()) fail("outside the drive:\n" + seen);
  if (snapshot(t.outside) != t.outside_before) fail("the outside folder changed");
  if (Tree::names_in(t.root) != t.root_before) fail("the root folder changed");
  t.drain();  // the harness's own listing
  return 0;
}
