// The model PC the library runs on: its board (memory, virtual time, ports) and its
// devices (DOS over host folders, video, keyboard, mouse driver, printers, timer and
// speaker), each with its own controls for tests and front-ends. The routines see it
// only as the Platform.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "frame/platform.h"
#include "pc/board.h"

namespace pcbas {

class Dos;
class Keyboard;
class MouseDriver;
class Printers;
class TimerSpeaker;
class Video;

class VirtualPc final : public Platform {
 public:
  // A colour VGA in mode 3, DOS 5.0, model byte FCh, a two-button mouse, three printer
  // ports, drive C: mapped to the process's working folder, host clock.
  VirtualPc();
  ~VirtualPc() override;
  VirtualPc(const VirtualPc&) = delete;
  VirtualPc& operator=(const VirtualPc&) = delete;
  // Back to the state a new VirtualPc has, with its memory cleared where it may have
  // been written rather than made anew: a fuzzer or benchmark that needs a fresh PC for
  // every run pays for what the run changed. What the host attached stays: the idle
  // hook, the speaker's observer, the key filter and which logs are kept (emptied). References to the devices taken
  // before are no longer valid.
  void reset();
  // All of memory as it stands, for checks that nothing was stored where it must not be.
  std::span<const uint8_t> memory() const;

  // --- The devices ---
  Dos& dos() { return *dos_; }
  const Dos& dos() const { return *dos_; }
  Video& video() { return *video_; }
  const Video& video() const { return *video_; }
  Keyboard& keyboard() { return *keyboard_; }
  const Keyboard& keyboard() const { return *keyboard_; }
  MouseDriver& mouse() { return *mouse_; }
  const MouseDriver& mouse() const { return *mouse_; }
  Printers& printers() { return *printers_; }
  const Printers& printers() const { return *printers_; }
  TimerSpeaker& speaker() { return *speaker_; }
  const TimerSpeaker& speaker() const { return *speaker_; }

  // --- The machine ---
  void set_model_byte(uint8_t model);  // at F000:FFFE
  // Every port write (and every read) with its virtual time, the latest kPortLogLimit,
  // kept once a test asks; port_log() without having asked throws.
  void keep_port_log(bool on);
  std::vector<PortEvent> port_log() const;
  void clear_port_log();
  uint64_t virtual_time_ns() const;
  uint64_t cli_count() const;
  uint64_t sti_count() const;
  // How many times each service was called.
  uint64_t calls(Service s) const;
  void clear_calls();

  // The idle seam. Every polling service calls its hook: a key peek or read that finds
  // the keyboard empty, every mouse query (functions 3, 5 and 6), every countdown loop,
  // and every growth step a box or table draws. The hook returns false when no input can
  // ever come any more; the answer counts for key polls and mouse queries only. Without
  // a hook, a key poll that finds nothing is the end of input. A host Session holds the
  // hook and hands the waits to its input sources; a test of the PC alone may set it.
  void set_idle_hook(IdleHook hook);
  // At the end of input the PC gives Esc to whatever polls the keyboard, so a polling
  // loop always ends; kEndedPollLimit polls after that it fails anyway. kFail makes the
  // first poll after the end throw InputEnded.
  using EndOfInput = pcbas::EndOfInput;
  void set_end_of_input(EndOfInput mode);
  // Polls that met the end of input so far.
  uint64_t ended_polls() const;

