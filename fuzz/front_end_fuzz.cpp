// The terminal front-end on the slave side of a pseudo-terminal, with the fuzzer as the
// terminal (TERM names one of several): it answers the start-up queries (or not), types
// keys, mouse reports, pastes, replies and strings of any bytes, resizes the terminal,
// and meanwhile the PC changes its screen, its mode, the cursor and the mouse pointer.
// Every so often the front-end takes its idle turn or renders; the PC reads what keys
// came.
//
// Checks: nothing is read or written out of bounds or hangs, and once the front-end and
// the terminal are gone the terminal is as it was: its settings, the cursor shown, and
// the alternate screen, mouse reports, bracketed paste, modifyOtherKeys, win32-input-mode
// and the kitty keyboard protocol switched off after they were last switched on.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz_support.h"
#include "host/session.h"
#include "host/term/front_end.h"
#include "host/term/terminal.h"
#include "pc/mouse_driver.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"

namespace {

using namespace pcbas;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "front_end_fuzz: %s\n", what.c_str());
  std::abort();
}

using pcbas::fuzz::Bytes;

// The terminal's side: everything the front-end writes, read as it comes, so that a
// write never waits on a full pseudo-terminal.
class Reader {
 public:
  explicit Reader(int master) : master_(master), thread_([this] { run(); }) {}
  ~Reader() { stop(); }
  void stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
  }
  std::string output() {
    std::lock_guard<std::mutex> l(m_);
    return out_;
  }
  // Waits until the output holds text: what was written before it has come too.
  bool wait_for(std::string_view text) {
    for (int i = 0; i < 2000; ++i) {
      if (output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
  }

 private:
  void run() {
    char buf[16384];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 5);
      if (ready > 0 && (p.revents & POLLIN)) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
          std::lock_guard<std::mutex> l(m_);
          // The end is what the checks read; the rest is kept only up to a bound.
          if (out_.size() > (1u << 20)) out_.erase(0, out_.size() - (1u << 19));
          out_.append(buf, static_cast<size_t>(n));
          continue;
        }
      }
      if (stop_) return;
    }
  }
  int master_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::string out_;
  std::thread thread_;
};

// What a terminal sends: keys in their legacy, modifier and kitty forms, mouse reports,
// pastes, replies to queries, strings, and bytes on their own.
constexpr std::string_view kTyped[] = {
    "a",          "Z",          "\r",          "\t",           "\x7f",          "\x08",
    "\x1b",       "\x1b[A",     "\x1b[1;5D",   "\x1b[1;2C",    "\x1bOP",        "\x1b[15~",
    "\x1b[2~",    "\x1b[3;5~",  "\x1bOp",      "\x1bOM",       "\x1bq",         "\xc3\xa9",
    "\xe2\x82\xac", "\x1b[97;5u", "\x1b[57399u", "\x1b[27;5;105~", "\x1b[<0;11;6M", "\x1b[<0;11;6m",
    "\x1b[<35;40;12M", "\x1b[<2;200;90M", "\x1b[<64;1;1M", "\x1b[200~", "\x1b[201~", "\x1b[?62c",
    "\x1b[?0u",   "\x1b[?1u",   "\x1bP1$r0;48;2;1;2;3m\x1b\\", "\x1bP0$r\x1b\\", "\x1b]11;?\x07",
    "\x1b_Gi=1\x1b\\", "\x1b[12;3R", "\x1b[?1036;1$y", "\x1b[?1039;2$y", "\x1b[?66;1$y",
    "\x1b[?1035;2$y", "\x1b[?0;5;0u", "\x1bP",   "\x1b]",        "\x1b[",         "\x1b[<",
    "\x9b",       "\xff\xfe",
    // Replies that name the terminal or its modes, and keys in other terminals' forms:
    // rxvt's, and win32-input-mode's records.
    "\x1bP>|XTerm(379)\x1b\\", "\x1bP>|kitty(0.26.5)\x1b\\", "\x1bP>|tmux 3.3a\x1b\\",
    "\x1b[>41;379;0c", "\x1b[>85;95;0c", "\x1b[?9001;1$y", "\x1b[65;30;97;1;0;1_",
    "\x1b[17;29;0;0;8;1_", "\x1b[7~", "\x1b[8~", "\x1bOa", "\x1b[2^", "\x1b[11^", "\x1b[a",
};

