// The process-wide library behind the C ABI, on its own headless PC.
#pragma once

#include "frame/library.h"
#include <memory>

#include "pc/step_script.h"
#include "pc/virtual_pc.h"

namespace pcbas {

VirtualPc& default_pc();
Library& default_library();
// The step script playing on the default PC, if any; it goes before the PC does.
std::unique_ptr<ScriptPlayer>& default_script();

}  // namespace pcbas
