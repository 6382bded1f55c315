// The field editor on a terminal, for the tmux test: one field with brackets on row 5,
// edited until Esc. After each other exit a line under it shows the exit's arguments and
// the field is edited again. --headless runs the same from a step script and prints the
// screen, then "cursor ROW COLUMN" (0-based).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "field/getstrd.h"
#include "pcbas/basic_string.hpp"
#include "frame/library.h"
#include "host/script_player.h"
#include "host/cp437.h"
#include "host/term/front_end.h"
#include "host/term/terminal.h"
#include "pc/step_script.h"
#include "pc/video.h"
#include "pc/virtual_pc.h"
#include "screen/zapwrt.h"

namespace {

using pcbas::Library;
using pcbas::VirtualPc;

void write(Library& lib, int row, int column, const std::string& text, uint8_t attribute) {
  pcbas::ZAPINI(lib);
  pcbas::ZAPWRT(lib, static_cast<uint8_t>(row), static_cast<uint8_t>(column),
                static_cast<uint16_t>(text.size()), reinterpret_cast<const uint8_t*>(text.data()),
                attribute);
}

void run(pcbas::Session& session) {
  VirtualPc& pc = session.pc();
  Library& lib = session.library();
  pc.video().set_mode(3);
  write(lib, 3, 10, "Name (Ins, Del, Ctrl+Left, clicks; Esc leaves):", 0x0E);
  pcbas::BasicString field("hello  big world              ");
  int16_t length = 16, cursor = 1;
  for (;;) {
    pcbas::BasicString picture("");
    int16_t attribute = 0x1F, options = 2 | 8;
    pc.video_set_cursor(0, 5, 10);
    pcbas::GETSTRD(lib, field, length, picture, cursor, attribute, options);
    if (options == -1 || options == -3) return;
    char line[80];
    std::snprintf(line, sizeof line, "exit %d detail %d length %d cursor %d   ", options, attribute,
                  length, cursor);
    write(lib, 7, 10, line, 0x07);
  }
}

int run_headless(const std::string& keys) {
  pcbas::StepScript script = pcbas::parse_steps(keys);
  if (!script.ok()) {
    std::fprintf(stderr, "field_app: %s\n", script.error.c_str());
    return 2;
  }
  pcbas::Session session;
  VirtualPc& pc = session.pc();
  pcbas::ScriptPlayer player(session, script.steps);
  run(session);
  for (const std::string& row : pc.video().screen_rows()) {
    std::printf("%s\n", pcbas::cp437_to_utf8(row).c_str());
  }
  const auto cur = pc.video().cursor();
  std::printf("cursor %d %d\n", cur.row, cur.column);
  return 0;
}

int run_interactive() {
  pcbas::term::Terminal terminal(STDIN_FILENO, STDOUT_FILENO);
  if (!terminal.ok()) {
    std::fprintf(stderr, "field_app: standard input and output must be a terminal\n");
    return 1;
  }
  pcbas::Session session;
  pcbas::term::FrontEnd front_end(session, terminal);
  run(session);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 2 && std::string(argv[1]) == "--headless") {
      return run_headless(argc >= 3 ? argv[2] : "");
    }
    return run_interactive();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "field_app: %s\n", e.what());
    return 1;
  }
}
