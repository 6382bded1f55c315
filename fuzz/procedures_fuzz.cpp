// Calls the procedures and services with whatever values the input gives: any INTEGER,
// strings of 0 to a few thousand bytes, string and INTEGER arrays of any length, compiled
// pictures (raw, or made by MAKEPICTURE from the input), and a scripted keyboard and
// mouse. Each input runs on a freshly loaded library and a PC reset to its new state, so
// a crash reproduces from its input alone.
//
// Every string, array and descriptor lies between guard bytes, poisoned for ASan while a
// step runs and compared after it. After each step: descriptors are as they were, guard
// bytes are untouched, what a procedure only reads ("in" arguments: a.in(), a.text(),
// a.picture(), a.keep(), sizes()) is unchanged, and a string of negative length (which
// reads as empty) was not written. After each input nothing but video RAM and the BIOS
// data area holds a byte the PC did not put there, and nothing opened the decoy folder
// that the drive's links lead to.
//
// To fuzz another procedure, add one line to kSteps with a key no step has had: the build
// fails while a procedure or service has no step.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define PCBAS_FUZZ_POISON 1
#endif
#endif

#include "field/cnfgsd.h"
#include "field/getstrd.h"
#include "field/mask_chars.h"
#include "field/picture.h"
#include "files/alldirs.h"
#include "files/readp.h"
#include "frame/library.h"
#include "fuzz_support.h"
#include "frame/symbols.h"
#include "keys/cnfkeys.h"
#include "keys/showkeys.h"
#include "mouse/mouse_procs.h"
#include "mouse/mouse_services.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/printers.h"
#include "host/script_player.h"
#include "host/session.h"
#include "pc/step_script.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"
#include "screen/box.h"
#include "screen/grid.h"
#include "screen/zapwrt.h"
#include "sound/speaker.h"
#include "support/scratch.h"
#include "text/bsort.h"
#include "text/casestr.h"
#include "text/datestr.h"
#include "text/setl.h"
#include "text/spellnumber.h"

namespace {

using namespace pcbas;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "procedures_fuzz: %s\n", what);
  std::abort();
}

void poison(void* p, size_t n) {
#ifdef PCBAS_FUZZ_POISON
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}
void unpoison(void* p, size_t n) {
#ifdef PCBAS_FUZZ_POISON
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}

using Input = pcbas::fuzz::Bytes;

// Storage between guards: kGuard bytes of a known pattern each side, poisoned while the
// step runs, so ASan stops a read or write past either end at once and the comparison
// after the step catches what ASan cannot see.
class Guarded {
 public:
  static constexpr size_t kGuard = 32;
  static constexpr uint8_t kPattern = 0xCB;

  explicit Guarded(size_t bytes)
      : bytes_(bytes), raw_(new uint8_t[kGuard + round_up(bytes) + kGuard]) {
    std::memset(raw_.get(), kPattern, kGuard);
    std::memset(data() + bytes_, kPattern, tail());
    poison(raw_.get(), kGuard);
    poison(data() + bytes_, tail());
  }
  ~Guarded() { unpoison(raw_.get(), kGuard + round_up(bytes_) + kGuard); }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  uint8_t* data() { return raw_.get() + kGuard; }
  size_t size() const { return bytes_; }
  bool guards_intact() {
    unpoison(raw_.get(), kGuard);
    unpoison(data() + bytes_, tail());
    bool ok = std::all_of(raw_.get(), raw_.get() + kGuard, [](uint8_t b) { return b == kPattern; }) &&
              std::all_of(data() + bytes_, data() + bytes_ + tail(),
                          [](uint8_t b) { return b == kPattern; });
    poison(raw_.get(), kGuard);
    poison(data() + bytes_, tail());
    return ok;
  }

 private:
  static size_t round_up(size_t n) { return (n + 15) & ~size_t{15}; }
  size_t tail() const { return round_up(bytes_) - bytes_ + kGuard; }
  size_t bytes_;
  std::unique_ptr<uint8_t[]> raw_;
};

