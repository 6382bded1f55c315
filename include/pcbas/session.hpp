// The C++ face of a session: a PC and the library loaded on it, over the C ABI of
// pcbas.h. A Session of your own is made and freed with the object; the default one is
// Session::shared(). Every member runs its call on this session, whatever the calling
// thread's current one is, and throws pcbas::Error when the call fails.
//
// Threads, as in pcbas.h: the default session may be used from any thread at once, a
// session of your own by one thread at a time (a second thread's call fails with
// PCBAS_ERROR_BUSY).
#ifndef PCBAS_SESSION_HPP
#define PCBAS_SESSION_HPP

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "pcbas/pcbas.h"

namespace pcbas {
inline namespace v0 {

// A call that failed: its outcome code (PCBAS_ERROR_...) and the library's message.
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// The session's input has ended while a call polled for more (with the end of input set
// to EndOfInput::kFail): a run from a script ends here.
class InputEnded : public Error {
 public:
  using Error::Error;
};

namespace detail {

// Throws what the last call on this thread ended with, if it failed.
inline void check() {
  const int code = pcbas_last_error();
  if (code == PCBAS_OK) return;
  if (code == PCBAS_ERROR_INPUT_ENDED) throw InputEnded(code, pcbas_last_error_message());
  throw Error(code, pcbas_last_error_message());
}

// Makes a session the calling thread's current one for as long as it lives (null for the
// default one, as pcbas_session_current says it); one that is current already costs a
// look and nothing more, so a thread that makes its session current once pays no switch.
class On {
 public:
  explicit On(pcbas_session* session) noexcept
      : switched_(pcbas_session_current() != session) {
    if (switched_) previous_ = pcbas_session_use(session);
  }
  ~On() {
    if (switched_) pcbas_session_use(previous_);
  }
  On(const On&) = delete;
  On& operator=(const On&) = delete;

 private:
  bool switched_;
  pcbas_session* previous_ = nullptr;
};

}  // namespace detail

class Session;

// The library loaded on a session: what the procedures take first, as a routine of the
// library takes the state that outlives its calls. Its public data is this session's.
class Library {
 public:
  Session& session() const { return *session_; }
  // The session as pcbas_session_use takes it: null for the default one.
  pcbas_session* c_session() const { return c_; }

  // Back to the load-time state.
  void reload() {
    detail::On on(c_);
    pcbas_reload();
    detail::check();
  }
  // The public data: the work buffer STR (80 bytes), ACTIVET, ZWAIT and ZSEG.
  uint8_t* STR() { return datum(pcbas_STR); }
  uint8_t& ACTIVET() { return *datum(pcbas_ACTIVET); }
  uint8_t& ZWAIT() { return *datum(pcbas_ZWAIT); }
  uint16_t& ZSEG() { return *datum(pcbas_ZSEG); }

 private:
  friend class Session;
  Library(Session& session, pcbas_session* c) : session_(&session), c_(c) {}
  template <class T>
  T* datum(T* (*accessor)(void) noexcept) {
    detail::On on(c_);
    T* p = accessor();
    detail::check();
    return p;
  }
  Session* session_;
  pcbas_session* c_;
};

enum class EndOfInput { kEsc = PCBAS_INPUT_END_ESC, kFail = PCBAS_INPUT_END_FAIL };

// The screen of the active page: rows x columns cells, each (attribute << 8) | character.
struct ScreenCells {
  int rows = 0, columns = 0;
  std::vector<uint16_t> cells;
  uint8_t ch(int row, int column) const { return static_cast<uint8_t>(at(row, column)); }
  uint8_t attr(int row, int column) const { return static_cast<uint8_t>(at(row, column) >> 8); }
  // Rows and columns from 0 here.
  uint16_t at(int row, int column) const {
    return cells.at(static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column));
  }
};

// A step script, checked when it is made: the input of a headless session (the step
// syntax is in pcbas.h). Error with the line and step of the first bad one.
class StepScript {
 public:
  // No steps.
  StepScript() = default;
  explicit StepScript(std::string text) : text_(std::move(text)) {
    char error[200];
    if (pcbas_script_check(text_.c_str(), error, sizeof error) != 0) {
      throw Error(PCBAS_ERROR_INVALID_ARGUMENT, error);
    }
  }
  const std::string& text() const { return text_; }
  // Another script's steps after these.
  StepScript& operator+=(const StepScript& more) {
    text_ += "\n" + more.text_;
    return *this;
  }

