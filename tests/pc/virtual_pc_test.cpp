/*
 * Exercises the emulated PC as a whole: memory, reset, keyboard, ports, timing, interrupts,
 * printers, clock and DOS calls. State is usually set through a device object or a port and then
 * read back through the service or memory address a program would use, so the two routes are held
 * to the same answer. Each test owns its VirtualPc, and call counters, virtual time and the port
 * log start afresh with it. The last tests sweep wide ranges of arguments and look mainly at what
 * must still hold afterwards.
 */
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/printers.h"
#include "pc/timer_speaker.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"
#include "support/pc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace pcbas {
namespace {

TEST(VirtualPcMemory, BiosDataAreaFollowsTheVideoState) {
  VirtualPc pc;
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaColumns), 80);
  // Bits 4 and 5 of the equipment word give the display: 20h is 80-column colour, 30h is
  // monochrome.
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaEquipment) & 0x30, 0x20);
  EXPECT_EQ(pc.peek8(kRomSeg, kRomModelByte), 0xFC);
  pc.video().set_mode(1);
  pc.video().set_active_page(2);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaColumns), 40);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaPageOffset), 2 * 2048);
  pc.video().set_monochrome_equipment(true);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaEquipment) & 0x30, 0x30);
}

TEST(VirtualPcMemory, RomStoresAreDroppedAndAddressesWrap) {
  VirtualPc pc;
  pc.poke8(kRomSeg, kRomModelByte, 0x12);
  EXPECT_EQ(pc.peek8(kRomSeg, kRomModelByte), 0xFC);
  // FFFF:0010 is linear 100000h, which wraps to 0.
  pc.poke8(0xFFFF, 0x0010, 0x5A);
  EXPECT_EQ(pc.peek8(0, 0), 0x5A);
}

// A reset PC must be indistinguishable from a new one: every byte of memory, every
// device and every counter, whatever was changed before it.
TEST(VirtualPcMemory, ResetIsANewPc) {
  VirtualPc pc;
  pc.keep_port_log(true);  // kept on after the reset, emptied
  // Segment a >> 4 and offset a & 15 together address linear a. The odd stride leaves marks all
  // over the megabyte, ROM and video RAM included, without writing every byte.
  for (uint32_t a = 0; a < 0x100000; a += 0x0FFF) pc.poke8(static_cast<uint16_t>(a >> 4), a & 15, 0xA5);
  pc.poke8(0x1234, 0x0005, 0x77);
  pc.video().set_mode(0x13);
  pc.video().set_mode(7);
  pc.video().set_active_page(1);
  pc.video_set_cursor(1, 5, 9);
  pc.video_set_cursor_shape(1, 2);
  pc.set_model_byte(0x12);
  pc.dos().set_version(3, 30);
  pc.keyboard().set_shift_flags(0xFF);
  pc.keyboard().push_text("abc");
  pc.mouse().set_present(false);
  pc.mouse().move(100, 100);
  pc.printers().set_present(1, false);
  pc.printers().set_status(0, 0x08);
  pc.dos().unmap_drive('C');
  pc.out(0x61, 3);
  pc.out(0x43, 0xB6);
  // One byte of the two that mode B6h expects, so the reset also meets a half-loaded counter.
  pc.out(0x42, 0x34);
  pc.cli();
  pc.dos().set_clock({2001, 2, 3, 0}, {4, 5, 6, 7});
  pc.kbd_click(1);
  pc.reset();

  VirtualPc fresh;
  for (uint32_t a = 0; a < 0x100000; ++a) {
    const auto seg = static_cast<uint16_t>(a >> 4), off = static_cast<uint16_t>(a & 15);
    // ASSERT stops at the first differing byte, whose linear address is printed; EXPECT could
    // report a million of them.
    ASSERT_EQ(pc.peek8(seg, off), fresh.peek8(seg, off)) << std::hex << a;
  }
  EXPECT_EQ(pc.video().screen_text(), fresh.video().screen_text());
  EXPECT_EQ(pc.video().mode(), fresh.video().mode());
  EXPECT_EQ(pc.video().cursor_shape(), fresh.video().cursor_shape());
  EXPECT_EQ(pc.keyboard().pending(), 0u);
  EXPECT_EQ(pc.keyboard().click(), fresh.keyboard().click());
  EXPECT_EQ(pc.mouse().state().present, fresh.mouse().state().present);
  EXPECT_EQ(pc.mouse().state().x, fresh.mouse().state().x);
  EXPECT_EQ(pc.printer_status(1), fresh.printer_status(1));
  EXPECT_EQ(pc.printer_status(0), fresh.printer_status(0));
  EXPECT_EQ(pc.dos().drive_folder('C'), fresh.dos().drive_folder('C'));
  EXPECT_EQ(pc.dos_version().major, fresh.dos_version().major);
  EXPECT_EQ(pc.speaker().port61(), 0);
  EXPECT_EQ(pc.speaker().count(), 0);
  // port_log() throws when no log is kept, so this line also shows that the reset left logging on.
  EXPECT_TRUE(pc.port_log().empty());
  EXPECT_EQ(pc.virtual_time_ns(), 0u);
  EXPECT_TRUE(pc.interrupts_enabled());
  EXPECT_EQ(pc.cli_count(), 0u);
  EXPECT_EQ(pc.calls(Service::kKbdClick), 0u);
  // The fixed date set above must be gone after the reset.
  EXPECT_NE(pc.dos_get_date().year, 2001);
}

