// A step script as a session's input: a step each time the program waits for input.
// Once the steps are used up it says no input can come, and the PC ends the input (Esc,
// or a failure; see VirtualPc::set_end_of_input).
#pragma once

#include <cstddef>
#include <vector>

#include "host/session.h"
#include "pc/step_script.h"

namespace pcbas {

class ScriptPlayer final : public InputSource {
 public:
  // Attached to the session while it lives.
  ScriptPlayer(Session& session, std::vector<Step> steps);
  ~ScriptPlayer() override;
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

  size_t remaining() const { return steps_.size() - next_; }

  bool wait(Idle why) override;

 private:
  Session& session_;
  std::vector<Step> steps_;
  size_t next_ = 0;
};

}  // namespace pcbas
