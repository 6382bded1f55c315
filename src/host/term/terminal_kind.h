// Which terminal the front-end talks to, from its replies and TERM, and what that means
// for the modes asked of it and the way its keys are read. Terminals that say nothing
// about themselves are taken as xterm-like and asked for nothing that could break them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/term/legacy_keys.h"

namespace pcbas::term {

enum class TerminalKind {
  kUnknown,
  kXterm,
  kRxvt,
  kSt,
  kAlacritty,
  kKitty,
  kTmux,
  kScreen,
  kLinuxConsole,
};

// What the terminal said about itself at start.
struct TerminalReplies {
  std::string version;           // XTVERSION's text, such as "XTerm(379)"
  std::optional<uint32_t> type;  // the first number of the secondary attributes
  bool linux_console = false;    // the descriptor is a Linux virtual console
};

TerminalKind identify_terminal(std::string_view term, const TerminalReplies& replies);

struct TerminalTraits {
  // Ask for the application keypad: the keypad's keys then come apart from the main
  // keys' and each says what it is. Only where it leaves every keypad key readable:
  // rxvt sends End and keypad 1 alike in that mode, and others are not known to.
  bool application_keypad = false;
  KeyQuirks quirks;
  // A multiplexer between us and the terminal, which passes whole sequences on after
  // waiting for them itself.
  bool multiplexer = false;
  // Shows truecolour without saying so anywhere.
  bool silent_truecolour = false;
};

TerminalTraits traits_of(TerminalKind kind);
const char* terminal_name(TerminalKind kind);

}  // namespace pcbas::term
