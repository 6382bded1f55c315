// Platform control from C, on the calling thread's current session: its PC on the
// user's terminal or headless, its keys, its screen read back, its drives and its clock.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "capi/barrier.h"
#include "capi/sessions.h"
#include "frame/bios_keys.h"
#include "host/cp437.h"
#include "host/screen_frame.h"
#include "host/term/front_end.h"
#include "host/term/terminal.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/printers.h"
#include "pc/video.h"
#include "pcbas/pcbas.h"

namespace pcbas::capi {
namespace {

// Lets a C program control its session: open or close the terminal, take keys, read the screen
// back, and set drives, printers and clock. Entries that need the session run a lambda through a
// guarded_ helper, which supplies the pcbas_session. A bad argument goes through fail, which
// records the entry, code and reason and returns the code. Opening a terminal drops the session's
// script, and the growth step can be set only while a terminal is open.
int fail(const char* entry, int code, const char* what = nullptr) {
  record_failure(entry, code, what);
  return code;
}

// Rows and columns count from 1 here, as C callers give them: on a 25 by 80 screen 25, 80 passes,
// while row 0 and row 26 do not. Callers subtract 1 only after this test.
bool on_screen(VirtualPc& pc, int row, int column) {
  return row >= 1 && row <= pc.video().text_rows() && column >= 1 &&
         column <= pc.video().text_columns();
}

// The options a terminal is opened with, from the caller's record as far as it goes: a
// record of an older, shorter layout leaves the fields it lacks at their defaults.
bool terminal_options(const PcbasTerminalOptions* given, term::FrontEndOptions& out,
                      bool& show_after_calls, const char*& refused) {
  // Zeroed first, so a null or short record reads as 0 in the fields it lacks, and 0 means the
  // default below.
  PcbasTerminalOptions o{};
  if (given != nullptr) {
    // The size must cover at least the leading int and at most this build's record; a larger one
    // would make the memcpy write past the end of o.
    if (given->size < static_cast<int>(sizeof(int)) ||
        given->size > static_cast<int>(sizeof(PcbasTerminalOptions))) {
      refused = "the options' size is not one this library knows";
      return false;
    }
    std::memcpy(&o, given, static_cast<size_t>(given->size));
  }
  out.blink_as_bright_background = o.bright_background != 0;
  // Colours 0 leaves out.colour as FrontEndOptions set it, while an unknown value is refused, not
  // ignored.
  switch (o.colours) {
    case 0:
      break;
    case PCBAS_COLOURS_16:
      out.colour = term::ColourDepth::kAnsi16;
      break;
    case PCBAS_COLOURS_256:
      out.colour = term::ColourDepth::k256;
      break;
    case PCBAS_COLOURS_TRUECOLOUR:
      out.colour = term::ColourDepth::kTrueColour;
      break;
    default:
      refused = "colours is not 0, PCBAS_COLOURS_16, PCBAS_COLOURS_256 or PCBAS_COLOURS_TRUECOLOUR";
      return false;
  }
  if (o.growth_step_ms < 0) {
    refused = "a negative growth step";
    return false;
  }
  out.growth_step_ms = o.growth_step_ms;
  // A null hint keeps the front end's own text.
  if (o.exit_hint != nullptr) out.exit_hint = o.exit_hint;
  // Checked before the cast, so that the code fits in sixteen bits and no higher bits are lost.
  if (o.suspend_key < 0 || o.suspend_key > 0xFFFF) {
    refused = "the suspend key is not a key code";
    return false;
  }
  out.suspend_key = static_cast<BiosCode>(o.suspend_key);
  // The flag is turned round: a zeroed record gives true, so showing after calls is the default
  // and a nonzero show_when_waiting switches it off.
  show_after_calls = o.show_when_waiting == 0;
  if (o.rows < 0) {
    refused = "a negative number of rows";
    return false;
  }
  out.shown_rows = o.rows;
  out.centre = o.centre != 0;
  return true;
}

// Options and standard streams are checked before the session is entered, so a refusal there
// leaves its script and terminal as they were.
int open_terminal(const PcbasTerminalOptions* options) {
  constexpr const char* kEntry = "pcbas_terminal_open";
  term::FrontEndOptions fe;
  bool show_after_calls = true;
  const char* refused = nullptr;
  if (!terminal_options(options, fe, show_after_calls, refused)) {
    return fail(kEntry, PCBAS_ERROR_INVALID_ARGUMENT, refused);
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return fail(kEntry, PCBAS_ERROR_TERMINAL, "standard input and output must be a terminal");
  }
  return guarded_status(kEntry, [&](pcbas_session& s) {
    // A session has a terminal or a window, not both, and a second open is an error that leaves
    // the first one running.
    if (s.terminal) return fail(kEntry, PCBAS_ERROR_TERMINAL, "already open");
    if (s.window) return fail(kEntry, PCBAS_ERROR_TERMINAL, "the session is in a window");
    // Held until the lambda returns, so taking over the terminal and storing it in the session are
    // one step to others that use this lock.
    std::lock_guard<std::mutex> hold(terminal_lock());
    // Owned locally until everything has succeeded: an early return or an exception destroys it,
    // and s.terminal stays empty.
    auto l = std::make_unique<LiveTerminal>();
    if (!l->terminal.ok()) {
      return fail(kEntry, PCBAS_ERROR_TERMINAL,
                  "the terminal cannot be taken over (another session may hold it)");
    }
    // Steps not yet taken give way to the terminal.
    s.script.reset();
    // Built before the move below. The move passes on only the pointer, so the LiveTerminal, with
    // the terminal the front end was given, keeps its address.
    l->front_end = std::make_unique<term::FrontEnd>(s.session, l->terminal, fe);
    s.terminal = std::move(l);
    s.show_after_calls = show_after_calls;
    // The int{} gives every return in the lambda the same type, which the deduced return type
    // needs.
    return int{PCBAS_OK};
  });
}

}  // namespace

// Being noexcept, it must catch everything itself: an exception that got out would end the
// program.
void show_after_call(pcbas_session& session) noexcept {
  try {
    session.session.show();
  } catch (...) {
    // The screen shows at the next idle turn instead.
  }
}

}  // namespace pcbas::capi

