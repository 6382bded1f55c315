/*
 * Checks that three views of the emulated PC's video agree: the BIOS-style calls, the words in the
 * BIOS data area and the bytes of video RAM. Each test builds its own VirtualPc, so no mode, page
 * or cursor carries over. A change made through one view is read back through another, and the
 * later tests go past the last page, row, column and address.
 */
#include <gtest/gtest.h>

#include "pc/video.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

struct ModeCase {
  uint8_t mode;
  uint8_t columns;
  uint16_t page_size;  // 0: a single page
  uint32_t text_base;
};

class VideoModes : public testing::TestWithParam<ModeCase> {};

TEST_P(VideoModes, ColumnsPagesAndSegment) {
  const auto& c = GetParam();
  VirtualPc pc;
  pc.video().set_mode(c.mode);
  VideoMode m = pc.video_get_mode();
  EXPECT_EQ(m.mode, c.mode);
  EXPECT_EQ(m.columns, c.columns);
  EXPECT_EQ(m.page, 0);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaColumns), c.columns);
  EXPECT_EQ(pc.video().text_columns(), c.columns);
  pc.video().set_active_page(1);
  // Modes with a single page ignore the switch to page 1, so both the page and its offset stay 0.
  EXPECT_EQ(pc.video_get_mode().page, c.page_size ? 1 : 0);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaPageOffset), c.page_size);
  if (c.page_size == 0) return;
  // Row 2, column 3 of page 1 is where the cell address rule puts it.
  auto w = pc.video_ram();
  // In mode 3, with the window at B0000h, this is 8000h + 1000h + 2 * (160 + 3) = 9146h: text
  // base, one page, then two bytes a cell.
  uint32_t at = c.text_base - w.base + c.page_size + 2 * (2 * c.columns + 3);
  w.bytes[at] = 'Z';
  w.bytes[at + 1] = 0x4F;
  EXPECT_EQ(pc.video().cell(2, 3), (Cell{'Z', 0x4F}));
  EXPECT_EQ(pc.video().cell_on_page(1, 2, 3), (Cell{'Z', 0x4F}));
  EXPECT_EQ(pc.video().cell_on_page(0, 2, 3), (Cell{' ', 0x07}));
  EXPECT_EQ(pc.video().screen_rows()[2][3], 'Z');
}

INSTANTIATE_TEST_SUITE_P(Table, VideoModes,
                         testing::Values(ModeCase{0, 40, 2048, 0xB8000},
                                         ModeCase{1, 40, 2048, 0xB8000},
                                         ModeCase{2, 80, 4096, 0xB8000},
                                         ModeCase{3, 80, 4096, 0xB8000},
                                         ModeCase{7, 80, 4096, 0xB0000}, ModeCase{4, 40, 0, 0},
                                         ModeCase{6, 80, 0, 0}, ModeCase{0x13, 40, 0, 0}));

TEST(Video, SettingAModeClearsTheTextPagesAndKeepsTheEquipment) {
  VirtualPc pc;
  pc.video().set_monochrome_equipment(true);
  // Page 7, row 0, column 5: clearing just the page on view would leave this cell behind.
  pc.poke8(kColourTextSeg, 7 * 4096 + 10, 'x');
  pc.poke8(kColourTextSeg, 7 * 4096 + 11, 0x70);
  pc.video().set_mode(3);
  EXPECT_EQ(pc.peek8(kColourTextSeg, 7 * 4096 + 10), ' ');
  EXPECT_EQ(pc.peek8(kColourTextSeg, 7 * 4096 + 11), 0x07);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaEquipment) & 0x30, 0x30);
  // 25 rows of 80 characters with one separator between rows and none after the last: 2024.
  EXPECT_EQ(pc.video().screen_text().size(), 25u * 81 - 1);
}

TEST(Video, CursorPerPageAndShape) {
  VirtualPc pc;
  pc.video_set_cursor(0, 5, 10);
  pc.video_set_cursor(7, 24, 79);
  pc.video_set_cursor_shape(2, 9);
  CursorInfo c0 = pc.video_get_cursor(0);
  CursorInfo c7 = pc.video_get_cursor(7);
  EXPECT_EQ(std::make_pair(c0.row, c0.column), std::make_pair(uint8_t{5}, uint8_t{10}));
  EXPECT_EQ(std::make_pair(c7.row, c7.column), std::make_pair(uint8_t{24}, uint8_t{79}));
  EXPECT_EQ(std::make_pair(c0.start, c0.end), std::make_pair(uint8_t{2}, uint8_t{9}));
  EXPECT_EQ(pc.video().cursor_shape(), std::make_pair(uint8_t{2}, uint8_t{9}));
  EXPECT_EQ(pc.video().cursor().row, 5);
  pc.video().set_active_page(7);
  EXPECT_EQ(pc.video().cursor().column, 79);
}

TEST(Video, CursorPagesPastTheEighthTouchNothing) {
  VirtualPc pc;
  pc.video_set_cursor_shape(6, 7);
  pc.video().set_active_page(2);
  // The data area holds eight two-byte cursor positions, directly followed by the cursor shape and
  // the active page. Unchecked, page 8 would overwrite the shape and page 9 the active page.
  for (int page : {8, 9, 100, 255}) pc.video_set_cursor(static_cast<uint8_t>(page), 0xAA, 0xBB);
  EXPECT_EQ(pc.video().cursor_shape(), std::make_pair(uint8_t{6}, uint8_t{7}));
  EXPECT_EQ(pc.video_get_mode().page, 2);
  EXPECT_EQ(pc.peek16(kBiosDataSeg, kBdaPageOffset), 2 * 4096);
  CursorInfo c = pc.video_get_cursor(255);
  EXPECT_EQ(std::make_pair(c.row, c.column), std::make_pair(uint8_t{0}, uint8_t{0}));
  pc.video().set_active_page(8);  // no such page: ignored
  EXPECT_EQ(pc.video().active_page(), 2);
}

TEST(Video, EgaInformationAnswersOnlyOnAnEga) {
  VirtualPc pc;
  uint8_t bh = 0xFF;
  pc.video_ega_info(bh);
  EXPECT_EQ(bh, 0);
  pc.video().set_monochrome_equipment(true);
  bh = 0xFF;
  pc.video_ega_info(bh);
  EXPECT_EQ(bh, 1);
  pc.video().set_ega_bios(false);
  bh = 0xFF;
  pc.video_ega_info(bh);
  // Without an EGA BIOS the call leaves bh alone; the FFh put in beforehand tells that from an
  // answer of 0 or 1. The call is still counted.
  EXPECT_EQ(bh, 0xFF);
  EXPECT_EQ(pc.calls(Service::kVideoEgaInfo), 3u);
}

TEST(Video, StoresPastVideoRamAreDroppedAndCellsOutsideTheScreenAreBlank) {
  VirtualPc pc;
  pc.poke8(0xBFFF, 0x0010, 0x55);  // linear C0000h, adapter ROM
  EXPECT_EQ(pc.peek8(0xC000, 0), 0);
  // {0, 0} marks a cell off the screen, while a cleared cell reads as a space with attribute 07h.
  EXPECT_EQ(pc.video().cell(25, 0), (Cell{0, 0}));
  EXPECT_EQ(pc.video().cell(-1, 0), (Cell{0, 0}));
  EXPECT_EQ(pc.video().cell(0, 80), (Cell{0, 0}));
  EXPECT_EQ(pc.video().cell_on_page(8, 0, 0), (Cell{0, 0}));
}

}  // namespace
}  // namespace pcbas
