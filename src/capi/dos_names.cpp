// DOS names from C: what a path component names, and the short names a folder's host
// names are shown under. They need no session.
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capi/barrier.h"
#include "pc/dos_names.h"
#include "pcbas/pcbas.h"

namespace {

// Cuts a name that is too long so that the closing zero always fits; out must have room for
// PCBAS_DOS_NAME_SIZE bytes.
void put_name(const std::string& name, char* out) {
  const size_t n = std::min(name.size(), size_t{PCBAS_DOS_NAME_SIZE - 1});
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
}

}  // namespace

extern "C" {

int pcbas_dos_name(const char* component, char* name) noexcept {
  if (component == nullptr || name == nullptr) {
    pcbas::capi::record_failure("pcbas_dos_name", PCBAS_ERROR_NULL_ARGUMENT);
    return -1;
  }
  try {
    const std::optional<std::string> dos = pcbas::dos_component(component);
    pcbas::capi::record_success();
    // Success is already recorded here, so -1 has two meanings: with pcbas_last_error at PCBAS_OK
    // the component has no DOS name, otherwise the call failed. In both cases name is untouched.
    if (!dos) return -1;
    put_name(*dos, name);
    // Measured on the written copy, so the length is right even if put_name cut the name.
    return static_cast<int>(std::strlen(name));
  } catch (...) {
    pcbas::capi::record_exception("pcbas_dos_name");
    return -1;
  }
}

int pcbas_dos_short_names(const char* const* host_names, int count,
                          char (*short_names)[PCBAS_DOS_NAME_SIZE]) noexcept {
  if (count < 0) {
    pcbas::capi::record_failure("pcbas_dos_short_names", PCBAS_ERROR_INVALID_ARGUMENT,
                                "a negative count");
    return PCBAS_ERROR_INVALID_ARGUMENT;
  }
  // With a count of 0 both arrays may be null, and the call succeeds without touching them.
  if (count > 0 && (host_names == nullptr || short_names == nullptr)) {
    pcbas::capi::record_failure("pcbas_dos_short_names", PCBAS_ERROR_NULL_ARGUMENT);
    return PCBAS_ERROR_NULL_ARGUMENT;
  }
  try {
    // These views point into the caller's strings, which must stay unchanged during the call.
    std::vector<std::string_view> names;
    names.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      // Every host name is checked before any output is written, so a null in the middle leaves
      // short_names as it was.
      if (host_names[i] == nullptr) {
        pcbas::capi::record_failure("pcbas_dos_short_names", PCBAS_ERROR_NULL_ARGUMENT);
        return PCBAS_ERROR_NULL_ARGUMENT;
      }
      names.emplace_back(host_names[i]);
    }
    // The whole folder goes in at once, and the results are matched to the host names by index.
    const std::vector<std::string> shown = pcbas::short_names(names);
    for (int i = 0; i < count; ++i) put_name(shown[static_cast<size_t>(i)], short_names[i]);
    pcbas::capi::record_success();
    return PCBAS_OK;
  } catch (...) {
    pcbas::capi::record_exception("pcbas_dos_short_names");
    return pcbas_last_error();
  }
}

}  // extern "C"
