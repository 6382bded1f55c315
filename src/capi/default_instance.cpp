/*
 * Makes the process-wide session on first use, and replaces the current session's library with a
 * fresh one on the same PC when asked.
 */
#include "capi/default_instance.h"

#include "capi/barrier.h"
#include "pcbas/pcbas.h"

namespace pcbas {

DefaultInstance::~DefaultInstance() {
  // Members declared after the session are destroyed before it, so the sound is detached while
  // they still exist.
  session.set_sound(nullptr);
}

DefaultInstance& default_instance() {
  static DefaultInstance inst;
  return inst;
}

}  // namespace pcbas

extern "C" void pcbas_reload(void) noexcept {
  pcbas::capi::guarded("pcbas_reload", [](pcbas::Library& lib) { lib = pcbas::Library(lib.pc()); });
}
