// The outcome of the last call into the C ABI, kept per thread, without allocating, so
// recording a failure cannot fail.
#include <cstdio>

#include "capi/barrier.h"
#include "pcbas/pcbas.h"

namespace pcbas::capi {

constinit thread_local int t_last_code PCBAS_HOT_TLS = PCBAS_OK;

namespace {

// The message of the last failure on this thread; a success leaves it, and none is read.
constinit thread_local char t_last_message[160] = {};

}  // namespace

void record_failure(const char* entry, int code, const char* what) noexcept {
  t_last_code = code;
  if (what != nullptr && what[0] != '\0') {
    std::snprintf(t_last_message, sizeof t_last_message, "%s: %s: %s", entry,
                  pcbas_error_string(code), what);
  } else {
    std::snprintf(t_last_message, sizeof t_last_message, "%s: %s", entry, pcbas_error_string(code));
  }
}

}  // namespace pcbas::capi

extern "C" {

int pcbas_last_error(void) noexcept { return pcbas::capi::t_last_code; }

const char* pcbas_last_error_message(void) noexcept {
  return pcbas::capi::t_last_code == PCBAS_OK ? "" : pcbas::capi::t_last_message;
}

const char* pcbas_error_string(int code) noexcept {
  switch (code) {
    case PCBAS_OK:
      return "no error";
    case PCBAS_ERROR_NULL_ARGUMENT:
      return "null argument";
    case PCBAS_ERROR_NO_MEMORY:
      return "out of memory";
    case PCBAS_ERROR_INTERNAL:
      return "internal failure";
    case PCBAS_ERROR_INVALID_ARGUMENT:
      return "invalid argument";
    case PCBAS_ERROR_TERMINAL:
      return "no terminal";
    case PCBAS_ERROR_BUSY:
      return "session busy";
    case PCBAS_ERROR_NO_SOUND:
      return "no sound";
    case PCBAS_ERROR_INPUT_ENDED:
      return "input ended";
    case PCBAS_ERROR_IO:
      return "file not written";
    case PCBAS_ERROR_WINDOW:
      return "no window";
    case PCBAS_ERROR_NO_FONT:
      return "no console font";
    default:
      return "unknown error";
  }
}

}  // extern "C"
