// Step scripts for the default PC, from C.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "capi/barrier.h"
#include "capi/default_instance.h"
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
    pcbas::StepScript script = pcbas::parse_steps(steps ? steps : "");
    if (!script.ok()) {
      copy_error(script.error, error, error_size);
      pcbas::capi::record_failure("pcbas_script", PCBAS_ERROR_INVALID_ARGUMENT,
                                  script.error.c_str());
      return script.error_line;
    }
    auto& p = pcbas::default_script();
    p.reset();
    p = std::make_unique<pcbas::ScriptPlayer>(pcbas::default_pc(), std::move(script.steps));
    pcbas::capi::record_success();
    return 0;
  } catch (const std::bad_alloc&) {
    copy_error("out of memory", error, error_size);
    pcbas::capi::record_failure("pcbas_script", PCBAS_ERROR_NO_MEMORY);
    return -1;
  }
}