  // --- Platform ---
  uint8_t peek8(uint16_t seg, uint16_t off) override;
  void poke8(uint16_t seg, uint16_t off, uint8_t value) override;
  VideoRamWindow video_ram() override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  void cli() override;
  void sti() override;
  bool interrupts_enabled() override;
  void delay_loop(uint32_t iterations) override;
  void cpu_work(uint32_t ns) override;
  VideoMode video_get_mode() override;
  CursorInfo video_get_cursor(uint8_t page) override;
  void video_set_cursor(uint8_t page, uint8_t row, uint8_t column) override;
  void video_set_cursor_shape(uint8_t start, uint8_t end) override;
  void video_ega_info(uint8_t& colour_mono) override;
  uint16_t kbd_read() override;
  bool kbd_peek(uint16_t& key) override;
  uint8_t kbd_flags() override;
  void kbd_click(uint8_t on) override;
  uint16_t kbd_read_extended() override;
  bool kbd_peek_extended(uint16_t& key) override;
  uint16_t kbd_flags_extended() override;
  uint8_t printer_write(uint16_t port, uint8_t ch) override;
  uint8_t printer_init(uint16_t port) override;
  uint8_t printer_status(uint16_t port) override;
  DosVersion dos_version() override;
  FindRecord* dos_get_dta() override;
  void dos_set_dta(FindRecord* area) override;
  uint8_t dos_current_drive() override;
  uint8_t dos_select_drive(uint8_t drive) override;
  uint16_t dos_get_current_directory(uint8_t drive, char (&path)[64]) override;
  uint16_t dos_change_directory(std::string_view path) override;
  uint16_t dos_find_first(std::string_view pattern, uint16_t attributes) override;
  uint16_t dos_find_next() override;
  DosDate dos_get_date() override;
  DosTime dos_get_time() override;
  uint16_t dos_make_directory(std::string_view path) override;
  uint16_t dos_remove_directory(std::string_view path) override;
  uint16_t dos_create(std::string_view path, uint16_t attributes, uint16_t& handle) override;
  uint16_t dos_open(std::string_view path, uint8_t mode, uint16_t& handle) override;
  uint16_t dos_close(uint16_t handle) override;
  uint16_t dos_read(uint16_t handle, std::span<uint8_t> buffer, size_t& count) override;
  uint16_t dos_write(uint16_t handle, std::span<const uint8_t> bytes, size_t& count) override;
  uint16_t dos_delete(std::string_view path) override;
  uint16_t dos_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) override;
  uint16_t dos_get_attributes(std::string_view path, uint16_t& attributes) override;
  uint16_t dos_set_attributes(std::string_view path, uint16_t attributes) override;
  uint16_t dos_rename(std::string_view from, std::string_view to) override;
  uint16_t dos_get_file_time(uint16_t handle, uint16_t& date, uint16_t& time) override;
  uint16_t dos_set_file_time(uint16_t handle, uint16_t date, uint16_t time) override;
  uint16_t dos_create_temp(std::string_view folder, uint16_t attributes, uint16_t& handle, char (&name)[13]) override;
  uint16_t dos_create_new(std::string_view path, uint16_t attributes, uint16_t& handle) override;
  uint16_t dos_commit(uint16_t handle) override;
  void mouse_reset(int16_t& buttons) override;
  void mouse_show() override;
  void mouse_hide() override;
  void mouse_get_state(int16_t& buttons, int16_t& x, int16_t& y) override;
  void mouse_set_position(int16_t x, int16_t y) override;
  void mouse_press_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                        int16_t& y) override;
  void mouse_release_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                          int16_t& y) override;
  void mouse_x_range(int16_t min, int16_t max) override;
  void mouse_y_range(int16_t min, int16_t max) override;
  void mouse_text_pointer(uint16_t type, uint16_t screen_mask, uint16_t pointer_mask) override;
  void mouse_motion(int16_t& x, int16_t& y) override;
  void mouse_mickey_ratio(int16_t x, int16_t y) override;
  void mouse_exclusion_area(int16_t left, int16_t top, int16_t right, int16_t bottom) override;
  void mouse_double_speed(int16_t threshold) override;
  void mouse_set_sensitivity(int16_t x, int16_t y, int16_t threshold) override;
  void mouse_get_sensitivity(int16_t& x, int16_t& y, int16_t& threshold) override;
  void mouse_set_page(int16_t page) override;
  void mouse_get_page(int16_t& page) override;
  void mouse_software_reset(int16_t& status, int16_t& buttons) override;
  void mouse_version(uint16_t& version, uint8_t& type, uint8_t& irq) override;
  void mouse_hot_spot(int16_t& counter, int16_t& x, int16_t& y, int16_t& type) override;
  void growth_step() override;

 private:
  struct State;
  void init();
  [[gnu::noinline]] uint8_t in_general(uint16_t port);
  [[gnu::noinline]] void out_general(uint16_t port, uint8_t value);
  std::unique_ptr<State> s_;
  // The devices of *s_, reached without a call.
  Dos* dos_ = nullptr;
  Video* video_ = nullptr;
  Keyboard* keyboard_ = nullptr;
  MouseDriver* mouse_ = nullptr;
  Printers* printers_ = nullptr;
  TimerSpeaker* speaker_ = nullptr;
};

}  // namespace pcbas
