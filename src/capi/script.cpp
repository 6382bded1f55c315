// Step scripts for the default PC, from C.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "capi/barrier.h"
#include "capi/default_instance.h"
#include "host/script_player.h"
#include "pc/step_script.h"
#include "pcbas/pcbas.h"

namespace {

void copy_error(const std::string& message, char* error, int error_size) {
  if (error == nullptr || error_size <= 0) return;
  size_t n = std::min(message.size(), static_cast<size_t>(error_size) - 1);
  std::memcpy(error, message.data(), n);
  error[n] = '\0';
}

}  // namespace

extern "C" int pcbas_script(const char* steps, char* error, int error_size) noexcept {
  try {
    // The open terminal's keys and mouse are the input.
    if (pcbas_terminal_is_open()) {
      copy_error("the terminal is open: its keys are the input", error, error_size);
      pcbas::capi::record_failure("pcbas_script", PCBAS_ERROR_TERMINAL, "the terminal is open");
      return -1;
    }
    pcbas::StepScript script = pcbas::parse_steps(steps ? steps : "");
    if (!script.ok()) {
      copy_error(script.error, error, error_size);
      pcbas::capi::record_failure("pcbas_script", PCBAS_ERROR_INVALID_ARGUMENT,
                                  script.error.c_str());
      return script.error_line;
    }
    pcbas::DefaultInstance& d = pcbas::default_instance();
    d.script.reset();
    d.script = std::make_unique<pcbas::ScriptPlayer>(d.session, std::move(script.steps));
    pcbas::capi::record_success();
    return 0;
  } catch (const std::bad_alloc&) {
    copy_error("out of memory", error, error_size);
    pcbas::capi::record_failure("pcbas_script", PCBAS_ERROR_NO_MEMORY);
    return -1;
  }
}