// What TERM says the terminal is.
constexpr const char* kTerms[] = {"xterm-256color", "rxvt-unicode-256color", "st-256color",
                                  "alacritty", "xterm-kitty", "tmux-256color", "screen",
                                  "linux", "dumb", ""};

// Options from the input; every wait is over in a millisecond or two.
term::FrontEndOptions options_from(Bytes& in) {
  term::FrontEndOptions o;
  o.blink_as_bright_background = in.byte() & 1;
  switch (in.byte() % 4) {
    case 0: o.colour = term::ColourDepth::kAnsi16; break;
    case 1: o.colour = term::ColourDepth::k256; break;
    case 2: o.colour = term::ColourDepth::kTrueColour; break;
    default: break;
  }
  o.max_wait_ms = 0;
  o.esc_timeout_ms = in.byte() % 3;
  o.reply_wait_ms = 2;
  o.paste_timeout_ms = 1 + in.byte() % 3;
  o.growth_step_ms = 0;
  if (in.byte() & 1) o.exit_hint = "Esc leaves";
  o.x_locks = false;  // and no suspend key: a stop would stop the fuzzer
  return o;
}

// The end of the terminal's output, escaped, for a failure's message.
std::string tail_of(std::string_view out) {
  std::string t;
  for (unsigned char c : out.substr(out.size() > 240 ? out.size() - 240 : 0)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, c < 0x20 || c > 0x7E ? "\\x%02X" : "%c", c);
    t += hex;
  }
  return t;
}