// The arguments of one step, made from the input as the step asks for them and kept
// alive until it ends; check() then says whether the step kept to its arguments.
class Args {
 public:
  Args(Session& session, Input& in)
      : lib(session.library()), pc(session.pc()), session_(session), in_(in) {}
  Library& lib;
  VirtualPc& pc;

  uint8_t byte() { return in_.byte(); }
  // An INTEGER variable the procedure may write (out, in-out).
  int16_t& i() { return *new (block(2)) int16_t(in_.integer()); }
  // An INTEGER the procedure only reads.
  int16_t& in() { return keep(i()); }
  // Marks a variable made already as one the procedure only reads.
  int16_t& keep(int16_t& v) {
    kept_.push_back({reinterpret_cast<uint8_t*>(&v), {reinterpret_cast<uint8_t*>(&v),
                                                      reinterpret_cast<uint8_t*>(&v) + 2}});
    return v;
  }
  // A string of any length that the procedure may write; now and then its descriptor's
  // length is negative.
  StringDescriptor& s() {
    const size_t n = in_.length();
    uint8_t* bytes = block(n);
    for (size_t k = 0; k < n; ++k) bytes[k] = in_.byte();
    int16_t length = static_cast<int16_t>(n);
    if (in_.byte() >= 240) length = static_cast<int16_t>(-1 - length);
    StringDescriptor& d = descriptor({length, bytes});
    if (length < 0) keep_bytes(bytes, n);
    return d;
  }
  // A string the procedure only reads.
  StringDescriptor& text() {
    StringDescriptor& d = s();
    keep_bytes(d.address, d.length < 0 ? 0 : static_cast<size_t>(d.length));
    return d;
  }
  // A compiled picture, read only: raw bytes, or what MAKEPICTURE makes of a source.
  StringDescriptor& picture() {
    if (in_.byte() % 3) return text();
    StringDescriptor& source = s();
    int16_t length = 0, code = 0;
    MAKEPICTURE(lib, source, length, code);
    const size_t n = code == 0 && length > 0 ? std::min<size_t>(as_unsigned(length), length_of(source)) : 0;
    uint8_t* bytes = block(n);
    if (n) std::memcpy(bytes, source.address, n);
    keep_bytes(bytes, n);
    return descriptor({static_cast<int16_t>(n), bytes});
  }
  // An INTEGER array of at least one element the procedure may write, and a count no
  // larger than it holds (which the procedure may also write).
  int16_t& array(int16_t*& count) {
    const size_t n = in_.length() + 1;
    auto* v = reinterpret_cast<int16_t*>(block(2 * n));
    for (size_t k = 0; k < n; ++k) v[k] = in_.integer();
    int16_t& c = i();
    c = static_cast<int16_t>(n);
    if (in_.byte() & 1) c = static_cast<int16_t>(c - (in_.byte() & 3));
    count = &c;
    return v[0];
  }
  // A string array of at least one element, each its own length, and its count.
  StringDescriptor& strings(int16_t*& count) {
    const size_t n = 1 + in_.byte() % 40;
    auto* arr = reinterpret_cast<StringDescriptor*>(block(n * sizeof(StringDescriptor)));
    for (size_t k = 0; k < n; ++k) {
      const size_t len = in_.length();
      uint8_t* bytes = block(len);
      for (size_t j = 0; j < len; ++j) bytes[j] = in_.byte();
      arr[k] = {static_cast<int16_t>(len), bytes};
      descriptors_.push_back({&arr[k], arr[k]});
    }
    int16_t& c = i();
    c = static_cast<int16_t>(n);
    count = &c;
    return arr[0];
  }
  // A size list of up to 11 entries, with or without a -1 among them; read only.
  std::span<const int16_t> sizes() {
    const size_t n = in_.byte() % 12;
    auto* v = reinterpret_cast<int16_t*>(block(2 * n));
    for (size_t k = 0; k < n; ++k)
      v[k] = static_cast<int16_t>(in_.byte() % 2 ? in_.integer() : in_.byte() % 12);
    keep_bytes(reinterpret_cast<uint8_t*>(v), 2 * n);
    return {v, n};
  }
  // A size list as BASIC passes it: the first element of an array holding an end mark
  // (-1) after up to 40 entries; read only.
  int16_t& size_list() {
    const size_t n = in_.byte() % 41;
    auto* v = reinterpret_cast<int16_t*>(block(2 * (n + 1)));
    for (size_t k = 0; k < n; ++k)
      v[k] = static_cast<int16_t>(in_.byte() % 2 ? in_.integer() : in_.byte() % 12);
    v[n] = -1;
    keep_bytes(reinterpret_cast<uint8_t*>(v), 2 * (n + 1));
    return v[0];
  }
  // Keys and mouse moves the PC is given at its idle seam while this step runs; once
  // they are used up every key poll finds Esc.
  void script() {
    std::vector<pcbas::Step> steps(in_.byte() % 32);
    for (auto& st : steps) {
      const uint8_t kind = in_.byte();
      st.kind = kind < 200 ? pcbas::Step::Kind::kKey
                           : static_cast<pcbas::Step::Kind>(2 + kind % 3);  // mouse steps
      st.key = static_cast<uint16_t>(in_.integer());
      st.column = 1 + in_.byte() % 90;
      st.row = 1 + in_.byte() % 30;
      st.button = in_.byte() % 4;
    }
    player_.emplace(session_, std::move(steps));
  }

