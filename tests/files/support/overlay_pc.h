// A PC that passes every service on to a VirtualPc, with two changes a test can make
// that the model has no script for: extra attribute bits on entries of a given name
// (the model gives none the system bit), and directories that refuse to be entered.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pc/virtual_pc.h"

namespace pcbas::test {

// Most services go straight to the VirtualPc, so state set on it by a test shows through here at
// once. Change directory, find first and find next are the ones that do more. Calls made on the
// VirtualPc itself bypass the log, the refusals, the extra bits and the throw counter, which lets
// a test set up or inspect the PC without disturbing a script.
class OverlayPc final : public Platform {
 public:
  // Keeps a reference, so the VirtualPc must outlive the overlay. Until a script is added, no path
  // is refused, no entry gets extra bits and no search throws.
  explicit OverlayPc(VirtualPc& pc) : pc_(pc) {}

  // Entries found under this DOS name (as a search shows it) get these bits as well,
  // and searches skip them as DOS skips hidden and system entries.
  void add_attributes(const std::string& name, uint8_t bits) { extra_[name] |= bits; }
  // A change of directory to exactly this path fails with "path not found".
  void refuse_directory(const std::string& path) { refused_.insert(path); }
  // Every path a change of directory was asked for, in order.
  const std::vector<std::string>& directory_changes() const { return changes_; }
  // Empties the log alone: refusals, extra bits, the hook and the throw counter stay as set.
  void forget_changes() { changes_.clear(); }
  // The search after this many more find first or find next calls throws, as a
  // service that runs out of memory would.
  void throw_after_searches(int n) { throw_after_ = n; }
  // Runs before every change of directory, with the path asked for, so a test can
  // change the host folders under a walk.
  void before_change_directory(std::function<void(const std::string&)> hook) {
    // Replaces any earlier hook; an empty function turns it off, since the hook is tested before
    // it is called.
    before_change_ = std::move(hook);
  }

