// Helpers the tests share for driving a VirtualPc and reading its screen.
#pragma once

#include <functional>
#include <utility>

#include "pc/virtual_pc.h"

namespace pcbas::test {

// Calls f after each growth step a box or table draws. The hook gives no input, so key
// polls still meet the end of input as they would without it.
inline void on_growth_step(VirtualPc& pc, std::function<void()> f) {
  pc.set_idle_hook([f = std::move(f)](VirtualPc&, Idle why) {
    if (why == Idle::kGrowthStep) f();
    return why != Idle::kKeyPeek && why != Idle::kKeyRead;
  });
}

}  // namespace pcbas::test
