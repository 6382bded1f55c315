/*
 * Feeds steps to a session, with one apply_step() call per wait, resuming a partly taken step
 * where it stopped.
 */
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
  const Step& step = steps_[next_];
  const size_t done = apply_step(session_.pc(), step, done_);
  const bool whole = done >= step_size(step);
  // Any progress resets the count, so only consecutive fruitless waits reach the limit.
  stalled_ = whole || done != done_ ? 0 : stalled_ + 1;
  done_ = whole ? 0 : done;
  if (whole) ++next_;
  return stalled_ < kStalledWaits;
}

}  // namespace pcbas