  // Whether the step kept to its arguments; names the fault on stderr if not.
  const char* check() {
    for (auto& g : blocks_)
      if (!g->guards_intact()) return "a write past a string, array or variable";
    for (auto& [where, was] : descriptors_)
      if (where->length != was.length || where->address != was.address)
        return "a string descriptor changed";
    for (auto& [where, was] : kept_)
      if (!std::equal(was.begin(), was.end(), where)) return "a read-only argument changed";
    return nullptr;
  }

 private:
  uint8_t* block(size_t bytes) { return blocks_.emplace_back(std::make_unique<Guarded>(bytes))->data(); }
  StringDescriptor& descriptor(StringDescriptor d) {
    auto* p = reinterpret_cast<StringDescriptor*>(block(sizeof(StringDescriptor)));
    *p = d;
    descriptors_.push_back({p, d});
    return *p;
  }
  void keep_bytes(const uint8_t* p, size_t n) { kept_.push_back({p, {p, p + n}}); }

  Session& session_;
  Input& in_;
  std::vector<std::unique_ptr<Guarded>> blocks_;
  std::vector<std::pair<StringDescriptor*, StringDescriptor>> descriptors_;
  std::vector<std::pair<const uint8_t*, std::vector<uint8_t>>> kept_;
  std::optional<ScriptPlayer> player_;
};

// A string array whose capacity now and then falls short of its elements (never past
// them: the one thing the lists must be told truly).
StringDescriptor& list(Args& a, int16_t*& capacity) {
  StringDescriptor& first = a.strings(capacity);
  *capacity = static_cast<int16_t>(*capacity - a.byte() % 4);
  return first;
}

// The drives' folder: a small tree with a deep chain, odd host names and links that lead
// out of it to a decoy folder beside it, which nothing may open (inotify watches it).
// Made once per run, removed at exit.
struct FuzzTree {
  pcbas::test::ScratchDir scratch{"procedures-fuzz"};
  std::filesystem::path drive = scratch / "drive", decoy = scratch / "decoy";
  std::optional<pcbas::fuzz::DecoyWatch> decoy_watch;

