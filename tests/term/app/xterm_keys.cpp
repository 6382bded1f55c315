// The program the xterm test runs inside xterm: writes each key the PC reads, with the
// keyboard flags, to the file named by its argument, until 'z' or 200 keys.
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "host/session.h"
#include "host/term/front_end.h"
#include "host/term/terminal.h"
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pcbas-xterm-keys OUTPUT\n");
    return 2;
  }
  pcbas::term::Terminal terminal(STDIN_FILENO, STDOUT_FILENO);
  if (!terminal.ok()) return 1;
  pcbas::Session session;
  pcbas::VirtualPc& pc = session.pc();
  pcbas::term::FrontEnd front_end(session, terminal);
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "ready %s\n", front_end.lock_source());
  std::fflush(out);
  for (int i = 0; i < 200 && !front_end.input_closed(); ++i) {
    const uint16_t key = pc.kbd_read();
    std::fprintf(out, "%04X %02X\n", key, pc.keyboard().shift_flags());
    std::fflush(out);
    if ((key & 0xFF) == 'z') break;
  }
  std::fclose(out);
  return 0;
}
