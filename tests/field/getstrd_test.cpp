/*
 * Runs the field editor on a simulated PC and checks the returned arguments, the text in video
 * memory and the cursor. Most tests queue keys and clicks in the driver, set the cursor, which
 * places the field, and then make one call that ends through an exit. Tests that need the state
 * between two keys install an InputTap instead, which records it at each key poll and then
 * supplies the next key. The exit comes back in the options argument and its detail, such as a key
 * code or an error number, in the attribute argument.
 */
#include "field/getstrd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "field/cnfgsd.h"
#include "field/support/editor_driver.h"
#include "host/screen_frame.h"
#include "host/term/front_end.h"
#include "host/term/term_renderer.h"
#include "keys/cnfkeys.h"
#include "keys/showkeys.h"
#include "mouse/mouse_procs.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"
#include "support/pc.h"

namespace pcbas {
namespace {

using testing::EditorDriver;
using testing::picture;
using testing::telephone_body;

// Clicks are written as column,row counted from 0 on the screen, while field positions count from
// 1: with the field at column 10, click:12,5 is position 3.
constexpr uint8_t kRow = 5;
constexpr uint8_t kColumn = 10;

// Each test gets a fresh fixture, and so its own PC and library; settings made with CNFGSD or
// KEYSTATS do not reach the next test.
class Getstrd : public ::testing::Test {
 protected:
  // Declared first because the references and the driver below are initialised from it, in the
  // order of declaration.
  Session session;
  VirtualPc& pc = session.pc();
  Library& lib = session.library();
  EditorDriver driver{session};

  // Where each call finds the cursor, and so places the field.
  uint8_t start_row = kRow, start_column = kColumn;

  // The steps are queued before the call, since edit returns only when the field is left. The
  // cursor is placed again each time, so a second run in the same test draws over the first field
  // instead of starting where that one left the cursor.
  testing::EditResult run(const std::string& field, int16_t text_length, int16_t cursor,
                          const std::vector<std::string>& steps, const std::string& pic = "",
                          int16_t options = 0, int16_t attribute = 0x1E) {
    driver.feed(steps);
    pc.video_set_cursor(0, start_row, start_column);
    return testing::edit(lib, field, text_length, pic, cursor, attribute, options);
  }
  // Gives characters only; tests that care about colour read the cell's attribute separately.
  std::string screen(int row, int column, int count) const {
    return pc.video().screen_rows()[row].substr(column, count);
  }
  // The zero fill keeps the current one: after a width of 3 is set, the tab test below still finds
  // '_' in the empty positions.
  void set_tab_width(int16_t width) {
    int16_t a = 0, b = 0, c = 0;
    BasicString none("");
    CNFGSD(lib, a, b, c, width, none);
  }
};

// (field, text length, cursor, picture, steps, Insert) -> (field, text length, cursor)
// with the Enter exit. Pictures: "" is no template, so every position takes any
// printable character and the field is of free length.
struct EditCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string field;
  // The cursor counts from 1, and 0 asks for the place just after the text: length 5 with cursor 0
  // starts at position 6.
  int16_t text_length, cursor;
  std::string pic;
  std::vector<std::string> steps;
  // The state of Insert when the call begins; an "Ins" among the steps would toggle it from there.
  bool insert;
  std::string want_field;
  int16_t want_length, want_cursor;
};

class EditTable : public Getstrd, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTable, KeysGiveTheFieldTextLengthAndCursor) {
  const EditCase& c = GetParam();
  // The editor takes its mode from the keyboard's Insert flag, so setting the flag selects insert
  // or overwrite without spending a step.
  pc.keyboard().set_shift_flag(kFlagInsert, c.insert);
  std::vector<std::string> steps = c.steps;
  steps.push_back("Enter");
  auto r = run(c.field, c.text_length, c.cursor, steps, c.pic);
  // Tells a call that ended on the Enter added above from one that used up its steps and still
  // waited for input.
  EXPECT_FALSE(driver.ran_out());
  EXPECT_EQ(r.field, c.want_field);
  EXPECT_EQ(r.text_length, c.want_length);
  EXPECT_EQ(r.cursor, c.want_cursor);
  EXPECT_EQ(r.options, 0);
  EXPECT_EQ(r.attribute, 0x1E);  // the Enter exit leaves argument 5 alone
  // What the caller gets is what the screen shows.
  EXPECT_EQ(screen(kRow, kColumn, static_cast<int>(c.want_field.size())), c.want_field);
  EXPECT_EQ(pc.video().cursor().row, kRow);
}

const std::string kPhone = picture(0, telephone_body());
// Under function 1 the cursor argument does not place the cursor: with 5 passed, a typed 7 lands
// on position 2, and after Right on position 3. Right also cancels the clearing, while a refused
// letter, or Backspace with no digit before it, leaves it to happen at the next accepted
// character.
const std::string kPhoneK = picture(1, telephone_body());
// Positions 2 to 4, 7 to 9 and 11 to 14 are digits and the others literals. That is why Left from
// 7 goes to 4, Home to 2, and End to 15, one past the field.
const std::string kFull = "(555) 123-4567";

