/*
 * Checks the call that both sets and reports the field editor's defaults: cursor shapes, fill
 * character, tab width and brackets. The settings live in the session's library, so they last from
 * one call to the next within a test, while each test starts from a fresh session. The fixture
 * passes its own copies of the arguments and returns them as the call left them, which lets a test
 * compare the reported values with the stored ones. The last test runs the editor itself on
 * scripted keys to show that the settings take effect.
 */
#include "field/cnfgsd.h"

#include <gtest/gtest.h>

#include "field/support/editor_driver.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"

namespace pcbas {
namespace {

class Cnfgsd : public ::testing::Test {
 protected:
  // Must stay ahead of pc and lib, which are references obtained from it and are initialised in
  // declaration order.
  Session session;
  VirtualPc& pc = session.pc();
  Library& lib = session.library();

  struct Args {
    int16_t overwrite, insert, fill, tab;
  };
  Args call(Args a, const std::string& brackets = "") {
    BasicString b(brackets);
    CNFGSD(lib, a.overwrite, a.insert, a.fill, a.tab, b);
    EXPECT_EQ(b.str(), brackets);  // nothing is written back
    return a;
  }
};

TEST_F(Cnfgsd, ZeroesReadTheSettingsOfAFreshLibrary) {
  // Zero asks for the current value, but it is a valid tab width, so the tab is read with -1,
  // which is out of range. The insert shape 2829 is 0x0B0D.
  auto a = call({0, 0, 0, -1});
  EXPECT_EQ(a.overwrite, 13);
  EXPECT_EQ(a.insert, 2829);
  EXPECT_EQ(a.fill, 95);
  EXPECT_EQ(a.tab, 1);
  const EditorSettings fresh;
  EXPECT_EQ(lib.editor.overwrite_shape, fresh.overwrite_shape);
  EXPECT_EQ(lib.editor.insert_shape, fresh.insert_shape);
  EXPECT_EQ(lib.editor.fill, '_');
  EXPECT_EQ(lib.editor.tab_width, 1);
  EXPECT_EQ(lib.editor.left_bracket, '[');
  EXPECT_EQ(lib.editor.right_bracket, ']');
}

TEST_F(Cnfgsd, AcceptedValuesReplaceTheSettings) {
  auto a = call({0x0607, -1, 32, 0}, "<>");
  EXPECT_EQ(a.overwrite, 0x0607);
  // -1 is not a request to read here: it is stored as the word 0xFFFF and comes back as -1.
  EXPECT_EQ(a.insert, -1);
  EXPECT_EQ(a.fill, 32);
  EXPECT_EQ(a.tab, 0);
  EXPECT_EQ(lib.editor.overwrite_shape, 0x0607);
  EXPECT_EQ(lib.editor.insert_shape, 0xFFFF);
  EXPECT_EQ(lib.editor.fill, ' ');
  EXPECT_EQ(lib.editor.tab_width, 0);
  EXPECT_EQ(lib.editor.left_bracket, '<');
  EXPECT_EQ(lib.editor.right_bracket, '>');
  a = call({0, 0, 0, 10});
  EXPECT_EQ(a.overwrite, 0x0607);
  EXPECT_EQ(a.tab, 10);
}

TEST_F(Cnfgsd, TabWidthOutsideZeroToTenIsRefused) {
  // 261 is 0x0105, whose low byte alone would pass as 5, so the whole word has to be checked. A
  // refused width is overwritten with the current one.
  for (int16_t bad : {int16_t{-1}, int16_t{11}, int16_t{261}, int16_t{-32768}, int16_t{32767}}) {
    auto a = call({0, 0, 0, bad});
    EXPECT_EQ(a.tab, 1) << bad;
    EXPECT_EQ(lib.editor.tab_width, 1);
  }
}

TEST_F(Cnfgsd, FillCharacterIsTheLowByteAndOnlyTheLowByteIsWritten) {
  auto a = call({0, 0, 0x1241, 1});
  EXPECT_EQ(lib.editor.fill, 'A');
  EXPECT_EQ(a.fill, 0x1241);
  a = call({0, 0, 0x7700, 1});  // nonzero as a word: sets the fill character to 0
  EXPECT_EQ(lib.editor.fill, 0);
  EXPECT_EQ(a.fill, 0x7700);
  // The fill is 0 after the call before, so asking for it gives 0 and not '_'.
  a = call({0, 0, 0, 1});
  EXPECT_EQ(a.fill, 0);
}

TEST_F(Cnfgsd, BracketStrings) {
  // Characters after the second are ignored.
  call({0, 0, 0, 1}, "<>x");
  EXPECT_EQ(lib.editor.left_bracket, '<');
  EXPECT_EQ(lib.editor.right_bracket, '>');
  call({0, 0, 0, 1}, "");
  EXPECT_EQ(lib.editor.left_bracket, '<');
  // One character changes the left bracket alone.
  call({0, 0, 0, 1}, "(");
  EXPECT_EQ(lib.editor.left_bracket, '(');
  EXPECT_EQ(lib.editor.right_bracket, '>');
}

TEST_F(Cnfgsd, ANegativeLengthBracketStringChangesNothing) {
  uint8_t bytes[2] = {'{', '}'};
  // The descriptor has real bytes behind it, so only the negative length keeps '{' from becoming
  // the left bracket.
  StringDescriptor b{-2, bytes};
  int16_t o = 0, i = 0, f = 0, t = 0;
  CNFGSD(lib, o, i, f, t, b);
  EXPECT_EQ(lib.editor.left_bracket, '[');
}

TEST_F(Cnfgsd, OneVariableForEveryArgumentIsReadBeforeEachWrite) {
  // Had an old setting been reported into v before v was read, later settings would have taken
  // that value, such as 13, instead of 5.
  int16_t v = 5;
  BasicString b("");
  CNFGSD(lib, v, v, v, v, b);
  // Insert shape := 5, then overwrite := 5, fill := 5, tab width := 5.
  EXPECT_EQ(lib.editor.insert_shape, 5);
  EXPECT_EQ(lib.editor.overwrite_shape, 5);
  EXPECT_EQ(lib.editor.fill, 5);
  EXPECT_EQ(lib.editor.tab_width, 5);
  EXPECT_EQ(v, 5);
}

TEST_F(Cnfgsd, TheEditorUsesTheSettings) {
  call({0x0102, 0x0304, '.', 2});
  testing::EditorDriver driver(session);
  // The text grows from 2 to 5 characters, two for the Tab and one for the x. The sixth place
  // shows the fill character, in the returned field as well as on the screen.
  driver.feed({"Tab", "Ins", "x", "Enter"});
  auto r = testing::edit(lib, "ab    ", 2, "", 0, 7, 0);
  EXPECT_EQ(r.field, "ab  x.");
  EXPECT_EQ(r.text_length, 5);
  EXPECT_EQ(pc.video().screen_rows()[0].substr(0, 6), "ab  x.");
}

}  // namespace
}  // namespace pcbas