  FuzzTree() {
    namespace fs = std::filesystem;
    const fs::path& r = drive;
    fs::create_directories(decoy / "INNER");
    std::ofstream{decoy / "SECRET.TXT"};
    fs::create_directories(r / "DOS" / "SUB");
    fs::create_directories(r / "UTIL");
    fs::create_directories(r / ".hidden dir" / "caf\xC3\xA9");
    fs::path deep = r;
    for (int i = 0; i < 10; ++i) deep /= "LEVEL00" + std::to_string(i);
    fs::create_directories(deep);
    for (const char* f : {"README.TXT", "AUTOEXEC.BAT", "NOEXT", "DOS/COMMAND.COM", "a.b.c"}) {
      std::ofstream{r / f};
    }
    fs::create_directory_symlink(decoy, r / "OUT");
    fs::create_directory_symlink("../decoy", r / "OUTREL");
    fs::create_symlink("../../decoy/SECRET.TXT", r / "DOS" / "OUTFILE");
    decoy_watch.emplace(decoy);
  }
};

FuzzTree& fuzz_tree() {
  static FuzzTree t;
  return t;
}

// A step of an input: its key, the input byte that picks it, stays what it is, so a saved
// input does what it did whatever steps come after it. Its names are the entries it
// calls (each procedure and service has a step) or, after "pc.", what of the machine it
// changes.
struct FuzzStep {
  std::string_view names;
  uint8_t key;
  void (*run)(Args&);
};

