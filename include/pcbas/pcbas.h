/* pcbas C ABI: the BASIC-callable procedures, bound to one process-wide library that
   runs on a default headless PC. Every argument is passed by reference, leftmost first,
   as a BASIC CALL passes it: INTEGER as int16_t*, strings as StringDescriptor*, and an
   array as a pointer to its first element. */
#ifndef PCBAS_PCBAS_H
#define PCBAS_PCBAS_H

#include <stdint.h>

#include "pcbas/descriptor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Puts the process-wide library back into its load-time state. */
void pcbas_reload(void);

/* Case conversion. */
void CASESTR(StringDescriptor* text, int16_t* mode);
void CASERANGE(StringDescriptor* text, int16_t* start, int16_t* count, int16_t* mode);

/* Justification. */
void SETL(StringDescriptor* source, StringDescriptor* destination);
void SETR(StringDescriptor* source, StringDescriptor* destination);

/* Sorting. */
void BSORTN(int16_t* count, int16_t* first, int16_t* order);
void BSORTS(int16_t* count, StringDescriptor* first, int16_t* order);

/* Number spelling. */
void SPELLNUMBER(int16_t* number, StringDescriptor* text, int16_t* count, int16_t* form);

/* Boxes and ruled tables. */
void BOX(int16_t* rows, int16_t* columns, StringDescriptor* frame, int16_t* attribute,
         int16_t* style);
void GRID(int16_t* row_heights, int16_t* column_widths, StringDescriptor* frame,
          int16_t* attribute, int16_t* style);
void GRIDSPAN(int16_t* sizes, int16_t* span);

/* Key status display and key configuration. */
void KEYSTATS(int16_t* mode);
void GETKSTATS(int16_t* flags, int16_t* result);
void CNFKEYS(int16_t* row, int16_t* column, StringDescriptor* label, int16_t* on_attribute,
             int16_t* fill, int16_t* off_attribute, int16_t* indicator);
void KEYORDER(int16_t* row, int16_t* column, int16_t* first, int16_t* second, int16_t* third,
              int16_t* fourth, int16_t* gap);
void JRCLICK(int16_t* on);

/* Mouse. */
void DLXMOUSE(int16_t* state);
void MCURSORM(int16_t* show);
void MLOCATIONM(int16_t* row, int16_t* column, int16_t* mode);
void MCLEARM(void);
void MBUTTONM(int16_t* buttons);
void MPRESSRELM(int16_t* row, int16_t* column, int16_t* count, int16_t* button, int16_t* release,
                int16_t* cells);
void MBOUNDM(int16_t* top, int16_t* left, int16_t* rows, int16_t* columns);

/* Speaker effects. */
void SNDON(void);
void SNDOFF(void);
void GLISSANDO(int16_t* start, int16_t* end);
void GUN(int16_t* shots);

/* Live sound for the default PC. Nonzero: play its speaker through the host's sound
   device (ALSA "default"), each call taking its sound's real duration; returns 1 when
   sound plays, 0 when there is no device (said once on stderr; calls go on silently and
   at once). Zero: back to silent, instant calls; returns 0. Off at first. */
int pcbas_sound(int on);

#ifdef __cplusplus
}
#endif

#endif
