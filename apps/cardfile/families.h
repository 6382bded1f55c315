// The library's procedure families the program calls, through their C++ headers.
#pragma once

#include "field/picture.h"
#include "pcbas/basic_string.hpp"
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

#include "field/cnfgsd.h"
#include "field/getstrd.h"
#include "files/alldirs.h"
#include "files/readp.h"
#include "text/datestr.h"

// The speaker family may not be in every build yet (apps/CMakeLists.txt says); the
// program does without it.
#ifndef CARDS_HAVE_SOUND
#define CARDS_HAVE_SOUND 0
#endif
#if CARDS_HAVE_SOUND
#include "sound/speaker.h"
#endif
