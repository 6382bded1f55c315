// The library as the program sees it: its installed C++ face alone.
#pragma once

#include <pcbas/pcbas.hpp>
