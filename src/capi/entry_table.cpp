// The entries of pcbas/entries.h as data, for bindings that make their own from them:
// each one's name, kind, C types and argument list, as the lists write them.
#include "capi/barrier.h"
#include "pcbas/entries.h"
#include "pcbas/pcbas.h"

namespace {

#define PCBAS_TABLE_PROCEDURE(name, parameters, arguments) \
  PcbasEntryInfo{#name, "procedure", "void", #parameters, #arguments},
#define PCBAS_TABLE_SERVICE(type, name, parameters, arguments) \
  PcbasEntryInfo{#name, "service", #type, #parameters, #arguments},
#define PCBAS_TABLE_DATUM(type, name, count) PcbasEntryInfo{#name, "datum", #type, "", #count},
constexpr PcbasEntryInfo kEntries[] = {PCBAS_PROCEDURES(PCBAS_TABLE_PROCEDURE)
                                           PCBAS_SERVICES(PCBAS_TABLE_SERVICE)
                                               PCBAS_PUBLIC_DATA(PCBAS_TABLE_DATUM)};
#undef PCBAS_TABLE_PROCEDURE
#undef PCBAS_TABLE_SERVICE
#undef PCBAS_TABLE_DATUM

}  // namespace

extern "C" int pcbas_entry(int index, PcbasEntryInfo* info) noexcept {
  if (info == nullptr) {
    pcbas::capi::record_failure("pcbas_entry", PCBAS_ERROR_NULL_ARGUMENT);
    return 0;
  }
  pcbas::capi::record_success();
  if (index < 0 || index >= static_cast<int>(std::size(kEntries))) return 0;
  *info = kEntries[index];
  return 1;
}
