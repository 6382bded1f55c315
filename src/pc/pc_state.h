// The private state of a VirtualPc, shared by the files that implement its parts.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/timing.h"
#include "pc/dos_state.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/printers.h"
#include "pc/timer_speaker.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"

namespace pcbas {

inline constexpr uint32_t kMemorySize = 1u << 20;
inline constexpr uint32_t kVideoBase = 0xB0000;
inline constexpr uint32_t kVideoSize = 0x10000;
inline constexpr uint32_t kRomBase = 0xC0000;  // adapter and system ROM: stores dropped


struct VirtualPc::State {
  std::vector<uint8_t> mem = std::vector<uint8_t>(kMemorySize, 0);

  DosVersion version{5, 0};  // what DOS 30h reports

  Video video;
  Keyboard keyboard;
  MouseDriver mouse;
  Printers printers;

  // The idle seam.
  IdleHook idle;
  EndOfInput end = EndOfInput::kEsc;
  uint64_t ended_polls = 0;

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
  RecentListings listings;

  // Ports and CPU.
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

}  // namespace pcbas
