#include "host/script_player.h"

namespace pcbas {

ScriptPlayer::ScriptPlayer(Session& session, std::vector<Step> steps)
    : session_(session), steps_(std::move(steps)) {
  session_.attach_input(*this);
}

ScriptPlayer::~ScriptPlayer() {
  session_.detach_input(*this);
}

bool ScriptPlayer::wait(Idle) {
  if (next_ == steps_.size()) return false;
  apply_step(session_.pc(), steps_[next_++]);
  return true;
}

}  // namespace pcbas
