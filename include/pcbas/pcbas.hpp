// pcbas for C++ programs: the whole face in one include. Sessions and their library
// (pcbas/session.hpp), BASIC strings and string arrays (pcbas/basic_string.hpp), every
// procedure and service as pcbas::NAME(library, ...) (pcbas/procedures.hpp), the
// terminal front-end (pcbas/terminal.hpp) and DOS names and files (pcbas/dos.hpp).
//
// It is written over the C ABI of pcbas/pcbas.h alone, inline, so a C++ program links
// libpcbas.so (or libpcbas.a) as a C program does, with any compiler and standard
// library: nothing of the library's own C++ crosses into the program.
#ifndef PCBAS_PCBAS_HPP
#define PCBAS_PCBAS_HPP

#include "pcbas/basic_string.hpp"
#include "pcbas/dos.hpp"
#include "pcbas/pcbas.h"
#include "pcbas/procedures.hpp"
#include "pcbas/session.hpp"
#include "pcbas/terminal.hpp"

#endif
