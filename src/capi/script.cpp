// Step scripts from C: checked, and given to the current session as its input.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "capi/barrier.h"
#include "capi/sessions.h"
#include "host/script_player.h"
#include "pc/step_script.h"
#include "pcbas/pcbas.h"

namespace {

// Checks step scripts and makes them the current session's input. Both entries parse first: 0
// means good, a positive result is the bad line, and -1 is a failure of another kind. Messages go
// into the caller's buffer, cut to fit and terminated, or nowhere if it is null or has no room,
// and failures are recorded as well.
void copy_error(const std::string& message, char* error, int error_size) {
  if (error == nullptr || error_size <= 0) return;
  size_t n = std::min(message.size(), static_cast<size_t>(error_size) - 1);
  std::memcpy(error, message.data(), n);
  error[n] = '\0';
}

// The steps, or the line of the first bad one with its message copied out.
int parse(const char* entry, const char* steps, char* error, int error_size,
          pcbas::StepScript& script) {
  // Null steps count as an empty script.
  script = pcbas::parse_steps(steps ? steps : "");
  if (script.ok()) return 0;
  copy_error(script.error, error, error_size);
  pcbas::capi::record_failure(entry, PCBAS_ERROR_INVALID_ARGUMENT, script.error.c_str());
  return script.error_line;
}

int out_of_memory(const char* entry, char* error, int error_size) {
  copy_error("out of memory", error, error_size);
  pcbas::capi::record_failure(entry, PCBAS_ERROR_NO_MEMORY);
  return -1;
}

}  // namespace

extern "C" {

int pcbas_script_check(const char* steps, char* error, int error_size) noexcept {
  try {
    pcbas::StepScript script;
    const int line = parse("pcbas_script_check", steps, error, error_size, script);
    if (line == 0) pcbas::capi::record_success();
    return line;
  } catch (const std::bad_alloc&) {
    return out_of_memory("pcbas_script_check", error, error_size);
  }
}

int pcbas_script(const char* steps, char* error, int error_size) noexcept {
  constexpr const char* kEntry = "pcbas_script";
  try {
    pcbas::StepScript script;
    // Returns before the session is entered, so a bad script leaves the present input in place.
    if (const int line = parse(kEntry, steps, error, error_size, script); line != 0) return line;
    pcbas::capi::Entered in(kEntry);
    if (!in) {
      // Entered has failed by now, so its recorded message is passed on to the caller's buffer.
      copy_error(pcbas_last_error_message(), error, error_size);
      return -1;
    }
    // The open terminal's keys and mouse are the input.
    if (in->terminal) {
      copy_error("the terminal is open: its keys are the input", error, error_size);
      pcbas::capi::record_failure(kEntry, PCBAS_ERROR_TERMINAL, "the terminal is open");
      return -1;
    }
    // The old player is destroyed before the new one is built, so two never share the session.
    in->script.reset();
    in->script = std::make_unique<pcbas::ScriptPlayer>(in->session, std::move(script.steps));
    pcbas::capi::record_success();
    return 0;
  } catch (const std::bad_alloc&) {
    return out_of_memory(kEntry, error, error_size);
  }
}

}  // extern "C"
