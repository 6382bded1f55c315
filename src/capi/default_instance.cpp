#include "capi/default_instance.h"

#include "capi/barrier.h"
#include "pcbas/pcbas.h"

namespace pcbas {

namespace {
struct DefaultInstance {
  VirtualPc pc;
  Library lib{pc};
};

DefaultInstance& instance() {
  static DefaultInstance inst;
  return inst;
}
}  // namespace

VirtualPc& default_pc() { return instance().pc; }
Library& default_library() { return instance().lib; }

}  // namespace pcbas

extern "C" void pcbas_reload(void) noexcept {
  pcbas::capi::guarded("pcbas_reload", [](pcbas::Library& lib) { lib = pcbas::Library(lib.pc()); });
}
