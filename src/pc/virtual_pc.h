// The model PC the library runs on: memory, BIOS, DOS over host folders, ports and a
// mouse driver, all scriptable so tests and front-ends can drive it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/platform.h"
#include "frame/timing.h"
#include "frame/speaker_events.h"

namespace pcbas {

// Services the model counts, so a test can tell whether a routine called one.
enum class Service : int {
  kVideoGetMode,
  kVideoGetCursor,
  kVideoSetCursor,
  kVideoSetCursorShape,
  kVideoEgaInfo,
  kKbdRead,
  kKbdPeek,
  kKbdFlags,
  kKbdClick,
  kPrinterInit,
  kPrinterStatus,
  kMouseReset,
  kMouseShow,
  kMouseHide,
  kMouseGetState,
  kMouseSetPosition,
  kMousePressInfo,
  kMouseReleaseInfo,
  kMouseXRange,
  kMouseYRange,
  kDos,  // any interrupt 21h function
  kCount
};

struct PortEvent {
  uint64_t time_ns;  // virtual time of the access
  uint16_t port;
  uint8_t value;
  bool write;
};

struct Cell {
  uint8_t ch;
  uint8_t attr;
  bool operator==(const Cell&) const = default;
};

// The mouse driver's state, as the driver keeps it.
struct MouseDriverState {
  bool present;
  int16_t x, y;
  int16_t min_x, max_x, min_y, max_y;
  int16_t buttons;                            // bit 0 left, 1 right, 2 middle
  int16_t show_counter;                       // 0 = visible, below 0 = hidden
  std::array<uint16_t, 3> presses, releases;  // counted since the last query, by button
  std::array<int16_t, 3> press_x, press_y;    // where each button last went down
  std::array<int16_t, 3> release_x, release_y;
};

// Status port 3DAh behaviour: retrace bits on every read, never, or a repeating pattern.
struct RetraceScript {
  enum class Kind { kAlways, kNever, kPattern } kind = Kind::kPattern;
  std::vector<uint8_t> pattern = {0x00, 0x01, 0x09, 0x08};  // repeats
};

// Why a polling service came to the idle seam.
enum class Idle : uint8_t {
  kKeyPeek,     // keyboard 01h found no key
  kKeyRead,     // keyboard 00h waits for one
  kMouse,       // a mouse driver query
  kDelay,       // a countdown loop
  kGrowthStep,  // a box or table drew one growth step
};

// Thrown from a polling service when input has ended and the PC is set to fail, or the
// program kept polling long after it was given Esc.
struct InputEnded : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class VirtualPc final : public Platform {
 public:
  // A colour VGA in mode 3, DOS 5.0, model byte FCh, a two-button mouse, drive C:
  // mapped to the process's working folder, host clock.
  VirtualPc();
  ~VirtualPc() override;
  // Back to the state a new VirtualPc has, with its memory cleared where it may have
  // been written rather than made anew: a fuzzer or benchmark that needs a fresh PC for
  // every run pays for what the run changed.
  void reset();
  // All of memory as it stands, for checks that nothing was stored where it must not be.
  std::span<const uint8_t> memory() const;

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
  void growth_step() override;

  // --- Script API ---

  // Machine.
  void set_monochrome_equipment(bool mono);  // equipment word bits 4-5
  void set_ega_bios(bool answers);           // does 12h/10h answer (false: a CGA)
  void set_model_byte(uint8_t model);
  void set_dos_version(uint8_t major, uint8_t minor);

  // Video. Setting a mode clears its pages, selects page 0 and updates the BIOS data
  // area (columns, page offset). Modes 0-7 and graphics numbers such as 13h are known.
  void set_video_mode(uint8_t mode);
  void set_active_page(uint8_t page);
  uint8_t active_page() const;
  uint8_t video_mode() const;
  int text_columns() const;  // of the mode in force
  int text_rows() const;     // 25
  // The cell of the active page (or of the given page) at 0-based row and column.
  Cell cell(int row, int column) const;
  Cell cell_on_page(int page, int row, int column) const;
  // The active page's characters, one string of raw bytes per row.
  std::vector<std::string> screen_rows() const;
  // The same rows joined by '\n'.
  std::string screen_text() const;
  CursorInfo cursor() const;  // of the active page
  // Start/end scan lines of the cursor shape.
  std::pair<uint8_t, uint8_t> cursor_shape() const;

  // Keyboard. A name is a key of frame/bios_keys.h as bios_code() reads it: a single
  // character, or a key name with an optional "Shift+", "Ctrl+" or "Alt+" ("Enter",
  // "Ctrl+Left", "Alt+Del", "F12", "PgUp"). Returns false for an unknown name.
  void push_key(uint8_t ch, uint8_t scan);
  bool push_key(std::string_view name);
  void push_text(std::string_view text);  // each byte as its key; '\n' as Enter
  size_t pending_keys() const;
  void clear_keys();
  void set_shift_flags(uint8_t flags);  // the whole byte at 0040:0017
  void set_shift_flag(uint8_t mask, bool on);
  uint8_t shift_flags() const;
  std::optional<bool> keyboard_click() const;  // last 04h request, if any

