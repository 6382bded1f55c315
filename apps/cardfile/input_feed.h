// Where the program's input comes from: a step script (headless) or the terminal. Both
// sit at the PC's idle seam, and both turn the Tab key into Ctrl+Tab as it arrives, the
// way a keyboard handler of the program's own would: the field editor ends on an
// extended key, so Tab can move to the next field instead of typing spaces.
#pragma once

#include <vector>

#include "host/term/front_end.h"
#include "pc/step_script.h"
#include "pc/virtual_pc.h"

namespace cards {

// Keys waiting in the keyboard, with Tab made Ctrl+Tab.
void remap_waiting_keys(pcbas::VirtualPc& pc);

// Feeds a script's steps as the program polls, like the PC model's script player, and
// fails the next poll once they are used up (so the run ends where the script does).
class ScriptFeed {
 public:
  static constexpr int kMousePollsPerStep = pcbas::ScriptPlayer::kMousePollsPerStep;
  ScriptFeed(pcbas::VirtualPc& pc, std::vector<pcbas::Step> steps);
  ~ScriptFeed();
  ScriptFeed(const ScriptFeed&) = delete;
  ScriptFeed& operator=(const ScriptFeed&) = delete;

 private:
  bool idle(pcbas::Idle why);
  pcbas::VirtualPc& pc_;
  std::vector<pcbas::Step> steps_;
  size_t next_ = 0;
  int mouse_polls_ = 0;
};

// The terminal front-end's idle turns, with the keys it delivers remapped.
class TerminalFeed {
 public:
  static constexpr int kMousePollsPerWait = 16;
  TerminalFeed(pcbas::VirtualPc& pc, pcbas::term::FrontEnd& front_end, int growth_step_ms);
  ~TerminalFeed();
  TerminalFeed(const TerminalFeed&) = delete;
  TerminalFeed& operator=(const TerminalFeed&) = delete;
  // How long each growth step of a box or table stays in view.
  void set_growth_step_ms(int ms) { growth_step_ms_ = ms; }

 private:
  bool idle(pcbas::Idle why);
  pcbas::VirtualPc& pc_;
  pcbas::term::FrontEnd& front_end_;
  int growth_step_ms_;
  int mouse_polls_ = 0;
};

}  // namespace cards