// In a template, inserting and deleting shift only up to the next literal. PhoneInsert puts 9 at
// position 3 of (555), the 5 there moves to 4 and the last 5 drops out, giving (595) with 123-4567
// untouched; PhoneDel closes up to (55_). Without a template the shift runs to the end of the
// field, so InsertFull loses its J. TabThenZ shows the default tab width of 1: one space, then z,
// makes the length 7.
INSTANTIATE_TEST_SUITE_P(
    Worked, EditTable,
    ::testing::Values(
        EditCase{"Overwrite", "ABCDE     ", 5, 2, "", {"x"}, false, "AxCDE_____", 5, 3},
        EditCase{"Insert", "ABCDE     ", 5, 2, "", {"x"}, true, "AxBCDE____", 6, 3},
        EditCase{"InsertFull", "ABCDEFGHIJ", 10, 2, "", {"x"}, true, "AxBCDEFGHI", 10, 3},
        EditCase{"Del", "ABCDE     ", 5, 2, "", {"Del"}, false, "ACDE______", 4, 2},
        EditCase{"Backspace", "ABCDE     ", 5, 2, "", {"Backspace"}, false, "BCDE______", 4, 1},
        EditCase{"CtrlEnd", "ABCDE     ", 5, 3, "", {"Ctrl+End"}, false, "AB________", 2, 3},
        EditCase{"CtrlHome", "ABCDE     ", 5, 3, "", {"Ctrl+Home"}, false, "__________", 0, 1},
        EditCase{"TabThenZ", "ABCDE     ", 5, 0, "", {"Tab", "z"}, false, "ABCDE z___", 7, 8},
        EditCase{"LeftRightHomeEnd",
                 "ABCDE     ",
                 5,
                 0,
                 "",
                 {"Left", "Left", "Right", "Home", "End"},
                 false,
                 "ABCDE_____",
                 5,
                 6},
        EditCase{"LeftStopsAt0", "ABCDE     ", 5, 1, "", {"Left", "x"}, false, "xBCDE_____", 5, 2},
        EditCase{"WordLeftOnce",
                 "hello  big world    ",
                 16,
                 12,
                 "",
                 {"Ctrl+Left"},
                 false,
                 "hello  big world____",
                 16,
                 8},
        EditCase{"WordLeftTwice",
                 "hello  big world    ",
                 16,
                 12,
                 "",
                 {"Ctrl+Left", "Ctrl+Left"},
                 false,
                 "hello  big world____",
                 16,
                 1},
        EditCase{"WordLeftAt0",
                 "hello  big world    ",
                 16,
                 1,
                 "",
                 {"Ctrl+Left"},
                 false,
                 "hello  big world____",
                 16,
                 1},
        EditCase{"WordRightOnce",
                 "hello  big world    ",
                 16,
                 1,
                 "",
                 {"Ctrl+Right"},
                 false,
                 "hello  big world____",
                 16,
                 8},
        EditCase{"WordRightTwice",
                 "hello  big world    ",
                 16,
                 1,
                 "",
                 {"Ctrl+Right", "Ctrl+Right"},
                 false,
                 "hello  big world____",
                 16,
                 12},
        EditCase{"WordRightThrice",
                 "hello  big world    ",
                 16,
                 1,
                 "",
                 {"Ctrl+Right", "Ctrl+Right", "Ctrl+Right"},
                 false,
                 "hello  big world____",
                 16,
                 17},
        EditCase{"AppendFillsTheField", "ABC ", 3, 0, "", {"x"}, false, "ABCx", 4, 5},
        EditCase{"TypingAtFIsRefused", "ABC ", 3, 0, "", {"x", "y"}, false, "ABCx", 4, 5},
        EditCase{"RightAtTheEndDoesNothing", "ABC ", 3, 0, "", {"Right"}, false, "ABC_", 3, 4},
        // Ignored: control codes, unused extended keys without option 1.
        EditCase{"IgnoredKeys",
                 "ABC ",
                 3,
                 0,
                 "",
                 {"Ctrl+A", "F1", "Up", "Shift+Tab"},
                 false,
                 "ABC_",
                 3,
                 4},
        // The telephone template.
        EditCase{"PhoneDigits",
                 std::string(14, ' '),
                 0,
                 0,
                 kPhone,
                 {"text:5551"},
                 false,
                 "(555) 1  -    ",
                 14,
                 8},
        EditCase{"PhoneFull",
                 std::string(14, ' '),
                 0,
                 0,
                 kPhone,
                 {"text:5551234567"},
                 false,
                 kFull,
                 14,
                 15},
        EditCase{"PhoneDel", kFull, 14, 3, kPhone, {"Del"}, false, "(55_) 123-4567", 14, 3},
        EditCase{"PhoneInsert", kFull, 14, 3, kPhone, {"9"}, true, "(595) 123-4567", 14, 4},
        EditCase{
            "PhoneBackspace", kFull, 14, 7, kPhone, {"Backspace"}, false, "(55_) 123-4567", 14, 4},
        EditCase{"PhoneLeft", kFull, 14, 7, kPhone, {"Left"}, false, kFull, 14, 4},
        EditCase{"PhoneHome", kFull, 14, 7, kPhone, {"Home"}, false, kFull, 14, 2},
        EditCase{"PhoneEnd", kFull, 14, 7, kPhone, {"End"}, false, kFull, 14, 15},
        EditCase{"PhoneWordRight", kFull, 14, 2, kPhone, {"Ctrl+Right"}, false, kFull, 14, 7},
        EditCase{"PhoneWordRightTwice",
                 kFull,
                 14,
                 2,
                 kPhone,
                 {"Ctrl+Right", "Ctrl+Right"},
                 false,
                 kFull,
                 14,
                 11},
        EditCase{"PhoneWordLeft", kFull, 14, 14, kPhone, {"Ctrl+Left"}, false, kFull, 14, 11},
        EditCase{
            "PhoneBackspaceOverLiteral", kFull, 14, 2, kPhone, {"Backspace"}, false, kFull, 14, 2},
        EditCase{
            "PhoneClearToEnd", kFull, 14, 8, kPhone, {"Ctrl+End"}, false, "(555) 1__-____", 14, 8},
        EditCase{
            "PhoneClearAll", kFull, 14, 8, kPhone, {"Ctrl+Home"}, false, "(___) ___-____", 14, 2},
        EditCase{"PhoneLetterRefused", kFull, 14, 2, kPhone, {"a"}, false, kFull, 14, 2},
        // Function K: the first typed character clears from the cursor on; an editing
        // key first keeps the field.
        EditCase{"FunctionK", kFull, 14, 5, kPhoneK, {"7"}, false, "(7__) ___-____", 14, 3},
        EditCase{"FunctionKAfterRight",
                 kFull,
                 14,
                 5,
                 kPhoneK,
                 {"Right", "7"},
                 false,
                 "(575) 123-4567",
                 14,
                 4},
        EditCase{"FunctionKBackspaceKeepsIt",
                 kFull,
                 14,
                 5,
                 kPhoneK,
                 {"Backspace", "7"},
                 false,
                 "(7__) ___-____",
                 14,
                 3},
        EditCase{"FunctionKRefusedKeepsIt",
                 kFull,
                 14,
                 5,
                 kPhoneK,
                 {"a", "7"},
                 false,
                 "(7__) ___-____",
                 14,
                 3},
        // Mask letters fold as they store.
        EditCase{"UpperCaseLetter",
                 "    ",
                 0,
                 0,
                 picture(0, "UUL9"),
                 {"text:abC5"},
                 false,
                 "ABc5",
                 4,
                 5}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(Getstrd, TabWidthZeroDoesNothing) {
  set_tab_width(0);
  auto r = run("ABCDE     ", 5, 0, {"Tab", "z", "Enter"});
  // With the default width of 1 the same keys give "ABCDE z" and length 7; here z follows the E
  // directly.
  EXPECT_EQ(r.field, "ABCDEz____");
  EXPECT_EQ(r.text_length, 6);
}

TEST_F(Getstrd, TabTypesSpacesTheTemplateTests) {
  set_tab_width(3);
  // 9 refuses the space, X takes it.
  auto r = run("    ", 0, 0, {"Tab", "Enter"}, picture(0, "XX9X"));
  // Of the three spaces, two are stored, the third is refused by the 9 at position 3, and the
  // cursor stays there. The last two positions still show the fill.
  EXPECT_EQ(r.field, "  __");
  EXPECT_EQ(r.cursor, 3);
}

TEST_F(Getstrd, FixedFieldOfSpacesShowsItsLiterals) {
  auto r = run(std::string(14, ' '), 14, 0, {}, kPhone, 4);
  // A length of 14 makes all the spaces text, so they stay spaces and are not shown as fill; only
  // the literals are put over them.
  EXPECT_EQ(r.field, "(   )    -    ");
  EXPECT_EQ(screen(kRow, kColumn, 14), "(   )    -    ");
}

TEST_F(Getstrd, FreeFieldShowsFillPastTheText) {
  auto r = run("ABC  ", 3, 0, {}, "", 4);
  EXPECT_EQ(r.field, "ABC__");
  EXPECT_EQ(r.text_length, 3);
  EXPECT_EQ(pc.video().cell(kRow, kColumn).attr, 0x1E);
  // The first cell after the five of the field, which the fill must not reach.
  EXPECT_EQ(pc.video().cell(kRow, kColumn + 5).ch, ' ');
}

TEST_F(Getstrd, DisplayOnlyDrawsAndReturnsWithoutTouchingTheCursor) {
  pc.video_set_cursor_shape(6, 7);
  pc.video_set_cursor(0, kRow, kColumn);
  // Calls edit directly because run() sets the cursor itself, and that call would be counted in
  // the check for no cursor calls below. The count is cleared after the test's own two settings
  // for the same reason.
  pc.clear_calls();
  driver.feed({"x"});
  auto r = testing::edit(lib, "ABCDE     ", 5, "", 3, 0x1E, 4);
  EXPECT_EQ(r.options, 0);
  EXPECT_EQ(r.text_length, 5);
  EXPECT_EQ(r.cursor, 3);
  EXPECT_EQ(r.field, "ABCDE_____");
  EXPECT_EQ(driver.left(), 1u);  // no key was read
  EXPECT_EQ(pc.calls(Service::kVideoSetCursor), 0u);
  EXPECT_EQ(pc.video().cursor().column, kColumn);
  EXPECT_EQ(pc.video().cursor_shape(), std::make_pair(uint8_t{6}, uint8_t{7}));
}

struct CursorArgCase {
  int16_t text_length, cursor;
  int16_t want_length, want_cursor;
};

class CursorArgument : public Getstrd, public ::testing::WithParamInterface<CursorArgCase> {};

TEST_P(CursorArgument, IsCappedToTheText) {
  const auto c = GetParam();
  // Enter alone changes nothing, so what comes back is the two arguments as the editor corrected
  // them.
  auto r = run("ABCDE     ", c.text_length, c.cursor, {"Enter"});
  EXPECT_EQ(r.text_length, c.want_length);
  EXPECT_EQ(r.cursor, c.want_cursor);
}

// Both arguments are read as unsigned. A length of -1 is 65535 and -32768 is 32768, and both are
// cut to the field's 10. A cursor of 0, or one beyond the text such as -1, becomes the length plus
// one: 6 for length 5, 11 for length 10.
INSTANTIATE_TEST_SUITE_P(Values, CursorArgument,
                         ::testing::Values(CursorArgCase{-1, 3, 10, 3},  // 65535 capped at 10
                                           CursorArgCase{5, 0, 5, 6}, CursorArgCase{5, 6, 5, 6},
                                           CursorArgCase{5, 5, 5, 5}, CursorArgCase{5, -1, 5, 6},
                                           CursorArgCase{32767, 32767, 10, 11},
                                           CursorArgCase{-32768, 1, 10, 1},
                                           CursorArgCase{0, 1, 0, 1}));

TEST_F(Getstrd, EscReturnsTheTextAsEdited) {
  auto r = run("ABCDE     ", 5, 0, {"x", "y", "Esc"});
  EXPECT_FALSE(driver.ran_out());
  // Esc does not undo: x and y were appended to five characters, so the length is 7 and the cursor
  // 8. The attribute argument returns 27, the code of Esc.
  EXPECT_EQ(r.field, "ABCDExy___");
  EXPECT_EQ(r.options, -1);
  EXPECT_EQ(r.attribute, 27);
  EXPECT_EQ(r.text_length, 7);
  EXPECT_EQ(r.cursor, 8);
}

TEST_F(Getstrd, OtherExtendedKeyEndsWithOptionOne) {
  auto r = run("ABCDE     ", 5, 2, {"x", "F1"}, "", 1);
  EXPECT_EQ(r.options, -2);
  // With exit -2 the attribute argument carries the scan code of the key that ended the call, 59
  // for F1.
  EXPECT_EQ(r.attribute, 59);
  EXPECT_EQ(r.field, "AxCDE_____");
  EXPECT_EQ(r.cursor, 3);
  // The editing keys do their work even with option 1.
  r = run("ABCDE     ", 5, 2, {"Del", "PgDn"}, "", 1);
  // Del is an extended key too, but it edits the field; it is PgDn, code 51h, that ends the call.
  EXPECT_EQ(r.field, "ACDE______");
  EXPECT_EQ(r.attribute, 0x51);
}

TEST_F(Getstrd, ClickMovesTheCursorToTheCellClicked) {
  auto r = run("ABCDE     ", 5, 0, {"click:12,5", "x", "Enter"});
  // Column 12 is two cells right of the field's start, so the click selects position 3 and x
  // replaces the C.
  EXPECT_EQ(r.field, "ABxDE_____");
  EXPECT_EQ(r.cursor, 4);
  // Just past the text is a hit; further right, or another row, is not.
  r = run("ABCDE     ", 5, 1, {"click:15,5", "Enter"});
  EXPECT_EQ(r.cursor, 6);
  r = run("ABCDE     ", 5, 1, {"click:17,5", "click:12,6", "click:9,5", "Enter"});
  // Column 17 is still inside the ten cells of the field but beyond its text, row 6 is below it
  // and column 9 is left of it. Without option 8 such clicks are dropped and the call goes on to
  // Enter.
  EXPECT_EQ(r.cursor, 1);
  EXPECT_EQ(r.options, 0);
}

TEST_F(Getstrd, ClickNeverLandsOnALiteral) {
  auto r = run(kFull, 14, 2, {"click:14,5", "Enter"}, kPhone);
  // Column 14 holds the closing parenthesis, position 5, so the cursor stays at 2. Column 16 holds
  // the first digit after it, position 7, and is taken.
  EXPECT_EQ(r.cursor, 2);
  r = run(kFull, 14, 2, {"click:16,5", "Enter"}, kPhone);
  EXPECT_EQ(r.cursor, 7);
  EXPECT_EQ(pc.video().cursor().column, kColumn + 6);
}

TEST_F(Getstrd, ClickOffTheTextEndsWithOptionEight) {
  auto r = run("ABCDE     ", 5, 2, {"x", "click:30,3"}, "", 8);
  // The click at column 30, row 3 comes back counted from 1, as 31 and 4. A click in column 0
  // therefore gives 1 and cannot be mistaken for the 0 of Enter.
  EXPECT_EQ(r.options, 31);
  EXPECT_EQ(r.attribute, 4);
  EXPECT_EQ(r.cursor, 3);  // where the cursor was before the click
  EXPECT_EQ(r.field, "AxCDE_____");
  // A hit still moves the cursor with option 8.
  r = run("ABCDE     ", 5, 2, {"click:11,5", "Enter"}, "", 8);
  EXPECT_EQ(r.options, 0);
  EXPECT_EQ(r.cursor, 2);
}

TEST_F(Getstrd, WithoutAMouseTheFieldWorksFromTheKeyboard) {
  // With no mouse there can be no click, so option 8 has nothing to act on and the call must still
  // end normally with Enter.
  pc.mouse().set_present(false);
  auto r = run("ABCDE     ", 5, 2, {"x", "Enter"}, "", 8);
  EXPECT_EQ(r.options, 0);
  EXPECT_EQ(r.field, "AxCDE_____");
}

TEST_F(Getstrd, BracketsTakeTheCursorCell) {
  start_row = 2;
  start_column = 5;
  auto r = run("ABCD", 4, 0, {"Enter"}, "", 2, 0x4F);
  // The opening bracket stands on the cursor's cell, column 5, so the text moves to columns 6 to 9
  // and the closing bracket takes column 10. The blanks at columns 4 and 11 show that nothing else
  // was drawn.
  EXPECT_EQ(screen(2, 4, 8), " [ABCD] ");
  EXPECT_EQ(pc.video().cell(2, 5).attr, 0x4F);
  EXPECT_EQ(pc.video().cell(2, 10).attr, 0x4F);
  EXPECT_EQ(pc.video().cursor().column, 10);  // one past the text
  EXPECT_EQ(r.cursor, 5);

  int16_t a = 0, b = 0, c = 0, d = -1;
  BasicString pair("<>!");
  CNFGSD(lib, a, b, c, d, pair);
  run("ABCD", 4, 0, {"Enter"}, "", 2);
  // Only the first two characters of the bracket string are used; the ! is not drawn.
  EXPECT_EQ(screen(2, 5, 6), "<ABCD>");
  BasicString one("{");
  CNFGSD(lib, a, b, c, d, one);
  run("ABCD", 4, 0, {"Enter"}, "", 2);
  // A string of one character replaces the opening bracket and keeps the closing one from the call
  // before.
  EXPECT_EQ(screen(2, 5, 6), "{ABCD>");
}

TEST_F(Getstrd, CursorShapesInColourAndMonochrome) {
  struct ShapeHook {
    VirtualPc& pc;
    std::vector<std::pair<uint8_t, uint8_t>> seen;
    std::vector<std::string> steps{"Ins", "Ins", "Enter"};
    size_t next = 0;
  };
  for (uint8_t mode : {uint8_t{3}, uint8_t{7}}) {
    pc.video().set_mode(mode);
    pc.keyboard().set_shift_flags(0);
    ShapeHook h{pc, {}, {"Ins", "Ins", "Enter"}, 0};
    // The tap supplies the keys itself, one at each poll, so edit is called without run() and the
    // driver's queue.
    test::InputTap tap(session, [&h](Idle why) {
      if (why != Idle::kKeyPeek) return true;
      // Recorded before the next key is pushed: seen[0] is the shape on entry, seen[1] after the
      // first Ins and seen[2] after the second.
      h.seen.push_back(h.pc.video().cursor_shape());
      if (h.next < h.steps.size()) h.pc.keyboard().push_key(h.steps[h.next++]);
      return true;
    });
    pc.video_set_cursor_shape(6, 7);
    auto r = testing::edit(lib, "ABC", 3, "", 1, 7, 0);
    EXPECT_EQ(r.options, 0);
    EXPECT_EQ(pc.video().cursor_shape(), std::make_pair(uint8_t{6}, uint8_t{7}));  // restored
    ASSERT_EQ(h.seen.size(), 3u);
    if (mode == 3) {
      EXPECT_EQ(h.seen[0], std::make_pair(uint8_t{0}, uint8_t{7}));  // overwrite: block
      EXPECT_EQ(h.seen[1], std::make_pair(uint8_t{5}, uint8_t{7}));  // Insert: underline
      EXPECT_EQ(h.seen[2], std::make_pair(uint8_t{0}, uint8_t{7}));
    } else {
      EXPECT_EQ(h.seen[0], std::make_pair(uint8_t{0}, uint8_t{13}));
      EXPECT_EQ(h.seen[1], std::make_pair(uint8_t{11}, uint8_t{13}));
      EXPECT_EQ(h.seen[2], std::make_pair(uint8_t{0}, uint8_t{13}));
    }
  }
}

TEST_F(Getstrd, HardwareCursorFollowsTheEdits) {
  std::vector<int> columns;
  std::vector<std::string> steps{"x", "Left", "Ctrl+Right", "End", "Enter"};
  size_t next = 0;
  test::InputTap tap(session, [&](Idle why) {
    if (why != Idle::kKeyPeek) return true;
    columns.push_back(pc.video().cursor().column);
    EXPECT_EQ(pc.video().cursor().row, kRow);
    if (next < steps.size()) pc.keyboard().push_key(steps[next++]);
    return true;
  });
  pc.video_set_cursor(0, kRow, kColumn);
  testing::edit(lib, "ab cd     ", 5, "", 1, 7, 0);
  // The field starts at column 10. x moves on to 11, Left returns to 10, Ctrl+Right finds "cd" at
  // position 4, column 13, and End goes one past the five characters, column 15.
  EXPECT_EQ(columns, (std::vector<int>{10, 11, 10, 13, 15}));
}

TEST_F(Getstrd, CursorOnePastAFieldAtTheRightEdgeShowsOnTheLastColumn) {
  start_row = 0;
  start_column = 76;
  auto r = run("ABCD", 4, 0, {"Enter"});
  // The text fills columns 76 to 79, so position 5 would be column 80. Only the displayed cursor
  // is held at 79; the returned position is still 5.
  EXPECT_EQ(r.cursor, 5);
  EXPECT_EQ(pc.video().cursor().column, 79);
}

// The right edge is the mode's own: 40 columns in modes 0 and 1, 80 in the others.
TEST_F(Getstrd, TheRightEdgeIsTheModesLastColumn) {
  for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{7}}) {
    pc.video().set_mode(mode);
    pc.video().set_monochrome_equipment(mode == 7);
    const int columns = mode <= 1 ? 40 : 80;
    start_row = 3;
    // In 40 columns the opening bracket is at 34 and the text at 35 to 39, which leaves no cell in
    // the row for the closing bracket. Position 6 would be column 40, so the cursor shows on 39.
    start_column = static_cast<uint8_t>(columns - 6);
    // With brackets the field takes the five cells left of the last one.
    auto r = run("     ", 0, 1, {"text:abcde", "Enter"}, "", 2);
    EXPECT_EQ(r.field, "abcde") << int(mode);
    EXPECT_EQ(r.cursor, 6) << int(mode);
    EXPECT_EQ(screen(3, columns - 6, 6), "[abcde") << int(mode);
    EXPECT_EQ(pc.video().cursor().row, 3) << int(mode);
    EXPECT_EQ(pc.video().cursor().column, columns - 1) << int(mode);
  }
}

