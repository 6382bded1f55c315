/*
 * Checks how ZAPINI picks the screen segment and how ZAPWRT and ZAPWRT2 store a run of characters
 * straight into video memory. ZAPINI leaves ZSEG and ZWAIT in the Library, and the writers take
 * the segment and the choice to wait for a retrace from there, so it has to be called first;
 * columns and page come from the machine at each run. The store tests compare the video window
 * with a byte-by-byte model of the run. The retrace tests feed the status port from a script and
 * count its readings and the cli and sti calls.
 */
#include "screen/zapwrt.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pc/video.h"
#include "pc/virtual_pc.h"
#include "support/pc.h"

namespace pcbas {
namespace {

// The 64 KB window the model works on, end exclusive: monochrome text starts at B0000h and colour
// text at B8000h.
constexpr uint32_t kWindowBase = 0xB0000;
constexpr uint32_t kWindowEnd = 0xC0000;

std::vector<uint8_t> text_of_length(size_t n) {
  // One element even for n = 0, so that data() has something to point at. The values lie between
  // 33 and 122, so none is a blank, and they repeat after 90, not 80, so a run shifted by one row
  // would show.
  std::vector<uint8_t> t(n ? n : 1);
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>('!' + (i * 7) % 90);
  return t;
}

class Zapwrt : public ::testing::Test {
 protected:
  VirtualPc pc;
  Library lib{pc};
  void SetUp() override {
    // The log has to be on before a run, or status_reads would have nothing to count.
    pc.keep_port_log(true);
    ZAPINI(lib);
  }
  void set_page_offset(uint16_t p) { pc.poke16(kBiosDataSeg, kBdaPageOffset, p); }
  uint64_t status_reads() const {
    uint64_t n = 0;
    for (const auto& e : pc.port_log()) n += (e.port == kPortCgaStatus && !e.write) ? 1 : 0;
    return n;
  }
};

struct AdapterCase {
  bool mono;
  bool ega_answers;
  uint16_t seg;
  uint8_t wait;
  // How often ZAPINI asks the BIOS about an EGA: not at all on monochrome equipment, otherwise
  // once.
  uint64_t ega_calls;
};

class ZapiniAdapters : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(ZapiniAdapters, FollowsTheEquipmentWordAndTheEgaAnswer) {
  const AdapterCase& c = GetParam();
  VirtualPc pc;
  pc.video().set_monochrome_equipment(c.mono);
  pc.video().set_ega_bios(c.ega_answers);
  // Cleared after the setup, so that the counts below are ZAPINI's own.
  pc.clear_calls();
  Library lib(pc);
  ZAPINI(lib);
  EXPECT_EQ(lib.ZSEG, c.seg);
  EXPECT_EQ(lib.ZWAIT, c.wait);
  EXPECT_EQ(pc.calls(Service::kVideoEgaInfo), c.ega_calls);
  EXPECT_EQ(pc.calls(Service::kVideoGetMode), 0u);
}

// Only colour equipment without an answer to the EGA question gets ZWAIT 1.
INSTANTIATE_TEST_SUITE_P(Cases, ZapiniAdapters,
                         ::testing::Values(AdapterCase{true, true, 0xB000, 0, 0},
                                           AdapterCase{true, false, 0xB000, 0, 0},
                                           AdapterCase{false, true, 0xB800, 0, 1},
                                           AdapterCase{false, false, 0xB800, 1, 1}));

TEST_F(Zapwrt, ZapiniFollowsTheEquipmentWordNotTheMode) {
  pc.video().set_mode(7);
  // Neither 0 nor 1, to show that ZAPINI writes ZWAIT also when no wait is needed.
  lib.ZWAIT = 5;
  ZAPINI(lib);
  EXPECT_EQ(lib.ZSEG, 0xB800);
  EXPECT_EQ(lib.ZWAIT, 0);
}

TEST_F(Zapwrt, LengthZeroOrNoTextReadsAndWritesNothingAlsoWhileWaiting) {
  auto before = test::video_bytes(pc);
  uint8_t text[1] = {'X'};
  // With ZWAIT 1 the run has to end before its first port reading and its first cli.
  for (uint8_t wait : {0, 1}) {
    lib.ZWAIT = wait;
    pc.clear_port_log();
    ZAPWRT(lib, 0, 0, 0, text, 0x1E);
    ZAPWRT2(lib, 0, 0, 0, text, 0x1E, 0x80);
    ZAPWRT(lib, 0, 0, 5, nullptr, 0x1E);  // no text: nothing to store
    EXPECT_EQ(status_reads(), 0u);
    EXPECT_EQ(pc.cli_count(), 0u);
  }
  EXPECT_EQ(test::video_bytes(pc), before);
}

TEST_F(Zapwrt, RunPastTheRightEdgeGoesOnAtTheNextRow) {
  auto text = text_of_length(100);
  ZAPWRT(lib, 5, 70, 100, text.data(), 0x1E);
  EXPECT_EQ(pc.video().cell(5, 69), (Cell{' ', 0x07}));
  for (int i = 0; i < 100; ++i) {
    // Ten characters fit after column 70, so i = 10 is at row 6, column 0, and i = 99 at row 7,
    // column 9.
    int r = 5 + (70 + i) / 80, c = (70 + i) % 80;
    ASSERT_EQ(pc.video().cell(r, c), (Cell{text[i], 0x1E})) << i;
  }
  EXPECT_EQ(pc.video().cell(7, 9).ch, text[99]);
  EXPECT_EQ(pc.video().cell(7, 10), (Cell{' ', 0x07}));
}

TEST_F(Zapwrt, FollowsTheColumnsAndPageInForce) {
  uint8_t text[2] = {'4', '0'};
  pc.video().set_mode(1);  // 40 columns
  // Row 3 of 40 columns is byte 240; counted with 80 columns it would be byte 480.
  ZAPWRT(lib, 3, 0, 2, text, 0x2F);
  EXPECT_EQ(pc.peek8(kColourTextSeg, 240), '4');  // cell 120
  EXPECT_EQ(pc.peek8(kColourTextSeg, 241), 0x2F);

  pc.video().set_mode(3);
  // ZAPINI is not called again, so the writer has to look up the page start at the run itself.
  pc.video().set_active_page(1);  // page start 4096
  ZAPWRT(lib, 0, 0, 2, text, 0x2F);
  EXPECT_EQ(pc.peek8(kColourTextSeg, 4096), '4');
  EXPECT_EQ(pc.video().cell(0, 1), (Cell{'0', 0x2F}));
  EXPECT_EQ(pc.video().cell_on_page(0, 0, 0), (Cell{' ', 0x07}));
}

TEST_F(Zapwrt, ControlBytesAreStoredAsCharactersAndTheCursorStays) {
  pc.video_set_cursor(0, 12, 34);
  // Bell, line feed and carriage return: teletype output would act on these and move the cursor.
  uint8_t text[3] = {7, 10, 13};
  ZAPWRT(lib, 2, 0, 3, text, 0x07);
  EXPECT_EQ(pc.video().cell(2, 0).ch, 7);
  EXPECT_EQ(pc.video().cell(2, 1).ch, 10);
  EXPECT_EQ(pc.video().cell(2, 2).ch, 13);
  EXPECT_EQ(pc.video().cursor().row, 12);
  EXPECT_EQ(pc.video().cursor().column, 34);
}

TEST_F(Zapwrt, CharactersOnlyKeepsEveryAttributeWithAndWithoutWaiting) {
  // Column c gets attribute c, so an overwritten or shifted attribute shows. Bit 7 of the mode
  // asks for characters only, and both 80h and FFh have it.
  for (int c = 0; c < 80; ++c) pc.poke8(kColourTextSeg, static_cast<uint16_t>(2 * c + 1), c);
  auto text = text_of_length(40);
  ZAPWRT2(lib, 0, 0, 40, text.data(), 0x1E, 0x80);
  lib.ZWAIT = 1;
  ZAPWRT2(lib, 0, 40, 40, text.data(), 0x1E, 0xFF);
  for (int c = 0; c < 80; ++c) {
    ASSERT_EQ(pc.video().cell(0, c), (Cell{text[c % 40], static_cast<uint8_t>(c)})) << c;
  }
}

// The 8086's own store sequence, byte by byte: DI wraps inside the segment, and a byte
// outside video RAM is dropped.
struct Model {
  std::vector<uint8_t> window;
  std::vector<uint32_t> dropped;  // linear addresses the run would hit outside video RAM
};

// Starts from a copy of the present video bytes, so it has to be called before the real run.
Model model_run(VirtualPc& pc, uint16_t seg, uint16_t first, uint32_t length, const uint8_t* text,
                uint8_t attribute, bool chars_only) {
  Model m{test::video_bytes(pc), {}};
  auto store = [&](uint16_t off, uint8_t v) {
    // An address has 20 bits: FFFF0h + 10h is 100000h and becomes 0.
    uint32_t lin = ((static_cast<uint32_t>(seg) << 4) + off) & 0xFFFFF;
    if (lin >= kWindowBase && lin < kWindowEnd) {
      m.window[lin - kWindowBase] = v;
    } else {
      m.dropped.push_back(lin);
    }
  };
  for (uint32_t i = 0; i < length; ++i) {
    // Cut to 16 bits before the segment is added: with first = FFF0h, cell 8 is at offset 0.
    uint16_t off = static_cast<uint16_t>(first + 2 * i);
    store(off, text[i]);
    // Wraps on its own: with the character at offset FFFFh, the attribute goes to offset 0 of the
    // same segment.
    if (!chars_only) store(static_cast<uint16_t>(off + 1), attribute);
  }
  return m;
}

struct RunCase {
  const char* name;
  uint16_t seg;
  uint16_t page_offset;
  uint8_t row, column;
  uint16_t length;
  uint8_t mode;
};

// GoogleTest finds this function by its name and prints a case with it instead of as raw bytes.
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class ZapwrtStores : public ::testing::TestWithParam<std::tuple<RunCase, int>> {};

// Every run stores what the byte-by-byte sequence stores, straight or against each
// retrace pattern, and nothing outside video RAM changes.
TEST_P(ZapwrtStores, MatchTheStoreSequenceInsideVideoRam) {
  const auto& [c, wait_kind] = GetParam();
  VirtualPc pc;
  Library lib(pc);
  lib.ZSEG = c.seg;
  // Kind 0 stores straight, 1 waits with the retrace script the machine starts with, 2 and 3 with
  // the scripts below. run_name uses the same order.
  lib.ZWAIT = wait_kind == 0 ? 0 : 1;
  if (wait_kind == 2) pc.video().set_retrace({RetraceScript::Kind::kAlways, {}});
  if (wait_kind == 3) pc.video().set_retrace({RetraceScript::Kind::kPattern, {0x01, 0x00, 0x00, 0x01}});
  // This word lies below 500h, where the marks set next begin, so they do not overwrite it.
  pc.poke16(kBiosDataSeg, kBdaPageOffset, c.page_offset);
  // Mark the first 64 KB, where a segment of 0 would land, to see that it stays.
  for (uint32_t a = 0x500; a < 0x10000; a += 97) pc.poke8(0, static_cast<uint16_t>(a), 0x5A);
  auto text = text_of_length(c.length);
  // The mode is not changed here, so a row is 80 cells, or 160 bytes.
  uint16_t first = static_cast<uint16_t>(c.page_offset + 2 * (c.row * 80 + c.column));
  Model m = model_run(pc, c.seg, first, c.length, text.data(), 0x1E, (c.mode & 0x80) != 0);
  // The bytes the run must not change, read before it takes place.
  std::vector<uint8_t> outside;
  for (uint32_t lin : m.dropped)
    outside.push_back(pc.peek8(static_cast<uint16_t>(lin >> 4), lin & 15));

  ZAPWRT2(lib, c.row, c.column, c.length, text.data(), 0x1E, c.mode);

  EXPECT_TRUE(test::video_bytes(pc) == m.window);
  for (size_t i = 0; i < m.dropped.size(); ++i) {
    uint32_t lin = m.dropped[i];
    ASSERT_EQ(pc.peek8(static_cast<uint16_t>(lin >> 4), lin & 15), outside[i]) << std::hex << lin;
  }
  EXPECT_TRUE(pc.interrupts_enabled());
}

// Row 204, column 56 is byte 7FF0h, 8 cells before video memory ends; an odd page offset puts that
// end between a character and its attribute. A800h with offset 7FF0h begins 8 cells below video
// memory and enters it with the ninth. 40000 cells are 80000 bytes, more than a segment, so later
// cells overwrite the first and the order of the stores counts.
const RunCase kRuns[] = {
    {"Single", 0xB800, 0, 0, 0, 1, 0},
    {"OddLength", 0xB800, 0, 1, 3, 17, 0},
    {"OddLengthCharsOnly", 0xB800, 0, 1, 3, 33, 0x80},
    {"FullLine", 0xB800, 0, 2, 0, 80, 0},
    {"FullScreen", 0xB800, 0, 0, 0, 2000, 0},
    {"OddPageOffset", 0xB800, 1, 0, 0, 31, 0},
    {"PastVideoRamEnd", 0xB800, 0, 204, 56, 100, 0},
    {"PastVideoRamEndOddOffset", 0xB800, 1, 204, 56, 100, 0},
    {"PastVideoRamEndCharsOnly", 0xB800, 1, 204, 56, 100, 0x80},
    {"WrapsInsideTheSegment", 0xB000, 0xFFF0, 0, 0, 20, 0},
    {"WrapsInsideTheSegmentOdd", 0xB000, 0xFFF1, 0, 0, 21, 0},
    {"OverwritesItselfPastOneSegment", 0xB000, 3, 0, 0, 40000, 0},
    {"LongestRunCharsOnly", 0xB800, 0, 0, 0, 65535, 0x80},
    {"BeforeZapini", 0x0000, 0, 10, 0, 500, 0},
    {"SegmentBelowVideoRam", 0xA800, 0x7FF0, 0, 0, 40, 0},
    {"SegmentAboveVideoRam", 0xBFFF, 0, 0, 0, 40, 0},
    {"SegmentWrappingTheAddressSpace", 0xFFFF, 0, 0, 0, 40, 0},
};

std::string run_name(const ::testing::TestParamInfo<std::tuple<RunCase, int>>& info) {
  // Indexed by wait kind. GoogleTest needs names that differ and hold only letters, digits and
  // underscores.
  static const char* kWaits[] = {"Straight", "Pattern", "Vertical", "Horizontal"};
  return std::string(std::get<0>(info.param).name) + kWaits[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Runs, ZapwrtStores,
                         ::testing::Combine(::testing::ValuesIn(kRuns), ::testing::Range(0, 4)),
                         run_name);

TEST_F(Zapwrt, EndOfVideoRamDropsTheRestOfTheRun) {
  auto text = text_of_length(100);
  ZAPWRT(lib, 204, 56, 100, text.data(), 0x1E);  // offset 7FF0h
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(pc.peek8(kColourTextSeg, static_cast<uint16_t>(0x7FF0 + 2 * i)), text[i]);
  }
  // C0000h is where B800h:8000h would be, so the 92 characters that do not fit would land here.
  for (uint16_t off = 0; off < 0x100; ++off) ASSERT_EQ(pc.peek8(0xC000, off), 0) << off;
}

TEST_F(Zapwrt, BeforeTheFirstZapiniNothingIsStored) {
  // The segment is kept in the Library, not in the machine, so the fixture's ZAPINI does not serve
  // this one. At segment 0 the 2000 cells would fill 4000 bytes, within the 4096 compared.
  Library fresh(pc);
  auto before = test::video_bytes(pc);
  auto low = std::vector<uint8_t>();
  for (uint16_t off = 0; off < 0x1000; ++off) low.push_back(pc.peek8(0, off));
  auto text = text_of_length(2000);
  ZAPWRT(fresh, 0, 0, 2000, text.data(), 0x1E);
  EXPECT_EQ(test::video_bytes(pc), before);
  for (uint16_t off = 0; off < 0x1000; ++off) ASSERT_EQ(pc.peek8(0, off), low[off]) << off;
}

struct ReadingCase {
  RetraceScript script;
  uint8_t mode;
  uint16_t length;
  uint64_t readings;
  uint64_t single_stores;  // cells stored one to a retrace before any burst
};

class ZapwrtRetrace : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ZapwrtRetrace, ReadsTheStatusPortAsOftenAsTheProtocolSays) {
  const ReadingCase& c = GetParam();
  for (bool caller_enabled : {true, false}) {
    VirtualPc pc;
    pc.keep_port_log(true);
    Library lib(pc);
    ZAPINI(lib);
    // Set by hand, since ZAPINI gives 0 on this machine, whose BIOS answers the EGA question.
    lib.ZWAIT = 1;
    pc.video().set_retrace(c.script);
    if (!caller_enabled) pc.cli();
    // Taken after the test's own cli, so the extra one counted below is the run's, which puts back
    // the caller's disabled state.
    uint64_t cli_before = pc.cli_count(), sti_before = pc.sti_count();
    pc.clear_port_log();
    auto text = text_of_length(c.length);
    ZAPWRT2(lib, 0, 0, c.length, text.data(), 0x1E, c.mode);

    uint64_t reads = 0;
    for (const auto& e : pc.port_log()) reads += (e.port == kPortCgaStatus && !e.write) ? 1 : 0;
    EXPECT_EQ(reads, c.readings);
    EXPECT_EQ(pc.interrupts_enabled(), caller_enabled);
    // One cli per cell waited for, one sti after each single store and one at the end.
    EXPECT_EQ(pc.sti_count() - sti_before, c.single_stores + 1);
    // Of 150 cells 7 are stored singly, and one more cli comes before the burst: 8 cli and 8 sti.
    // Where single stores finish the run, as with 2 of 2, there are 2 cli but still 3 sti.
    EXPECT_EQ(pc.cli_count() - cli_before,
              (c.single_stores < c.length ? c.single_stores + 1 : c.single_stores) +
                  (caller_enabled ? 0 : 1));
    for (int i = 0; i < c.length; ++i) {
      ASSERT_EQ(pc.video().cell(i / 80, i % 80).ch, text[i]) << i;
    }
  }
}

const RetraceScript kAlways{RetraceScript::Kind::kAlways, {}};

// With a retrace at each reading, a single store costs one reading and the burst one more. 150
// cells are 7 single stores and a burst of 143, so 8 readings; 144 leave 143 after one. With
// characters only, 130 leave 127 after three. In the last case each cell uses up the five values
// of the pattern, 10 readings for 2 cells.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZapwrtRetrace,
    ::testing::Values(
        ReadingCase{kAlways, 0, 20, 1, 0}, ReadingCase{kAlways, 0, 150, 8, 7},
        ReadingCase{kAlways, 0x80, 130, 4, 3}, ReadingCase{kAlways, 0, 144, 2, 1},
        // Display, then a horizontal retrace: one cell; then vertical: burst.
        ReadingCase{RetraceScript{}, 0, 3, 3, 1},
        // A retrace already under way is let pass before the next is met.
        ReadingCase{{RetraceScript::Kind::kPattern, {0x01, 0x01, 0x00, 0x00, 0x01}}, 0, 2, 10, 2}));

