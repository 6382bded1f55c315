// Helpers the tests share for running programs through the shell and driving tmux.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pcbas::test {

// What the command writes to standard output.
inline std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// Kills the process and every process under it (children first found, all killed).
inline void kill_tree(pid_t pid) {
  std::vector<pid_t> all{pid};
  for (size_t i = 0; i < all.size() && all.size() < 4096; ++i) {
    const std::string p = std::to_string(all[i]);
    std::ifstream f("/proc/" + p + "/task/" + p + "/children");
    for (long child; f >> child;) all.push_back(static_cast<pid_t>(child));
  }
  for (pid_t p : all) ::kill(p, SIGKILL);
}

// Ends a tmux server (tmux is "tmux -L NAME ... "), the programs in its panes first.
// Closing a terminal sends SIGHUP and SIGCONT to a program that may be on its way out;
// under the leak checker, whose exit stops the process with ptrace, that SIGCONT can
// undo the stop and leave the program spinning for ever. So nothing of the test is
// left to end by the hangup.
inline void end_tmux(const std::string& tmux) {
  std::istringstream panes(run(tmux + "list-panes -a -F '#{pane_pid}' 2>/dev/null"));
  for (long pid; panes >> pid;) {
    if (pid > 1) kill_tree(static_cast<pid_t>(pid));
  }
  run(tmux + "kill-server 2>/dev/null");
}

// s as one word for sh.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The text's lines with trailing blanks dropped, made up to at least rows lines.
inline std::vector<std::string> text_lines(const std::string& text, size_t rows = 0) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(start, end - start);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    lines.push_back(l);
    start = end + 1;
  }
  if (lines.size() < rows) lines.resize(rows);
  return lines;
}

// What tmux send-keys takes for a step of a PC step script: a key name of its own, or
// literal bytes (SGR mouse reports for mouse:, press: and release:).
inline std::string tmux_keys(const std::string& step) {
  int col = 0, row = 0, b = 0;
  auto literal = [](const std::string& s) { return "-l " + quote(s); };
  auto sgr = [&](int code, char final_byte) {
    return literal("\x1b[<" + std::to_string(code) + ";" + std::to_string(col) + ";" +
                   std::to_string(row) + final_byte);
  };
  // The script numbers buttons left, right, middle; SGR reports left, middle, right.
  auto button = [&] { return b == 0 ? 0 : b == 1 ? 2 : 1; };
  if (std::sscanf(step.c_str(), "mouse:%d,%d", &col, &row) == 2) return sgr(35, 'M');
  if (std::sscanf(step.c_str(), "press:%d,%d,%d", &col, &row, &b) == 3) return sgr(button(), 'M');
  if (std::sscanf(step.c_str(), "release:%d,%d,%d", &col, &row, &b) == 3) {
    return sgr(button(), 'm');
  }
  if (step.size() == 1) return literal(step);
  if (step.size() >= 2 && step.front() == '"' && step.back() == '"') {
    return literal(step.substr(1, step.size() - 2));
  }
  static const std::pair<const char*, const char*> names[] = {
      {"Enter", "Enter"},        {"Tab", "Tab"},          {"Shift+Tab", "BTab"},
      {"Backspace", "BSpace"},   {"Ins", "IC"},           {"Del", "DC"},
      {"PgUp", "PPage"},         {"PgDn", "NPage"},       {"Ctrl+Left", "C-Left"},
      {"Ctrl+Right", "C-Right"}, {"Ctrl+Home", "C-Home"}, {"Ctrl+End", "C-End"},
      {"Ctrl+Backspace", "C-h"},
  };
  for (auto [from, to] : names) {
    if (step == from) return to;
  }
  if (step.rfind("Ctrl+", 0) == 0 && step.size() == 6) {
    return std::string("C-") + static_cast<char>(std::tolower(step[5]));
  }
  if (step.rfind("Alt+", 0) == 0 && step.size() == 5) {
    return std::string("M-") + static_cast<char>(std::tolower(step[4]));
  }
  return step;  // F1..F12, Up, Down, Left, Right, Home, End: the same names
}

}  // namespace pcbas::test