TEST_F(Getstrd, ErrorsInTheirOrder) {
  pc.video_set_cursor_shape(6, 7);
  // Empty field.
  auto r = run("", 3, 4, {"x"});
  // Every error returns -3 in the options and its number in the attribute: 1 for a graphics mode,
  // 2 for an empty field, 3 for a function that is not taken. The length and cursor arguments keep
  // their values.
  EXPECT_EQ(r.options, -3);
  EXPECT_EQ(r.attribute, 2);
  EXPECT_EQ(r.text_length, 3);
  EXPECT_EQ(r.cursor, 4);
  // Function # comes before the empty field, and leaves the field alone.
  r = run("", 3, 4, {}, picture(4));
  EXPECT_EQ(r.attribute, 3);
  r = run("ABC", 1, 1, {}, picture(5, "99"));
  EXPECT_EQ(r.options, -3);
  EXPECT_EQ(r.attribute, 3);
  EXPECT_EQ(r.field, "ABC");
  // The function is checked before any drawing, so the screen is still blank where the field would
  // be.
  EXPECT_EQ(screen(kRow, kColumn, 3), "   ");
  // A graphics mode comes before both.
  pc.video().set_mode(4);
  // All three faults are present in this call, and only the first in the order, the graphics mode,
  // is reported.
  r = run("", 3, 4, {}, picture(4));
  EXPECT_EQ(r.options, -3);
  EXPECT_EQ(r.attribute, 1);
  for (uint8_t mode : {uint8_t{5}, uint8_t{6}, uint8_t{0x13}}) {
    pc.video().set_mode(mode);
    r = run("ABC", 3, 1, {"x"});
    EXPECT_EQ(r.attribute, 1);
  }
  // The x of the last run is still queued, so the error exits came before any key was read.
  EXPECT_EQ(driver.left(), 1u);
  EXPECT_EQ(pc.video().cursor_shape(), std::make_pair(uint8_t{6}, uint8_t{7}));
  // Every error still hides the pointer it showed.
  EXPECT_EQ(pc.mouse().state().show_counter, -1);
}

