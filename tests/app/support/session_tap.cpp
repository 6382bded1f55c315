/*
 * Feeds a program input from a queue of closures. steps() and close_box() only queue; each wait
 * that is not for the mouse records the screen, then runs the next closure.
 */
#include "app/support/session_tap.h"

#include <gtest/gtest.h>

#include <functional>

#include "capi/sessions.h"
#include "pc/step_script.h"
#include "pc/video.h"
#include "support/pc.h"

namespace cards::test {

struct SessionTap::Impl {
  explicit Impl(pcbas_session* s)
      : session(s->session), tap(session, [this](pcbas::Idle why) { return turn(why); }) {}

  bool turn(pcbas::Idle why) {
    // A mouse wait uses up no turn and records no screen.
    if (why == pcbas::Idle::kMouse) return true;
    if (next == turns.size()) return false;
    screens.push_back(session.pc().video().screen_text());
    turns[next++]();
    return true;
  }

  // Declared before tap, whose constructor takes it: members are initialised in this order.
  pcbas::Session& session;
  pcbas::test::InputTap tap;
  std::vector<std::function<void()>> turns;
  size_t next = 0;
  std::vector<std::string> screens;
};

SessionTap::SessionTap(pcbas_session* session) : impl_(std::make_unique<Impl>(session)) {}

SessionTap::~SessionTap() = default;

void SessionTap::steps(const std::string& script) {
  impl_->turns.push_back([this, script] {
    pcbas::StepScript s = pcbas::parse_steps(script);
    // A bad script fails the test when its turn comes, not when queued, and types nothing.
    ASSERT_TRUE(s.ok()) << s.error;
    for (const pcbas::Step& step : s.steps) pcbas::apply_step(impl_->session.pc(), step);
  });
}

void SessionTap::close_box() {
  impl_->turns.push_back([this] { impl_->session.request_close(); });
}

const std::vector<std::string>& SessionTap::screens() const {
  return impl_->screens;
}

}  // namespace cards::test
