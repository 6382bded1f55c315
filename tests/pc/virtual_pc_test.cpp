#include "pc/virtual_pc.h"

#include <gtest/gtest.h>

namespace pcbas {
namespace {

TEST(VirtualPcMemory, BiosDataAreaFollowsTheVideoState) {
  VirtualPc pc;
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaColumns), 80);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaEquipment) & 0x30, 0x20);
  EXPECT_EQ(pc.peek8(kRomSeg, kRomModelByte), 0xFC);
  pc.set_video_mode(1);
  pc.set_active_page(2);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaColumns), 40);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaPageOffset), 2 * 2048);
  pc.set_monochrome_equipment(true);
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

TEST(VirtualPcVideo, VideoRamWindowIsWhatCellsShow) {
  VirtualPc pc;
  auto w = pc.video_ram();
  ASSERT_EQ(w.base, 0xB0000u);
  ASSERT_EQ(w.size, 0x10000u);
  uint32_t off = 0xB8000 - w.base + 2 * (3 * 80 + 5);
  w.bytes[off] = 'Q';
  w.bytes[off + 1] = 0x1E;
  EXPECT_EQ(pc.cell(3, 5), (Cell{'Q', 0x1E}));
  EXPECT_EQ(pc.screen_rows()[3].substr(4, 3), " Q ");
}

TEST(VirtualPcKeyboard, InsToggleAndIdle) {
  VirtualPc pc;
  EXPECT_EQ(pc.kbd_read(), 0);
  ASSERT_TRUE(pc.push_key("Ins"));
  EXPECT_EQ(pc.shift_flags() & kFlagInsert, kFlagInsert);
  uint16_t k = 0;
  ASSERT_TRUE(pc.kbd_peek(k));
  EXPECT_EQ(k, 0x5200);
  EXPECT_EQ(pc.kbd_read(), 0x5200);
  int calls = 0;
  pc.set_idle_hook([&](VirtualPc& p) {
    if (++calls == 3) p.push_key("Enter");
    return true;
  });
  EXPECT_EQ(pc.kbd_read(), 0x1C0D);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace pcbas
