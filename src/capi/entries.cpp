// The C entries of the procedures, one per line of PCBAS_PROCEDURES in pcbas/entries.h.
// Each checks when it is compiled that its line names each of its parameters once (and
// the call checks that the routine takes them), and runs its routine on the library of
// the calling thread's current session through the exception barrier.
#include "capi/barrier.h"
#include "frame/symbols.h"
#include "pcbas/pcbas.h"

// The routine families the entries reach: one include per family.
#include "field/cnfgsd.h"
#include "field/getstrd.h"
#include "field/picture.h"
#include "files/alldirs.h"
#include "files/readp.h"
#include "keys/cnfkeys.h"
#include "keys/showkeys.h"
#include "mouse/mouse_procs.h"
#include "screen/box.h"
#include "screen/grid.h"
#include "sound/speaker.h"
#include "text/bsort.h"
#include "text/casestr.h"
#include "text/datestr.h"
#include "text/setl.h"
#include "text/spellnumber.h"

#define PCBAS_ARRAY(name) ::pcbas::capi::array_argument(name)
#define PCBAS_DEFINE_PROCEDURE(name, parameters, arguments)                                     \
  static_assert(::pcbas::procedure_arguments(#name) ==                                           \
                    ::pcbas::capi::ParameterCount<decltype(::name)>::value,                      \
                #name " names each of its parameters once");                                 \
  extern "C" void name parameters noexcept {                                                     \
    ::pcbas::capi::guarded(                                                                      \
        #name, [](::pcbas::Library& lib, auto&... a) { ::pcbas::name(lib, a...); }              \
        PCBAS_AFTER_COMMA arguments);                                                            \
  }

PCBAS_PROCEDURES(PCBAS_DEFINE_PROCEDURE)

// The values pcbas.h names are the routines' own.
static_assert(PCBAS_CASE_LOWER == pcbas::kCaseLower && PCBAS_CASE_UPPER == pcbas::kCaseUpper &&
              PCBAS_CASE_SWAP == pcbas::kCaseSwap);
static_assert(PCBAS_PICTURE_COMPILED == pcbas::kPictureCompiled &&
              PCBAS_PICTURE_EMPTY == pcbas::kPictureEmpty &&
              PCBAS_PICTURE_BAD_FUNCTION == pcbas::kPictureBadFunction &&
              PCBAS_PICTURE_NO_TEMPLATE == pcbas::kPictureUnfinished);
static_assert(PCBAS_LIST_COMPLETE == pcbas::kListComplete &&
              PCBAS_LIST_NO_DRIVE == pcbas::kListNoDrive &&
              PCBAS_LIST_INCOMPLETE == pcbas::kListIncomplete);