using pcbas::capi::fail;
using pcbas::capi::guarded_status;
using pcbas::capi::guarded_value;
using pcbas::capi::guarded_void;

extern "C" {

int pcbas_terminal_open(void) noexcept {
  return pcbas::capi::open_terminal(nullptr);
}

int pcbas_terminal_open_with(const PcbasTerminalOptions* options) noexcept {
  return pcbas::capi::open_terminal(options);
}

void pcbas_terminal_close(void) noexcept {
  guarded_void("pcbas_terminal_close", [](pcbas_session& s) { s.close_terminal(); });
}

int pcbas_terminal_is_open(void) noexcept {
  return guarded_value("pcbas_terminal_is_open", 0,
                       [](pcbas_session& s) { return s.terminal ? 1 : 0; });
}

// A negative pause is refused before the session is looked at, so it reports the argument error
// even when no terminal is open.
int pcbas_terminal_set_growth_step(int ms) noexcept {
  if (ms < 0) {
    return fail("pcbas_terminal_set_growth_step", PCBAS_ERROR_INVALID_ARGUMENT,
                "a negative pause");
  }
  return guarded_status("pcbas_terminal_set_growth_step", [&](pcbas_session& s) {
    if (!s.terminal) {
      return fail("pcbas_terminal_set_growth_step", PCBAS_ERROR_TERMINAL, "no terminal is open");
    }
    s.terminal->front_end->set_growth_step_ms(ms);
    return int{PCBAS_OK};
  });
}

int pcbas_wake_after(int ms) noexcept {
  if (ms < 0) return fail("pcbas_wake_after", PCBAS_ERROR_INVALID_ARGUMENT, "a time past");
  return guarded_status("pcbas_wake_after", [&](pcbas_session& s) {
    // The steady clock keeps the delay right when the wall clock is changed meanwhile. With 0 the
    // moment is already due.
    const auto when = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // With neither a terminal nor a window there is nothing to wake, and the call still succeeds.
    if (s.terminal) s.terminal->front_end->wake_at(when);
    if (s.window) s.window->wake_at(when);
    return int{PCBAS_OK};
  });
}

void pcbas_end_input_from_signal(void) noexcept {
  // No lock and no session: a signal may come while any call holds them.
  pcbas::end_input_from_signal();
}

// Both a null and an unknown name give -1, but only null records a failure. An unknown name leaves
// success recorded, so the error record tells the two apart. No session is needed.
int pcbas_key_code(const char* name) noexcept {
  if (name == nullptr) {
    fail("pcbas_key_code", PCBAS_ERROR_NULL_ARGUMENT);
    return -1;
  }
  pcbas::capi::record_success();
  const auto code = pcbas::bios_code(name);
  return code ? static_cast<int>(*code) : -1;
}

// Returns 0 when the peek finds no key. Otherwise kbd_read fetches the key, so the result is what
// was read and not the peeked copy. A failed call gives 0 too.
uint16_t pcbas_inkey(void) noexcept {
  return guarded_value("pcbas_inkey", uint16_t{0}, [](pcbas_session& s) -> uint16_t {
    uint16_t key = 0;
    if (!s.pc().kbd_peek(key)) return 0;
    return s.pc().kbd_read();
  });
}

uint16_t pcbas_getkey(void) noexcept {
  return guarded_value("pcbas_getkey", uint16_t{0},
                       [](pcbas_session& s) { return s.pc().kbd_read(); });
}

// A null filter installs an empty function, which removes the earlier one.
int pcbas_set_key_filter(PcbasKeyFilter filter, void* data) noexcept {
  return guarded_status("pcbas_set_key_filter", [&](pcbas_session& s) {
    if (filter == nullptr) {
      s.session.set_key_filter({});
    } else {
      // filter and data are captured by value because this lambda outlives the call. Whatever data
      // points at must stay valid until the filter is replaced or removed.
      s.session.set_key_filter([filter, data](uint16_t key) { return filter(key, data); });
    }
    return int{PCBAS_OK};
  });
}

int pcbas_set_end_of_input(int mode) noexcept {
  if (mode != PCBAS_INPUT_END_ESC && mode != PCBAS_INPUT_END_FAIL) {
    return fail("pcbas_set_end_of_input", PCBAS_ERROR_INVALID_ARGUMENT,
                "not PCBAS_INPUT_END_ESC or PCBAS_INPUT_END_FAIL");
  }
  return guarded_status("pcbas_set_end_of_input", [&](pcbas_session& s) {
    s.pc().set_end_of_input(mode == PCBAS_INPUT_END_FAIL ? pcbas::EndOfInput::kFail
                                                         : pcbas::EndOfInput::kEsc);
    return int{PCBAS_OK};
  });
}

// Returns the length of the whole text without the terminator, even when the buffer is smaller;
// the text fitted if the result is below size. A 25 by 80 screen of printable ASCII gives 25 * 81
// = 2025 bytes and needs a buffer of 2026.
int pcbas_screen_text(char* buffer, int size) noexcept {
  return guarded_value("pcbas_screen_text", -1, [&](pcbas_session& s) {
    // As the program wrote it, whatever the mouse pointer covers.
    const pcbas::ScreenFrame frame = pcbas::snapshot_as_written(s.pc());
    std::string text;
    for (int r = 0; r < frame.rows; ++r) {
      std::string row;
      for (int c = 0; c < frame.columns; ++c) {
        row += static_cast<char>(frame.cells[static_cast<size_t>(r * frame.columns + c)].ch);
      }
      // Rows are converted one at a time and the newline added afterwards, so it stays a line
      // break whatever the conversion does with code 10.
      text += pcbas::cp437_to_utf8(row);
      text += '\n';
    }
    // A null buffer, or no room at all, asks only for the size.
    if (buffer != nullptr && size > 0) {
      // One byte is kept for the terminator: size 10 copies at most 9 bytes, and size 1 only ends
      // the string.
      const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
      std::memcpy(buffer, text.data(), n);
      buffer[n] = '\0';
    }
    return static_cast<int>(text.size());
  });
}

int pcbas_screen_size(int* rows, int* columns) noexcept {
  if (rows == nullptr || columns == nullptr) {
    return fail("pcbas_screen_size", PCBAS_ERROR_NULL_ARGUMENT);
  }
  return guarded_status("pcbas_screen_size", [&](pcbas_session& s) {
    *rows = s.pc().video().text_rows();
    *columns = s.pc().video().text_columns();
    return int{PCBAS_OK};
  });
}

// The result is the number of cells on the screen, not the number copied, so a null buffer asks
// for the size needed. A short buffer gets the first cells, row by row.
int pcbas_screen_cells(uint16_t* cells, int count, int with_pointer) noexcept {
  return guarded_value("pcbas_screen_cells", -1, [&](pcbas_session& s) {
    const pcbas::ScreenFrame frame = with_pointer ? pcbas::snapshot(s.pc())
                                                  : pcbas::snapshot_as_written(s.pc());
    if (cells != nullptr && count > 0) {
      const size_t n = std::min(frame.cells.size(), static_cast<size_t>(count));
      for (size_t i = 0; i < n; ++i) {
        // Attribute in the high byte, character in the low one: attribute 0x1F with 'A' (0x41)
        // gives 0x1F41.
        cells[i] = static_cast<uint16_t>(frame.cells[i].attr << 8 | frame.cells[i].ch);
      }
    }
    return static_cast<int>(frame.cells.size());
  });
}

// A position off the screen gives -1 without a call to fail. A real cell is never negative, since
// its two bytes make at most 0xFFFF.
int pcbas_cell(int row, int column) noexcept {
  return guarded_value("pcbas_cell", -1, [&](pcbas_session& s) {
    if (!pcbas::capi::on_screen(s.pc(), row, column)) return -1;
    const pcbas::Cell c = pcbas::cell_as_written(s.pc(), row - 1, column - 1);
    return c.attr << 8 | c.ch;
  });
}

uint32_t pcbas_glyph_unicode(uint8_t code) noexcept {
  return static_cast<uint32_t>(pcbas::cp437_table()[code]);
}

int pcbas_locate(int row, int column) noexcept {
  return guarded_status("pcbas_locate", [&](pcbas_session& s) {
    auto& pc = s.pc();
    // Tested before the casts below, which would wrap: column 257 would become 256 and then 0 in
    // eight bits.
    if (!pcbas::capi::on_screen(pc, row, column)) {
      return fail("pcbas_locate", PCBAS_ERROR_INVALID_ARGUMENT, "outside the screen");
    }
    pc.video_set_cursor(pc.video().active_page(), static_cast<uint8_t>(row - 1),
                        static_cast<uint8_t>(column - 1));
    return int{PCBAS_OK};
  });
}

int pcbas_set_video_mode(int mode) noexcept {
  return guarded_status("pcbas_set_video_mode", [&](pcbas_session& s) {
    // Accepts 0 to 3 and 7 only; a graphics mode such as 4 is refused before the video state is
    // touched.
    if (!(mode >= 0 && mode <= 3) && mode != 7) {
      return fail("pcbas_set_video_mode", PCBAS_ERROR_INVALID_ARGUMENT, "not a text mode");
    }
    auto& pc = s.pc();
    // Set before the mode and for every mode, so going from 7 back to 3 also clears the monochrome
    // flag.
    pc.video().set_monochrome_equipment(mode == 7);
    pc.video().set_mode(static_cast<uint8_t>(mode));
    return int{PCBAS_OK};
  });
}

int pcbas_map_drive(char letter, const char* folder) noexcept {
  if (folder == nullptr) return fail("pcbas_map_drive", PCBAS_ERROR_NULL_ARGUMENT);
  return guarded_status("pcbas_map_drive", [&](pcbas_session& s) {
    // Clears the bit that separates ASCII cases: 'c' (0x63) becomes 'C' (0x43). Other characters
    // then fail the range test, as '1' (0x31) does when it becomes 0x11.
    const char upper = static_cast<char>(letter & ~0x20);
    if (upper < 'A' || upper > 'Z') {
      return fail("pcbas_map_drive", PCBAS_ERROR_INVALID_ARGUMENT, "not a drive letter");
    }
    std::error_code ec;
    // The error_code form reports a failed lookup as false instead of throwing, so it ends in the
    // same refusal.
    if (!std::filesystem::is_directory(folder, ec)) {
      return fail("pcbas_map_drive", PCBAS_ERROR_INVALID_ARGUMENT, "no such folder");
    }
    auto& pc = s.pc();
    pc.dos().map_drive(upper, folder);
    // A folder that cannot be opened leaves the drive as it was, which must not pass
    // for the new mapping.
    const auto mapped = pc.dos().drive_folder(upper);
    // canonical resolves dots and symbolic links, so a relative folder is compared by the place it
    // names. Its error also counts as a refusal.
    const auto wanted = std::filesystem::canonical(folder, ec);
    if (!mapped || ec || *mapped != wanted) {
      return fail("pcbas_map_drive", PCBAS_ERROR_INVALID_ARGUMENT,
                  "the folder cannot be opened; the drive is as it was");
    }
    return int{PCBAS_OK};
  });
}

namespace {

// Records the failure itself, so callers need only return their own failure value. Callers
// subtract 1 afterwards, as ports count from 0.
bool printer_number_ok(const char* entry, int printer) {
  if (printer >= 1 && printer <= pcbas::kPrinterPorts) return true;
  fail(entry, PCBAS_ERROR_INVALID_ARGUMENT, "printers are 1 to 3");
  return false;
}

}  // namespace

int pcbas_set_code_page_letters(int on) noexcept {
  return guarded_status("pcbas_set_code_page_letters", [&](pcbas_session& s) {
    s.library().cp437_letters = on != 0;
    return int{PCBAS_OK};
  });
}

int pcbas_printer_file(int printer, const char* path) noexcept {
  return guarded_status("pcbas_printer_file", [&](pcbas_session& s) {
    if (!printer_number_ok("pcbas_printer_file", printer)) return int{PCBAS_ERROR_INVALID_ARGUMENT};
    pcbas::PrinterOutput out;
    // A null or empty path leaves out as constructed, so the printer gets the default output
    // again.
    if (path != nullptr && *path != 0) {
      out.kind = pcbas::PrinterOutput::Kind::kFile;
      out.path = path;
    }
    s.pc().printers().set_output(printer - 1, std::move(out));
    return int{PCBAS_OK};
  });
}

int pcbas_printer_command(int printer, const char* const* argv) noexcept {
  return guarded_status("pcbas_printer_command", [&](pcbas_session& s) {
    if (!printer_number_ok("pcbas_printer_command", printer)) {
      return int{PCBAS_ERROR_INVALID_ARGUMENT};
    }
    pcbas::PrinterOutput out;
    // argv ends at its first null pointer, which the caller must supply. A null argv or an empty
    // list selects the default output, as no kind is set.
    for (size_t i = 0; argv != nullptr && argv[i] != nullptr; ++i) out.argv.emplace_back(argv[i]);
    if (!out.argv.empty()) out.kind = pcbas::PrinterOutput::Kind::kCommand;
    s.pc().printers().set_output(printer - 1, std::move(out));
    return int{PCBAS_OK};
  });
}

int pcbas_print(int printer, const char* bytes, int length) noexcept {
  // The comma drops the code fail returns and gives -1, which cannot be mistaken for a status
  // byte. Null bytes are allowed with length 0.
  if (bytes == nullptr && length != 0) return fail("pcbas_print", PCBAS_ERROR_NULL_ARGUMENT), -1;
  if (length < 0) return fail("pcbas_print", PCBAS_ERROR_INVALID_ARGUMENT, "a negative length"), -1;
  if (!printer_number_ok("pcbas_print", printer)) return -1;
  // The status byte is the result, so a failure is -1, pcbas_last_error saying why.
  const int status = guarded_value("pcbas_print", -1, [&](pcbas_session& s) {
    constexpr uint8_t kFailed = pcbas::kPrinterTimeOut | pcbas::kPrinterIoError |
                                pcbas::kPrinterOutOfPaper;
    // Read before the loop, so that a call with length 0 still has a status to return.
    uint8_t status = s.pc().printer_status(static_cast<uint16_t>(printer - 1));
    for (int i = 0; i < length; ++i) {
      status = s.pc().printer_write(static_cast<uint16_t>(printer - 1),
                                    static_cast<uint8_t>(bytes[i]));
      // Stops at the first byte that raises one of the three failure bits. The bytes after it are
      // not sent, and the status returned is the one for that byte.
      if (status & kFailed) break;
    }
    return int{status};
  });
  return status;
}

int pcbas_set_clock(int year, int month, int day, int hour, int minute, int second,
                    int hundredths) noexcept {
  return guarded_status("pcbas_set_clock", [&](pcbas_session& s) {
    // February has 29 here, and the leap test below takes the day away: 29 February 2024 passes,
    // but 2023 is refused as 2023 % 4 is 3.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is tested before kDays[month - 1] is read; the && order keeps the index within 0
    // to 11.
    const bool date_ok = year >= 1980 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 &&
                         day <= kDays[month - 1] && (month != 2 || day <= 28 || leap);
    const bool time_ok = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 &&
                         second <= 59 && hundredths >= 0 && hundredths <= 99;
    if (!date_ok || !time_ok) {
      return fail("pcbas_set_clock", PCBAS_ERROR_INVALID_ARGUMENT, "not a date and time");
    }
    // The checks above make these casts lossless.
    s.pc().dos().set_clock(
        pcbas::DosDate{static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                       static_cast<uint8_t>(day), 0},
        pcbas::DosTime{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
                       static_cast<uint8_t>(second), static_cast<uint8_t>(hundredths)});
    return int{PCBAS_OK};
  });
}

void pcbas_use_host_clock(void) noexcept {
  guarded_void("pcbas_use_host_clock", [](pcbas_session& s) { s.pc().dos().use_host_clock(); });
}

}  // extern "C"
