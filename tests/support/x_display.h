// An X server of a test's own (Xvfb) and what the tests do through it: run X tools on it
// (xdotool), read a window's pixels back, and ask a window to close as a window manager
// does. Xlib is used where the build found its headers (PCBAS_TEST_X11).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/shell.h"

#if PCBAS_TEST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace pcbas::test {

// For a program the test starts in a window: the sanitizer build's leak check leaves out
// what other libraries keep to the end (support/lsan.supp).
inline void leave_out_other_libraries_leaks() {
  ::setenv("LSAN_OPTIONS", "suppressions=" PCBAS_SOURCE_DIR "/tests/support/lsan.supp", 1);
}

// What a test under Xvfb needs and this machine lacks; empty when it has it all.
inline std::string missing_x_tools() {
#if !PCBAS_TEST_X11
  return "the X11 headers (libx11-dev)";
#else
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (run(std::string("command -v ") + tool).empty()) {
      return std::string(tool) + " (scripts/setup-deps.sh installs it as root)";
    }
  }
  return "";
#endif
}

// The pixels of a window as 0xRRGGBB, row by row.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

class VirtualDisplay {
 public:
  explicit VirtualDisplay(const char* screen = "1280x1024x24") {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // The server goes with the test, however the test ends.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::close(fds[0]);
      ::dup2(fds[1], 3);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen,
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
#if PCBAS_TEST_X11
    if (display_) XCloseDisplay(display_);
#endif
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  // Runs a shell command with DISPLAY set to this server; what it wrote.
  std::string x(const std::string& cmd) const { return run("DISPLAY=" + name_ + " " + cmd); }

  // The first window of that title, waiting for it to be mapped; 0 if none comes.
  unsigned long find_window(const std::string& title, int timeout_ms = 10000) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
      const std::string ids = x("xdotool search --onlyvisible --name " + quote("^" + title + "$"));
      if (!ids.empty()) return std::stoul(ids);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

#if PCBAS_TEST_X11
  Shot capture(unsigned long window) {
    Shot s;
    if (!open_display()) return s;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, window, &a)) return s;
    XImage* im = XGetImage(display_, window, 0, 0, static_cast<unsigned>(a.width),
                           static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!im) return s;
    s.width = a.width;
    s.height = a.height;
    s.pixels.resize(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
    auto channel = [](unsigned long v, unsigned long mask) {
      if (mask == 0) return 0ul;
      while (!(mask & 1)) {
        mask >>= 1;
        v >>= 1;
      }
      return (v & mask) * 255 / mask;
    };
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        const unsigned long v = XGetPixel(im, x, y);
        s.pixels[static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)] =
            static_cast<uint32_t>(channel(v, im->red_mask) << 16 | channel(v, im->green_mask) << 8 |
                                  channel(v, im->blue_mask));
      }
    }
    XDestroyImage(im);
    return s;
  }

  // WM_DELETE_WINDOW, what a window manager sends when its close box is clicked.
  bool send_close(unsigned long window) {
    if (!open_display()) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display_, window, False, NoEventMask, &e) != 0;
    XFlush(display_);
    return sent;
  }

 private:
  bool open_display() {
    if (!display_) {
      // A request the server refuses (a window gone, or not on the screen) fails the
      // call, not the test program, as Xlib's own handler would.
      XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
      display_ = XOpenDisplay(name_.c_str());
    }
    return display_ != nullptr;
  }
  Display* display_ = nullptr;
#else
  Shot capture(unsigned long) { return {}; }
  bool send_close(unsigned long) { return false; }

 private:
#endif
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace pcbas::test
