/*
 * Checks a script from its text to its effect: parse_steps turns the text into steps or a single
 * error, and apply_step plays each step on a VirtualPc, where the tests read back the keyboard
 * ring or the mouse state. Keys are compared as 16-bit BIOS codes, the scan code in the high byte
 * and the character in the low one. The last test comes from the other side, feeding terminal byte
 * sequences to the key decoder and looking up what it delivers among the codes a script can name.
 */
#include "pc/step_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame/bios_keys.h"
#include "host/term/key_decoder.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/video.h"
#include "support/pc.h"

namespace pcbas {
namespace {

// The ring is read only after the last step, so the keys of a script given here must fit in it
// together. A parse error is reported but does not stop the call.
std::vector<uint16_t> keys_of(std::string_view script) {
  StepScript s = parse_steps(script);
  EXPECT_TRUE(s.ok()) << s.error;
  VirtualPc pc;
  for (const Step& step : s.steps) apply_step(pc, step);
  std::vector<uint16_t> keys;
  // As the ring holds them, which 10h gives whole.
  while (pc.keyboard().pending() != 0) keys.push_back(pc.kbd_read_extended());
  return keys;
}

TEST(StepScript, KeysTextAndComments) {
  EXPECT_EQ(keys_of("a A ? Enter Ctrl+A Alt+Del Insert PageUp # Esc is not typed\n"
                    "  Shift+Tab\tF12 Alt+1"),
            (std::vector<uint16_t>{0x1E61, 0x1E41, 0x353F, 0x1C0D, 0x1E01, 0xA300, 0x52E0, 0x49E0,
                                   0x0F00, 0x8600, 0x7800}));
  // Text: each byte as its key; escapes for the quote, the backslash and control keys.
  EXPECT_EQ(keys_of(R"("a b" "\"\\" "\n\t\e\x01" "#1")"),
            (std::vector<uint16_t>{0x1E61, 0x3920, 0x3062, 0x2822, 0x2B5C, 0x1C0D, 0x0F09, 0x011B,
                                   0x1E01, 0x0423, 0x0231}));
  // Comments and blank lines alone make a valid script with no steps, not an error.
  EXPECT_TRUE(keys_of("# only a comment\n\n   # and another").empty());
  EXPECT_TRUE(keys_of("").empty());
}

TEST(StepScript, MouseStepsUseTextCells) {
  StepScript s = parse_steps("mouse:10,5 press:1,1,1\nrelease:80,25,2");
  ASSERT_TRUE(s.ok()) << s.error;
  ASSERT_EQ(s.steps.size(), 3u);
  EXPECT_EQ(s.steps[2].kind, Step::Kind::kRelease);
  EXPECT_EQ(s.steps[2].line, 2);
  VirtualPc pc;
  apply_step(pc, s.steps[0]);
  // Cells count from 1 and mouse units from 0, so row 5 gives (5 - 1) * 8 = 32 below.
  EXPECT_EQ(pc.mouse().state().x, 72);  // column 10 of 80: 9 cells of 8 units
  EXPECT_EQ(pc.mouse().state().y, 32);
  apply_step(pc, s.steps[1]);
  // The state is a bit mask: button 1 sets 1 << 1 = 2. The press also moved the mouse to its own
  // cell, 1,1.
  EXPECT_EQ(pc.mouse().state().buttons, 2);
  EXPECT_EQ(pc.mouse().state().x, 0);
  // Button 2 goes down directly, making the mask 2 + 4 = 6, so the release has a bit to clear and
  // must leave button 1's.
  pc.mouse().button(2, true);
  apply_step(pc, s.steps[2]);
  EXPECT_EQ(pc.mouse().state().buttons, 2);
  EXPECT_EQ(pc.mouse().state().x, 632);
  EXPECT_EQ(pc.mouse().state().y, 192);
  // Past the screen's edge: at the edge. In 40 columns a cell is 16 units wide.
  pc.video().set_mode(1);
  // The parser accepts 99, as its limit is 9999; the cell is held to the screen only when the step
  // is applied, since that depends on the video mode.
  apply_step(pc, parse_steps("mouse:99,99").steps[0]);
  EXPECT_EQ(pc.mouse().state().x, 39 * 16);
  EXPECT_EQ(pc.mouse().state().y, 24 * 8);
}

TEST(StepScript, ErrorsNameTheirLineAndStep) {
  struct Case {
    const char* script;
    const char* error;
  };
  for (Case c : {
           Case{"a Ctrl+1", "line 1, step 2: unknown key 'Ctrl+1'"},
           Case{"a\n# note\n  Bogus", "line 3, step 2: unknown key 'Bogus'"},
           Case{"enter", "line 1, step 1: unknown key 'enter'"},
           Case{"mouse:1", "line 1, step 1: 'mouse:1': mouse:COL,ROW takes whole numbers"},
           Case{"mouse:1,2,3", "line 1, step 1: 'mouse:1,2,3': mouse:COL,ROW takes whole numbers"},
           Case{"press:1,x,0",
                "line 1, step 1: 'press:1,x,0': press:COL,ROW,BUTTON takes whole numbers"},
           Case{"release:-1,2,0",
                "line 1, step 1: 'release:-1,2,0': release:COL,ROW,BUTTON takes whole numbers"},
           Case{"mouse:0,5", "line 1, step 1: 'mouse:0,5': cells count from 1 (to 9999)"},
           Case{"mouse:5,10000", "line 1, step 1: 'mouse:5,10000': cells count from 1 (to 9999)"},
           Case{"mouse:5,99999999999",
                "line 1, step 1: 'mouse:5,99999999999': mouse:COL,ROW "
                "takes whole numbers"},
           Case{"press:1,1,3",
                "line 1, step 1: 'press:1,1,3': the button is 0 left, 1 right "
                "or 2 middle"},
           Case{"\"abc", "line 1, step 1: text \"abc has no closing quote on its line"},
           Case{"\"ab\ncd\"", "line 1, step 1: text \"ab has no closing quote on its line"},
           Case{"\"a\\q\"",
                "line 1, step 1: unknown escape '\\q' in text (use \\\" \\\\ \\n \\t "
                "\\e or \\xHH)"},
           Case{"\"\\x4\"", "line 1, step 1: \\x in text needs two hex digits"},
           Case{"\"ab\"c", "line 1, step 1: a blank must follow the closing quote of a text"},
           Case{"Ctrl+\x01", "line 1, step 1: unknown key 'Ctrl+\\x01'"},
       }) {
    StepScript s = parse_steps(c.script);
    EXPECT_FALSE(s.ok()) << c.script;
    EXPECT_EQ(s.error, c.error) << c.script;
    // An error leaves no steps, even when good ones came before it, like the a in "a Ctrl+1", so
    // half a script is never played.
    EXPECT_TRUE(s.steps.empty()) << c.script;
  }
  // A long bad step is cut short in the message.
  StepScript s = parse_steps(std::string(1000, 'x'));
  EXPECT_EQ(s.error, "line 1, step 1: unknown key '" + std::string(40, 'x') + "...'");
}

// Every key the terminal front-end can deliver has a name a script can use.
TEST(StepScript, NamesCoverEveryKeyTheTerminalDelivers) {
  std::set<uint16_t> named;
  for (int ch = 0; ch < 256; ++ch) {
    std::string one(1, static_cast<char>(ch));
    // A byte or name with no code gives an empty result and adds nothing to the set.
    if (auto code = bios_code(one)) named.insert(*code);
  }
  for (const BiosKey& k : kBiosKeys) {
    for (const char* prefix : {"", "Shift+", "Ctrl+", "Alt+"}) {
      if (auto code = bios_code(std::string(prefix) + std::string(k.name))) named.insert(*code);
    }
  }
  // Text steps reach the control characters through their keys too.
  for (int ch = 0; ch < 0x20; ++ch) named.insert(bios_code_of_char(static_cast<uint8_t>(ch)));

  std::vector<std::string> inputs;
  for (int b = 0; b < 0x80; ++b) {
    // ESC begins the longer sequences, so it is left out both alone and after another ESC.
    if (b == 0x1B) continue;
    inputs.emplace_back(1, static_cast<char>(b));
    inputs.push_back(std::string("\x1b") + static_cast<char>(b));  // Alt
  }
  // The modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4: 1 is no modifier, 6 is Shift+Ctrl
  // and 8 is all three.
  for (int m = 1; m <= 8; ++m) {
    std::string mod = std::to_string(m);
    for (char f : std::string("ABCDHFPQRS")) inputs.push_back("\x1b[1;" + mod + f);
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24}) {
      inputs.push_back("\x1b[" + std::to_string(n) + ";" + mod + "~");
    }
    for (uint32_t code = 1; code < 0x80; ++code) {
      inputs.push_back("\x1b[" + std::to_string(code) + ";" + mod + "u");
    }
    // The private-use codes that the kitty protocol gives to keypad keys.
    for (uint32_t code = 57399; code <= 57426; ++code) {
      inputs.push_back("\x1b[" + std::to_string(code) + ";" + mod + "u");
    }
  }
  for (char f : std::string("ABCDHFPQRSMXjklmnopqrstuvwxy"))
    inputs.push_back(std::string("\x1bO") + f);
  inputs.push_back("\x1b[Z");
  size_t keys = 0;
  for (const std::string& in : inputs) {
    // A new decoder for each input, so an unfinished sequence cannot run into the next one.
    term::KeyDecoder decoder;
    decoder.set_kitty(true);
    std::vector<term::InputEvent> events;
    decoder.feed(in, events);
    // ESC [ is both Alt+[ and the start of longer sequences; the timeout tells the decoder that no
    // more bytes are coming.
    decoder.timeout(events);
    for (const auto& e : events) {
      if (e.kind != term::InputEvent::Kind::kKey) continue;
      ++keys;
      const uint16_t code = static_cast<uint16_t>(e.key.scan << 8 | e.key.ch);
      std::string shown;
      for (char c : in) shown += c == '\x1b' ? std::string("ESC") : std::string(1, c);
      EXPECT_TRUE(named.count(code)) << std::hex << "code " << code << " from " << shown;
    }
  }
  // Without this the test would pass if the decoder delivered no keys, as the check above would
  // never run. The lists make 1763 inputs.
  EXPECT_GT(keys, 1000u);
}

}  // namespace
}  // namespace pcbas
