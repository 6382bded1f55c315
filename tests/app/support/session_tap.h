// For a test of a program built on the public face: turns of the test's own, taken
// whenever the program waits for input (steps typed, the window's close box clicked),
// with the screen as each found it. It reaches into the C session behind the program,
// which the face itself does not show.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pcbas/pcbas.h"

namespace cards::test {

class SessionTap {
 public:
  // Attached to the session (not the default one) while it lives. Once the turns are
  // used up, no more input comes.
  explicit SessionTap(pcbas_session* session);
  ~SessionTap();
  SessionTap(const SessionTap&) = delete;
  SessionTap& operator=(const SessionTap&) = delete;

  // The next turn: these steps (a step script) typed.
  void steps(const std::string& script);
  // The next turn: a request to close, as the window's close box makes it.
  void close_box();
  // The screen's text as each turn found it, one string a turn.
  const std::vector<std::string>& screens() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cards::test