TEST_F(Getstrd, ModesZeroToThreeAndSevenAreTaken) {
  for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{7}}) {
    pc.video().set_mode(mode);
    pc.video().set_monochrome_equipment(mode == 7);
    start_row = 1;
    start_column = 2;
    auto r = run("AB", 2, 1, {"z", "Enter"});
    EXPECT_EQ(r.options, 0) << int(mode);
    EXPECT_EQ(r.field, "zB");
    // In row 1 the cell's address depends on the mode's row length, 40 or 80 columns, so a field
    // drawn with the wrong width would miss it.
    EXPECT_EQ(pc.video().cell(1, 2).ch, 'z');
  }
}

TEST_F(Getstrd, MouseShownDuringTheCallAndHiddenAfter) {
  // The counter is 0 while the pointer shows and -1 while it is hidden. Starting from 1, which is
  // neither, makes the test fail if the tap never runs.
  int counter_seen = 1;
  test::InputTap tap(session, [&](Idle why) {
    if (why != Idle::kKeyPeek) return true;
    counter_seen = pc.mouse().state().show_counter;
    pc.keyboard().push_key("Enter");
    return true;
  });
  testing::edit(lib, "AB", 2, "", 1, 7, 0);
  EXPECT_EQ(counter_seen, 0);
  EXPECT_EQ(pc.mouse().state().show_counter, -1);
  EXPECT_EQ(lib.MOUSESTATE, 2);
}