TEST_F(Zapwrt, StatusPortWithoutRetraceStillStoresTheRun) {
  lib.ZWAIT = 1;
  // No retrace ever comes, so the run has to give up waiting, store its cells all the same and
  // leave interrupts on.
  pc.video().set_retrace({RetraceScript::Kind::kNever, {}});
  auto text = text_of_length(300);
  ZAPWRT(lib, 0, 0, 300, text.data(), 0x1E);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(pc.video().cell(i / 80, i % 80), (Cell{text[i], 0x1E})) << i;
  EXPECT_TRUE(pc.interrupts_enabled());
}

// A status port that never shows a retrace is waited out by one run; the runs after it
// store without waiting (each would otherwise read the port its whole limit again), until
// ZAPINI looks at the adapter anew.
TEST_F(Zapwrt, StatusPortWithoutRetraceIsWaitedOutOnceUntilZapini) {
  pc.video().set_ega_bios(false);  // a CGA: ZAPINI asks for the waits
  ZAPINI(lib);
  ASSERT_EQ(lib.ZWAIT, 1);
  pc.video().set_retrace({RetraceScript::Kind::kNever, {}});
  auto text = text_of_length(40);
  pc.clear_port_log();
  ZAPWRT(lib, 0, 0, 40, text.data(), 0x1E);
  const uint64_t first = status_reads();
  EXPECT_GT(first, 1000u);
  for (int row = 1; row < 25; ++row)
    ZAPWRT(lib, static_cast<uint8_t>(row), 0, 40, text.data(), 0x1E);
  // 24 more runs add no reading. ZWAIT is still 1, so what the first run found out is kept
  // elsewhere.
  EXPECT_EQ(status_reads(), first);
  EXPECT_EQ(lib.ZWAIT, 1);  // the caller's setting stays
  for (int i = 0; i < 40; ++i) ASSERT_EQ(pc.video().cell(24, i), (Cell{text[i], 0x1E})) << i;
  EXPECT_TRUE(pc.interrupts_enabled());

  // A working port again, after ZAPINI: the protocol's one reading for a short run.
  pc.video().set_retrace({RetraceScript::Kind::kAlways, {}});
  ZAPINI(lib);
  pc.clear_port_log();
  ZAPWRT(lib, 0, 0, 20, text.data(), 0x1E);
  EXPECT_EQ(status_reads(), 1u);
}

}  // namespace
}  // namespace pcbas
