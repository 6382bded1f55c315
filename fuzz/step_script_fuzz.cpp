// Any text as a step script: the parser takes it whole or refuses it with a line number,
// in time linear in its length, and every step it returns can be done to a PC.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "pc/keyboard.h"
#include "pc/step_script.h"
#include "pc/virtual_pc.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "step_script_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pcbas::StepScript script = pcbas::parse_steps(text);
  if (!script.ok()) {
    if (!script.steps.empty()) fail("a refused script kept steps");
    if (script.error.rfind("line ", 0) != 0) fail("an error that names no line");
    if (script.error_line < 1) fail("an error line before the first");
    return 0;
  }
  if (script.steps.size() > size) fail("more steps than bytes");
  static pcbas::VirtualPc pc;
  pc.reset();
  for (const pcbas::Step& step : script.steps) {
    if (step.line < 1) fail("a step on no line");
    pcbas::apply_step(pc, step);
    if (pc.keyboard().pending() > 4096) pc.keyboard().clear();
  }
  return 0;
}
