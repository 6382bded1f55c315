// A program of ours outside the library (the card file, an example) reaching for the PC
// model: it must not build, since such programs see the installed headers alone.
#include "pc/virtual_pc.h"
