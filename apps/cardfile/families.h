// The library's procedure families the program calls, through their C++ headers.
#pragma once

#include "field/picture.h"
#include "frame/basic_strings.h"
#include "frame/library.h"
#include "keys/cnfkeys.h"
#include "keys/showkeys.h"
#include "mouse/mouse_procs.h"
#include "screen/box.h"
#include "screen/grid.h"
#include "screen/zapwrt.h"
#include "text/bsort.h"
#include "text/casestr.h"
#include "text/setl.h"
#include "text/spellnumber.h"

// Families that may not be in every build yet; the program does without them.
#if __has_include("field/getstrd.h")
#include "field/cnfgsd.h"
#include "field/getstrd.h"
#define CARDS_HAVE_EDITOR 1
#else
#define CARDS_HAVE_EDITOR 0
#endif
#if __has_include("files/alldirs.h")
#include "files/alldirs.h"
#include "files/readp.h"
#define CARDS_HAVE_FILES 1
#else
#define CARDS_HAVE_FILES 0
#endif
#if __has_include("text/datestr.h")
#include "text/datestr.h"
#define CARDS_HAVE_DATES 1
#else
#define CARDS_HAVE_DATES 0
#endif
#if __has_include("sound/speaker.h")
#include "sound/speaker.h"
#define CARDS_HAVE_SOUND 1
#else
#define CARDS_HAVE_SOUND 0
#endif
