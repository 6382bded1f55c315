// C entry points of the field editor and its settings.
#include "capi/default_instance.h"
#include "field/cnfgsd.h"
#include "field/getstrd.h"
#include "pcbas/pcbas.h"

extern "C" {

// Passes C calls for the field editor and its settings to the C++ routines of the same names, on
// default_library(). Every pointer is tested before one is dereferenced, so a null ends the call
// silently with the library untouched.
void GETSTRD(StringDescriptor* field, int16_t* text_length, StringDescriptor* picture,
             int16_t* cursor, int16_t* attribute, int16_t* options) {
  if (field == nullptr || text_length == nullptr || picture == nullptr || cursor == nullptr ||
      attribute == nullptr || options == nullptr) {
    return;
  }
  pcbas::GETSTRD(pcbas::default_library(), *field, *text_length, *picture, *cursor, *attribute,
                 *options);
}

void CNFGSD(int16_t* overwrite_shape, int16_t* insert_shape, int16_t* fill, int16_t* tab_width,
            StringDescriptor* brackets) {
  if (overwrite_shape == nullptr || insert_shape == nullptr || fill == nullptr ||
      tab_width == nullptr || brackets == nullptr) {
    return;
  }
  // All five settings go on in one call, so a null among them changes none.
  pcbas::CNFGSD(pcbas::default_library(), *overwrite_shape, *insert_shape, *fill, *tab_width,
                *brackets);
}

}  // extern "C"