TEST(VirtualPcVideo, VideoRamWindowIsWhatCellsShow) {
  VirtualPc pc;
  auto w = pc.video_ram();
  // These are ASSERTs because the offsets below index the window directly and rely on its base and
  // size.
  ASSERT_EQ(w.base, 0xB0000u);
  ASSERT_EQ(w.size, 0x10000u);
  // Row 3, column 5 of the colour text page: 8000h + 2 * 245 = 81EAh into the window.
  uint32_t off = 0xB8000 - w.base + 2 * (3 * 80 + 5);
  w.bytes[off] = 'Q';
  w.bytes[off + 1] = 0x1E;
  EXPECT_EQ(pc.video().cell(3, 5), (Cell{'Q', 0x1E}));
  EXPECT_EQ(test::text_at(pc, 3, 4, 3), " Q ");
}

TEST(VirtualPcKeyboard, InsToggleAndIdle) {
  VirtualPc pc;
  // The word holds the scan code in the high byte and the character in the low one: 01h and 1Bh
  // are Esc.
  EXPECT_EQ(pc.kbd_read(), 0x011B);  // headless and nothing queued: the end of input
  ASSERT_TRUE(pc.keyboard().push_key("Ins"));
  EXPECT_EQ(pc.keyboard().shift_flags() & kFlagInsert, kFlagInsert);
  uint16_t k = 0;
  // Peeking leaves the key queued, so the read below gets the same word. Ins has no character,
  // hence the low byte 00h.
  ASSERT_TRUE(pc.kbd_peek(k));
  EXPECT_EQ(k, 0x5200);
  EXPECT_EQ(pc.kbd_read(), 0x5200);
  int calls = 0;
  // The hook runs while kbd_read waits. Its third call queues Enter, and the count of exactly 3
  // shows that the read returns as soon as a key is there.
  pc.set_idle_hook([&](Idle) {
    if (++calls == 3) pc.keyboard().push_key("Enter");
    return true;
  });
  EXPECT_EQ(pc.kbd_read(), 0x1C0D);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace pcbas

namespace pcbas {
namespace {

TEST(VirtualPcPorts, SpeakerAndTimerChannelTwo) {
  VirtualPc pc;
  // Reading first and setting just the two low bits keeps the port's other bits, as programs do on
  // a real PC.
  pc.out(kPortSpeaker, pc.in(kPortSpeaker) | 3);
  EXPECT_EQ(pc.in(kPortSpeaker)&3, 3);
  // B6h selects channel 2, low byte then high byte, square wave. The two writes 34h, 12h therefore
  // load 1234h.
  pc.out(kPortTimerMode, 0xB6);
  pc.out(kPortTimer2, 0x34);
  pc.out(kPortTimer2, 0x12);
  EXPECT_EQ(pc.speaker().count(), 0x1234);
  EXPECT_EQ(pc.speaker().mode(), 0xB6);
  pc.out(kPortTimerMode, 0x36);  // channel 0: leaves channel 2 alone
  pc.out(kPortTimer2, 0xCD);
  pc.out(kPortTimer2, 0xAB);
  EXPECT_EQ(pc.speaker().count(), 0xABCD);
  EXPECT_EQ(pc.speaker().mode(), 0xB6);
  pc.out(kPortSpeaker, pc.in(kPortSpeaker)&0xFC);
  EXPECT_EQ(pc.speaker().port61() & 3, 0);
}

TEST(VirtualPcPorts, LatchingChannelTwoKeepsItsModeAndByteOrder) {
  VirtualPc pc;
  pc.out(kPortTimerMode, 0xB6);
  pc.out(kPortTimer2, 0x34);
  pc.out(kPortTimerMode, 0x80);  // counter latch command, not a mode
  // The latch command came between the two bytes of one count. Had it restarted the pair, 12h
  // would be taken as a low byte and the count would not become 1234h.
  pc.out(kPortTimer2, 0x12);
  EXPECT_EQ(pc.speaker().count(), 0x1234);
  EXPECT_EQ(pc.speaker().mode(), 0xB6);
}

TEST(VirtualPcPorts, RetraceScripts) {
  VirtualPc pc;
  auto reads = [&](int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i) v.push_back(pc.in(kPortCgaStatus));
    return v;
  };
  // The default pattern has four values and the fifth reading starts it over. Bit 0 is set outside
  // the visible picture, bit 3 during vertical retrace.
  EXPECT_EQ(reads(5), (std::vector<uint8_t>{0x00, 0x01, 0x09, 0x08, 0x00}));  // default pattern
  pc.video().set_retrace({RetraceScript::Kind::kAlways, {}});
  EXPECT_EQ(reads(2), (std::vector<uint8_t>{0x09, 0x09}));
  pc.video().set_retrace({RetraceScript::Kind::kNever, {}});
  EXPECT_EQ(reads(2), (std::vector<uint8_t>{0x00, 0x00}));
  pc.video().set_retrace({RetraceScript::Kind::kPattern, {0x08, 0x01}});
  // A new script starts at its first value, wherever the earlier one had got to, and wraps after
  // its last.
  EXPECT_EQ(reads(3), (std::vector<uint8_t>{0x08, 0x01, 0x08}));
  // An empty pattern has no value to cycle through and reads as 0.
  pc.video().set_retrace({RetraceScript::Kind::kPattern, {}});
  EXPECT_EQ(reads(1), (std::vector<uint8_t>{0x00}));
}

TEST(VirtualPcPorts, LogAndVirtualTime) {
  VirtualPc pc;
  EXPECT_THROW(pc.port_log(), std::logic_error);  // not kept unless asked
  pc.keep_port_log(true);
  uint64_t t0 = pc.virtual_time_ns();
  pc.out(kPortSpeaker, 3);
  pc.delay_loop(500);
  pc.in(kPortCgaStatus);
  const auto& log = pc.port_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].write);
  EXPECT_EQ(log[0].port, kPortSpeaker);
  EXPECT_EQ(log[0].value, 3);
  EXPECT_FALSE(log[1].write);
  EXPECT_EQ(log[1].port, kPortCgaStatus);
  // The stamp is later than t0, so a port write takes virtual time itself and is stamped after it.
  EXPECT_GT(log[0].time_ns, t0);
  // At least, not exactly: the reading that made the second entry may add time of its own to the
  // delay.
  EXPECT_GE(log[1].time_ns - log[0].time_ns, 500 * kLoopIterationNs);
  pc.delay_loop(0xFFFFFFFF);
  // The ull suffix makes the product 64 bits wide. Equality holds because nothing but the delay
  // loop has passed time since the second entry was stamped.
  EXPECT_EQ(pc.virtual_time_ns() - log[1].time_ns, 0xFFFFFFFFull * kLoopIterationNs);
  pc.clear_port_log();
  EXPECT_TRUE(pc.port_log().empty());
  EXPECT_EQ(pc.in(0x1234), 0xFF);  // nothing behind it
}

