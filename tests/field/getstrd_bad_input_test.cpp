// Any argument values, field lengths and pictures: the call ends through an exit and
// writes nothing outside the field string (each string owns exactly its bytes, so the
// sanitizers see a stray store) and video RAM.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "field/cnfgsd.h"
#include "field/getstrd.h"
#include "field/support/editor_driver.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

// The first byte is the function and the rest the template, in which \x1b, a count and a character
// stand for that many of the character: \x1b\x03 followed by 9 is 999. Pictures holding a zero
// byte are built with an explicit length or count, since a plain C string would end there. The
// last one is split into pieces because a hex escape would swallow the 9 after \x03.
const std::vector<std::string> kPictures = {
    "",
    std::string(1, '\0'),
    std::string(1, '\x01'),
    std::string("\x00\x1b", 2),  // ends inside a run record
    std::string("\x00\x1b\x05", 3),
    std::string("\x00\x1b\x00X\x1b\xff-", 7),  // an empty run, then 255 literals
    std::string("\xf9") + "X-9",               // high function bits with K
    std::string(1, '\0') + std::string(300, '-'),
    std::string(1, '\0') + std::string(40, '\x1b'),
    std::string(1, '\x01') +
        "(\x1b\x03"
        "9) \x1b\x03"
        "9-\x1b\x04"
        "9",
};

const std::vector<std::string> kSteps = {
    "x",         "Ins",       "7",        "Left",           "Del",
    "Ctrl+Left", "Backspace", "Tab",      "Ctrl+Right",     "click:3,0",
    "End",       "Home",      "Ctrl+End", "click:79,24",    "Z",
    "Right",     "Ctrl+Home", "-",        "Ctrl+Backspace", "F5",
    "Enter",
};

// 0 is Enter, -1 Esc, -2 another extended key under option 1, -3 an error, and a positive code is
// the column plus one of a click off the text under option 8.
bool is_exit_code(int16_t code) {
  return code == 0 || code == -1 || code == -2 || code == -3 || code > 0;
}

TEST(GetstrdBadInput, AnyValuesEndThroughAnExitInsideTheirStrings) {
  // The fixed seed gives the same rounds on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  const std::vector<int> lengths = {1, 2, 3, 79, 80, 81, 254, 255, 256, 300, 2000, 32767};
  const std::vector<int16_t> specials = {-32768, -1, 0, 1, 2, 80, 255, 256, 32767};
  auto pick = [&](const auto& v) { return v[rng() % v.size()]; };
  Session session;
  VirtualPc& pc = session.pc();
  Library& lib = session.library();
  testing::EditorDriver driver(session);
  for (int round = 0; round < 400; ++round) {
    // Taken in turn rather than drawn, so the 400 rounds use each of the 12 lengths at least 33
    // times.
    const int length = lengths[round % lengths.size()];
    std::string field(static_cast<size_t>(length), ' ');
    for (auto& c : field) c = static_cast<char>(rng());
    int16_t tl = rng() % 2 ? pick(specials) : static_cast<int16_t>(rng());
    int16_t cursor = rng() % 2 ? pick(specials) : static_cast<int16_t>(rng());
    int16_t attribute = static_cast<int16_t>(rng());
    int16_t options = static_cast<int16_t>(rng());
    if (round % 3 == 0) options = static_cast<int16_t>(options & ~0x04);  // not display only
    // Row 25 and column 80 can come up, each one past the last on an 80 by 25 screen.
    pc.video_set_cursor(0, static_cast<uint8_t>(rng() % 26), static_cast<uint8_t>(rng() % 81));
    if (round % 50 == 0) pc.keyboard().set_shift_flags(static_cast<uint8_t>(rng()));
    std::vector<std::string> steps;
    for (int i = rng() % 12; i > 0; --i) steps.push_back(pick(kSteps));
    driver.feed(steps);
    BasicString f(field), p(pick(kPictures));
    const StringDescriptor before = f.desc();
    int16_t tl_in = tl, cursor_in = cursor;
    GETSTRD(lib, f, tl, p, cursor, attribute, options);
    ASSERT_TRUE(is_exit_code(options)) << round;
    EXPECT_EQ(f.desc().length, before.length);
    EXPECT_EQ(f.desc().address, before.address);
    if (options == -3) {
      // An error leaves length and cursor as they were passed; the other exits return them brought
      // into range.
      EXPECT_EQ(tl, tl_in);
      EXPECT_EQ(cursor, cursor_in);
    } else {
      EXPECT_GE(tl, 0);
      EXPECT_LE(tl, length);
      // Compared unsigned, because one past a full field of 32767 is 32768, which an int16_t holds
      // as -32768.
      EXPECT_GE(static_cast<uint16_t>(cursor), 1);
      EXPECT_LE(static_cast<uint16_t>(cursor), length + 1);
      EXPECT_LE(static_cast<uint16_t>(cursor), tl + 1);
    }
    pc.keyboard().clear();  // keys left over after an early exit
  }
}

