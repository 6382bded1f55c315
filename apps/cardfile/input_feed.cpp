/*
 * Feeds input to the virtual PC from its idle hook, which runs while the program waits for a key
 * or polls the mouse. One feed plays a list of prepared steps, the other lets the terminal front
 * end take in what the user does. Both then pass the waiting keys through remap_waiting_keys()
 * before the program reads them. A hook that returns false says that no more input will come.
 */
#include "input_feed.h"
#include "pc/keyboard.h"

#include <poll.h>

#include <optional>

namespace cards {

void remap_waiting_keys(pcbas::VirtualPc& pc) {
  size_t n = pc.keyboard().pending();
  if (n == 0) return;
  std::vector<uint16_t> keys;
  keys.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint16_t k = pc.kbd_read();  // a key waits, so this never idles
    // The high byte is the scan code and the low byte the character. Tab gets a scan code of its
    // own, since it shares 0Fh with Shift+Tab and the form tells keys apart by scan code alone.
    // Keys already changed pass through as they are.
    keys.push_back(k == 0x0F09 ? uint16_t{0x9400} : k);
  }
  // The keys go back without their arrival being done twice: Ins toggled Insert and the
  // key click sounded when they first came.
  uint8_t flags = pc.keyboard().shift_flags();
  std::optional<bool> click = pc.keyboard().click();
  if (click.value_or(false)) pc.kbd_click(0);
  for (uint16_t k : keys) pc.keyboard().push_key(static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8));
  if (click.value_or(false)) pc.kbd_click(1);
  pc.keyboard().set_shift_flags(flags);
}

ScriptFeed::ScriptFeed(pcbas::VirtualPc& pc, std::vector<pcbas::Step> steps)
    : pc_(pc), steps_(std::move(steps)) {
  pc_.set_end_of_input(pcbas::VirtualPc::EndOfInput::kFail);
  pc_.set_idle_hook([this](pcbas::Idle why) { return idle(why); });
}

ScriptFeed::~ScriptFeed() {
  // The hook holds this object's address, so it must not outlive it.
  pc_.set_idle_hook(nullptr);
}

bool ScriptFeed::idle(pcbas::Idle why) {
  switch (why) {
    case pcbas::Idle::kKeyPeek:
    case pcbas::Idle::kKeyRead:
      mouse_polls_ = 0;
      break;
    case pcbas::Idle::kMouse:
      // Mouse polls come in quick runs, so only every kMousePollsPerStep-th one takes a step; a
      // wait for a key takes one at once.
      if (++mouse_polls_ < kMousePollsPerStep) return true;
      mouse_polls_ = 0;
      break;
    case pcbas::Idle::kDelay:
    case pcbas::Idle::kGrowthStep:
      return true;
  }
  if (next_ == steps_.size()) return false;
  pcbas::apply_step(pc_, steps_[next_++]);
  remap_waiting_keys(pc_);
  return true;
}

TerminalFeed::TerminalFeed(pcbas::VirtualPc& pc, pcbas::term::FrontEnd& front_end,
                           int growth_step_ms)
    : pc_(pc), front_end_(front_end), growth_step_ms_(growth_step_ms) {
  pc_.set_end_of_input(pcbas::VirtualPc::EndOfInput::kFail);
  pc_.set_idle_hook([this](pcbas::Idle why) { return idle(why); });
}

TerminalFeed::~TerminalFeed() {
  pc_.set_idle_hook(nullptr);
}

bool TerminalFeed::idle(pcbas::Idle why) {
  bool more = true;
  switch (why) {
    case pcbas::Idle::kKeyPeek:
    case pcbas::Idle::kKeyRead:
      mouse_polls_ = 0;
      more = front_end_.idle();
      break;
    case pcbas::Idle::kMouse:
      if (++mouse_polls_ < kMousePollsPerWait) {
        // Keys still waiting are let through even after the input has closed.
        return !front_end_.input_closed() || pc_.keyboard().pending() != 0;
      }
      mouse_polls_ = 0;
      more = front_end_.idle();
      break;
    case pcbas::Idle::kGrowthStep:
      // Each growth step of a box or table shows, slowly enough to be seen.
      front_end_.render();
      if (growth_step_ms_ > 0) ::poll(nullptr, 0, growth_step_ms_);
      return true;
    case pcbas::Idle::kDelay:
      return true;
  }
  remap_waiting_keys(pc_);
  return more;
}

}  // namespace cards
