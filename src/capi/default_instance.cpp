#include "capi/default_instance.h"

#include "capi/barrier.h"
#include "pcbas/pcbas.h"

namespace pcbas {

namespace {
struct DefaultInstance {
  VirtualPc pc;
  Library lib{pc};
  std::unique_ptr<ScriptPlayer> script;  // destroyed first: it holds the PC's idle seam
};

DefaultInstance& instance() {
  static DefaultInstance inst;
  return inst;
}
}  // namespace

VirtualPc& default_pc() { return instance().pc; }
Library& default_library() { return instance().lib; }
std::unique_ptr<ScriptPlayer>& default_script() { return instance().script; }

}  // namespace pcbas

extern "C" void pcbas_reload(void) noexcept {
  pcbas::capi::guarded("pcbas_reload", [](pcbas::Library& lib) { lib = pcbas::Library(lib.pc()); });
}