TEST(VirtualPcCpu, InterruptFlagIsRecorded) {
  VirtualPc pc;
  EXPECT_TRUE(pc.interrupts_enabled());
  pc.cli();
  EXPECT_FALSE(pc.interrupts_enabled());
  pc.sti();
  pc.sti();
  EXPECT_TRUE(pc.interrupts_enabled());
  // The counters count calls, not changes of the flag: the second sti() changed nothing but is
  // counted.
  EXPECT_EQ(pc.cli_count(), 1u);
  EXPECT_EQ(pc.sti_count(), 2u);
}

TEST(VirtualPcPrinter, StatusInitAndMissingPorts) {
  VirtualPc pc;
  pc.printers().set_status(1, 0x28);
  EXPECT_EQ(pc.printer_status(0), 0x90);
  EXPECT_EQ(pc.printer_init(1), 0x28);
  EXPECT_EQ(pc.printers().init_count(1), 1);
  // The data area holds one base address word per printer port from offset 08h, so 0Ch is the
  // third port. The top two bits of the equipment word hold how many printers there are, 2 once
  // the third is gone.
  EXPECT_EQ(pc.peek16(kBiosDataSeg, 0x08), 0x378);
  pc.printers().set_present(2, false);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, 0x0C), 0);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaEquipment) >> 14, 2);
  // A port without an adapter hands back the function number.
  for (uint16_t port : {uint16_t{2}, uint16_t{3}, uint16_t{0xFFFF}}) {
    EXPECT_EQ(pc.printer_init(port), 0x01) << port;
    EXPECT_EQ(pc.printer_status(port), 0x02) << port;
  }
  EXPECT_EQ(pc.printers().init_count(2), 0);
  EXPECT_EQ(pc.printers().init_count(-1), 0);
  // One call for port 1 and three for missing ports: the service counts each call, while
  // init_count stays 0 where there is no adapter.
  EXPECT_EQ(pc.calls(Service::kPrinterInit), 4u);
}

