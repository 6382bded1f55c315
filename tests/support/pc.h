// Helpers the tests share for driving a VirtualPc and reading its screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/script_player.h"
#include "host/session.h"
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

// An input source made of a function, attached to a session while it lives: it answers
// before the sources attached earlier, so a test can look at the PC whenever the program
// waits, and give it input.
class InputTap final : public InputSource {
 public:
  InputTap(Session& session, std::function<bool(Idle)> f) : session_(session), f_(std::move(f)) {
    session_.attach_input(*this);
  }
  ~InputTap() override { session_.detach_input(*this); }
  InputTap(const InputTap&) = delete;
  InputTap& operator=(const InputTap&) = delete;
  bool wait(Idle why) override { return f_(why); }

 private:
  Session& session_;
  std::function<bool(Idle)> f_;
};

// A session whose input is a step script, fed as the program polls; a script that does
// not parse fails the test. With fail_at_end, polling past the last step throws
// InputEnded instead of giving Esc, for a test that must not run dry.
struct ScriptedPc {
  explicit ScriptedPc(std::string_view script, bool fail_at_end = false)
      : player(session, steps_of(script)) {
    if (fail_at_end) pc.set_end_of_input(VirtualPc::EndOfInput::kFail);
  }

  Session session;
  VirtualPc& pc = session.pc();
  ScriptPlayer player;

 private:
  static std::vector<Step> steps_of(std::string_view script) {
    StepScript s = parse_steps(script);
    EXPECT_TRUE(s.ok()) << s.error;
    return std::move(s.steps);
  }
};

}  // namespace pcbas::test
