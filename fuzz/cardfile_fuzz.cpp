// The card file program: its file format, its file handling on a real folder, and the
// whole program run headless from a step script. The first byte picks which:
//
//   parse     the bytes as a card file. Whatever parse() accepts holds only cards the
//             form could hold, and serialize() writes them so that parse() gives them
//             back; a file that is refused has no cards.
//   files     CardStore's load, save and stamp on DOS paths made of pieces that lead
//             at links out of C:, folders, pipes, case twins and over-long names, while
//             the input also writes, removes and replaces host files as another
//             program would. A save that says it saved is read back whole; a file that
//             was not a card file is never written; no temporary file is left.
//   program   the program itself (the form, the list, the files screen, help and the
//             tour) on a folder holding card files, a foreign file and a damaged one.
//             Every file it leaves that is new or changed reads back as a card file,
//             and the foreign and damaged files are as they were.
//
// The drive C: is <scratch>/drive; its links lead to <scratch>/decoy, which holds a card
// file of its own and which nothing may open (inotify watches it).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "cards.h"
#include "card_store.h"
#include "fuzz_support.h"
#include "screen_dump.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace cards;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "cardfile_fuzz: %s\n", what.c_str());
  std::abort();
}

using pcbas::fuzz::Bytes;

std::string read_host(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void write_host(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

const std::vector<Record>& sample_cards() {
  static const std::vector<Record> cards = {
      {"Ada Lovelace", "Analytical Engines", "5551234567", "12/10/1815", 123456, 'Y', "first"},
      {"Grace Hopper", "", "", "", -500, 'N', ""},
      {"Alan Turing", "Bletchley", "", "06/23/1912", 0, ' ', "Bombe"},
  };
  return cards;
}

// The scratch folder, and the drive and decoy in it; the drive is made afresh for each
// input.
struct Tree {
  pcbas::test::ScratchDir scratch{"cardfile-fuzz"};
  fs::path drive = scratch / "drive", decoy = scratch / "decoy";
  std::optional<pcbas::fuzz::DecoyWatch> decoy_watch;

  Tree() {
    fs::create_directories(decoy / "INNER");
    write_host(decoy / "SECRET.DAT", serialize(sample_cards()));
    write_host(decoy / "INNER" / "CARDS.DAT", serialize(sample_cards()));
    decoy_watch.emplace(decoy);
  }

  void fresh_drive() {
    if (fs::exists(fs::symlink_status(drive)) && !scratch.remove_inside("drive"))
      fail("cannot clear the drive");
    fs::create_directories(drive / "SUB");
    fs::create_directory(drive / "FOLDER.DAT");
    write_host(drive / "CARDS.DAT", serialize(sample_cards()));
    write_host(drive / "SUB" / "OTHER.DAT", serialize({sample_cards()[1]}));
    write_host(drive / "LETTERS.TXT", "Dear Sir,\n");
    std::string damaged = serialize(sample_cards());
    damaged.resize(damaged.size() - 4);
    write_host(drive / "BAD.DAT", damaged);
    write_host(drive / "a long host name.dat", serialize({}));
    ::mkfifo((drive / "PIPE.DAT").c_str(), 0600);
    fs::create_symlink(decoy / "SECRET.DAT", drive / "LINK.DAT");
    fs::create_symlink("../decoy/SECRET.DAT", drive / "REL.DAT");
    fs::create_directory_symlink(decoy / "INNER", drive / "OUT");
    fs::create_symlink("nowhere.dat", drive / "DANGLE.DAT");
    decoy_watch->touched();  // the making of the links is not a touch
  }
};

Tree& tree() {
  static Tree t;
  return t;
}

// The host files of the drive by path below it, links not followed: the bytes of
// regular files, and of anything else its kind.
struct HostFile {
  bool regular = false;
  std::string bytes;
  bool operator==(const HostFile&) const = default;
};
std::map<std::string, HostFile> host_files(const fs::path& drive) {
  std::map<std::string, HostFile> out;
  for (auto it = fs::recursive_directory_iterator(drive); it != fs::recursive_directory_iterator();
       ++it) {
    const auto type = it->symlink_status().type();
    HostFile& f = out[fs::relative(it->path(), drive).string()];
    f.regular = type == fs::file_type::regular;
    f.bytes = f.regular ? read_host(it->path()) : std::to_string(static_cast<int>(type));
  }
  return out;
}

// After the program or CardStore ran: nothing outside touched, no temporary file left,
// and every file that is new or changed since `before` a card file, over a card file.
void check_drive(const Tree& t, const std::map<std::string, HostFile>& before,
                 const std::string& what) {
  if (t.decoy_watch->touched()) fail(what + " opened a file outside C:");
  for (const auto& [name, now] : host_files(t.drive)) {
    auto was = before.find(name);
    if (was != before.end() && was->second == now) continue;
    const std::string base = fs::path(name).filename().string();
    // DOS names its temporary files with eight letters and digits and no extension.
    if (base.size() == 8 && std::all_of(base.begin(), base.end(), [](char c) {
          return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        }))
      fail(what + " left " + name + " behind");
    if (was != before.end() && (!was->second.regular ||
                                parse(was->second.bytes).kind != ParseResult::Kind::kOk))
      fail(what + " wrote over " + name + ", which was not a card file");
    if (!now.regular) fail(what + " made " + name + ", which is not a file");
    if (const ParseResult p = parse(now.bytes); p.kind != ParseResult::Kind::kOk)
      fail(what + " left " + name + ", which does not read back: " + p.message);
  }
}

// A record from the input, or none when it is one the form could not hold.
std::optional<Record> record_from(Bytes& in) {
  Record r;
  r.name = in.take(in.byte() % 36);
  r.company = in.take(in.byte() % 36);
  if (in.byte() & 1) r.phone = "5551234567";
  if (in.byte() & 1) r.date = in.byte() & 1 ? "02/29/2000" : in.take(10);
  r.cents = static_cast<int64_t>(static_cast<int8_t>(in.byte())) * 1234567;
  r.paid = " YN"[in.byte() % 3];
  r.notes = in.take(in.byte() % 64);
  const ParseResult p = parse(serialize({r}));
  if (p.kind != ParseResult::Kind::kOk) return std::nullopt;
  return r;
}

void fuzz_parse(std::string_view bytes) {
  const ParseResult p = parse(bytes);
  if (p.kind != ParseResult::Kind::kOk) {
    if (!p.records.empty()) fail("a refused file gave cards");
    if (p.message.empty()) fail("a refused file without a reason");
    return;
  }
  if (p.records.size() > kMaxRecords) fail("more cards than a file holds");
  for (const Record& r : p.records) {
    if (r.name.size() > kNameWidth || r.company.size() > kCompanyWidth ||
        r.notes.size() > kNotesWidth || (!r.phone.empty() && r.phone.size() != kPhoneDigits) ||
        (!r.date.empty() && !valid_date(r.date)) || r.cents > kMaxCents || r.cents < -kMaxCents ||
        (r.paid != ' ' && r.paid != 'Y' && r.paid != 'N'))
      fail("a card the form could not hold");
  }
  const std::string again = serialize(p.records);
  const ParseResult back = parse(again);
  if (back.kind != ParseResult::Kind::kOk || back.records != p.records)
    fail("written again, the cards do not read back");
}

// DOS paths on C: that lead at what the drive holds.
constexpr const char* kPaths[] = {
    "\\CARDS.DAT",  "\\cards.dat",     "CARDS.DAT",       "\\SUB\\OTHER.DAT", "\\SUB\\NEW.DAT",
    "\\NEW.DAT",    "\\LETTERS.TXT",   "\\BAD.DAT",       "\\FOLDER.DAT",     "\\PIPE.DAT",
    "\\LINK.DAT",   "\\REL.DAT",       "\\OUT\\CARDS.DAT", "\\DANGLE.DAT",    "\\ALONGH~1.DAT",
    "\\..\\decoy\\SECRET.DAT",         "\\SUB\\..\\..\\decoy\\SECRET.DAT",    "\\",
    "",             "\\*.DAT",         "\\NOSUCH\\A.DAT", "C:\\CARDS.DAT",    "D:\\CARDS.DAT",
    "\\SUB\\",      "\\LONGERNAME.DATA", "\\SUB\\OTHER.DAT\\X",
};
// Host names below the drive the input writes as another program would.
constexpr const char* kHostNames[] = {"CARDS.DAT",   "cards.dat", "SUB/OTHER.DAT", "NEW.DAT",
                                      "SUB/NEW.DAT", "CARDS.BAK", "CARDS.REC"};

void fuzz_files(Tree& t, Bytes& in) {
  t.fresh_drive();
  pcbas::Session session;
  session.map_drive('C', t.drive);
  CardStore folder(session);
  for (int op = 0; op < 24 && !in.empty(); ++op) {
    const std::string path = kPaths[in.byte() % std::size(kPaths)];
    const uint8_t what = in.byte() % 6;
    if (what >= 4) {
      // Another program writes a file (a card file, a cut one, or bytes), removes one,
      // or puts a link out of C: in its place.
      const std::string name = kHostNames[in.byte() % std::size(kHostNames)];
      const uint8_t how = in.byte();
      std::error_code ec;
      fs::remove(t.drive / name, ec);
      if (what == 5) {
        if (how & 1) fs::create_symlink(t.decoy / "SECRET.DAT", t.drive / name, ec);
        continue;
      }
      std::string bytes = serialize(sample_cards());
      if (how % 3 == 1) bytes.resize(in.byte() % bytes.size());
      if (how % 3 == 2) bytes = in.take(in.byte());
      write_host(t.drive / name, bytes);
      continue;
    }
    const auto before = host_files(t.drive);
    if (what == 0) {
      folder.load(path);
    } else if (what == 1) {
      folder.stamp(path);
    } else {
      std::vector<Record> records;
      for (int n = in.byte() % 4; n > 0; --n)
        if (auto r = record_from(in)) records.push_back(*r);
      const LoadResult was = folder.load(path);
      const FileStamp stamp = folder.stamp(path);
      const SaveResult saved = folder.save(path, records);
      if (saved.ok) {
        if (was.kind != LoadResult::Kind::kOk && was.kind != LoadResult::Kind::kMissing)
          fail("saved over " + path + ", which was not a card file");
        const LoadResult back = folder.load(path);
        if (back.kind != LoadResult::Kind::kOk || back.records != records)
          fail("saved to " + path + " but it does not read back: " + back.message);
      } else if (saved.message.empty()) {
        fail("a save refused without a reason");
      } else if (folder.stamp(path) != stamp) {
        fail("a refused save changed " + path);
      }
    }
    check_drive(t, before, "CardStore on " + path);
  }
}

// Steps of the program's keys, clicks and text.
constexpr const char* kSteps[] = {
    "Enter", "Tab",  "Shift+Tab", "Esc",    "F1",    "F2",   "F3",        "F4",    "F5",
    "F6",    "PgUp", "PgDn",      "Up",     "Down",  "Left", "Right",     "Home",  "End",
    "Del",   "Ins",  "Backspace", "y",      "n",     "Y",    "1",         "2",     "3",
    "4",     "5",    "6",         "7",      "O",     "C",    "G",         "S",     "\"Ann\"",
    "\"12/31/1999\"", "\"5551234567\"", "\"1234.5\"", "Ctrl+I", "Ctrl+Right", "Alt+X", "F10",
};

void fuzz_program(Tree& t, Bytes& in) {
  t.fresh_drive();
  const auto before = host_files(t.drive);
  std::string script;
  for (int n = 0; n < 80 && !in.empty(); ++n) {
    const uint8_t b = in.byte();
    if (b < 200) {
      script += kSteps[b % std::size(kSteps)];
    } else if (b < 230) {
      script += "press:" + std::to_string(1 + in.byte() % 80) + "," +
                std::to_string(1 + in.byte() % 25) + ",0 release:1,1,0";
    } else {
      // Text of any bytes, the quotes and backslashes escaped.
      script += '"';
      for (char c : in.take(b % 8)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
        script += hex;
      }
      script += '"';
    }
    script += ' ';
  }
  std::optional<pcbas::StepScript> steps;
  try {
    steps.emplace(script);
  } catch (const pcbas::Error& e) {
    fail(std::string("a script of known steps does not parse: ") + e.what());
  }
  pcbas::Session session;
  const auto current = session.make_current();
  session.map_drive('C', t.drive);
  session.set_clock(2026, 12, 22, 9, 30, 0);
  session.set_end_of_input(pcbas::EndOfInput::kFail);  // the run ends with the script
  session.play(*steps);
  {
    App app(session, "\\CARDS.DAT");
    try {
      app.run();
    } catch (const pcbas::InputEnded&) {
      // the script is used up
    }
  }
  session.screen_text();
  screen_attributes(session);
  check_drive(t, before, "the program");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  switch (in.byte() % 3) {
    case 0:
      fuzz_parse(in.rest());
      break;
    case 1:
      fuzz_files(tree(), in);
      break;
    default:
      fuzz_program(tree(), in);
      break;
  }
  return 0;
}
