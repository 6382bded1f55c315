// A step script as a session's input: a step each time the program waits for input.
// What the keyboard ring cannot take yet (a key while it is full, the rest of a long
// text) waits for the program to read what is there, so no key is lost. Once the steps
// are used up it says no input can come, and the PC ends the input (Esc, or a failure;
// see VirtualPc::set_end_of_input); so it says too when the ring has stayed full for
// kStalledWaits waits, as a program that never reads its keys would keep it.
#pragma once

#include <cstddef>
#include <cstdint>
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
  static constexpr uint32_t kStalledWaits = 1u << 16;

  bool wait(Idle why) override;

 private:
  Session& session_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  size_t done_ = 0;  // of the step at next_
  uint32_t stalled_ = 0;
};

}  // namespace pcbas