  // The idle seam. Every polling service calls the hook: a key peek or read that finds
  // the keyboard empty, every mouse query (functions 3, 5 and 6), every countdown loop,
  // and every growth step a box or table draws. A front-end waits there for real input
  // and shows the screen; a ScriptPlayer feeds its next step. The hook returns false
  // when no input can ever come any more; the answer counts for key polls and mouse
  // queries only. Without a hook, a key poll that finds nothing is the end of input.
  using IdleHook = std::function<bool(VirtualPc&, Idle)>;
  void set_idle_hook(IdleHook hook);
  // At the end of input the PC gives Esc to whatever polls the keyboard, so a polling
  // loop always ends; kEndedPollLimit polls after that it fails anyway. kFail makes the
  // first poll after the end throw InputEnded, for a test that must not run dry.
  enum class EndOfInput : uint8_t { kEsc, kFail };
  void set_end_of_input(EndOfInput mode);
  static constexpr uint32_t kEndedPollLimit = 1u << 16;
  // Polls that met the end of input so far.
  uint64_t ended_polls() const;

  // Mouse. The driver clamps to its ranges and counts presses and releases.
  void set_mouse_present(bool present);
  void set_mouse_button_report(int16_t buttons);  // what reset reports: 2, 3, or -1
  // The physical mouse: moves are clamped to the driver's ranges; a press or release
  // counts only when the button changes. Buttons outside 0-2 are ignored.
  void mouse_move(int16_t x, int16_t y);
  void mouse_button(int button, bool down);  // 0 left, 1 right, 2 middle
  // Moves the mouse over a 0-based text cell of the current mode, taken at the screen's
  // edge when it lies past it: where the driver reports a mouse over that cell.
  void mouse_move_to_cell(int row, int column);
  // The 0-based text cell under the driver's pointer position, in the current mode (it
  // may lie past the screen when the driver's ranges do).
  std::pair<int, int> mouse_cell() const;  // {row, column}
  // The driver leaves video RAM alone: a front-end draws the pointer when show_counter
  // is 0, so cells read back as the library wrote them.
  MouseDriverState mouse() const;

  // Clock.
  void set_clock(DosDate date, DosTime time);  // fixed
  void use_host_clock();

  // Drives. A drive is absent or mapped to a host folder; paths never leave it. A folder
  // that does not exist leaves the drive as it was. Host names that are not 8.3 names are
  // shown as BASIS~N.EXT; links leading outside the folder are not listed.
  void map_drive(char letter, const std::filesystem::path& folder);
  void unmap_drive(char letter);
  // The label a search with the volume attribute finds at the drive's root; "" for none.
  void set_volume_label(char letter, std::string_view label);
  // The host folder a drive is mapped to, if it is.
  std::optional<std::filesystem::path> drive_folder(char letter) const;

  // Printers 0-2.
  void set_printer_status(int port, uint8_t status);
  int printer_init_count(int port) const;
  // A missing port answers with the function number, as the BIOS does for a port
  // whose base address is 0 (init 01h, status 02h). All three are present at first.
  void set_printer_present(int port, bool present);

  // Ports: every write (and every read) is logged with its virtual time.
  void set_retrace(RetraceScript script);
  const std::vector<PortEvent>& port_log() const;
  void clear_port_log();
  uint8_t speaker_port() const;     // last value written to 61h
  uint16_t timer2_divisor() const;  // last divisor loaded into channel 2
  uint8_t timer_mode() const;       // last channel 2 command written to 43h
  uint64_t virtual_time_ns() const;

  // Speaker: the writes to 61h, 42h and 43h as events with their virtual times (bounded
  // like the port log), and one observer that sees them as they happen. With the
  // keyboard click on, each key pushed clicks the speaker.
  const std::vector<SpeakerEvent>& speaker_events() const;
  void clear_speaker_events();
  void set_speaker_observer(SpeakerObserver* observer);
  uint64_t cli_count() const;
  uint64_t sti_count() const;

  // How many times each service was called.
  uint64_t calls(Service s) const;
  void clear_calls();

  // Nanoseconds of virtual time per iteration of a countdown loop (frame/timing.h).
  static constexpr uint64_t kLoopIterationNs = pcbas::kLoopIterationNs;

 private:
  // The seam as the services use it: a key poll that found nothing, a mouse query.
  void idle_for_key(Idle why);
  void idle_for_mouse();
  void end_of_input();
  void init();

  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace pcbas
