// Helpers the tests share for driving a VirtualPc and reading its screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/step_script.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"

namespace pcbas::test {

// All of video memory, the window the PC gives the screen writer.
inline std::vector<uint8_t> video_bytes(VirtualPc& pc) {
  VideoRamWindow w = pc.video_ram();
  return {w.bytes, w.bytes + w.size};
}

// The characters of n cells of the active page from a 0-based row and column on
// (cells past the row's end read as 0).
inline std::string text_at(const VirtualPc& pc, int row, int column, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>(pc.video().cell(row, column + i).ch);
  return out;
}

// Their attributes.
inline std::vector<uint8_t> attributes_at(const VirtualPc& pc, int row, int column, int n) {
  std::vector<uint8_t> out;
  for (int i = 0; i < n; ++i) out.push_back(pc.video().cell(row, column + i).attr);
  return out;
}

// Calls f after each growth step a box or table draws. The hook gives no input, so key
// polls still meet the end of input as they would without it.
inline void on_growth_step(VirtualPc& pc, std::function<void()> f) {
  pc.set_idle_hook([f = std::move(f)](Idle why) {
    if (why == Idle::kGrowthStep) f();
    return why != Idle::kKeyPeek && why != Idle::kKeyRead;
  });
}

// A PC whose input is a step script, fed as the program polls; a script that does not
// parse fails the test. With fail_at_end, polling past the last step throws InputEnded
// instead of giving Esc, for a test that must not run dry.
struct ScriptedPc {
  explicit ScriptedPc(std::string_view script, bool fail_at_end = false)
      : player(pc, steps_of(script)) {
    if (fail_at_end) pc.set_end_of_input(VirtualPc::EndOfInput::kFail);
  }

  VirtualPc pc;
  ScriptPlayer player;

 private:
  static std::vector<Step> steps_of(std::string_view script) {
    StepScript s = parse_steps(script);
    EXPECT_TRUE(s.ok()) << s.error;
    return std::move(s.steps);
  }
};

}  // namespace pcbas::test