 private:
  std::string text_;
};

class Session {
 public:
  // A session of its own: a new PC (drive C: the working folder, the host's clock,
  // headless) and a freshly loaded library on it.
  Session() : c_(pcbas_session_new()), own_(true), library_(*this, c_) {
    if (c_ == nullptr) detail::check();
  }
  ~Session() {
    if (own_) pcbas_session_free(c_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The default session, shared by the whole process.
  static Session& shared() {
    static Session s{Shared{}};
    return s;
  }

  Library& library() { return library_; }
  // The session as pcbas_session_use takes it: null for the default one.
  pcbas_session* c_session() const { return c_; }

  // Makes this the calling thread's current session until the guard goes: for C calls
  // made directly, and so that the face's calls on it switch nothing.
  [[nodiscard]] detail::On make_current() const { return detail::On(c_); }

  // Runs call (C entries) with this session current and throws if it failed.
  template <class Call>
  auto run(Call&& call) {
    detail::On on(c_);
    if constexpr (std::is_void_v<decltype(call())>) {
      call();
      detail::check();
    } else {
      auto result = call();
      detail::check();
      return result;
    }
  }

  // --- Input ---
  // Gives the session these steps as its input, in place of any not yet taken.
  void play(const StepScript& script) {
    run([&] {
      char error[200];
      if (pcbas_script(script.text().c_str(), error, sizeof error) != 0) detail::check();
    });
  }
  void set_end_of_input(EndOfInput mode) {
    run([&] { pcbas_set_end_of_input(static_cast<int>(mode)); });
  }
  // Every key goes through filter before it enters the keyboard buffer; an empty one
  // keeps them as they come. It runs inside the call that polls for the key, so it must
  // not call back into this session; what it throws keeps the key as it came.
  void set_key_filter(std::function<uint16_t(uint16_t)> filter) {
    key_filter_ = std::move(filter);
    run([&] {
      if (key_filter_) {
        pcbas_set_key_filter(&Session::filter_key, &key_filter_);
      } else {
        pcbas_set_key_filter(nullptr, nullptr);
      }
    });
  }
  // A waiting key as the BIOS gives it ((scan << 8) | character), or 0 when none waits.
  uint16_t inkey() {
    return run([] { return pcbas_inkey(); });
  }
  // Waits for a key.
  uint16_t getkey() {
    return run([] { return pcbas_getkey(); });
  }

  // The next time the program needs to run with no input (a clock to show): a wait for
  // input on the terminal or in the window returns by then. Headless it does nothing.
  void wake_after(int ms) {
    run([&] { pcbas_wake_after(ms); });
  }
  // From a signal handler: every session's input ends at its next wait (InputEnded).
  static void end_input_from_signal() noexcept { pcbas_end_input_from_signal(); }
  // The key a request to close (a window's close box) puts into the keyboard buffer: Esc
  // unless set here, to a code of the program's own to tell the request apart.
  void set_close_key(uint16_t key) {
    run([&] { pcbas_set_close_key(key); });
  }

  // --- Screen ---
  std::string screen_text() {
    return run([] {
      std::string text(static_cast<size_t>(std::max(pcbas_screen_text(nullptr, 0), 0)) + 1, '\0');
      const int n = pcbas_screen_text(text.data(), static_cast<int>(text.size()));
      text.resize(static_cast<size_t>(std::max(0, std::min(n, static_cast<int>(text.size()) - 1))));
      return text;
    });
  }
  // The cells of the active page as the program wrote them; with_pointer, as video
  // memory holds them and the terminal shows them, the mouse pointer where it shows.
  ScreenCells screen_cells(bool with_pointer = false) {
    return run([&] {
      ScreenCells s;
      pcbas_screen_size(&s.rows, &s.columns);
      s.cells.resize(static_cast<size_t>(s.rows) * static_cast<size_t>(s.columns));
      pcbas_screen_cells(s.cells.data(), static_cast<int>(s.cells.size()), with_pointer ? 1 : 0);
      return s;
    });
  }
  // The screen as the window draws it: PCBAS_PICTURE_WIDTH x PCBAS_PICTURE_HEIGHT pixels
  // of red, green and blue bytes, row by row, drawn with font (a PSF 8x16 console font;
  // empty: Debian's). Error (PCBAS_ERROR_NO_FONT) without one.
  std::vector<uint8_t> screen_picture(const std::string& font = "") {
    std::vector<uint8_t> pixels(PCBAS_PICTURE_BYTES);
    run([&] {
      pcbas_screen_picture(pixels.data(), static_cast<int>(pixels.size()),
                           font.empty() ? nullptr : font.c_str());
    });
    return pixels;
  }
  // The cell at row, column (from 1): (attribute << 8) | character, -1 off the screen.
  int cell(int row, int column) {
    return run([&] { return pcbas_cell(row, column); });
  }
  // The cursor of the active page to row, column (from 1), where BOX and GRID draw.
  void locate(int row, int column) {
    run([&] { pcbas_locate(row, column); });
  }
  void set_video_mode(int mode) {
    run([&] { pcbas_set_video_mode(mode); });
  }

  // --- The machine ---
  void map_drive(char letter, const std::string& folder) {
    run([&] { pcbas_map_drive(letter, folder.c_str()); });
  }
  void set_clock(int year, int month, int day, int hour, int minute, int second,
                 int hundredths = 0) {
    run([&] { pcbas_set_clock(year, month, day, hour, minute, second, hundredths); });
  }
  void use_host_clock() {
    run([] { pcbas_use_host_clock(); });
  }

  // The letter masks and CASESTR, CASERANGE with code page 437's letters too (an
  // extension, off by default; see pcbas_set_code_page_letters).
  void set_code_page_letters(bool on) {
    run([&] { pcbas_set_code_page_letters(on ? 1 : 0); });
  }

  // --- Printers 1 to 3 ---
  // What the printer's bytes go onto: a host file ("" for nothing), or a command run
  // with no shell (empty for nothing); see pcbas_printer_file and pcbas_printer_command.
  void printer_file(int printer, const std::string& path) {
    run([&] { pcbas_printer_file(printer, path.c_str()); });
  }
  void printer_command(int printer, const std::vector<std::string>& argv) {
    std::vector<const char*> c;
    for (const std::string& a : argv) c.push_back(a.c_str());
    c.push_back(nullptr);
    run([&] { pcbas_printer_command(printer, c.data()); });
  }
  // Prints bytes through the BIOS (interrupt 17h, 00h): the status byte of the last
  // one sent, stopping at the first that failed (time-out, I/O error, out of paper).
  uint8_t print(int printer, std::string_view bytes) {
    return run([&] {
      return static_cast<uint8_t>(
          pcbas_print(printer, bytes.data(), static_cast<int>(bytes.size())));
    });
  }

  // --- Sound ---
  // The speaker's sound goes to one place at a time, 16-bit mono at PCBAS_SOUND_RATE
  // samples a second; each of these replaces the one in force.
  // Live, through the host's sound device: true when it plays. When there is none the
  // calls go on silently, and why_not (when given) says why ("no sound (cannot open
  // sound device 'default': ...)").
  bool play_sound(std::string* why_not = nullptr) {
    detail::On on(c_);
    if (pcbas_sound(1) == 1) return true;
    if (pcbas_last_error() != PCBAS_ERROR_NO_SOUND) detail::check();
    if (why_not != nullptr) {
      // The message is "pcbas_sound: no sound: " and the reason.
      const std::string message = pcbas_last_error_message();
      const size_t at = message.find(": no sound: ");
      *why_not = at == std::string::npos ? message : "no sound (" + message.substr(at + 12) + ")";
    }
    return false;
  }
  // Into a WAV file, as fast as the machine runs, until the sound goes elsewhere.
  void record_sound(const std::string& wav_path) {
    run([&] { pcbas_sound_wav(wav_path.c_str()); });
  }
  // To a function, inside the calls that make the sound. It must not call back into
  // this session; what it throws is dropped.
  void send_sound(std::function<void(std::span<const int16_t>)> sink) {
    sound_sink_ = std::move(sink);
    run([&] { pcbas_sound_samples(&Session::take_samples, &sound_sink_); });
  }
  // No sound (a recording is closed); calls run at machine speed.
  void sound_off() {
    run([] { pcbas_sound(0); });
    sound_sink_ = nullptr;
  }

 private:
  // The default session: null as pcbas_session_use takes it, once it has been made.
  struct Shared {};
  explicit Session(Shared) : c_(nullptr), own_(false), library_(*this, nullptr) {
    if (pcbas_default_session() == nullptr) detail::check();
  }
  static void take_samples(const int16_t* samples, int count, void* data) noexcept {
    try {
      auto& sink = *static_cast<std::function<void(std::span<const int16_t>)>*>(data);
      if (sink) sink(std::span<const int16_t>(samples, static_cast<size_t>(count)));
    } catch (...) {
    }
  }
  static uint16_t filter_key(uint16_t key, void* data) noexcept {
    try {
      return (*static_cast<std::function<uint16_t(uint16_t)>*>(data))(key);
    } catch (...) {
      return key;
    }
  }

  pcbas_session* c_;
  bool own_;
  Library library_;
  std::function<uint16_t(uint16_t)> key_filter_;
  std::function<void(std::span<const int16_t>)> sound_sink_;
};

}  // namespace v0
}  // namespace pcbas

#endif