// One line per procedure, service or machine change.
constexpr FuzzStep kSteps[] = {
    {"CASESTR", 0, [](Args& a) { CASESTR(a.lib, a.s(), a.in()); }},
    {"CASERANGE", 1, [](Args& a) { CASERANGE(a.lib, a.s(), a.in(), a.in(), a.in()); }},
    {"SETL", 2, [](Args& a) { SETL(a.lib, a.text(), a.s()); }},
    {"SETR", 3, [](Args& a) { SETR(a.lib, a.text(), a.s()); }},
    {"BSORTN", 4, [](Args& a) { int16_t* n; int16_t& first = a.array(n); BSORTN(a.lib, a.keep(*n), first, a.in()); }},
    {"BSORTS", 5, [](Args& a) { int16_t* n; StringDescriptor& first = a.strings(n); BSORTS(a.lib, a.keep(*n), first, a.in()); }},
    {"SPELLNUMBER", 6, [](Args& a) { SPELLNUMBER(a.lib, a.in(), a.s(), a.i(), a.in()); }},
    {"BOX", 7, [](Args& a) { BOX(a.lib, a.in(), a.in(), a.text(), a.in(), a.in()); }},
    {"GRID", 8, [](Args& a) { GRID(a.lib, a.sizes(), a.sizes(), a.text(), a.in(), a.in()); }},
    {"GRIDSPAN", 9, [](Args& a) { GRIDSPAN(a.lib, a.sizes(), a.i()); }},
    // ZSEG and ZWAIT are public: a program may set them to anything after ZAPINI.
    {"ZAPINI", 10, [](Args& a) {
      ZAPINI(a.lib);
      const uint8_t b = a.byte();
      if (b & 1) a.lib.ZSEG = static_cast<uint16_t>(a.i());
      if (b & 2) a.lib.ZWAIT = a.byte();
    }},
    {"ZAPWRT2", 11, [](Args& a) { StringDescriptor& s = a.text(); ZAPWRT2(a.lib, a.byte(), a.byte(), length_of(s), s.address, a.byte(), a.byte()); }},
    {"ZAPWRT", 12, [](Args& a) { StringDescriptor& s = a.text(); ZAPWRT(a.lib, a.byte(), a.byte(), length_of(s), s.address, a.byte()); }},
    {"KEYSTATS", 13, [](Args& a) { KEYSTATS(a.lib, a.in()); }},
    {"GETKSTATS", 14, [](Args& a) { GETKSTATS(a.lib, a.i(), a.i()); }},
    {"CNFKEYS", 15, [](Args& a) { CNFKEYS(a.lib, a.in(), a.in(), a.text(), a.in(), a.in(), a.in(), a.in()); }},
    {"KEYORDER", 16, [](Args& a) { KEYORDER(a.lib, a.in(), a.in(), a.in(), a.in(), a.in(), a.in(), a.in()); }},
    {"JRCLICK", 17, [](Args& a) { JRCLICK(a.lib, a.in()); }},
    {"SHOWKEYS", 18, [](Args& a) { SHOWKEYS(a.lib); }},
    {"DLXMOUSE", 19, [](Args& a) { DLXMOUSE(a.lib, a.i()); }},
    {"MCURSORM", 20, [](Args& a) { MCURSORM(a.lib, a.in()); }},
    {"MLOCATIONM", 21, [](Args& a) { MLOCATIONM(a.lib, a.i(), a.i(), a.in()); }},
    {"MCLEARM", 22, [](Args& a) { MCLEARM(a.lib); }},
    {"MBUTTONM", 23, [](Args& a) { MBUTTONM(a.lib, a.i()); }},
    {"MPRESSRELM", 24, [](Args& a) { MPRESSRELM(a.lib, a.i(), a.i(), a.i(), a.i(), a.in(), a.in()); }},
    {"MBOUNDM", 25, [](Args& a) { MBOUNDM(a.lib, a.in(), a.in(), a.in(), a.in()); }},
    {"MAKEPICTURE", 26, [](Args& a) { a.lib.ACTIVET = a.byte(); MAKEPICTURE(a.lib, a.s(), a.i(), a.i()); }},
    {"PICTURELEN", 27, [](Args& a) { PICTURELEN(a.lib, a.picture(), a.i()); }},
    {"MERGEPICTURE", 28, [](Args& a) { StringDescriptor& d = a.s(); MERGEPICTURE(a.lib, d, (a.byte() & 1) ? d : a.picture()); }},
    {"STRIPPICTURE", 29, [](Args& a) { StringDescriptor& d = a.s(); STRIPPICTURE(a.lib, d, (a.byte() & 1) ? d : a.picture(), a.i()); }},
    {"MESHPICTURE", 30, [](Args& a) { StringDescriptor& d = a.s(); MESHPICTURE(a.lib, d, (a.byte() & 1) ? d : a.picture()); }},
    // Scripted keys and mouse, then Esc at every poll, so the editor always ends.
    {"GETSTRD", 31, [](Args& a) { a.script(); GETSTRD(a.lib, a.s(), a.i(), a.picture(), a.i(), a.i(), a.i()); }},
    {"CNFGSD", 32, [](Args& a) { CNFGSD(a.lib, a.i(), a.i(), a.i(), a.i(), a.text()); }},
    // The services, with plain values as their callers give them.
    {"TESTCHAR+CHKTEMP", 33, [](Args& a) { a.lib.ACTIVET = a.byte(); TESTCHAR(a.lib, a.byte(), a.byte()); CHKTEMP(a.lib, a.byte()); }},
    {"GETMASKC", 34, [](Args& a) { StringDescriptor& s = a.text(); const uint16_t n = length_of(s); GETMASKC(a.lib, s.address, n, static_cast<uint16_t>(n ? a.byte() % (n + 1) : 0)); }},
    {"CONVERT+XUPCASEX+XLOCASEX", 35, [](Args& a) { StringDescriptor& s = a.s(); const uint16_t n = length_of(s); CONVERT(a.byte(), s.address, static_cast<uint16_t>(n ? a.byte() % (n + 1) : 0)); XUPCASEX(a.byte()); XLOCASEX(a.byte()); }},
    {"OVERIDEM", 36, [](Args& a) { OVERIDEM(a.lib); }},
    {"DOVADEM", 37, [](Args& a) { DOVADEM(a.lib); }},
    {"CURSORM", 38, [](Args& a) { const uint16_t x = as_unsigned(a.i()); CURSORM(a.lib, x, as_unsigned(a.i())); }},
    {"VIRTUALM", 39, [](Args& a) { const uint16_t c = as_unsigned(a.i()); VIRTUALM(a.lib, c, as_unsigned(a.i())); }},
    {"XBOUNDM", 40, [](Args& a) { const uint16_t f = as_unsigned(a.i()); XBOUNDM(a.lib, f, as_unsigned(a.i())); }},
    {"YBOUNDM", 41, [](Args& a) { const uint16_t f = as_unsigned(a.i()); YBOUNDM(a.lib, f, as_unsigned(a.i())); }},
    {"RESETM+RESETM2", 42, [](Args& a) { if (a.byte() & 1) RESETM(a.lib); else RESETM2(a.lib); }},
    {"ALLDIRS", 43, [](Args& a) { int16_t* n; StringDescriptor& first = list(a, n); ALLDIRS(a.lib, first, *n, a.text(), a.i()); }},
    {"ALLFILES", 44, [](Args& a) { StringDescriptor& p = a.text(); int16_t& attr = a.in(); int16_t* n; StringDescriptor& first = list(a, n); ALLFILES(a.lib, p, attr, first, *n, a.i()); }},
    {"ALLDRIVES", 45, [](Args& a) { ALLDRIVES(a.lib, a.i()); }},
    // The printer's status and the model byte come from the high bits of the variable's
    // first value, so these steps take no more of the input than the procedure does.
    {"READP", 46, [](Args& a) {
      int16_t& p = a.i();
      const uint16_t u = as_unsigned(p);
      if (u & 0x8000) a.pc.printers().set_status((u >> 12) % 3, static_cast<uint8_t>(u >> 4));
      READP(a.lib, p);
    }},
    {"RESETP", 47, [](Args& a) { RESETP(a.lib, a.i()); }},
    {"MACHINE", 48, [](Args& a) {
      int16_t& m = a.i();
      if (m < 0) a.pc.set_model_byte(static_cast<uint8_t>(as_unsigned(m) >> 4));
      MACHINE(a.lib, m);
    }},
    {"DATESTR", 49, [](Args& a) { DATESTR(a.lib, a.s(), a.i(), a.in()); }},
    {"TIMESTR", 50, [](Args& a) { TIMESTR(a.lib, a.s()); }},
    {"SNDON", 51, [](Args& a) { SNDON(a.lib); }},
    {"SNDOFF", 52, [](Args& a) { SNDOFF(a.lib); }},
    // Mostly short sweeps, now and then one of any length (up to 65536 steps).
    {"GLISSANDO", 53, [](Args& a) { int16_t& from = a.i(); int16_t& to = a.i(); if (a.byte() < 240) to = static_cast<int16_t>(from + to % 300); GLISSANDO(a.lib, from, to); }},
    // A few shots at most: -1 would be 65535 of them, 34 port writes each.
    {"GUN", 54, [](Args& a) { int16_t& n = a.i(); n = static_cast<int16_t>(as_unsigned(n) % 4); GUN(a.lib, n); }},
    // The machine: video mode, page and cursor; shift flags; the mouse; DOS and its clock.
    {"pc.video mode and page", 55, [](Args& a) { a.pc.video().set_mode(a.byte()); a.pc.video().set_active_page(a.byte()); }},
    {"pc.cursor", 56, [](Args& a) { a.pc.video_set_cursor(a.byte(), a.byte(), a.byte()); }},
    {"pc.shift flags", 57, [](Args& a) { a.pc.keyboard().set_shift_flags(a.byte()); }},
    {"pc.speaker ports", 58, [](Args& a) { a.pc.out(kPortSpeaker, a.byte()); a.pc.out(kPortTimerMode, a.byte()); a.pc.out(kPortTimer2, a.byte()); }},
    {"pc.mouse move and button", 59, [](Args& a) { a.pc.mouse().move(a.i(), a.i()); a.pc.mouse().button(a.byte() & 3, a.byte() & 1); }},
    {"pc.mouse presence", 60, [](Args& a) { a.pc.mouse().set_present(a.byte() & 1); a.pc.mouse().set_button_report(a.i()); }},
    // The adapter (a CGA waits for the retrace) and what its status port shows.
    {"pc.adapter", 61, [](Args& a) { a.pc.video().set_ega_bios(a.byte() & 1); a.pc.video().set_monochrome_equipment(a.byte() & 1); }},
    {"pc.retrace", 62, [](Args& a) { RetraceScript r{static_cast<RetraceScript::Kind>(a.byte() % 3), std::vector<uint8_t>(1 + a.byte() % 8)}; for (auto& b : r.pattern) b = a.byte(); a.pc.video().set_retrace(r); }},
    {"pc.dos version", 63, [](Args& a) { a.pc.dos().set_version(a.byte() & 7, a.byte()); }},
    {"pc.select drive", 64, [](Args& a) { a.pc.dos_select_drive(a.byte()); }},
    {"pc.change directory", 65, [](Args& a) { StringDescriptor& p = a.s(); a.pc.dos_change_directory(text_of(p)); }},
    {"pc.map drive", 66, [](Args& a) { a.pc.dos().map_drive(static_cast<char>('A' + a.byte() % 26), fuzz_tree().drive / "DOS"); }},
    {"pc.clock", 67, [](Args& a) {
      const DosDate d{as_unsigned(a.i()), a.byte(), a.byte(), a.byte()};
      a.pc.dos().set_clock(d, {a.byte(), a.byte(), a.byte(), a.byte()});
    }},
    {"pc.host clock", 68, [](Args& a) { a.pc.dos().use_host_clock(); }},
    // GRID and GRIDSPAN as BASIC calls them, finding the end mark themselves.
    {"GRID (end-marked lists)", 69, [](Args& a) { GRID(a.lib, a.size_list(), a.size_list(), a.text(), a.in(), a.in()); }},
    {"GRIDSPAN (end-marked list)", 70, [](Args& a) { GRIDSPAN(a.lib, a.size_list(), a.i()); }},
    // The keyboard ring's pointers as a program may leave them (kept inside the data
    // area, where check_memory allows stores), then keys into it and out of it.
    {"pc.keyboard ring", 71, [](Args& a) {
      for (uint16_t at : {kBdaKbdHead, kBdaKbdTail, kBdaKbdStart, kBdaKbdEnd}) a.pc.poke16(kBiosDataSeg, at, a.byte() % 0xFE);
      for (int n = a.byte() % 20; n > 0; --n) a.pc.keyboard().push_key(a.byte(), a.byte());
      uint16_t key = 0;
      if (a.pc.keyboard().pending() != 0 && a.pc.kbd_peek_extended(key)) a.pc.kbd_read_extended();
      a.pc.kbd_flags_extended();
    }},
    // The mouse driver's functions past 8, with any values.
    {"pc.mouse functions", 72, [](Args& a) {
      a.pc.mouse_text_pointer(as_unsigned(a.i()) & 1, as_unsigned(a.i()), as_unsigned(a.i()));
      a.pc.mouse_exclusion_area(a.i(), a.i(), a.i(), a.i());
      a.pc.mouse_mickey_ratio(a.i(), a.i());
      a.pc.mouse_set_page(a.i());
      a.pc.mouse_set_sensitivity(a.i(), a.i(), a.i());
      a.pc.mouse_double_speed(a.i());
      if (a.byte() & 1) a.pc.mouse_show(); else a.pc.mouse_hide();
      a.pc.mouse().move(a.i(), a.i());
      a.pc.mouse_set_position(a.i(), a.i());
      int16_t x = 0, y = 0, t = 0, k = 0;
      a.pc.mouse_motion(x, y);
      a.pc.mouse_get_sensitivity(x, y, t);
      a.pc.mouse_get_page(x);
      a.pc.mouse_hot_spot(x, y, t, k);
      if (a.byte() < 16) a.pc.mouse_software_reset(x, y);
    }},
    // Timer channel 2: any commands, counts and reads, with time passing between.
    {"pc.timer channel 2", 73, [](Args& a) {
      for (int n = a.byte() % 16; n > 0; --n) {
        switch (a.byte() % 5) {
          case 0: a.pc.out(kPortTimerMode, a.byte()); break;
          case 1: a.pc.out(kPortTimer2, a.byte()); break;
          case 2: a.pc.out(kPortSpeaker, a.byte()); break;
          case 3: a.pc.in(kPortTimer2); a.pc.in(kPortSpeaker); break;
          default: a.pc.cpu_work(as_unsigned(a.i()) * 64u); break;
        }
      }
    }},
};

