// The process-wide session behind the C ABI, headless until the terminal is opened, and
// what the C calls attach to it: a step script, the terminal, live sound.
#pragma once

#include <unistd.h>

#include <memory>

#include "frame/library.h"
#include "host/audio/speaker_output.h"
#include "host/script_player.h"
#include "host/session.h"
#include "host/term/front_end.h"
#include "host/term/terminal.h"
#include "pc/virtual_pc.h"

namespace pcbas {

// The open terminal and the front-end on it. The terminal restores itself at exit and
// on the signals that end the program, whether or not this is ever closed.
struct LiveTerminal {
  term::Terminal terminal{STDIN_FILENO, STDOUT_FILENO};
  std::unique_ptr<term::FrontEnd> front_end;
};

// Made on first use and gone at exit, the attachments before the session.
struct DefaultInstance {
  DefaultInstance() = default;
  ~DefaultInstance();
  DefaultInstance(const DefaultInstance&) = delete;
  DefaultInstance& operator=(const DefaultInstance&) = delete;

  Session session;
  std::unique_ptr<LiveSpeaker> speaker;
  std::unique_ptr<LiveTerminal> terminal;
  std::unique_ptr<ScriptPlayer> script;
};

DefaultInstance& default_instance();
inline Session& default_session() {
  return default_instance().session;
}
inline VirtualPc& default_pc() {
  return default_session().pc();
}
inline Library& default_library() {
  return default_session().library();
}

}  // namespace pcbas
