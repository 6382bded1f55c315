// C ABI wrappers of the list, printer and machine procedures, on the process-wide
// library. A null argument makes the call do nothing.
#include "capi/default_instance.h"
#include "files/alldirs.h"
#include "files/readp.h"
#include "pcbas/pcbas.h"

extern "C" {

// Each wrapper tests its pointers, dereferences them and calls the pcbas:: routine of the same
// name, which does the listing, printer or machine work. The tests come before default_library()
// is asked for, and no state is kept here between calls.
void ALLDIRS(StringDescriptor* first, int16_t* capacity_count, StringDescriptor* drive,
             int16_t* option_status) {
  if (first == nullptr || capacity_count == nullptr || drive == nullptr ||
      option_status == nullptr)
    return;
  pcbas::ALLDIRS(pcbas::default_library(), *first, *capacity_count, *drive, *option_status);
}

// With a null pattern, for example, *status keeps the value it had, so the status alone does not
// show a refusal.
void ALLFILES(StringDescriptor* pattern, int16_t* attribute, StringDescriptor* first,
              int16_t* capacity_count, int16_t* status) {
  if (pattern == nullptr || attribute == nullptr || first == nullptr ||
      capacity_count == nullptr || status == nullptr)
    return;
  pcbas::ALLFILES(pcbas::default_library(), *pattern, *attribute, *first, *capacity_count,
                  *status);
}

void ALLDRIVES(int16_t* count) {
  if (count == nullptr) return;
  pcbas::ALLDRIVES(pcbas::default_library(), *count);
}

// Only the pointer is tested: a printer number of 0 is passed on like another.
void READP(int16_t* printer) {
  if (printer == nullptr) return;
  pcbas::READP(pcbas::default_library(), *printer);
}

void RESETP(int16_t* printer) {
  if (printer == nullptr) return;
  pcbas::RESETP(pcbas::default_library(), *printer);
}

void MACHINE(int16_t* model) {
  if (model == nullptr) return;
  pcbas::MACHINE(pcbas::default_library(), *model);
}

}  // extern "C"
