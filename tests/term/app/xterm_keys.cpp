// The program the terminal tests run inside a terminal: writes each key the PC reads,
// with the keyboard flags, to the file named by its argument, until 'z' or 200 keys, and
// "locks XX" whenever the lock flags change while it waits for a key.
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
  std::fprintf(out, "ready %s %s\n", front_end.lock_source(), front_end.terminal());
  std::fflush(out);
  constexpr uint8_t kLocks = pcbas::kFlagCaps | pcbas::kFlagNum | pcbas::kFlagScroll;
  uint8_t locks = pc.keyboard().shift_flags() & kLocks;
  for (int i = 0; i < 200 && !front_end.input_closed();) {
    // Every key as the ring holds it (10h and 11h), the enhanced keyboard's too.
    uint16_t key = 0;
    if (!pc.kbd_peek_extended(key)) {  // waits for input, or a change the X server tells of
      if ((pc.keyboard().shift_flags() & kLocks) != locks) {
        locks = pc.keyboard().shift_flags() & kLocks;
        std::fprintf(out, "locks %02X\n", locks);
        std::fflush(out);
      }
      continue;
    }
    key = pc.kbd_read_extended();
    locks = pc.keyboard().shift_flags() & kLocks;
    std::fprintf(out, "%04X %02X\n", key, pc.keyboard().shift_flags());
    std::fflush(out);
    ++i;
    if ((key & 0xFF) == 'z') break;
  }
  std::fclose(out);
  return 0;
}
