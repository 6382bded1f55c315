// The window from C, on the calling thread's current session; the close key, and the
// screen as the window's pixels.
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "capi/barrier.h"
#include "capi/sessions.h"
#include "host/screen_frame.h"
#include "host/text_raster.h"
#include "host/window/window.h"
#include "pcbas/pcbas.h"

namespace pcbas::capi {
namespace {

// Used when the caller leaves blink_timeout_ms at 0, so 0 cannot be asked for directly; a negative
// value is what yields it.
constexpr int kDefaultBlinkTimeoutMs = 10'000;

// The options a window is opened with, from the caller's record as far as it goes: a
// record of an older, shorter layout leaves the fields it lacks at their defaults.
window::WindowOptions window_options(const PcbasWindowOptions* given, bool& show_after_calls) {
  // Starts zeroed, so a null record or a field past the caller's size reads as 0 or null, which
  // the steps below turn into the default.
  PcbasWindowOptions o{};
  if (given != nullptr) {
    // The size must cover at least an int and at most the layout compiled in here. A longer record
    // is refused, not cut short, since its extra fields would otherwise be ignored without notice.
    if (given->size < static_cast<int>(sizeof(int)) ||
        given->size > static_cast<int>(sizeof(PcbasWindowOptions))) {
      throw Refusal(PCBAS_ERROR_INVALID_ARGUMENT, "the options' size is not one this library knows");
    }
    // Copies just the bytes the caller declared, so memory past a shorter record is not read.
    std::memcpy(&o, given, static_cast<size_t>(given->size));
  }
  window::WindowOptions w;
  if (o.title != nullptr) w.title = o.title;
  // Zero passes as well as 1 to 8 and goes on to the window as it is, since it is what an unset
  // field holds.
  if (o.scale < 0 || o.scale > 8) throw Refusal(PCBAS_ERROR_INVALID_ARGUMENT, "a scale past 1 to 8");
  w.scale = o.scale;
  if (o.fit != PCBAS_WINDOW_FIT_WHOLE && o.fit != PCBAS_WINDOW_FIT_MONITOR) {
    throw Refusal(PCBAS_ERROR_INVALID_ARGUMENT,
                  "fit is not PCBAS_WINDOW_FIT_WHOLE or PCBAS_WINDOW_FIT_MONITOR");
  }
  w.fit = o.fit == PCBAS_WINDOW_FIT_MONITOR ? window::Fit::kMonitor : window::Fit::kWhole;
  w.full_screen = o.full_screen != 0;
  w.blink_as_bright_background = o.bright_background != 0;
  if (o.font != nullptr) w.font = o.font;
  if (o.growth_step_ms < 0) throw Refusal(PCBAS_ERROR_INVALID_ARGUMENT, "a negative growth step");
  w.growth_step_ms = o.growth_step_ms;
  // For example, 0 gives 10000, -1 gives 0 and 2500 stays 2500.
  w.blink_timeout_ms = o.blink_timeout_ms == 0 ? kDefaultBlinkTimeoutMs
                       : o.blink_timeout_ms < 0 ? 0
                                                : o.blink_timeout_ms;
  // Inverted so that a zeroed record shows the screen after each call. It is set last, once every
  // check has passed.
  show_after_calls = o.show_when_waiting == 0;
  return w;
}

// Serves both ways of opening, so a failure of either is recorded under pcbas_window_open. The
// refusals are thrown inside guarded_status, and the session is changed only after the window has
// opened.
int open_window(const PcbasWindowOptions* options) {
  constexpr const char* kEntry = "pcbas_window_open";
  return guarded_status(kEntry, [&](pcbas_session& s) {
    // Kept in a local until the window is open, so a refused or failed opening leaves the
    // session's own setting alone.
    bool show_after_calls = true;
    const window::WindowOptions w = window_options(options, show_after_calls);
    // A session shows on a window or on the terminal, not both. The options were read first, so a
    // bad option is reported even when a window is already open.
    if (s.window) throw Refusal(PCBAS_ERROR_WINDOW, "already open");
    if (s.terminal) throw Refusal(PCBAS_ERROR_WINDOW, "the session is on the terminal");
    std::string error;
    std::unique_ptr<window::Window> opened = window::Window::open(s.session, w, error);
    // Thrown before the script is dropped, so after a failed opening its remaining steps are still
    // there.
    if (!opened) throw Refusal(PCBAS_ERROR_WINDOW, error);
    // Steps not yet taken give way to the window.
    s.script.reset();
    s.window = std::move(opened);
    s.show_after_calls = show_after_calls;
    return int{PCBAS_OK};
  });
}

}  // namespace
}  // namespace pcbas::capi