  // The plain passes start here. Each is marked override, so a signature that drifts from
  // Platform's stops the build instead of quietly leaving the base version in use.
  uint8_t peek8(uint16_t seg, uint16_t off) override { return pc_.peek8(seg, off); }
  void poke8(uint16_t seg, uint16_t off, uint8_t value) override { pc_.poke8(seg, off, value); }
  VideoRamWindow video_ram() override { return pc_.video_ram(); }
  uint8_t in(uint16_t port) override { return pc_.in(port); }
  void out(uint16_t port, uint8_t value) override { pc_.out(port, value); }
  void cli() override { pc_.cli(); }
  void sti() override { pc_.sti(); }
  bool interrupts_enabled() override { return pc_.interrupts_enabled(); }
  void delay_loop(uint32_t iterations) override { pc_.delay_loop(iterations); }
  void cpu_work(uint32_t ns) override { pc_.cpu_work(ns); }
  VideoMode video_get_mode() override { return pc_.video_get_mode(); }
  CursorInfo video_get_cursor(uint8_t page) override { return pc_.video_get_cursor(page); }
  void video_set_cursor(uint8_t page, uint8_t row, uint8_t column) override {
    pc_.video_set_cursor(page, row, column);
  }
  void video_set_cursor_shape(uint8_t start, uint8_t end) override {
    pc_.video_set_cursor_shape(start, end);
  }
  void video_ega_info(uint8_t& colour_mono) override { pc_.video_ega_info(colour_mono); }
  uint16_t kbd_read() override { return pc_.kbd_read(); }
  bool kbd_peek(uint16_t& key) override { return pc_.kbd_peek(key); }
  uint8_t kbd_flags() override { return pc_.kbd_flags(); }
  void kbd_click(uint8_t on) override { pc_.kbd_click(on); }
  uint16_t kbd_read_extended() override { return pc_.kbd_read_extended(); }
  bool kbd_peek_extended(uint16_t& key) override { return pc_.kbd_peek_extended(key); }
  uint16_t kbd_flags_extended() override { return pc_.kbd_flags_extended(); }
  uint8_t printer_write(uint16_t port, uint8_t ch) override { return pc_.printer_write(port, ch); }
  uint8_t printer_init(uint16_t port) override { return pc_.printer_init(port); }
  uint8_t printer_status(uint16_t port) override { return pc_.printer_status(port); }
  DosVersion dos_version() override { return pc_.dos_version(); }
  // The transfer area belongs to the VirtualPc, and the overlay keeps no copy. An area set through
  // either object is therefore the one searches fill and settle() edits.
  FindRecord* dos_get_dta() override { return pc_.dos_get_dta(); }
  void dos_set_dta(FindRecord* area) override { pc_.dos_set_dta(area); }
  uint8_t dos_current_drive() override { return pc_.dos_current_drive(); }
  uint8_t dos_select_drive(uint8_t drive) override { return pc_.dos_select_drive(drive); }
  uint16_t dos_get_current_directory(uint8_t drive, char (&path)[64]) override {
    return pc_.dos_get_current_directory(drive, path);
  }
  // Order: log, hook, refusal, then the real change. A refused path never reaches the VirtualPc,
  // so its current directory stays put. The log and the refusal use the path cut at its first zero
  // byte, while the VirtualPc gets the path as it came.
  uint16_t dos_change_directory(std::string_view path) override;
  // Asks the VirtualPc for hidden and system entries too, then filters by the caller's own mask. A
  // mask of exactly the volume bit is passed on unchanged, without filtering or extra bits.
  uint16_t dos_find_first(std::string_view pattern, uint16_t attributes) override;
  // Filters by the mask of the latest find first on this overlay, and draws on the same throw
  // counter. One call may move the VirtualPc's search on by several entries when some are passed
  // over.
  uint16_t dos_find_next() override;
  DosDate dos_get_date() override { return pc_.dos_get_date(); }
  DosTime dos_get_time() override { return pc_.dos_get_time(); }
  // Refusals do not reach this service: a refused path can still be made or removed.
  uint16_t dos_make_directory(std::string_view path) override { return pc_.dos_make_directory(path); }
  uint16_t dos_remove_directory(std::string_view path) override { return pc_.dos_remove_directory(path); }
  uint16_t dos_create(std::string_view path, uint16_t attributes, uint16_t& handle) override { return pc_.dos_create(path, attributes, handle); }
  uint16_t dos_open(std::string_view path, uint8_t mode, uint16_t& handle) override { return pc_.dos_open(path, mode, handle); }
  uint16_t dos_close(uint16_t handle) override { return pc_.dos_close(handle); }
  uint16_t dos_read(uint16_t handle, std::span<uint8_t> buffer, size_t& count) override { return pc_.dos_read(handle, buffer, count); }
  uint16_t dos_write(uint16_t handle, std::span<const uint8_t> bytes, size_t& count) override { return pc_.dos_write(handle, bytes, count); }
  uint16_t dos_delete(std::string_view path) override { return pc_.dos_delete(path); }
  uint16_t dos_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) override { return pc_.dos_seek(handle, origin, offset, position); }
  // Extra bits are put into search records, not onto the files, so an entry given the system bit
  // for searches does not show it here on that account.
  uint16_t dos_get_attributes(std::string_view path, uint16_t& attributes) override { return pc_.dos_get_attributes(path, attributes); }
  uint16_t dos_set_attributes(std::string_view path, uint16_t attributes) override { return pc_.dos_set_attributes(path, attributes); }
  uint16_t dos_rename(std::string_view from, std::string_view to) override { return pc_.dos_rename(from, to); }
  uint16_t dos_get_file_time(uint16_t handle, uint16_t& date, uint16_t& time) override { return pc_.dos_get_file_time(handle, date, time); }
  uint16_t dos_set_file_time(uint16_t handle, uint16_t date, uint16_t time) override { return pc_.dos_set_file_time(handle, date, time); }
  // 13 characters take 8 of name, the dot, 3 of extension and the closing zero.
  uint16_t dos_create_temp(std::string_view folder, uint16_t attributes, uint16_t& handle, char (&name)[13]) override { return pc_.dos_create_temp(folder, attributes, handle, name); }
  uint16_t dos_create_new(std::string_view path, uint16_t attributes, uint16_t& handle) override { return pc_.dos_create_new(path, attributes, handle); }
  uint16_t dos_commit(uint16_t handle) override { return pc_.dos_commit(handle); }
  void mouse_reset(int16_t& buttons) override { pc_.mouse_reset(buttons); }
  void mouse_show() override { pc_.mouse_show(); }
  void mouse_hide() override { pc_.mouse_hide(); }
  void mouse_get_state(int16_t& buttons, int16_t& x, int16_t& y) override {
    pc_.mouse_get_state(buttons, x, y);
  }
  void mouse_set_position(int16_t x, int16_t y) override { pc_.mouse_set_position(x, y); }
  void mouse_press_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                        int16_t& y) override {
    pc_.mouse_press_info(button, buttons, count, x, y);
  }
  void mouse_release_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                          int16_t& y) override {
    pc_.mouse_release_info(button, buttons, count, x, y);
  }
  void mouse_x_range(int16_t min, int16_t max) override { pc_.mouse_x_range(min, max); }
  void mouse_y_range(int16_t min, int16_t max) override { pc_.mouse_y_range(min, max); }
  void mouse_text_pointer(uint16_t type, uint16_t screen, uint16_t pointer) override {
    pc_.mouse_text_pointer(type, screen, pointer);
  }
  void mouse_motion(int16_t& x, int16_t& y) override { pc_.mouse_motion(x, y); }
  void mouse_mickey_ratio(int16_t x, int16_t y) override { pc_.mouse_mickey_ratio(x, y); }
  void mouse_exclusion_area(int16_t l, int16_t t, int16_t r, int16_t b) override {
    pc_.mouse_exclusion_area(l, t, r, b);
  }
  void mouse_double_speed(int16_t threshold) override { pc_.mouse_double_speed(threshold); }
  void mouse_set_sensitivity(int16_t x, int16_t y, int16_t threshold) override {
    pc_.mouse_set_sensitivity(x, y, threshold);
  }
  void mouse_get_sensitivity(int16_t& x, int16_t& y, int16_t& threshold) override {
    pc_.mouse_get_sensitivity(x, y, threshold);
  }
  void mouse_set_page(int16_t page) override { pc_.mouse_set_page(page); }
  void mouse_get_page(int16_t& page) override { pc_.mouse_get_page(page); }
  void mouse_software_reset(int16_t& status, int16_t& buttons) override {
    pc_.mouse_software_reset(status, buttons);
  }
  void mouse_version(uint16_t& version, uint8_t& type, uint8_t& irq) override {
    pc_.mouse_version(version, type, irq);
  }
  void mouse_hot_spot(int16_t& counter, int16_t& x, int16_t& y, int16_t& type) override {
    pc_.mouse_hot_spot(counter, x, y, type);
  }

 private:
  // Passes over the entries the caller's mask leaves out, with the extra bits counted.
  uint16_t settle(uint16_t err);

  // Not owned. A test may go on using the same object directly.
  VirtualPc& pc_;
  // Keyed by the name as it stands in the search record, compared exactly. Bits for one name add
  // up: a call with hidden and another with system leave both set.
  std::map<std::string, uint8_t> extra_;
  // Matched as whole text, case included: refusing "\DOS" refuses neither "DOS" nor "\DOS\SUB".
  std::set<std::string> refused_;
  // Holds refused changes as well, since the path is logged before it is looked up.
  std::vector<std::string> changes_;
  // The low byte of the attributes last given to find first. It must outlast that call, because
  // find next is given no mask of its own.
  uint8_t mask_ = 0;
  // Negative means off. Set to 2, it lets two searches through and the third throws; the count has
  // then reached -1, so later searches work again until it is set anew.
  int throw_after_ = -1;
  std::function<void(const std::string&)> before_change_;
  // Runs first in both searches, before the mask or the transfer area is touched, so a throw
  // leaves them as they were. The steps settle() takes past unwanted entries go directly to the
  // VirtualPc and are not counted.
  void maybe_throw();
};

}  // namespace pcbas::test