// The BIOS data area's base address is the one record of whether a port is there, so a
// program that clears it has no printer there, as on a PC.
TEST(VirtualPcPrinter, ThePortIsThereWhileItsBaseAddressIs) {
  VirtualPc pc;
  // 0Ah is the second port's word. Its status 90h returns with a different address, so the status
  // is stored apart from the address and any loss of the port is not permanent.
  pc.poke16(kBiosDataSeg, 0x0A, 0);
  EXPECT_EQ(pc.printer_status(1), 0x02);
  pc.poke16(kBiosDataSeg, 0x0A, 0x278);
  EXPECT_EQ(pc.printer_status(1), 0x90);
}

TEST(VirtualPcClock, FixedAndHost) {
  VirtualPc pc;
  pc.dos().set_clock({2024, 2, 29, 6}, {23, 59, 58, 99});
  DosDate d = pc.dos_get_date();
  // The weekday is worked out from the date; the 6 passed in is not used.
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.weekday, 4);  // a Thursday, whatever the caller said
  DosTime t = pc.dos_get_time();
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.hundredths, 99);
  pc.dos().set_clock({1980, 1, 6, 0}, {0, 0, 0, 0});
  EXPECT_EQ(pc.dos_get_date().weekday, 0);  // Sunday
  pc.dos().use_host_clock();
  d = pc.dos_get_date();
  t = pc.dos_get_time();
  // The host's time is unknown, so just the ranges can be checked, and the year needs a host clock
  // that is set.
  EXPECT_GE(d.year, 2024);
  EXPECT_TRUE(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.weekday <= 6);
  EXPECT_TRUE(t.hour <= 23 && t.minute <= 59 && t.second <= 59 && t.hundredths <= 99);
}

TEST(VirtualPcMachine, ModelByteAndDosVersionAreConfigurable) {
  VirtualPc pc;
  EXPECT_EQ(pc.dos_version().major, 5);
  EXPECT_EQ(pc.dos_version().minor, 0);
  pc.dos().set_version(1, 10);
  EXPECT_EQ(pc.dos_version().major, 1);
  pc.set_model_byte(0xF8);
  EXPECT_EQ(pc.peek8(kRomSeg, kRomModelByte), 0xF8);
  // The three dos_version() calls above; setting the version or the model byte is not a service
  // call.
  EXPECT_EQ(pc.calls(Service::kDos), 3u);
  pc.clear_calls();
  EXPECT_EQ(pc.calls(Service::kDos), 0u);
  EXPECT_EQ(pc.calls(Service::kCount), 0u);
}

}  // namespace
}  // namespace pcbas