// Whether a mode switched on (CSI ? N h, or kitty's CSI > N u) is off again after.
bool left_on(std::string_view out, std::string_view on, std::string_view off) {
  const size_t last_on = out.rfind(on);
  if (last_on == std::string_view::npos) return false;
  const size_t last_off = out.rfind(off);
  return last_off == std::string_view::npos || last_off < last_on;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  ::setenv("TERM", kTerms[in.byte() % std::size(kTerms)], 1);
  winsize ws{static_cast<unsigned short>(1 + in.byte() % 60),
             static_cast<unsigned short>(1 + in.byte() % 200), 0, 0};
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) fail("no pseudo-terminal");
  // Keys typed after the front-end is gone meet these settings: without signal, flow
  // control and discard characters, which would flush or stop what it wrote last.
  termios before{};
  ::tcgetattr(slave, &before);
  before.c_lflag &= ~(ISIG | IEXTEN | ICANON | ECHO);
  before.c_iflag &= ~(IXON | IXOFF);
  ::tcsetattr(slave, TCSANOW, &before);
  ::tcgetattr(slave, &before);
  {
    Reader reader(master);
    Session session;
    VirtualPc& pc = session.pc();
    {
      term::Terminal terminal(slave, slave);
      if (!terminal.ok()) fail("the pseudo-terminal cannot be taken");
      // The replies to the start-up queries, if the terminal gives any.
      for (int n = in.byte() % 4; n > 0; --n) {
        const std::string_view r = kTyped[in.byte() % std::size(kTyped)];
        if (::write(master, r.data(), r.size()) < 0) fail("cannot type");
      }
      term::FrontEnd front_end(session, terminal, options_from(in));
      for (int op = 0; op < 48 && !in.empty(); ++op) {
        const uint8_t what = in.byte();
        switch (what % 8) {
          case 0:
          case 1: {
            std::string typed;
            for (int n = 1 + in.byte() % 4; n > 0; --n) {
              const uint8_t b = in.byte();
              typed += b < 220 ? std::string(kTyped[b % std::size(kTyped)]) : in.take(b % 16);
            }
            if (!typed.empty() && ::write(master, typed.data(), typed.size()) < 0)
              fail("cannot type");
            break;
          }
          case 2:
            for (int n = 1 + in.byte() % 3; n > 0 && !front_end.input_closed(); --n)
              front_end.idle();
            break;
          case 3:
            front_end.render();
            break;
          case 4: {
            // The screen: cells of the video window, or the mode, page and cursor.
            const VideoRamWindow w = pc.video_ram();
            const uint8_t how = in.byte();
            if (how < 160 && w.size > 0) {
              const size_t at = (in.byte() | in.byte() << 8) * 2u % w.size;
              for (size_t k = at, n = 1 + in.byte() % 64; k < w.size && n > 0; ++k, --n)
                w.bytes[k] = in.byte();
            } else if (how < 200) {
              const uint8_t modes[] = {0, 1, 2, 3, 7};
              pc.video().set_mode(modes[in.byte() % 5]);
            } else if (how < 220) {
              pc.video().set_active_page(in.byte() % 9);
            } else {
              pc.video_set_cursor(pc.video().active_page(), in.byte() % 30, in.byte() % 90);
              pc.video_set_cursor_shape(in.byte(), in.byte());
            }
            break;
          }
          case 5: {
            const uint8_t how = in.byte() % 4;
            int16_t buttons = 0;
            if (how == 0) pc.mouse_reset(buttons);
            if (how == 1) pc.mouse_show();
            if (how == 2) pc.mouse_hide();
            if (how == 3) pc.mouse().move_to_cell(in.byte() % 30, in.byte() % 90);
            break;
          }
          case 6: {
            // The terminal is resized, as a window is dragged.
            winsize now{static_cast<unsigned short>(in.byte() % 70),
                        static_cast<unsigned short>(in.byte() % 220), 0, 0};
            ::ioctl(master, TIOCSWINSZ, &now);
            ::raise(SIGWINCH);
            break;
          }
          default: {
            // The PC takes the keys that came, as a program polling would.
            uint16_t key = 0;
            for (int n = in.byte() % 8; n > 0 && pc.kbd_peek(key); --n) pc.kbd_read();
            break;
          }
        }
      }
    }
    termios after{};
    ::tcgetattr(slave, &after);
    if (std::memcmp(&before.c_iflag, &after.c_iflag, sizeof before.c_iflag) != 0 ||
        std::memcmp(&before.c_oflag, &after.c_oflag, sizeof before.c_oflag) != 0 ||
        std::memcmp(&before.c_lflag, &after.c_lflag, sizeof before.c_lflag) != 0 ||
        std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) != 0)
      fail("the terminal's settings were not given back");
    // A mark after all the front-end wrote: once it has come, so has the rest.
    constexpr std::string_view kEnd = "\x1b]pcbas-end\x07";
    if (::write(slave, kEnd.data(), kEnd.size()) != static_cast<ssize_t>(kEnd.size()) ||
        !reader.wait_for(kEnd))
      fail("the terminal's output never came");
    reader.stop();
    const std::string out = reader.output();
    struct Mode {
      std::string_view on, off, what;
    } const modes[] = {
        {"\x1b[?1049h", "\x1b[?1049l", "the alternate screen"},
        {"\x1b[?1000h", "\x1b[?1000l", "mouse reports"},
        {"\x1b[?1006h", "\x1b[?1006l", "SGR mouse reports"},
        {"\x1b[?2004h", "\x1b[?2004l", "bracketed paste"},
        {"\x1b[?25l", "\x1b[?25h", "the hidden cursor"},
        {term::kKittyFlags, "\x1b[<u", "the kitty keyboard protocol"},
        {"\x1b[>4;2m", "\x1b[>4m", "modifyOtherKeys"},
        {"\x1b[?9001h", "\x1b[?9001l", "win32-input-mode"},
    };
    for (const Mode& m : modes)
      if (left_on(out, m.on, m.off))
        fail(std::string(m.what) + " left on; the terminal's last bytes: " + tail_of(out));
  }
  ::close(master);
  ::close(slave);
  return 0;
}