using pcbas::capi::guarded_status;
using pcbas::capi::guarded_value;
using pcbas::capi::guarded_void;
using pcbas::capi::Refusal;

extern "C" {

// Enters no session, so it needs neither the lock nor a claim and can be asked from within a
// running call.
int pcbas_window_available(void) noexcept {
  pcbas::capi::record_success();
  return pcbas::window::Window::available() ? 1 : 0;
}

int pcbas_window_open(void) noexcept {
  return pcbas::capi::open_window(nullptr);
}

int pcbas_window_open_with(const PcbasWindowOptions* options) noexcept {
  return pcbas::capi::open_window(options);
}

// With no window open this still succeeds: resetting the empty pointer does nothing, and
// show_after_calls goes back to true.
void pcbas_window_close(void) noexcept {
  guarded_void("pcbas_window_close", [](pcbas_session& s) { s.close_window(); });
}

int pcbas_window_is_open(void) noexcept {
  return guarded_value("pcbas_window_is_open", 0, [](pcbas_session& s) { return s.window ? 1 : 0; });
}

// Changes the open window only; one opened later takes its step from its own options. Zero is
// accepted, and a negative value is refused before the window is looked for.
int pcbas_window_set_growth_step(int ms) noexcept {
  return guarded_status("pcbas_window_set_growth_step", [&](pcbas_session& s) {
    if (ms < 0) throw Refusal(PCBAS_ERROR_INVALID_ARGUMENT, "a negative pause");
    if (!s.window) throw Refusal(PCBAS_ERROR_WINDOW, "no window is open");
    s.window->set_growth_step_ms(ms);
    return int{PCBAS_OK};
  });
}

// The key is kept on the session rather than the window, so it can be set before one is opened and
// close_window leaves it in place.
int pcbas_set_close_key(int key) noexcept {
  return guarded_status("pcbas_set_close_key", [&](pcbas_session& s) {
    // Checked as an int before the cast, so a value such as 0x10000 is refused instead of being
    // converted to some other key.
    if (key < 0 || key > 0xFFFF) throw Refusal(PCBAS_ERROR_INVALID_ARGUMENT, "not a key code");
    s.session.set_close_key(static_cast<pcbas::BiosCode>(key));
    return int{PCBAS_OK};
  });
}

// Draws from the session's PC, not from a window, so none has to be open. Every refusal comes
// before the first write, leaving the caller's pixels untouched.
int pcbas_screen_picture(uint8_t* pixels, int size, const char* font) noexcept {
  return guarded_status("pcbas_screen_picture", [&](pcbas_session& s) {
    if (pixels == nullptr) throw Refusal(PCBAS_ERROR_NULL_ARGUMENT, "no pixels");
    // A larger buffer is accepted. The loops below do not look at size again, so
    // PCBAS_PICTURE_BYTES has to cover kRasterWidth * kRasterHeight * 3 bytes.
    if (size < PCBAS_PICTURE_BYTES) throw Refusal(PCBAS_ERROR_INVALID_ARGUMENT, "too small for the picture");
    pcbas::Font f;
    std::string error;
    if (!pcbas::find_font(font ? font : "", f, error)) throw Refusal(PCBAS_ERROR_NO_FONT, error);
    pcbas::TextRaster raster(f);
    raster.draw(pcbas::snapshot(s.pc()), pcbas::RasterLook{});
    uint8_t* out = pixels;
    // Rows follow each other without padding, so pixel (x, y) starts at byte 3 * (y * kRasterWidth
    // + x).
    for (int y = 0; y < pcbas::kRasterHeight; ++y) {
      for (int x = 0; x < pcbas::kRasterWidth; ++x) {
        // Written high byte first whatever the machine's byte order: 0x112233 becomes 0x11, 0x22,
        // 0x33, and the bits above the low 24 are dropped.
        const uint32_t rgb = raster.rgb(x, y);
        *out++ = static_cast<uint8_t>(rgb >> 16);
        *out++ = static_cast<uint8_t>(rgb >> 8);
        *out++ = static_cast<uint8_t>(rgb);
      }
    }
    return int{PCBAS_OK};
  });
}

}  // extern "C"
