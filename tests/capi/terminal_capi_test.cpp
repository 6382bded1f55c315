// A C program on a real terminal: pcbas_terminal_open shows the procedures' screen there,
// and the terminal comes back as it was however the program ends.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include "pcbas/pcbas.h"

namespace {

struct TerminalRun {
  std::string output;  // all the program wrote to its terminal
  termios after{};     // the terminal's modes once it ended
  int status = 0;
};

// Runs body in a child on a new pseudo-terminal, reading what it writes until it ends.
TerminalRun run_on_terminal(const std::function<void()>& body) {
  TerminalRun run;
  int master = -1;
  termios modes{};
  cfmakeraw(&modes);
  modes.c_lflag |= ICANON | ECHO | ISIG;  // a terminal as a shell leaves it
  modes.c_oflag |= OPOST;
  modes.c_iflag |= ICRNL;
  winsize size{25, 80, 0, 0};
  const pid_t pid = forkpty(&master, nullptr, &modes, &size);
  if (pid == 0) {
    body();
    std::_Exit(0);  // only if the body did not end the program itself
  }
  EXPECT_GT(pid, 0);
  if (pid <= 0) return run;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.output.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has gone and closed its side
    }
  }
  waitpid(pid, &run.status, 0);
  tcgetattr(master, &run.after);
  close(master);
  return run;
}

void open_and_draw() {
  if (pcbas_terminal_open() != PCBAS_OK) std::_Exit(3);
  char frame[] = "\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC";
  StringDescriptor d{9, reinterpret_cast<unsigned char*>(frame)};
  int16_t rows = 1, columns = 3, attribute = 0x1E, style = 0;
  pcbas_locate(2, 2);
  BOX(&rows, &columns, &d, &attribute, &style);
}

void expect_given_back(const TerminalRun& run) {
  const size_t entered = run.output.find("\x1b[?1049h");
  const size_t left = run.output.rfind("\x1b[?1049l");
  ASSERT_NE(entered, std::string::npos);
  ASSERT_NE(left, std::string::npos);
  EXPECT_LT(entered, left);
  // The box was shown before the terminal was given back.
  const size_t corner = run.output.find("\u2554");
  EXPECT_NE(corner, std::string::npos);
  EXPECT_LT(corner, left);
  EXPECT_TRUE(run.after.c_lflag & ICANON);
  EXPECT_TRUE(run.after.c_lflag & ECHO);
}

TEST(TerminalCapi, ClosingGivesTheTerminalBack) {
  const TerminalRun run = run_on_terminal([] {
    open_and_draw();
    if (pcbas_terminal_is_open() != 1) std::_Exit(4);
    pcbas_terminal_close();
    if (pcbas_terminal_is_open() != 0) std::_Exit(5);
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  expect_given_back(run);
}

TEST(TerminalCapi, ExitGivesTheTerminalBack) {
  const TerminalRun run = run_on_terminal([] {
    open_and_draw();
    std::exit(0);
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  expect_given_back(run);
}

TEST(TerminalCapi, ASignalGivesTheTerminalBack) {
  const TerminalRun run = run_on_terminal([] {
    open_and_draw();
    raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(WTERMSIG(run.status), SIGTERM);
  expect_given_back(run);
}

// A script's steps give way to the terminal, and none is taken while it is open; once
// it is closed, scripts work again.
TEST(TerminalCapi, KeysComeFromTheTerminal) {
  int master = -1;
  winsize size{25, 80, 0, 0};
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (pcbas_script("x", nullptr, 0) != 0) std::_Exit(5);
    if (pcbas_terminal_open() != PCBAS_OK) std::_Exit(3);
    char error[64] = "";
    if (pcbas_script("y", error, sizeof error) != -1 || error[0] == '\0') std::_Exit(6);
    if (pcbas_last_error() != PCBAS_ERROR_TERMINAL) std::_Exit(7);
    const uint16_t key = pcbas_getkey();
    pcbas_terminal_close();
    if (pcbas_script("b", nullptr, 0) != 0 || pcbas_getkey() != 0x3062) std::_Exit(8);
    std::_Exit(key == 0x1E61 ? 0 : 4);
  }
  ASSERT_GT(pid, 0);
  // Answer the front-end's protocol query as a terminal without the kitty protocol
  // would, and type once it has drawn after that, so the key is read as a key.
  std::string output;
  char buffer[4096];
  auto read_more = [&] {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) output.append(buffer, static_cast<size_t>(n));
    return n > 0;
  };
  while (output.find("\x1b[c") == std::string::npos && read_more()) {
  }
  ASSERT_EQ(write(master, "\x1b[?62c", 6), 6);
  const size_t asked = output.size();
  while (output.size() == asked && read_more()) {
  }
  ASSERT_EQ(write(master, "a", 1), 1);
  while (read_more()) {
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
