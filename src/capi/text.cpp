// C ABI wrappers of the text procedures, on the process-wide library. A null argument
// makes the call do nothing.
#include "capi/default_instance.h"
#include "pcbas/pcbas.h"
#include "text/bsort.h"
#include "text/casestr.h"
#include "text/datestr.h"
#include "text/setl.h"
#include "text/spellnumber.h"

extern "C" {

// The pointers are tested before the call because each is dereferenced to make an argument. The
// pcbas:: prefix names the library's procedure and not this C entry of the same name.
void CASESTR(StringDescriptor* text, int16_t* mode) {
  if (text == nullptr || mode == nullptr) return;
  pcbas::CASESTR(pcbas::default_library(), *text, *mode);
}

// One null among the four pointers skips the whole call, so the text is never handled with part of
// its range. The values of start and count are not checked here.
void CASERANGE(StringDescriptor* text, int16_t* start, int16_t* count, int16_t* mode) {
  if (text == nullptr || start == nullptr || count == nullptr || mode == nullptr) return;
  pcbas::CASERANGE(pcbas::default_library(), *text, *start, *count, *mode);
}

// Only null is tested: the same descriptor given as both source and destination is passed on.
void SETL(StringDescriptor* source, StringDescriptor* destination) {
  if (source == nullptr || destination == nullptr) return;
  pcbas::SETL(pcbas::default_library(), *source, *destination);
}

void SETR(StringDescriptor* source, StringDescriptor* destination) {
  if (source == nullptr || destination == nullptr) return;
  pcbas::SETR(pcbas::default_library(), *source, *destination);
}

// Just the first elements are handed on, and count is not compared with any array length here; a
// zero or negative count also reaches pcbas::BSORTN.
void BSORTN(int16_t* count, int16_t* first, int16_t* order) {
  if (count == nullptr || first == nullptr || order == nullptr) return;
  pcbas::BSORTN(pcbas::default_library(), *count, *first, *order);
}

void BSORTS(int16_t* count, StringDescriptor* first, int16_t* order) {
  if (count == nullptr || first == nullptr || order == nullptr) return;
  pcbas::BSORTS(pcbas::default_library(), *count, *first, *order);
}

void SPELLNUMBER(int16_t* number, StringDescriptor* text, int16_t* count, int16_t* form) {
  if (number == nullptr || text == nullptr || count == nullptr || form == nullptr) return;
  pcbas::SPELLNUMBER(pcbas::default_library(), *number, *text, *count, *form);
}

// The text pointer comes first here, whereas SPELLNUMBER has its number ahead of it.
void DATESTR(StringDescriptor* text, int16_t* count, int16_t* form) {
  if (text == nullptr || count == nullptr || form == nullptr) return;
  pcbas::DATESTR(pcbas::default_library(), *text, *count, *form);
}

void TIMESTR(StringDescriptor* text) {
  if (text == nullptr) return;
  pcbas::TIMESTR(pcbas::default_library(), *text);
}

}  // extern "C"