// Whether names, joined by '+', holds name.
constexpr bool names_hold(std::string_view names, std::string_view name) {
  while (!names.empty()) {
    const size_t plus = names.find('+');
    if (names.substr(0, plus) == name) return true;
    names = plus == std::string_view::npos ? std::string_view{} : names.substr(plus + 1);
  }
  return false;
}

constexpr bool has_step(std::string_view entry) {
  for (const FuzzStep& s : kSteps)
    if (names_hold(s.names, entry)) return true;
  return false;
}

constexpr bool every_entry_has_a_step() {
  for (const ProcedureSymbol& p : kProcedures)
    if (!has_step(p.name)) return false;
  for (std::string_view s : kServices)
    if (!has_step(s)) return false;
  return true;
}
static_assert(every_entry_has_a_step(), "each procedure and service needs a step in kSteps");

// The step of each key, -1 for none; no two steps share a key or names.
constexpr std::array<int, 256> kStepOfKey = [] {
  std::array<int, 256> of{};
  of.fill(-1);
  for (size_t i = 0; i < std::size(kSteps); ++i) {
    if (of[kSteps[i].key] != -1) throw "two steps share a key";
    for (size_t j = 0; j < i; ++j)
      if (kSteps[j].names == kSteps[i].names) throw "two steps share their names";
    of[kSteps[i].key] = static_cast<int>(i);
  }
  return of;
}();

