// C ABI wrappers of the picture template procedures, on the process-wide library. A null
// argument makes the call do nothing.
#include "capi/default_instance.h"
#include "field/picture.h"
#include "pcbas/pcbas.h"

extern "C" {

// Forwards the C calls that make, measure, merge and strip picture templates to the pcbas::
// routines on default_library(). Each entry dereferences its pointers only after testing them all,
// so a refused call alters neither strings nor counts.
void MAKEPICTURE(StringDescriptor* picture, int16_t* length, int16_t* code) {
  if (picture == nullptr || length == nullptr || code == nullptr) return;
  pcbas::MAKEPICTURE(pcbas::default_library(), *picture, *length, *code);
}

void PICTURELEN(StringDescriptor* picture, int16_t* positions) {
  if (picture == nullptr || positions == nullptr) return;
  pcbas::PICTURELEN(pcbas::default_library(), *picture, *positions);
}

// Both descriptors have the same type, so data and picture swapped would still compile; data comes
// first here and in the two entries below.
void MERGEPICTURE(StringDescriptor* data, StringDescriptor* picture) {
  if (data == nullptr || picture == nullptr) return;
  pcbas::MERGEPICTURE(pcbas::default_library(), *data, *picture);
}

void STRIPPICTURE(StringDescriptor* data, StringDescriptor* picture, int16_t* count) {
  if (data == nullptr || picture == nullptr || count == nullptr) return;
  pcbas::STRIPPICTURE(pcbas::default_library(), *data, *picture, *count);
}

void MESHPICTURE(StringDescriptor* data, StringDescriptor* picture) {
  if (data == nullptr || picture == nullptr) return;
  pcbas::MESHPICTURE(pcbas::default_library(), *data, *picture);
}

}  // extern "C"
