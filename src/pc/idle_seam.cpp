// The idle seam: where every polling service of the PC waits, and the end of input.
#include "frame/bios_keys.h"
#include "pc/pc_state.h"

namespace pcbas {

namespace {

// Waits run one optional hook; when it reports no more input, the poll is counted and either
// throws or leaves Esc in the key queue.
constexpr BiosCode kEsc = bios_key("Esc");

}  // namespace

void VirtualPc::idle_for_key(Idle why) {
  bool more = s_->idle && s_->idle(*this, why);
  if (!more && s_->keyboard.keys.empty()) end_of_input();
}

void VirtualPc::idle_for_mouse() {
  // With no hook a mouse wait simply returns, while a key wait on an empty queue ends the input.
  if (s_->idle && !s_->idle(*this, Idle::kMouse)) end_of_input();
}

void VirtualPc::end_of_input() {
  ++s_->ended_polls;
  if (s_->end == EndOfInput::kFail) throw InputEnded("input polled for after the last step");
  if (s_->ended_polls > kEndedPollLimit) {
    throw InputEnded("input still polled for long after its end was given as Esc");
  }
  // Keys still unread, an earlier Esc included, keep repeated mouse polls from piling up more.
  if (s_->keyboard.keys.empty()) push_key(char_of(kEsc), scan_of(kEsc));
}

void VirtualPc::growth_step() {
  // The hook's answer is dropped, so this step cannot end the input.
  if (s_->idle) s_->idle(*this, Idle::kGrowthStep);
}

void VirtualPc::set_idle_hook(IdleHook hook) {
  s_->idle = std::move(hook);
}

void VirtualPc::set_end_of_input(EndOfInput mode) {
  s_->end = mode;
}

uint64_t VirtualPc::ended_polls() const {
  return s_->ended_polls;
}

}  // namespace pcbas
