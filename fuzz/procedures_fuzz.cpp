// Calls the procedures with whatever values the input gives: any INTEGER, strings of any
// length (each owning exactly its bytes), and size lists with or without their -1. Each
// input runs on a freshly loaded library and a fresh PC, so a crash reproduces from its
// input alone.
//
// To fuzz another procedure, add one line to kSteps.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "field/cnfgsd.h"
#include "field/getstrd.h"
#include "field/picture.h"
#include "files/alldirs.h"
#include "files/readp.h"
#include "frame/library.h"
#include "keys/cnfkeys.h"
#include "keys/showkeys.h"
#include "mouse/mouse_procs.h"
#include "pc/virtual_pc.h"
#include "screen/box.h"
#include "screen/grid.h"
#include "screen/zapwrt.h"
#include "sound/speaker.h"
#include "text/bsort.h"
#include "text/casestr.h"
#include "text/datestr.h"
#include "text/setl.h"
#include "text/spellnumber.h"

namespace {

using namespace pcbas;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  uint8_t byte() { return p_ == end_ ? 0 : *p_++; }
  int16_t integer() {
    const uint8_t lo = byte();
    return static_cast<int16_t>(lo | (byte() << 8));
  }
  // Mostly small lengths, now and then a long one.
  size_t length() {
    const uint8_t b = byte();
    return b < 250 ? b % 100 : static_cast<size_t>(as_unsigned(integer())) % 4000;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// The arguments of one step, made from the input as the step asks for them and kept
// alive until it ends. Every string and array owns exactly its bytes, so a read or write
// past its end is caught.
class Args {
 public:
  Args(Library& lib, VirtualPc& pc, Input& in) : lib(lib), pc(pc), in_(in) {}
  Library& lib;
  VirtualPc& pc;

  // An INTEGER variable.
  int16_t& i() { return integers_.emplace_back(in_.integer()); }
  uint8_t byte() { return in_.byte(); }
  // A string of any length; now and then its descriptor's length is negative.
  StringDescriptor& s() {
    const size_t n = in_.length();
    auto& bytes = buffers_.emplace_back(new uint8_t[n ? n : 1]);
    for (size_t k = 0; k < n; ++k) bytes[k] = in_.byte();
    int16_t length = static_cast<int16_t>(n);
    if (in_.byte() >= 240) length = static_cast<int16_t>(-1 - length);
    return descriptors_.emplace_back(StringDescriptor{length, bytes.get()});
  }
  // An INTEGER array of at least one element, and a count no larger than it holds.
  int16_t& array(int16_t*& count) {
    auto& v = arrays_.emplace_back(in_.length() + 1);
    for (auto& x : v) x = in_.integer();
    int16_t& n = integers_.emplace_back(static_cast<int16_t>(v.size()));
    if (in_.byte() & 1) n = static_cast<int16_t>(n - (in_.byte() & 3));
    count = &n;
    return v[0];
  }
  // A string array of at least one element, each its own length, and its count.
  StringDescriptor& strings(int16_t*& count) {
    auto& arr = string_arrays_.emplace_back(1 + in_.byte() % 40);
    for (auto& d : arr) {
      const size_t n = in_.length();
      auto& bytes = buffers_.emplace_back(new uint8_t[n ? n : 1]);
      for (size_t k = 0; k < n; ++k) bytes[k] = in_.byte();
      d = {static_cast<int16_t>(n), bytes.get()};
    }
    count = &integers_.emplace_back(static_cast<int16_t>(arr.size()));
    return arr[0];
  }
  // A size list of up to 11 entries, with or without a -1 among them.
  std::span<const int16_t> sizes() {
    auto& v = arrays_.emplace_back(in_.byte() % 12);
    for (auto& x : v) x = static_cast<int16_t>(in_.byte() % 2 ? in_.integer() : in_.byte() % 12);
    return v;
  }

 private:
  Input& in_;
  std::deque<int16_t> integers_;
  std::deque<std::unique_ptr<uint8_t[]>> buffers_;
  std::deque<StringDescriptor> descriptors_;
  std::deque<std::vector<int16_t>> arrays_;
  std::deque<std::vector<StringDescriptor>> string_arrays_;
};

// A string array whose capacity now and then falls short of its elements (never past
// them: the one thing the lists must be told truly).
StringDescriptor& list(Args& a, int16_t*& capacity) {
  StringDescriptor& first = a.strings(capacity);
  *capacity = static_cast<int16_t>(*capacity - a.byte() % 4);
  return first;
}

// The drives' folder: a small tree with a deep chain, odd host names and a link that
// leads out of it, made once per run and removed at exit.
const std::filesystem::path& fuzz_tree() {
  namespace fs = std::filesystem;
  static const fs::path root = [] {
    std::string tmpl = (fs::temp_directory_path() / "pcbas-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return fs::current_path();
    fs::path r = tmpl;
    std::error_code ec;
    fs::create_directories(r / "DOS" / "SUB", ec);
    fs::create_directories(r / "UTIL", ec);
    fs::create_directories(r / ".hidden dir" / "caf\xC3\xA9", ec);
    fs::path deep = r;
    for (int i = 0; i < 10; ++i) deep /= "LEVEL00" + std::to_string(i);
    fs::create_directories(deep, ec);
    for (const char* f : {"README.TXT", "AUTOEXEC.BAT", "NOEXT", "DOS/COMMAND.COM", "a.b.c"}) {
      std::ofstream{r / f};
    }
    fs::create_directory_symlink("/", r / "OUT", ec);
    // Kept apart from the function's static, which is gone by the time this runs.
    static const std::string* made = new std::string(tmpl);
    std::atexit([] {
      std::error_code e;
      fs::remove_all(*made, e);
    });
    return r;
  }();
  return root;
}

using Step = void (*)(Args&);

// One line per procedure or machine change.
constexpr Step kSteps[] = {
    [](Args& a) { CASESTR(a.lib, a.s(), a.i()); },
    [](Args& a) { CASERANGE(a.lib, a.s(), a.i(), a.i(), a.i()); },
    [](Args& a) { SETL(a.lib, a.s(), a.s()); },
    [](Args& a) { SETR(a.lib, a.s(), a.s()); },
    [](Args& a) { int16_t* n; int16_t& first = a.array(n); BSORTN(a.lib, *n, first, a.i()); },
    [](Args& a) { int16_t* n; StringDescriptor& first = a.strings(n); BSORTS(a.lib, *n, first, a.i()); },
    [](Args& a) { SPELLNUMBER(a.lib, a.i(), a.s(), a.i(), a.i()); },
    [](Args& a) { BOX(a.lib, a.i(), a.i(), a.s(), a.i(), a.i()); },
    [](Args& a) { GRID(a.lib, a.sizes(), a.sizes(), a.s(), a.i(), a.i()); },
    [](Args& a) { GRIDSPAN(a.lib, a.sizes(), a.i()); },
    [](Args& a) { ZAPINI(a.lib); if (a.byte() & 1) a.lib.ZSEG = static_cast<uint16_t>(a.i()); },
    [](Args& a) { StringDescriptor& s = a.s(); ZAPWRT2(a.lib, a.byte(), a.byte(), length_of(s), s.address, a.byte(), a.byte()); },
    [](Args& a) { StringDescriptor& s = a.s(); ZAPWRT(a.lib, a.byte(), a.byte(), length_of(s), s.address, a.byte()); },
    [](Args& a) { KEYSTATS(a.lib, a.i()); },
    [](Args& a) { GETKSTATS(a.lib, a.i(), a.i()); },
    [](Args& a) { CNFKEYS(a.lib, a.i(), a.i(), a.s(), a.i(), a.i(), a.i(), a.i()); },
    [](Args& a) { KEYORDER(a.lib, a.i(), a.i(), a.i(), a.i(), a.i(), a.i(), a.i()); },
    [](Args& a) { JRCLICK(a.lib, a.i()); },
    [](Args& a) { SHOWKEYS(a.lib); },
    [](Args& a) { DLXMOUSE(a.lib, a.i()); },
    [](Args& a) { MCURSORM(a.lib, a.i()); },
    [](Args& a) { MLOCATIONM(a.lib, a.i(), a.i(), a.i()); },
    [](Args& a) { MCLEARM(a.lib); },
    [](Args& a) { MBUTTONM(a.lib, a.i()); },
    [](Args& a) { MPRESSRELM(a.lib, a.i(), a.i(), a.i(), a.i(), a.i(), a.i()); },
    [](Args& a) { MBOUNDM(a.lib, a.i(), a.i(), a.i(), a.i()); },
    [](Args& a) { a.lib.ACTIVET = a.byte(); MAKEPICTURE(a.lib, a.s(), a.i(), a.i()); },
    [](Args& a) { PICTURELEN(a.lib, a.s(), a.i()); },
    [](Args& a) { StringDescriptor& d = a.s(); MERGEPICTURE(a.lib, d, (a.byte() & 1) ? d : a.s()); },
    [](Args& a) { StringDescriptor& d = a.s(); STRIPPICTURE(a.lib, d, (a.byte() & 1) ? d : a.s(), a.i()); },
    [](Args& a) { StringDescriptor& d = a.s(); MESHPICTURE(a.lib, d, (a.byte() & 1) ? d : a.s()); },
    // Any keys, then Esc, so the editor always ends.
    [](Args& a) { for (int n = a.byte() % 24; n > 0; --n) a.pc.push_key(a.byte(), a.byte()); a.pc.push_key(0x1B, 0x01); GETSTRD(a.lib, a.s(), a.i(), a.s(), a.i(), a.i(), a.i()); a.pc.clear_keys(); },
    [](Args& a) { CNFGSD(a.lib, a.i(), a.i(), a.i(), a.i(), a.s()); },
    [](Args& a) { int16_t* n; StringDescriptor& first = list(a, n); ALLDIRS(a.lib, first, *n, a.s(), a.i()); },
    [](Args& a) { StringDescriptor& p = a.s(); int16_t* n; StringDescriptor& first = list(a, n); ALLFILES(a.lib, p, a.i(), first, *n, a.i()); },
    [](Args& a) { ALLDRIVES(a.lib, a.i()); },
    [](Args& a) { READP(a.lib, a.i()); },
    [](Args& a) { RESETP(a.lib, a.i()); },
    [](Args& a) { MACHINE(a.lib, a.i()); },
    [](Args& a) { DATESTR(a.lib, a.s(), a.i(), a.i()); },
    [](Args& a) { TIMESTR(a.lib, a.s()); },
    [](Args& a) { SNDON(a.lib); },
    [](Args& a) { SNDOFF(a.lib); },
    // Mostly short sweeps, now and then one of any length (up to 65536 steps).
    [](Args& a) { int16_t& from = a.i(); int16_t& to = a.i(); if (a.byte() < 240) to = static_cast<int16_t>(from + to % 300); GLISSANDO(a.lib, from, to); },
    // A few shots at most: -1 would be 65535 of them, 34 port writes each.
    [](Args& a) { int16_t& n = a.i(); n = static_cast<int16_t>(as_unsigned(n) % 4); GUN(a.lib, n); },
    // The machine: video mode, page and cursor; shift flags; the mouse; DOS and its clock.
    [](Args& a) { a.pc.set_video_mode(a.byte()); a.pc.set_active_page(a.byte()); },
    [](Args& a) { a.pc.video_set_cursor(a.byte(), a.byte(), a.byte()); },
    [](Args& a) { a.pc.set_shift_flags(a.byte()); },
    [](Args& a) { a.pc.out(kPortSpeaker, a.byte()); a.pc.out(kPortTimerMode, a.byte()); a.pc.out(kPortTimer2, a.byte()); },
    [](Args& a) { a.pc.mouse_move(a.i(), a.i()); a.pc.mouse_button(a.byte() & 3, a.byte() & 1); },
    [](Args& a) { a.pc.set_dos_version(a.byte() & 7, a.byte()); },
    [](Args& a) { a.pc.dos_select_drive(a.byte()); },
    [](Args& a) { StringDescriptor& p = a.s(); a.pc.dos_change_directory(text_of(p)); },
    [](Args& a) { a.pc.map_drive(static_cast<char>('A' + a.byte() % 26), fuzz_tree() / "DOS"); },
    [](Args& a) {
      const DosDate d{as_unsigned(a.i()), a.byte(), a.byte(), a.byte()};
      a.pc.set_clock(d, {a.byte(), a.byte(), a.byte(), a.byte()});
    },
    [](Args& a) { a.pc.use_host_clock(); },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VirtualPc pc;
  pc.set_retrace(RetraceScript{RetraceScript::Kind::kAlways, {}});
  pc.map_drive('C', fuzz_tree());
  Library lib(pc);
  Input in(data, size);
  for (int step = 0; step < 16 && !in.empty(); ++step) {
    Args args(lib, pc, in);
    kSteps[in.byte() % std::size(kSteps)](args);
  }
  return 0;
}
