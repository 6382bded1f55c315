// What the devices of the PC model share: the memory image with its BIOS data area, the
// passing of virtual time, the port log, the service counters and the idle seam. Each
// device is given the board when the machine is put together.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "frame/idle.h"
#include "frame/speaker_events.h"
#include "frame/timing.h"
#include "pc/bounded_log.h"

namespace pcbas {

inline constexpr uint32_t kMemorySize = 1u << 20;
inline constexpr uint32_t kVideoBase = 0xB0000;
inline constexpr uint32_t kVideoSize = 0x10000;
inline constexpr uint32_t kRomBase = 0xC0000;  // adapter and system ROM: stores dropped
inline constexpr uint32_t kModelByteAddress = 0xFFFFE;

// Services the model counts, so a test can tell whether a routine called one.
enum class Service : int {
  kVideoGetMode,
  kVideoGetCursor,
  kVideoSetCursor,
  kVideoSetCursorShape,
  kVideoEgaInfo,
  kKbdRead,
  kKbdPeek,
  kKbdFlags,
  kKbdClick,
  kKbdReadExtended,
  kKbdPeekExtended,
  kKbdFlagsExtended,
  kPrinterWrite,
  kPrinterInit,
  kPrinterStatus,
  kMouseReset,
  kMouseShow,
  kMouseHide,
  kMouseGetState,
  kMouseSetPosition,
  kMousePressInfo,
  kMouseReleaseInfo,
  kMouseXRange,
  kMouseYRange,
  kMouseTextPointer,
  kMouseMotion,
  kMouseMickeyRatio,
  kMouseExclusion,
  kMouseDoubleSpeed,
  kMouseSetSensitivity,
  kMouseGetSensitivity,
  kMouseSetPage,
  kMouseGetPage,
  kMouseSoftwareReset,
  kMouseVersion,
  kMouseHotSpot,
  kDos,  // any interrupt 21h function
  kCount
};

struct PortEvent {
  uint64_t time_ns;  // virtual time of the access
  uint16_t port;
  uint8_t value;
  bool write;
};

// What the end of input does to the program still polling: it is given Esc, or the poll
// throws InputEnded, for a test that must not run dry.
enum class EndOfInput : uint8_t { kEsc, kFail };
// Polls after the end of input, past which a program that ignores its Esc fails.
inline constexpr uint32_t kEndedPollLimit = 1u << 16;

// The idle seam's one listener (the host's input, or a test): true while input may still
// come.
using IdleHook = std::function<bool(Idle)>;

struct Board {
  Board() = default;
  // Takes memory that is already all zero.
  explicit Board(std::vector<uint8_t> zeroed) : mem(std::move(zeroed)) {}

  // Memory. Pages that poke8 or the keyboard ring may have written since the PC was made
  // or reset: a reset clears only these, the BIOS data area, the video window and the
  // ROM.
  std::vector<uint8_t> mem = std::vector<uint8_t>(kMemorySize, 0);
  static constexpr uint32_t kPageSize = 0x1000;
  std::bitset<kMemorySize / kPageSize> written;

  // Bytes and words of segment 0040h: the BIOS data area and, past it, wherever a program
  // moves the keyboard ring to. Words written there are marked for a reset to clear.
  uint8_t& bda8(uint16_t off) { return mem[0x400u + off]; }
  uint8_t bda8(uint16_t off) const { return mem[0x400u + off]; }
  uint16_t bda16(uint16_t off) const {
    return static_cast<uint16_t>(mem[0x400u + off] | (mem[0x401u + off] << 8));
  }
  void set_bda16(uint16_t off, uint16_t v) {
    mem[0x400u + off] = static_cast<uint8_t>(v);
    mem[0x401u + off] = static_cast<uint8_t>(v >> 8);
    written[(0x400u + off) / kPageSize] = true;
    written[(0x401u + off) / kPageSize] = true;
  }

  // Virtual time. A live audio output (the speaker's observer) paces the machine while
  // it plays.
  uint64_t time_ns = 0;
  SpeakerObserver* observer = nullptr;
  void pass_time(uint64_t ns) {
    time_ns += ns;
    if (observer != nullptr && time_ns >= observer->wake_ns) observer->time_passed(time_ns);
  }

  // Every port access takes a little virtual time, and goes into the log of the latest
  // ones while a test keeps it.
  static constexpr size_t kPortLogLimit = size_t{1} << 20;
  BoundedLog<PortEvent> log{kPortLogLimit};
  // A port access that nobody logs and that wakes no observer: only its time passes.
  bool unheeded_access() const {
    return !log.kept() && (observer == nullptr || time_ns + kPortAccessNs < observer->wake_ns);
  }
  void log_port(uint16_t port, uint8_t value, bool write) {
    pass_time(kPortAccessNs);
    log.push({time_ns, port, value, write});
  }

  std::array<uint64_t, static_cast<size_t>(Service::kCount)> calls{};
  void count(Service s) { ++calls[static_cast<size_t>(s)]; }

  // The idle seam: its listener, and what the end of input does.
  IdleHook idle;
  EndOfInput end = EndOfInput::kEsc;
  uint64_t ended_polls = 0;
  // The listener's answer to why; without one, no input can come.
  bool ask(Idle why) { return idle && idle(why); }
  // Tells the listener, whose answer does not count.
  void tell(Idle why) {
    if (idle) idle(why);
  }
};

}  // namespace pcbas
