// C entry points of the mouse procedures.
#include "capi/default_instance.h"
#include "mouse/mouse_procs.h"
#include "pcbas/pcbas.h"

extern "C" {

// Carries C calls for the mouse to the pcbas:: routines of the same names, on default_library().
// An entry with arguments first tests every pointer and returns without effect if one is null; no
// mouse state is kept here.
void DLXMOUSE(int16_t* state) {
  if (state == nullptr) return;
  pcbas::DLXMOUSE(pcbas::default_library(), *state);
}

void MCURSORM(int16_t* show) {
  if (show == nullptr) return;
  pcbas::MCURSORM(pcbas::default_library(), *show);
}

void MLOCATIONM(int16_t* row, int16_t* column, int16_t* mode) {
  if (row == nullptr || column == nullptr || mode == nullptr) return;
  pcbas::MLOCATIONM(pcbas::default_library(), *row, *column, *mode);
}

// With no argument to test, this call always goes on to the library.
void MCLEARM(void) {
  pcbas::MCLEARM(pcbas::default_library());
}

void MBUTTONM(int16_t* buttons) {
  if (buttons == nullptr) return;
  pcbas::MBUTTONM(pcbas::default_library(), *buttons);
}

// All six pointers have the same type, so a swapped pair would compile; keep the order in step
// with the C++ routine.
void MPRESSRELM(int16_t* row, int16_t* column, int16_t* count, int16_t* button, int16_t* release,
                int16_t* cells) {
  if (row == nullptr || column == nullptr || count == nullptr || button == nullptr ||
      release == nullptr || cells == nullptr) {
    return;
  }
  pcbas::MPRESSRELM(pcbas::default_library(), *row, *column, *count, *button, *release, *cells);
}

void MBOUNDM(int16_t* top, int16_t* left, int16_t* rows, int16_t* columns) {
  if (top == nullptr || left == nullptr || rows == nullptr || columns == nullptr) return;
  pcbas::MBOUNDM(pcbas::default_library(), *top, *left, *rows, *columns);
}

}  // extern "C"