// Outside the BIOS data area and the video window (A000h to BFFFh) nothing is stored:
// the library stores only through the screen writer, into video RAM.
void check_memory(const VirtualPc& pc) {
  static const uint8_t zero[0x10000] = {};
  const std::span<const uint8_t> mem = pc.memory();
  auto zero_in = [&](size_t from, size_t to) {
    for (size_t a = from; a < to; a += sizeof zero)
      if (std::memcmp(mem.data() + a, zero, std::min(sizeof zero, to - a)) != 0) return false;
    return true;
  };
  if (!zero_in(0, 0x400) || !zero_in(0x500, 0xA0000) || !zero_in(0xC0000, 0xFFFFE) ||
      mem[0xFFFFF] != 0)
    fail("a store outside video RAM");
}

}  // namespace

// PCBAS_FUZZ_NEW_PC=1 makes a new session for every input instead of resetting its PC: the
// baseline for the reset's speed, and a second opinion on a fault.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool new_pc = std::getenv("PCBAS_FUZZ_NEW_PC") != nullptr;
  static Session reused;
  std::optional<Session> made;
  Session& session = new_pc ? made.emplace() : reused;
  VirtualPc& pc = session.pc();
  if (!new_pc) pc.reset();
  pc.video().set_retrace(RetraceScript{RetraceScript::Kind::kAlways, {}});
  FuzzTree& tree = fuzz_tree();
  pc.dos().map_drive('C', tree.drive);
  session.library() = Library(pc);
  Input in(data, size);
  for (int step = 0; step < 16 && !in.empty(); ++step) {
    const int picked = kStepOfKey[in.byte()];
    if (picked < 0) {
      // No step has this key yet: the input is left out of the corpus, so that a step
      // given the key later changes no saved input.
      check_memory(pc);
      return -1;
    }
    Args args(session, in);
    kSteps[picked].run(args);
    if (const char* fault = args.check()) fail(fault);
  }
  check_memory(pc);
  if (tree.decoy_watch->touched()) fail("a folder outside the drive was opened");
  return 0;
}