TEST_F(Getstrd, MouseSwitchedOffIsNotShownAndCtrlBackspaceBringsItBack) {
  int16_t off = -1;
  DLXMOUSE(lib, off);
  int counter_seen = 1;
  std::vector<std::string> steps{"Ctrl+Backspace", "Enter"};
  size_t next = 0;
  test::InputTap tap(session, [&](Idle why) {
    if (why != Idle::kKeyPeek) return true;
    // Each poll overwrites the value, so what remains is the state at the second poll, after
    // Ctrl+Backspace was handled.
    counter_seen = pc.mouse().state().show_counter;
    pc.keyboard().push_key(steps[next++]);
    return true;
  });
  auto r = testing::edit(lib, "AB", 2, "", 1, 7, 0);
  EXPECT_EQ(r.options, 0);
  EXPECT_EQ(lib.MOUSESTATE, 2);
  // Shown by Ctrl+Backspace; this call did not take the mouse on, so it stays shown.
  EXPECT_EQ(counter_seen, 0);
  EXPECT_EQ(pc.mouse().state().show_counter, 0);
}

TEST_F(Getstrd, KeyDisplayIsRefreshedWhileEditing) {
  int16_t on = 1;
  KEYSTATS(lib, on);
  auto r = run("AB", 2, 1, {"Ins", "x", "Enter"});
  // Insert is on, so x pushes the A along and the B falls out of the two-character field. The key
  // display in the top left corner has to follow the same Ins.
  EXPECT_EQ(r.field, "xA");
  EXPECT_EQ(screen(0, 0, 8), " INSERT ");
}

