// The private state of a VirtualPc, shared by the files that implement its parts.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/timing.h"
#include "pc/timer_speaker.h"
#include "pc/virtual_pc.h"

namespace pcbas {

inline constexpr uint32_t kMemorySize = 1u << 20;
inline constexpr uint32_t kVideoBase = 0xB0000;
inline constexpr uint32_t kVideoSize = 0x10000;
inline constexpr uint32_t kRomBase = 0xC0000;  // adapter and system ROM: stores dropped
inline constexpr int kPages = 8;

// BIOS data area offsets kept in step with the video state.
inline constexpr uint16_t kBdaPrinterBase = 0x08;
inline constexpr uint16_t kBdaVideoMode = 0x49;
inline constexpr uint16_t kBdaPageSize = 0x4C;
inline constexpr uint16_t kBdaCursorPos = 0x50;    // 8 words: column, row
inline constexpr uint16_t kBdaCursorShape = 0x60;  // end, start
inline constexpr uint16_t kBdaActivePage = 0x62;
inline constexpr uint16_t kBdaCrtcPort = 0x63;

// One directory entry as DOS shows it.
struct DosEntry {
  std::string name;            // "NAME.EXT", upper case
  std::array<char, 11> fcb{};  // blank-padded 8 + 3 form, for matching
  uint8_t attr = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
  std::filesystem::path host;  // empty for "." and ".." and the volume label
};

struct Drive {
  std::filesystem::path root;  // canonical host folder
  std::string cwd;             // DOS form without leading backslash, e.g. "DOS\UTIL"
  std::string label;           // volume label, empty for none
};

struct Search {
  std::vector<DosEntry> found;
  size_t next = 0;
};

struct VirtualPc::State {
  std::vector<uint8_t> mem = std::vector<uint8_t>(kMemorySize, 0);

  // Machine configuration.
  bool mono = false;
  bool ega = true;
  DosVersion version{5, 0};

  // Video.
  uint8_t mode = 3;

  // Keyboard.
  std::deque<uint16_t> keys;
  std::optional<bool> click;
  std::function<bool(VirtualPc&)> idle;

  // Mouse driver.
  bool mouse_present = true;
  int16_t mouse_report = 2;
  int16_t mx = 320, my = 100;
  int16_t min_x = 0, max_x = 639, min_y = 0, max_y = 199;
  int16_t buttons = 0;
  int16_t show_counter = -1;
  std::array<uint16_t, 3> presses{}, releases{};
  std::array<int16_t, 3> press_x{}, press_y{}, release_x{}, release_y{};

  // Clock.
  std::optional<DosDate> fixed_date;
  std::optional<DosTime> fixed_time;

  // DOS.
  std::array<std::optional<Drive>, 26> drives;
  uint8_t current_drive = 2;
  FindRecord default_dta{};
  FindRecord* dta = nullptr;
  std::map<uint32_t, Search> searches;  // by the id kept in the record's reserved bytes
  uint32_t next_search_id = 1;

  // Printers.
  std::array<bool, 3> printer_present{true, true, true};
  std::array<uint8_t, 3> printer_status{0x90, 0x90, 0x90};
  std::array<int, 3> printer_inits{};

  // Ports and CPU.
  RetraceScript retrace;
  size_t retrace_pos = 0;
  std::vector<PortEvent> log;
  TimerSpeaker speaker;
  uint64_t time_ns = 0;
  bool interrupts = true;
  uint64_t cli_count = 0, sti_count = 0;

  std::array<uint64_t, static_cast<size_t>(Service::kCount)> calls{};

  void count(Service s) { ++calls[static_cast<size_t>(s)]; }

  // Every port access takes a little virtual time and goes into the log. A long-running
  // front-end must not grow the log without bound, so it drops the oldest half, which
  // the speaker model has long since consumed.
  static constexpr size_t kPortLogLimit = size_t{1} << 20;
  void log_port(uint16_t port, uint8_t value, bool write) {
    pass_time(kPortAccessNs);
    if (log.size() >= kPortLogLimit) log.erase(log.begin(), log.begin() + kPortLogLimit / 2);
    log.push_back({time_ns, port, value, write});
  }

  // A live audio output paces the machine while it plays.
  void pass_time(uint64_t ns) {
    time_ns += ns;
    if (SpeakerObserver* o = speaker.observer()) o->time_passed(time_ns);
  }

  uint8_t& bda8(uint16_t off) { return mem[0x400u + off]; }
  uint16_t bda16(uint16_t off) const {
    return static_cast<uint16_t>(mem[0x400u + off] | (mem[0x401u + off] << 8));
  }
  void set_bda16(uint16_t off, uint16_t v) {
    mem[0x400u + off] = static_cast<uint8_t>(v);
    mem[0x401u + off] = static_cast<uint8_t>(v >> 8);
  }
};

// Video helpers shared with the keyboard and DOS parts.
int columns_of_mode(uint8_t mode);
bool is_text_mode(uint8_t mode);
uint32_t page_size_of_mode(uint8_t mode);

}  // namespace pcbas