namespace pcbas {
namespace {

// Every service takes any value it can be given; ASan watches the accesses.
TEST(VirtualPcBadInput, AnyValueIsSafe) {
  VirtualPc pc;
  for (uint32_t seg : {0x0000u, 0x0040u, 0xB000u, 0xB800u, 0xBFFFu, 0xF000u, 0xFFFFu}) {
    // The last offset this stride reaches is FFF0h, so offset FFFFh, where a word's second byte
    // falls past the segment's end, gets its own store below.
    for (uint32_t off = 0; off <= 0xFFFF; off += 0x0FFF) {
      pc.poke8(static_cast<uint16_t>(seg), static_cast<uint16_t>(off), 0xEE);
      pc.poke16(static_cast<uint16_t>(seg), static_cast<uint16_t>(off), 0xEEEE);
      pc.peek16(static_cast<uint16_t>(seg), static_cast<uint16_t>(off));
    }
    pc.poke16(static_cast<uint16_t>(seg), 0xFFFF, 0xEEEE);
  }
  EXPECT_EQ(pc.peek8(kRomSeg, kRomModelByte), 0xFC);
  for (int v = 0; v <= 0xFF; ++v) {
    auto b = static_cast<uint8_t>(v);
    pc.video_set_cursor(b, b, b);
    pc.video_get_cursor(b);
    pc.kbd_click(b);
    pc.dos_select_drive(b);
    char path[64];
    pc.dos_get_current_directory(b, path);
    pc.keyboard().push_key(b, b);
  }
  // Steps of 101h give 256 values with equal high and low bytes, from 0000h to FFFFh; from 8080h
  // on they are negative as int16_t.
  for (uint32_t v = 0; v <= 0xFFFF; v += 0x101) {
    auto w = static_cast<uint16_t>(v);
    auto i = static_cast<int16_t>(w);
    pc.printer_init(w);
    pc.printer_status(w);
    pc.in(w);
    pc.out(w, 0x5A);
    int16_t b = 0, n = 0, x = 0, y = 0;
    pc.mouse_press_info(i, b, n, x, y);
    pc.mouse_release_info(i, b, n, x, y);
    // For a positive i the limits arrive in reverse, such as 257 and -257. The state checked after
    // the loop must still have min_x no greater than max_x and x between them.
    pc.mouse_x_range(i, static_cast<int16_t>(-i));
    pc.mouse_set_position(i, i);
    pc.mouse().button(i, true);
  }
  MouseDriverState m = pc.mouse().state();
  EXPECT_TRUE(m.min_x <= m.x && m.x <= m.max_x);
  // Drive 2 is C:. Still being there after numbers 0 to 255 shows that none above 2 was accepted.
  EXPECT_EQ(pc.dos_current_drive(), 2);
}

TEST(VirtualPcBadInput, OddDosStringsAreRefusedOrKeptInside) {
  VirtualPc pc;
  std::string every_byte;
  // Starts at 1 because a NUL would end a DOS string; embedded NULs have their own entry in the
  // list.
  for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
  std::string deep;
  for (int i = 0; i < 8000; ++i) deep += "..\\";
  std::string long_name(32767, 'A');
  std::vector<std::string> tries = {
      every_byte, deep, long_name, "\\\\\\", ":", "C:", "Z:\\", "c:..", std::string("\0\0", 2),
      "*.*\\*.*", "?"};
  FindRecord rec{};
  pc.dos_set_dta(&rec);
  for (const auto& t : tries) {
    uint16_t e = pc.dos_change_directory(t);
    EXPECT_TRUE(e == kDosOk || e == kDosPathNotFound) << t.size();
    // FFFFh sets every attribute bit. The loop below ends only when find_next stops returning
    // kDosOk, so a search that never ran out would hang the test.
    e = pc.dos_find_first(t, 0xFFFF);
    EXPECT_TRUE(e == kDosOk || e == kDosPathNotFound || e == kDosNoMoreFiles) << t.size();
    while (e == kDosOk) e = pc.dos_find_next();
    char path[64];
    // Whatever directory change was accepted, the current path and its ending NUL must still fit
    // the 64 bytes a DOS program provides.
    ASSERT_EQ(pc.dos_get_current_directory(0, path), kDosOk);
    EXPECT_LT(std::strlen(path), 64u);
  }
  // With no record set, a search still has somewhere to write.
  pc.dos_set_dta(nullptr);
  EXPECT_EQ(pc.dos_get_dta(), nullptr);
  pc.dos_find_first("*.*", 0x16);
  pc.dos_find_next();
}

}  // namespace
}  // namespace pcbas
