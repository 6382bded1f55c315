/*
 * Finds the Caps, Num and Scroll Lock lights of an X server's keyboard through function pointers
 * taken from libX11 at run time. open() either completes the whole connection or returns null.
 * After that a caller waits on fd(), calls take_changes() to drain what arrived, and calls read()
 * for the lights as they now stand. These share one Api, and once take_changes() sets its dead
 * flag the others give empty answers and the destructor closes nothing.
 */
#include "host/term/x_locks.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <cstdlib>
#include <type_traits>

#include "frame/platform.h"

namespace pcbas::term {

// The few libX11 entries used, by their published signatures.
struct XLocks::Api {
  using Display = void;
  using Atom = unsigned long;
  void* lib = nullptr;
  Display* display = nullptr;
  Display* (*open_display)(const char*) = nullptr;
  int (*close_display)(Display*) = nullptr;
  Atom (*intern_atom)(Display*, const char*, int) = nullptr;
  int (*get_named)(Display*, Atom, int*, int*, void*, int*) = nullptr;
  int (*get_state)(Display*, unsigned, unsigned*) = nullptr;
  int (*connection_number)(Display*) = nullptr;
  int (*select_events)(Display*, unsigned, unsigned, unsigned) = nullptr;
  int (*flush)(Display*) = nullptr;
  int (*pending)(Display*) = nullptr;
  int (*next_event)(Display*, void*) = nullptr;
  // -1 marks an indicator that was not found; read() then reports that lock as off.
  int caps = -1, num = -1, scroll = -1;  // indicator numbers
  int fd = -1;
  bool dead = false;
};

namespace {
constexpr unsigned kUseCoreKeyboard = 0x0100;
constexpr unsigned kIndicatorStateNotifyMask = 1u << 4;
// An XEvent: a union of 24 longs.
constexpr size_t kEventLongs = 24;
}  // namespace

std::unique_ptr<XLocks> XLocks::open() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  std::unique_ptr<XLocks> x(new XLocks());
  x->api_ = std::make_unique<Api>();
  Api& a = *x->api_;
  a.lib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!a.lib) return nullptr;
  // The cast takes its type from the field passed in, so a field's signature has to match the
  // symbol named beside it.
  auto sym = [&](auto& f, const char* s) {
    f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(::dlsym(a.lib, s));
    return f != nullptr;
  };
  if (!sym(a.open_display, "XOpenDisplay") || !sym(a.close_display, "XCloseDisplay") ||
      !sym(a.intern_atom, "XInternAtom") || !sym(a.get_named, "XkbGetNamedIndicator") ||
      !sym(a.get_state, "XkbGetIndicatorState") || !sym(a.connection_number, "XConnectionNumber") ||
      !sym(a.select_events, "XkbSelectEvents") || !sym(a.flush, "XFlush") ||
      !sym(a.pending, "XPending") || !sym(a.next_event, "XNextEvent")) {
    // Returning early destroys x: its destructor skips the display, which is still null, and
    // unloads the library.
    return nullptr;
  }
  a.display = a.open_display(name);
  if (!a.display) return nullptr;
  auto index = [&](const char* indicator) {
    int ndx = -1, on = 0;
    // The 1 asks for existing atoms only, so a name the server does not know gives 0 instead of
    // creating an atom.
    Api::Atom atom = a.intern_atom(a.display, indicator, 1);
    if (atom == 0 || !a.get_named(a.display, atom, &ndx, &on, nullptr, nullptr)) return -1;
    // read() shifts a 32-bit state by this number, so one outside 0 to 31 counts as not found.
    return ndx >= 0 && ndx < 32 ? ndx : -1;
  };
  a.caps = index("Caps Lock");
  a.num = index("Num Lock");
  a.scroll = index("Scroll Lock");
  if (a.caps < 0 && a.num < 0 && a.scroll < 0) return nullptr;
  // The server says when an indicator changes, so nobody has to ask it over and over.
  a.select_events(a.display, kUseCoreKeyboard, kIndicatorStateNotifyMask,
                  kIndicatorStateNotifyMask);
  // Xlib buffers requests. Without this the selection could sit unsent while the caller waits on
  // the descriptor for its events.
  a.flush(a.display);
  a.fd = a.connection_number(a.display);
  return x;
}

XLocks::~XLocks() {
  if (!api_) return;
  if (api_->dead) return;  // libX11 would end the program on the broken connection
  if (api_->display && api_->close_display) api_->close_display(api_->display);
  if (api_->lib) ::dlclose(api_->lib);
}

int XLocks::fd() const {
  return api_ && !api_->dead ? api_->fd : -1;
}

bool XLocks::take_changes() {
  if (!api_ || api_->dead || !api_->display) return false;
  // A connection the server closed reads as its end: libX11 would end the program on it.
  char b = 0;
  // The peek leaves the byte for libX11 to read, and an idle connection gives -1 at once instead
  // of blocking or passing for a closed one.
  if (::recv(api_->fd, &b, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
    api_->dead = true;
    return false;
  }
  // The events are thrown away: read() asks for the whole state, so their contents are not needed.
  long event[kEventLongs];
  while (api_->pending(api_->display) > 0) api_->next_event(api_->display, event);
  return true;
}

std::optional<uint8_t> XLocks::read() {
  unsigned state = 0;
  if (!api_ || api_->dead || !api_->display ||
      api_->get_state(api_->display, kUseCoreKeyboard, &state) != 0) {
    return std::nullopt;
  }
  // With Num Lock at indicator 1, a state of 2 shifts to 1 and is on. The test for -1 comes before
  // the shift, which a negative count would make undefined.
  auto on = [&](int ndx) { return ndx >= 0 && (state >> ndx) & 1u; };
  uint8_t f = 0;
  if (on(api_->caps)) f |= kFlagCaps;
  if (on(api_->num)) f |= kFlagNum;
  if (on(api_->scroll)) f |= kFlagScroll;
  return f;
}

}  // namespace pcbas::term
