// C entry points of the boxes and ruled tables.
#include "capi/default_instance.h"
#include "pcbas/pcbas.h"
#include "screen/box.h"
#include "screen/grid.h"

extern "C" {

// Gives C callers the box and table routines of pcbas::, run on default_library(). Each entry
// returns before reaching the library when a pointer is null, so a refused call draws nothing and
// leaves the caller's values alone.
void BOX(int16_t* rows, int16_t* columns, StringDescriptor* frame, int16_t* attribute,
         int16_t* style) {
  if (rows == nullptr || columns == nullptr || frame == nullptr || attribute == nullptr ||
      style == nullptr) {
    return;
  }
  pcbas::BOX(pcbas::default_library(), *rows, *columns, *frame, *attribute, *style);
}

void GRID(int16_t* row_heights, int16_t* column_widths, StringDescriptor* frame, int16_t* attribute,
          int16_t* style) {
  if (row_heights == nullptr || column_widths == nullptr || frame == nullptr ||
      attribute == nullptr || style == nullptr) {
    return;
  }
  pcbas::GRID(pcbas::default_library(), *row_heights, *column_widths, *frame, *attribute, *style);
}

// After a refusal *span still holds its old value, which is then no result.
void GRIDSPAN(int16_t* sizes, int16_t* span) {
  if (sizes == nullptr || span == nullptr) return;
  pcbas::GRIDSPAN(pcbas::default_library(), *sizes, *span);
}

}  // extern "C"
