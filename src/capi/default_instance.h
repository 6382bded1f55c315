// The process-wide library behind the C ABI, on its own headless PC.
#pragma once

#include "frame/library.h"
#include "pc/virtual_pc.h"

namespace pcbas {

VirtualPc& default_pc();
Library& default_library();

}  // namespace pcbas