TEST(GetstrdBadInput, AnySettingsKeepTheEditorWorking) {
  std::mt19937 rng(777);
  Session session;
  VirtualPc& pc = session.pc();
  Library& lib = session.library();
  testing::EditorDriver driver(session);
  for (int round = 0; round < 200; ++round) {
    int16_t o = static_cast<int16_t>(rng()), i = static_cast<int16_t>(rng());
    // The tab draw wraps below zero as unsigned and the cast brings it back: 3 gives -7. Widths
    // run from -10 to 19, so some exceed the limit of 10 checked below.
    int16_t fill = static_cast<int16_t>(rng()), tab = static_cast<int16_t>(rng() % 30 - 10);
    std::string brackets(rng() % 4, static_cast<char>(rng()));
    BasicString b(brackets);
    CNFGSD(lib, o, i, fill, tab, b);
    ASSERT_LE(lib.editor.tab_width, 10);
    pc.video_set_cursor(0, 24, static_cast<uint8_t>(rng() % 256));
    driver.feed({"Tab", "Ins", "x", "Tab", "Left", "Del", "Enter"});
    // 0x4B leaves out the display-only option 4, so the keys are read. The steps hold no click and
    // no extended key that the editor leaves unused, so neither option 1 nor option 8 can end the
    // call before Enter.
    auto r = testing::edit(lib, std::string(1 + rng() % 90, 'a'), -1, "", 0, 7,
                           static_cast<int16_t>(rng() & 0x4B));
    EXPECT_EQ(r.options, 0);
    EXPECT_FALSE(driver.ran_out());
  }
}

// Keys and clicks that arrive while the field is being drawn (each redraw hides and
// shows the mouse pointer, which is when they come here), in every text mode, with
// fields up to the longest string and starting anywhere on the screen.
TEST(GetstrdBadInput, InputArrivingMidRedrawInEveryTextMode) {
  const char* const keys[] = {"x",     "Ins",  "7",          "Left",           "Del",
                              "Tab",   "End",  "Ctrl+Left",  "Backspace",      "Home",
                              "-",     ".",    "Ctrl+Right", "Ctrl+Backspace", "Ctrl+End",
                              "Right", "Z",    "Ctrl+Home",  "F5"};
  const std::vector<std::string> pictures = {
      "", std::string("\x02") + "$$$,$$9.99", kPictures.back(),
      std::string("\x02.\x1b\xff,"), std::string("\x00\x1b\xff-", 4)};
  std::mt19937 rng(2024);
  for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{3}, uint8_t{7}}) {
    for (int round = 0; round < 40; ++round) {
      VirtualPc pc;
      Library lib(pc);
      pc.video().set_mode(mode);
      pc.video().set_monochrome_equipment(mode == 7);
      int polls = 0;
      pc.set_idle_hook([&](Idle why) {
        // The keys above include neither Enter nor Esc, so a call could go on without end; from
        // poll 2001 on, each poll pushes Esc until it returns.
        if (++polls > 2000) {
          pc.keyboard().push_key("Esc");
          return true;
        }
        if (why == Idle::kMouse) {
          if (rng() % 4 == 0) pc.keyboard().push_key(keys[rng() % std::size(keys)]);
          if (rng() % 8 == 0) {
            // In the 80-column modes a cell is 8 by 8 units, so the screen ends at 640 and 200;
            // some moves go beyond it.
            pc.mouse().move(static_cast<int16_t>(rng() % 700), static_cast<int16_t>(rng() % 220));
            pc.mouse().button(0, rng() % 2 == 0);
          }
        } else if (rng() % 3 == 0) {
          pc.keyboard().push_key(keys[rng() % std::size(keys)]);
        }
        return true;
      });
      const int length = round % 10 == 0 ? 32767 : 1 + static_cast<int>(rng() % 300);
      std::string field(static_cast<size_t>(length), '1');
      pc.video_set_cursor(0, static_cast<uint8_t>(rng() % 25), static_cast<uint8_t>(rng() % 80));
      const auto options = static_cast<int16_t>(rng() & 0x4B);
      auto r = testing::edit(lib, field, static_cast<int16_t>(rng()),
                             pictures[rng() % pictures.size()], static_cast<int16_t>(rng()), 7,
                             options);
      pc.set_idle_hook(nullptr);
      // -3 is ruled out because each mode here is a text mode, the field is not empty and the
      // pictures use only functions 0, 1 and 2.
      ASSERT_TRUE(is_exit_code(r.options) && r.options != -3) << int(mode) << " " << round;
      EXPECT_EQ(r.field.size(), static_cast<size_t>(length));
      EXPECT_LE(r.text_length, length);
      EXPECT_LE(static_cast<uint16_t>(r.cursor), length + 1);
    }
  }
}

}  // namespace
}  // namespace pcbas