// The mouse pointer is drawn into video memory while a field is edited. What the call
// leaves on the screen is what it leaves without a mouse: the field is drawn with the
// pointer hidden, and the key display, drawn under the pointer without hiding it, keeps
// its label when the pointer goes. Each step is done at one key poll, on a fresh PC.
struct UnderThePointer {
  std::vector<uint8_t> screen;  // video memory after the call
  std::vector<Cell> seen;       // the pointer's cell (row 12, column 40) at each poll
};
// Each run builds its own session instead of using the fixture's, so that the runs with and
// without a mouse start alike and their video memory can be compared byte for byte. The steps are
// functions because one of them sets a shift flag, which is not a key press.
UnderThePointer edit_under_the_pointer(bool mouse, uint8_t row, uint8_t column,
                                       const std::vector<std::function<void(VirtualPc&)>>& steps) {
  Session session;
  VirtualPc& pc = session.pc();
  Library& lib = session.library();
  pc.mouse().set_present(mouse);
  // Caps Lock's label where the pointer rests, at (320, 100).
  int16_t label_row = 13, label_column = 41, on = 0x4F, fill = ' ', off = 0x07, which = 2;
  BasicString label(" CAPS ");
  CNFKEYS(lib, label_row, label_column, label, on, fill, off, which);
  int16_t display = 1;
  KEYSTATS(lib, display);
  UnderThePointer out;
  size_t next = 0;
  test::InputTap tap(session, [&](Idle why) {
    if (why != Idle::kKeyPeek) return true;
    // Taken before the step of this poll, so seen[n] shows the effect of the first n steps.
    out.seen.push_back(pc.video().cell(12, 40));
    if (next < steps.size()) steps[next++](pc);
    return true;
  });
  pc.video_set_cursor(0, row, column);
  testing::edit(lib, std::string(10, ' '), 0, "", 1, 0x1E, 0);
  // Read after edit has returned and the pointer is hidden again, so its colours should no longer
  // be in the bytes.
  out.screen = test::video_bytes(pc);
  return out;
}

