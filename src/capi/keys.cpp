// C entry points of the key status display and key configuration.
#include "capi/default_instance.h"
#include "keys/cnfkeys.h"
#include "keys/showkeys.h"
#include "pcbas/pcbas.h"

extern "C" {

// Hands C calls for showing, reading and configuring the key status to the pcbas:: routines on
// default_library(). Each entry needs all its pointers: one null returns before the library is
// asked for, and nothing reports it.
void KEYSTATS(int16_t* mode) {
  if (mode == nullptr) return;
  pcbas::KEYSTATS(pcbas::default_library(), *mode);
}

// After a refused call *flags and *result, where given, hold what the caller had there.
void GETKSTATS(int16_t* flags, int16_t* result) {
  if (flags == nullptr || result == nullptr) return;
  pcbas::GETKSTATS(pcbas::default_library(), *flags, *result);
}

void CNFKEYS(int16_t* row, int16_t* column, StringDescriptor* label, int16_t* on_attribute,
             int16_t* fill, int16_t* off_attribute, int16_t* indicator) {
  if (row == nullptr || column == nullptr || label == nullptr || on_attribute == nullptr ||
      fill == nullptr || off_attribute == nullptr || indicator == nullptr) {
    return;
  }
  pcbas::CNFKEYS(pcbas::default_library(), *row, *column, *label, *on_attribute, *fill,
                 *off_attribute, *indicator);
}

// Seven parameters share one type, so the compiler cannot catch two swapped in the call below;
// their order must be matched by hand.
void KEYORDER(int16_t* row, int16_t* column, int16_t* first, int16_t* second, int16_t* third,
              int16_t* fourth, int16_t* gap) {
  if (row == nullptr || column == nullptr || first == nullptr || second == nullptr ||
      third == nullptr || fourth == nullptr || gap == nullptr) {
    return;
  }
  pcbas::KEYORDER(pcbas::default_library(), *row, *column, *first, *second, *third, *fourth, *gap);
}

void JRCLICK(int16_t* on) {
  if (on == nullptr) return;
  pcbas::JRCLICK(pcbas::default_library(), *on);
}

}  // extern "C"
