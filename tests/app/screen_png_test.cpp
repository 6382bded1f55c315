// The screen as a PNG picture: a known screen drawn with the console font in the PC
// palette, compared pixel for pixel with a stored reference picture.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app_support.h"
#include "cards.h"
#include "host/text_raster.h"
#include "screen_dump.h"
#include "support/png.h"

namespace cards {
namespace {

using pcbas::test::decode_png;
using pcbas::test::Picture;

// Every character in every colour, a box and some text.
void draw_known_screen(pcbas::Session& session) {
  pcbas::Library& lib = session.library();
  pcbas::ZAPINI(lib);
  lib.ZWAIT() = 0;
  auto put = [&](size_t cell, uint8_t ch, uint8_t attr) {
    pcbas::ZAPWRT(lib, static_cast<uint8_t>(cell / 80), static_cast<uint8_t>(cell % 80), 1, &ch,
                  attr);
  };
  for (int i = 0; i < 256; ++i) {
    put(static_cast<size_t>((1 + i / 32) * 80 + 2 + (i % 32) * 2), static_cast<uint8_t>(i),
        static_cast<uint8_t>(i & 0x7F));
  }
  const std::string text = "pcbas: \xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB 0123456789 AaBbZz";
  for (size_t i = 0; i < text.size(); ++i)
    put(12 * 80 + 4 + i, static_cast<uint8_t>(text[i]), 0x1E);
}

TEST(ScreenPng, AKnownScreenMatchesTheReferencePicture) {
  pcbas::Session session;
  session.set_video_mode(3);
  draw_known_screen(session);
  std::string png;
  try {
    png = screen_png(session, "");
  } catch (const pcbas::Error& e) {
    ASSERT_EQ(e.code(), PCBAS_ERROR_NO_FONT);
    GTEST_SKIP() << e.what();
  }
  Picture got;
  ASSERT_TRUE(decode_png(png, got));
  EXPECT_EQ(got.width, 640u);
  EXPECT_EQ(got.height, 400u);
  const std::string reference = test::source_dir() + "/tests/app/data/known_screen.png";
  if (std::getenv("PCBAS_WRITE_REFERENCE")) {
    std::ofstream(reference, std::ios::binary) << png;
  }
  std::ifstream f(reference, std::ios::binary);
  std::string stored((std::istreambuf_iterator<char>(f)), {});
  Picture want;
  ASSERT_TRUE(decode_png(stored, want)) << reference;
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  EXPECT_TRUE(got.pixels == want.pixels);
  // A blue cell's background is the palette's blue, its yellow glyph the bright yellow.
  size_t row = 12 * 16 + 8, x = 4 * 8;
  const std::string& p = got.pixels;
  size_t at = row * (640 * 3 + 1) + 1 + x * 3;
  EXPECT_EQ(p.substr(at, 3), std::string("\x00\x00\xAA", 3));
}

TEST(ScreenPng, TheProgramWritesThePictureHeadless) {
  if (!std::filesystem::exists(pcbas::default_font_paths()[0])) GTEST_SKIP() << "no console font";
  test::Folder folder("png");
  std::string out = folder.path() + "/screen.png";
  test::Run r = test::run_cards("--headless --folder " + test::quote(folder.path()) +
                                " --keys F1 --png " + test::quote(out));
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream f(out, std::ios::binary);
  std::string png((std::istreambuf_iterator<char>(f)), {});
  Picture got;
  ASSERT_TRUE(decode_png(png, got));
  EXPECT_EQ(got.width, 640u);
  EXPECT_EQ(got.height, 400u);
  // --png without --headless is refused.
  EXPECT_EQ(test::run_cards("--png " + test::quote(out)).status, 2);
}

}  // namespace
}  // namespace cards

namespace cards {
namespace {

// The first pixel of a cell: its background where the glyph leaves its top line blank.
std::string first_pixel(const Picture& p, int row, int column) {
  size_t at =
      static_cast<size_t>(row * 16) * (p.width * 3 + 1) + 1 + static_cast<size_t>(column) * 8 * 3;
  return p.pixels.substr(at, 3);
}

// The picture shows the mouse pointer as the terminal does, where the driver shows it:
// on the list, where a click opens a card, and not once the tour's mouse page hides it.
// Both show video memory, where the driver draws the pointer (the cell's colours
// inverted); the attribute lines print the screen as the program wrote it.
TEST(ScreenPng, ThePointerShowsWhereTheDriverShowsIt) {
  if (!std::filesystem::exists(pcbas::default_font_paths()[0])) GTEST_SKIP() << "no console font";
  test::Folder folder("pointer");
  const std::string out = folder.path() + "/screen.png";
  const std::string blue("\x00\x00\xAA", 3), brown("\xAA\x55\x00", 3);
  struct Case {
    const char* keys;
    std::string under, beside;  // the first pixels of the pointer's cell and the next one
  };
  // An empty row of the list is cyan on blue (1Bh); the pointer turns it red on brown.
  // The tour's pages are white on blue (17h).
  const Case cases[] = {
      {"F3 mouse:10,8", brown, blue},
      {"F6 PgDn PgDn PgDn mouse:10,21", brown, blue},
      {"F6 PgDn PgDn PgDn mouse:10,21 h", blue, blue},
  };
  for (const Case& c : cases) {
    test::Run r = test::run_cards("--headless --attributes --folder " + test::quote(folder.path()) +
                                  " --keys " + test::quote(c.keys) + " --png " + test::quote(out));
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream f(out, std::ios::binary);
    Picture got;
    ASSERT_TRUE(decode_png(std::string((std::istreambuf_iterator<char>(f)), {}), got)) << c.keys;
    int row = std::string(c.keys).find(",8") != std::string::npos ? 7 : 20;
    EXPECT_TRUE(first_pixel(got, row, 9) == c.under) << c.keys;
    EXPECT_TRUE(first_pixel(got, row, 10) == c.beside) << c.keys;
    std::vector<std::string> attrs = test::lines(r.out, 50);
    EXPECT_EQ(attrs[25 + static_cast<size_t>(row)].substr(18, 2), row == 7 ? "1B" : "17") << c.keys;
  }
}

// A screen drawn after a key (the list, then another screen over it) shows the pointer
// where it rests: the program draws with the pointer hidden and shows it again after,
// so the driver draws it on the new screen without the mouse having moved.
TEST(ScreenPng, ThePointerShowsOnEachNewScreen) {
  if (!std::filesystem::exists(pcbas::default_font_paths()[0])) GTEST_SKIP() << "no console font";
  test::Folder folder("screens");
  const std::string out = folder.path() + "/screen.png";
  // The first pixel of the cell at row 7, column 9, and its attribute as written.
  auto look = [&](const std::string& keys) {
    test::Run r = test::run_cards("--headless --attributes --folder " + test::quote(folder.path()) +
                                  " --keys " + test::quote(keys) + " --png " + test::quote(out));
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream f(out, std::ios::binary);
    Picture got;
    EXPECT_TRUE(decode_png(std::string((std::istreambuf_iterator<char>(f)), {}), got)) << keys;
    return std::make_pair(first_pixel(got, 7, 9), test::lines(r.out, 50)[32].substr(18, 2));
  };
  for (const char* after : {"F4", "F1", "F6"}) {
    const auto plain = look(std::string("F3 ") + after);
    const auto under = look(std::string("F3 mouse:10,8 ") + after);
    EXPECT_NE(under.first, plain.first) << after << ": the pointer is drawn";
    EXPECT_EQ(under.second, plain.second) << after << ": over what the program wrote";
  }
}

}  // namespace
}  // namespace cards