TEST_F(Getstrd, UnderTheVisiblePointerTheScreenIsAsWithoutAMouse) {
  auto type = [](const char* text) {
    return [text](VirtualPc& pc) { pc.keyboard().push_text(text); };
  };
  auto caps = [](VirtualPc& pc) { pc.keyboard().set_shift_flag(kFlagCaps, true); };
  auto enter = [](VirtualPc& pc) { pc.keyboard().push_key("Enter"); };
  // The field over the pointer's cell: each character typed there shows with the
  // pointer's inverted colours (1Eh to 61h) while the call runs.
  const std::vector<std::function<void(VirtualPc&)>> field_steps = {type("abcdefgh"), enter};
  const UnderThePointer field = edit_under_the_pointer(true, 12, 35, field_steps);
  EXPECT_EQ(field.screen, edit_under_the_pointer(false, 12, 35, field_steps).screen);
  ASSERT_EQ(field.seen.size(), 2u);
  EXPECT_EQ(field.seen[0], (Cell{'_', 0x61}));
  // The field starts at column 35, so the pointer's column 40 is position 6, and f is the sixth
  // letter typed.
  EXPECT_EQ(field.seen[1], (Cell{'f', 0x61}));
  // The key display drawn over the pointer.
  const std::vector<std::function<void(VirtualPc&)>> key_steps = {type("xy"), caps, enter};
  // This field is at row 5, well away from the pointer, so a change in the pointer's cell can only
  // come from the key display.
  const UnderThePointer keys = edit_under_the_pointer(true, 5, 10, key_steps);
  EXPECT_EQ(keys.screen, edit_under_the_pointer(false, 5, 10, key_steps).screen);
  ASSERT_EQ(keys.seen.size(), 3u);
  EXPECT_EQ(keys.seen[1], (Cell{' ', 0x70}));  // the pointer over a blank cell
  EXPECT_EQ(keys.seen[2], (Cell{' ', 0x4F}));  // the label, drawn over it
  // The text page begins at 0x8000 in these bytes. Cell (12, 40) lies (12 * 80 + 40) * 2 = 2000
  // bytes into it, and the 1 selects the attribute, which follows the character. It must still be
  // the label's 4Fh, not the colour the pointer had covered.
  EXPECT_EQ(keys.screen[(12 * 80 + 40) * 2 + 0x8001], 0x4F);
}

