/*
 * Connects the PC's idle hook to the attached inputs and screens. Each idle call lands in idle(),
 * which first tries to deliver a waiting close key, then lets a key poll or every sixteenth mouse
 * query wait on the sources, and passes growth steps to the screens. A signal handler can end all
 * input through process-wide atomics.
 */
#include "host/session.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "pc/timer_speaker.h"

namespace pcbas {

namespace {
// Lock-free, so a signal handler may touch them.
std::atomic<bool> g_input_ended{false};
// -1 marks a free slot; with all four taken, a further descriptor is not added.
std::atomic<int> g_signal_wake_fds[4] = {-1, -1, -1, -1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
}  // namespace

void end_input_from_signal() noexcept {
  g_input_ended.store(true);
  for (const std::atomic<int>& slot : g_signal_wake_fds) {
    const int fd = slot.load();
    if (fd < 0) continue;
    const char b = 's';
    [[maybe_unused]] ssize_t n = ::write(fd, &b, 1);
  }
}

bool input_ended_by_signal() noexcept {
  return g_input_ended.load();
}

void add_signal_wake_fd(int fd) noexcept {
  for (std::atomic<int>& slot : g_signal_wake_fds) {
    // Reset for each slot, because a failed exchange overwrites it with the value found.
    int empty = -1;
    if (slot.compare_exchange_strong(empty, fd)) return;
  }
}

Session::Session() {
  pc_.set_idle_hook([this](Idle why) { return idle(why); });
}

Session::~Session() {
  pc_.set_idle_hook(nullptr);
}

void Session::attach_input(InputSource& source) {
  inputs_.push_back({&source, false});
}

void Session::detach_input(InputSource& source) {
  std::erase_if(inputs_, [&](const Input& in) { return in.source == &source; });
}

void Session::attach_screen(ScreenSink& sink) {
  screens_.push_back(&sink);
}

void Session::detach_screen(ScreenSink& sink) {
  std::erase(screens_, &sink);
}

void Session::set_key_filter(KeyFilter filter) {
  pc_.keyboard().set_filter(std::move(filter));
}

void Session::set_sound(SpeakerObserver* sink) {
  pc_.speaker().set_observer(sink);
}

void Session::show() {
  for (ScreenSink* s : screens_) s->show();
}

void Session::request_close() {
  close_waiting_ = true;
  deliver_close();
}

void Session::deliver_close() {
  // With the ring full the flag stays set, and the next key or mouse poll tries again.
  if (!close_waiting_ || pc_.keyboard().room() == 0) return;
  close_waiting_ = false;
  pc_.keyboard().push_key(char_of(close_key_), scan_of(close_key_));
}

bool Session::idle(Idle why) {
  switch (why) {
    case Idle::kKeyPeek:
    case Idle::kKeyRead:
      // A key poll restarts the mouse count, so a loop that polls both does not wait a second time
      // for its mouse queries.
      mouse_polls_ = 0;
      deliver_close();
      if (pc_.keyboard().pending() != 0) return true;
      return wait(why);
    case Idle::kMouse:
      deliver_close();
      if (++mouse_polls_ < kMousePollsPerWait) return between_waits();
      mouse_polls_ = 0;
      return wait(why);
    case Idle::kGrowthStep:
      for (ScreenSink* s : screens_) s->growth_step();
      return true;
    case Idle::kDelay:
      return true;
  }
  return true;
}

bool Session::wait(Idle why) {
  if (input_ended_by_signal()) return false;
  // Without a source a mouse query never ends the input; a key poll does.
  if (inputs_.empty()) return why == Idle::kMouse;
  // By index, so a source that attaches or detaches one while it waits is no fault.
  bool asked = false;
  // Newest first. The bound is tested again each time, as a source's wait() may have shortened the
  // list.
  for (size_t i = inputs_.size(); i-- > 0;) {
    if (i >= inputs_.size() || inputs_[i].ended) continue;
    asked = true;
    if (inputs_[i].source->wait(why)) return true;
    if (i < inputs_.size()) inputs_[i].ended = true;
  }
  // False if the last live source ended in this pass; the first source is asked again only on
  // later waits.
  if (asked || inputs_.empty()) return false;
  return inputs_.front().source->wait(why);
}

bool Session::between_waits() const {
  if (inputs_.empty()) return true;
  auto live =
      std::find_if(inputs_.rbegin(), inputs_.rend(), [](const Input& in) { return !in.ended; });
  const InputSource* current = live != inputs_.rend() ? live->source : inputs_.front().source;
  return current->open() || pc_.keyboard().pending() != 0;
}

}  // namespace pcbas
