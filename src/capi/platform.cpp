// Platform control from C: the default PC on the user's terminal or headless, its keys,
// its screen read back as text, its drives and its clock.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "capi/barrier.h"
#include "capi/default_instance.h"
#include "host/cp437.h"
#include "host/term/front_end.h"
#include "host/term/terminal.h"
#include "pc/dos.h"
#include "pc/video.h"
#include "pcbas/pcbas.h"

namespace pcbas::capi {
namespace {

int fail(const char* entry, int code, const char* what = nullptr) {
  record_failure(entry, code, what);
  return code;
}

}  // namespace

void after_call() noexcept {
  try {
    default_session().show();
  } catch (...) {
    // The screen shows at the next idle turn instead.
  }
}

}  // namespace pcbas::capi

using pcbas::Library;
using pcbas::capi::fail;
using pcbas::capi::guarded_status;
using pcbas::capi::guarded_value;
using pcbas::capi::guarded_void;

extern "C" {

int pcbas_terminal_open(void) noexcept {
  if (pcbas::default_instance().terminal) return fail("pcbas_terminal_open", PCBAS_ERROR_TERMINAL, "already open");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return fail("pcbas_terminal_open", PCBAS_ERROR_TERMINAL,
                "standard input and output must be a terminal");
  }
  return guarded_status("pcbas_terminal_open", [](Library&) {
    // Steps not yet taken give way to the terminal.
    pcbas::DefaultInstance& d = pcbas::default_instance();
    d.script.reset();
    auto l = std::make_unique<pcbas::LiveTerminal>();
    if (!l->terminal.ok()) {
      return fail("pcbas_terminal_open", PCBAS_ERROR_TERMINAL, "the terminal cannot be taken over");
    }
    l->front_end = std::make_unique<pcbas::term::FrontEnd>(d.session, l->terminal);
    d.terminal = std::move(l);
    return int{PCBAS_OK};
  });
}

void pcbas_terminal_close(void) noexcept {
  guarded_void("pcbas_terminal_close", [](Library&) {
    auto& l = pcbas::default_instance().terminal;
    if (!l) return;
    l->front_end.reset();
    l->terminal.restore();
    l.reset();
  });
}

int pcbas_terminal_is_open(void) noexcept {
  return pcbas::default_instance().terminal ? 1 : 0;
}

uint16_t pcbas_inkey(void) noexcept {
  return guarded_value("pcbas_inkey", uint16_t{0}, [](Library&) -> uint16_t {
    auto& pc = pcbas::default_pc();
    uint16_t key = 0;
    if (!pc.kbd_peek(key)) return 0;
    return pc.kbd_read();
  });
}

uint16_t pcbas_getkey(void) noexcept {
  return guarded_value("pcbas_getkey", uint16_t{0},
                       [](Library&) { return pcbas::default_pc().kbd_read(); });
}

int pcbas_screen_text(char* buffer, int size) noexcept {
  if (buffer == nullptr && size > 0) return fail("pcbas_screen_text", PCBAS_ERROR_NULL_ARGUMENT);
  return guarded_value("pcbas_screen_text", 0, [&](Library&) {
    std::string text;
    for (const std::string& row : pcbas::default_pc().video().screen_rows()) {
      text += pcbas::cp437_to_utf8(row);
      text += '\n';
    }
    if (size > 0) {
      const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
      std::memcpy(buffer, text.data(), n);
      buffer[n] = '\0';
    }
    return static_cast<int>(text.size());
  });
}

int pcbas_cell(int row, int column) noexcept {
  return guarded_value("pcbas_cell", -1, [&](Library&) {
    auto& pc = pcbas::default_pc();
    if (row < 1 || row > pc.video().text_rows() || column < 1 || column > pc.video().text_columns()) return -1;
    const pcbas::Cell c = pc.video().cell(row - 1, column - 1);
    return c.attr << 8 | c.ch;
  });
}

int pcbas_locate(int row, int column) noexcept {
  return guarded_status("pcbas_locate", [&](Library&) {
    auto& pc = pcbas::default_pc();
    if (row < 1 || row > pc.video().text_rows() || column < 1 || column > pc.video().text_columns()) {
      return fail("pcbas_locate", PCBAS_ERROR_INVALID_ARGUMENT, "outside the screen");
    }
    pc.video_set_cursor(pc.video().active_page(), static_cast<uint8_t>(row - 1),
                        static_cast<uint8_t>(column - 1));
    return int{PCBAS_OK};
  });
}

int pcbas_set_video_mode(int mode) noexcept {
  return guarded_status("pcbas_set_video_mode", [&](Library&) {
    if (!(mode >= 0 && mode <= 3) && mode != 7) {
      return fail("pcbas_set_video_mode", PCBAS_ERROR_INVALID_ARGUMENT, "not a text mode");
    }
    auto& pc = pcbas::default_pc();
    pc.video().set_monochrome_equipment(mode == 7);
    pc.video().set_mode(static_cast<uint8_t>(mode));
    return int{PCBAS_OK};
  });
}

int pcbas_map_drive(char letter, const char* folder) noexcept {
  if (folder == nullptr) return fail("pcbas_map_drive", PCBAS_ERROR_NULL_ARGUMENT);
  return guarded_status("pcbas_map_drive", [&](Library&) {
    const char upper = static_cast<char>(letter & ~0x20);
    if (upper < 'A' || upper > 'Z') {
      return fail("pcbas_map_drive", PCBAS_ERROR_INVALID_ARGUMENT, "not a drive letter");
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
      return fail("pcbas_map_drive", PCBAS_ERROR_INVALID_ARGUMENT, "no such folder");
    }
    auto& pc = pcbas::default_pc();
    pc.dos().map_drive(upper, folder);
    if (!pc.dos().drive_folder(upper)) {
      return fail("pcbas_map_drive", PCBAS_ERROR_INVALID_ARGUMENT, "the folder cannot be used");
    }
    return int{PCBAS_OK};
  });
}

int pcbas_set_clock(int year, int month, int day, int hour, int minute, int second,
                    int hundredths) noexcept {
  return guarded_status("pcbas_set_clock", [&](Library&) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const bool date_ok = year >= 1980 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 &&
                         day <= kDays[month - 1] && (month != 2 || day <= 28 || leap);
    const bool time_ok = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 &&
                         second <= 59 && hundredths >= 0 && hundredths <= 99;
    if (!date_ok || !time_ok) {
      return fail("pcbas_set_clock", PCBAS_ERROR_INVALID_ARGUMENT, "not a date and time");
    }
    pcbas::default_pc().dos().set_clock(
        pcbas::DosDate{static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                       static_cast<uint8_t>(day), 0},
        pcbas::DosTime{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
                       static_cast<uint8_t>(second), static_cast<uint8_t>(hundredths)});
    return int{PCBAS_OK};
  });
}

void pcbas_use_host_clock(void) noexcept {
  guarded_void("pcbas_use_host_clock", [](Library&) { pcbas::default_pc().dos().use_host_clock(); });
}

}  // extern "C"