TEST_F(Getstrd, PictureSetsTheMaskSet) {
  // A value other than 0 beforehand, so that the 0 below proves that the call wrote it.
  lib.ACTIVET = 0x55;
  run("AB", 2, 1, {"Enter"}, picture(0, "XX"));
  EXPECT_EQ(lib.ACTIVET, 0);
}

TEST_F(Getstrd, NoEditablePositionLeavesTheCursorWhereItIs) {
  // Literals at every position up to and past the field's end: the searches give up.
  auto r =
      run("abc", 3, 2,
          {"Home", "End", "Left", "Right", "Ctrl+Left", "Ctrl+Right", "x", "Backspace", "Enter"},
          picture(0, "----"));
  EXPECT_FALSE(driver.ran_out());
  EXPECT_EQ(r.options, 0);
  // The literals of the template replace the caller's text up to the field's three characters; the
  // fourth has no position to go to.
  EXPECT_EQ(r.field, "---");
  // None of the keys found a position to stop on, so the cursor argument comes back as it was
  // passed.
  EXPECT_EQ(r.cursor, 2);
  EXPECT_EQ(pc.video().cursor().column, kColumn + 1);
  // Ctrl+Home puts the cursor at 0 and then finds nothing either.
  r = run("abc", 3, 2, {"Ctrl+Home", "x", "Enter"}, picture(0, "----"));
  // Returned positions begin at 1, so the internal 0 is not handed to the caller.
  EXPECT_EQ(r.cursor, 1);
}

TEST_F(Getstrd, CallerStringKeepsItsDescriptor) {
  BasicString f("ABCDE"), p(picture(0, "XXXXX"));
  // Copies taken before the call. The same address afterwards shows that the edit was written into
  // the caller's own bytes and that no new string was put in their place.
  StringDescriptor before = f.desc(), pbefore = p.desc();
  int16_t tl = 5, cur = 1, attr = 7, opt = 0;
  driver.feed({"x", "Enter"});
  GETSTRD(lib, f, tl, p, cur, attr, opt);
  EXPECT_EQ(f.desc().length, before.length);
  EXPECT_EQ(f.desc().address, before.address);
  EXPECT_EQ(p.desc().length, pbefore.length);
  EXPECT_EQ(p.str(), picture(0, "XXXXX"));
}

TEST_F(Getstrd, OneVariableForAttributeAndOptionsHoldsTheDetailLast) {
  BasicString f("AB"), p("");
  int16_t tl = 2, cur = 1, shared = 0;
  driver.feed({"Esc"});
  GETSTRD(lib, f, tl, p, cur, shared, shared);
  // Both results go to the same variable: the exit code -1 is written first and the key code 27
  // after it, so a caller who shares the variable sees 27.
  EXPECT_EQ(shared, 27);
}

}  // namespace
}  // namespace pcbas

namespace pcbas {
namespace {

// The terminal shows the editor's shapes as DECSCUSR allows: a block for overwrite, an
// underline for Insert, in colour and monochrome modes.
TEST(GetstrdOnTheTerminal, ShapesMapToBlockAndUnderline) {
  for (uint8_t mode : {uint8_t{3}, uint8_t{7}}) {
    Session session;
    VirtualPc& pc = session.pc();
    Library& lib = session.library();
    pc.video().set_mode(mode);
    pc.video().set_monochrome_equipment(mode == 7);
    std::vector<term::CursorShape> seen;
    std::vector<std::string> steps{"Ins", "Ins", "Enter"};
    size_t next = 0;
    test::InputTap tap(session, [&](Idle why) {
      if (why != Idle::kKeyPeek) return true;
      const ScreenFrame f = snapshot(pc);
      seen.push_back(term::cursor_shape_of(f.cursor_start, f.cursor_end, f.monochrome));
      pc.keyboard().push_key(steps[next++]);
      return true;
    });
    testing::edit(lib, "AB", 2, "", 1, 7, 0);
    EXPECT_EQ(seen, (std::vector<term::CursorShape>{term::CursorShape::kBlock,
                                                    term::CursorShape::kUnderline,
                                                    term::CursorShape::kBlock}))
        << int(mode);
  }
}

}  // namespace
}  // namespace pcbas
