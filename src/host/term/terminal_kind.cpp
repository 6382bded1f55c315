#include "host/term/terminal_kind.h"

namespace pcbas::term {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

TerminalKind identify_terminal(std::string_view term, const TerminalReplies& replies) {
  if (replies.linux_console) return TerminalKind::kLinuxConsole;
  // The terminal's own word first: TERM is often set to what another terminal is.
  const std::string_view v = replies.version;
  if (starts_with(v, "XTerm(")) return TerminalKind::kXterm;
  if (starts_with(v, "kitty(")) return TerminalKind::kKitty;
  if (starts_with(v, "tmux ")) return TerminalKind::kTmux;
  if (replies.type) {
    switch (*replies.type) {
      case 41:  // a VT420, as xterm presents itself
        return TerminalKind::kXterm;
      case 83:  // 'S'
        return TerminalKind::kScreen;
      case 84:  // 'T'
        return TerminalKind::kTmux;
      case 85:  // 'U'
        return TerminalKind::kRxvt;
      default:
        break;
    }
  }
  if (starts_with(term, "rxvt")) return TerminalKind::kRxvt;
  if (term == "st" || starts_with(term, "st-")) return TerminalKind::kSt;
  if (starts_with(term, "alacritty")) return TerminalKind::kAlacritty;
  if (term == "xterm-kitty") return TerminalKind::kKitty;
  if (starts_with(term, "tmux")) return TerminalKind::kTmux;
  if (starts_with(term, "screen")) return TerminalKind::kScreen;
  if (term == "linux") return TerminalKind::kLinuxConsole;
  return TerminalKind::kUnknown;
}

TerminalTraits traits_of(TerminalKind kind) {
  TerminalTraits t;
  switch (kind) {
    case TerminalKind::kXterm:
      // With its own Num Lock handling off, xterm sends the keypad's digits apart from
      // the top row's and its cursor keys as cursor keys.
      t.application_keypad = true;
      break;
    case TerminalKind::kSt:
      // st sends Ins and Del as editing commands unless the keypad is in application
      // mode, and there its keypad arrows take the digits' codes.
      t.application_keypad = true;
      t.quirks.keypad_ss3_is_cursor = true;
      t.silent_truecolour = true;
      break;
    case TerminalKind::kAlacritty:
      t.quirks.lf_is_enter = true;
      break;
    case TerminalKind::kTmux:
    case TerminalKind::kScreen:
      t.multiplexer = true;
      break;
    default:
      break;
  }
  return t;
}

const char* terminal_name(TerminalKind kind) {
  switch (kind) {
    case TerminalKind::kXterm:
      return "xterm";
    case TerminalKind::kRxvt:
      return "rxvt";
    case TerminalKind::kSt:
      return "st";
    case TerminalKind::kAlacritty:
      return "alacritty";
    case TerminalKind::kKitty:
      return "kitty";
    case TerminalKind::kTmux:
      return "tmux";
    case TerminalKind::kScreen:
      return "screen";
    case TerminalKind::kLinuxConsole:
      return "linux";
    case TerminalKind::kUnknown:
      break;
  }
  return "";
}

}  // namespace pcbas::term
