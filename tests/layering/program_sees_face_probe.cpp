// What a program of ours outside the library sees: the installed C and C++ headers.
#include <pcbas/pcbas.h>
#include <pcbas/pcbas.hpp>
