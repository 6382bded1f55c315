// Calls the procedures with whatever values the input gives: any INTEGER, strings of any
// length (each owning exactly its bytes), and size lists with or without their -1.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

// A string with exactly its own bytes, so a write past its end is caught.
struct Str {
  std::unique_ptr<uint8_t[]> bytes;
  StringDescriptor d;
  Str(Input& in, bool odd_length_field) {
    const size_t n = in.length();
    bytes.reset(new uint8_t[n ? n : 1]);
    for (size_t i = 0; i < n; ++i) bytes[i] = in.byte();
    d.length = static_cast<int16_t>(n);
    // Now and then a descriptor whose length is negative.
    if (odd_length_field) d.length = static_cast<int16_t>(-1 - static_cast<int16_t>(n));
    d.address = bytes.get();
  }
};

std::vector<int16_t> size_list(Input& in) {
  std::vector<int16_t> v(in.byte() % 12);
  for (auto& x : v) x = static_cast<int16_t>(in.byte() % 2 ? in.integer() : in.byte() % 12);
  return v;
}

void call_one(Library& lib, VirtualPc& pc, Input& in) {
  int16_t a = in.integer(), b = in.integer(), c = in.integer(), d = in.integer();
  int16_t e = in.integer(), f = in.integer(), g = in.integer();
  switch (in.byte() % 22) {
    case 0: {
      Str s(in, a < -30000);
      CASESTR(lib, s.d, b);
      break;
    }
    case 1: {
      Str s(in, a < -30000);
      CASERANGE(lib, s.d, b, c, d);
      break;
    }
    case 2: {
      Str s(in, false), t(in, a < -30000);
      if (b & 1) {
        SETL(lib, s.d, t.d);
      } else {
        SETR(lib, s.d, t.d);
      }
      break;
    }
    case 3: {
      std::vector<int16_t> v(in.length() + 1);
      for (auto& x : v) x = in.integer();
      int16_t n = static_cast<int16_t>(v.size());
      if (a & 1) n = static_cast<int16_t>(n - (b & 3));  // never more than the array holds
      BSORTN(lib, n, v[0], c);
      break;
    }
    case 4: {
      std::vector<std::unique_ptr<Str>> keep;
      std::vector<StringDescriptor> arr;
      const size_t n = 1 + in.byte() % 40;
      for (size_t i = 0; i < n; ++i) {
        keep.push_back(std::make_unique<Str>(in, false));
        arr.push_back(keep.back()->d);
      }
      int16_t count = static_cast<int16_t>(n);
      BSORTS(lib, count, arr[0], b);
      break;
    }
    case 5: {
      Str s(in, b < -30000);
      SPELLNUMBER(lib, a, s.d, c, d);
      break;
    }
    case 6: {
      Str s(in, false);
      BOX(lib, a, b, s.d, c, d);
      break;
    }
    case 7: {
      Str s(in, false);
      auto rows = size_list(in), cols = size_list(in);
      GRID(lib, rows, cols, s.d, a, b);
      int16_t span = 0;
      GRIDSPAN(lib, rows, span);
      break;
    }
    case 8: {
      Str s(in, false);
      ZAPINI(lib);
      if (a & 1) lib.ZSEG = static_cast<uint16_t>(b);
      ZAPWRT2(lib, static_cast<uint8_t>(c), static_cast<uint8_t>(d),
              static_cast<uint16_t>(length_of(s.d)), s.d.address, static_cast<uint8_t>(e),
              static_cast<uint8_t>(f));
      break;
    }
    case 9:
      KEYSTATS(lib, a);
      break;
    case 10:
      GETKSTATS(lib, a, b);
      break;
    case 11: {
      Str s(in, g < -30000);
      CNFKEYS(lib, a, b, s.d, c, d, e, f);
      break;
    }
    case 12:
      KEYORDER(lib, a, b, c, d, e, f, g);
      break;
    case 13:
      JRCLICK(lib, a);
      break;
    case 14:
      DLXMOUSE(lib, a);
      MCURSORM(lib, b);
      break;
    case 15:
      MLOCATIONM(lib, a, b, c);
      break;
    case 16:
      MPRESSRELM(lib, a, b, c, d, e, f);
      MBUTTONM(lib, g);
      break;
    case 17:
      MBOUNDM(lib, a, b, c, d);
      MCLEARM(lib);
      break;
    case 18:
      pc.set_video_mode(static_cast<uint8_t>(a));
      pc.set_active_page(static_cast<uint8_t>(b));
      pc.video_set_cursor(static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                          static_cast<uint8_t>(d));
      break;
    case 19:
      pc.set_shift_flags(static_cast<uint8_t>(a));
      pc.mouse_move(b, c);
      pc.mouse_button(d & 3, e & 1);
      SHOWKEYS(lib);
      break;
    case 20:
      SNDON(lib);
      GLISSANDO(lib, a, b);
      if (c & 1) SNDOFF(lib);
      break;
    case 21: {
      // A few shots only: -1 would be 65535 of them, 34 port writes each.
      int16_t shots = static_cast<int16_t>(as_unsigned(a) % 4);
      pc.out(kPortSpeaker, static_cast<uint8_t>(b));
      GUN(lib, shots);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VirtualPc* pc = new VirtualPc();
  pc->set_retrace(RetraceScript{RetraceScript::Kind::kAlways, {}});
  Library lib(*pc);
  Input in(data, size);
  for (int i = 0; i < 16 && !in.empty(); ++i) call_one(lib, *pc, in);
  return 0;
}
