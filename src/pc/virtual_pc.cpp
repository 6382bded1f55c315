// The machine as a whole: the board and its devices put together, the memory map, the
// ports and CPU, and the BIOS, DOS and mouse driver services counted and handed to the
// device that keeps them.
#include "pc/virtual_pc.h"

#include <algorithm>
#include <system_error>

#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/ports.h"
#include "pc/printers.h"
#include "pc/timer_speaker.h"
#include "pc/video.h"

namespace pcbas {

namespace {

// A real-mode address is the segment times 16 plus the offset: B800:00A0 gives B8000h + A0h =
// B80A0h. The mask wraps sums past the end of memory round to its start, which works because
// kMemorySize is a power of two.
uint32_t linear(uint16_t seg, uint16_t off) {
  return ((static_cast<uint32_t>(seg) << 4) + off) & (kMemorySize - 1);
}

}  // namespace

// The devices hold on to the board and to each other, so the whole is made at once and
// never moved.
struct VirtualPc::State {
  State() = default;
  // Takes over a block the caller has already cleared; reset() uses this to keep its allocation.
  explicit State(std::vector<uint8_t> zeroed) : board(std::move(zeroed)) {}
  // Deleting the copies also keeps the compiler from supplying moves, so the references the
  // devices hold to their neighbours cannot be left pointing at an old State.
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Members are built in the order they are declared, and each device binds to ones above it: the
  // speaker and video to board and ports, the keyboard to the speaker, the mouse to the keyboard
  // and video. Moving one up past something it takes would hand it an object not yet built.
  Board board;
  PortTable ports;
  TimerSpeaker speaker{board, ports};
  Video video{board, ports};
  Keyboard keyboard{board, speaker};
  MouseDriver mouse{board, keyboard, video};
  Printers printers{board};
  Dos dos;

  // The virtual interrupt flag. It is a record for interrupts_enabled() to report; no code here
  // holds anything back while it is false.
  bool interrupts = true;
  uint64_t cli_count = 0, sti_count = 0;
};

VirtualPc::VirtualPc() : s_(std::make_unique<State>()) {
  init();
}

// Brings a new State to its power-on settings. Both the constructor and reset() end here, so a
// default set in this method holds after either.
void VirtualPc::init() {
  // These pointers lead into *s_, so they must be taken again each time s_ is replaced; the device
  // accessors and the short port paths use them without looking at s_.
  dos_ = &s_->dos;
  video_ = &s_->video;
  keyboard_ = &s_->keyboard;
  mouse_ = &s_->mouse;
  printers_ = &s_->printers;
  speaker_ = &s_->speaker;
  // The board's memory stays where it is until the next reset, which comes back here.
  set_direct_screen(s_->board.mem.data() + 0x400, s_->video.ram());
  // Stored straight into memory because poke8 ignores addresses from kRomBase up. As it runs on
  // each reset, a model set by set_model_byte does not outlast one.
  s_->board.mem[kModelByteAddress] = 0xFC;
  s_->video.set_monochrome_equipment(false);
  for (int p = 0; p < kPrinterPorts; ++p) s_->printers.set_present(p, true);
  // Mode 3 puts the text pages at B8000h, the colour adapter's half of the window, and fills in
  // the BIOS data area that reset() has just wiped.
  s_->video.set_mode(3);
  // With an error code, current_path reports failure instead of throwing, so a process without a
  // usable working folder still gets a PC, just with no drive C: mapped here. The folder is looked
  // up anew on each reset.
  std::error_code ec;
  auto here = std::filesystem::current_path(ec);
  if (!ec) s_->dos.map_drive('C', here);
}

// Defined here because destroying the unique_ptr needs the full State, which the header merely
// declares.
VirtualPc::~VirtualPc() = default;

// Rescues the memory block and the host's attachments from the old State, clears the parts that
// may be dirty, builds a new State around the block and runs init(). Settings not saved here, such
// as the end-of-input mode, go back to their defaults.
void VirtualPc::reset() {
  Board& board = s_->board;
  // Moving the vector out saves allocating and zeroing all of memory again. From here until the
  // new State exists the board has no memory, so no device may be used in between.
  std::vector<uint8_t> mem = std::move(board.mem);
  // Everything but poke8 and the keyboard ring (which mark the pages they write) writes
  // only the BIOS data area, the video window and the ROM.
  auto clear = [&](uint32_t from, uint32_t to) {
    std::fill(mem.begin() + from, mem.begin() + to, uint8_t{0});
  };
  // The lowest page holds the BIOS data area at 400h, which the devices write without marking.
  clear(0, Board::kPageSize);
  // Covers the video window, whose writers go through a VideoRamWindow and so bypass the page
  // marks.
  clear(0xA0000, 0xC0000);
  clear(kMemorySize - Board::kPageSize, kMemorySize);
  // The marks use the same division as poke8: page n stands for bytes n * kPageSize up to, but not
  // including, (n + 1) * kPageSize.
  for (uint32_t page = 0; page < board.written.size(); ++page)
    if (board.written[page]) clear(page * Board::kPageSize, (page + 1) * Board::kPageSize);
  // All that is to survive must be taken out before s_ is assigned, since that destroys the old
  // board, keyboard and speaker.
  IdleHook idle = std::move(board.idle);
  SpeakerObserver* observer = board.observer;
  KeyFilter filter = s_->keyboard.filter();
  const bool port_log = board.log.kept(), events = s_->speaker.events_kept();
  // The old State dies on this line and the reference named board dangles afterwards, which is why
  // the lines below go through s_->board.
  s_ = std::make_unique<State>(std::move(mem));
  s_->board.idle = std::move(idle);
  s_->board.observer = observer;
  s_->keyboard.set_filter(std::move(filter));
  s_->board.log.keep(port_log);
  s_->speaker.keep_events(events);
  init();
}

// A live view, not a snapshot: later writes show through it. Take it again after a reset.
std::span<const uint8_t> VirtualPc::memory() const {
  return s_->board.mem;
}

// --- The machine ---

void VirtualPc::set_model_byte(uint8_t model) {
  s_->board.mem[kModelByteAddress] = model;
}

void VirtualPc::keep_port_log(bool on) {
  s_->board.log.keep(on);
}
// The events come back by value, so the result stays as it was while the log goes on growing.
std::vector<PortEvent> VirtualPc::port_log() const {
  return s_->board.log.items();
}
void VirtualPc::clear_port_log() {
  s_->board.log.clear();
}
uint64_t VirtualPc::virtual_time_ns() const {
  return s_->board.time_ns;
}
uint64_t VirtualPc::cli_count() const {
  return s_->cli_count;
}
uint64_t VirtualPc::sti_count() const {
  return s_->sti_count;
}

// A value outside the table of counters yields 0 rather than reading past its end.
uint64_t VirtualPc::calls(Service s) const {
  auto i = static_cast<size_t>(s);
  return i < s_->board.calls.size() ? s_->board.calls[i] : 0;
}

// Clears the service counters alone; the cli and sti counts run on until a reset.
void VirtualPc::clear_calls() {
  s_->board.calls.fill(0);
}

// The hook runs in the middle of calls on the current State, so it must not call reset(), which
// would destroy that State beneath them.
void VirtualPc::set_idle_hook(IdleHook hook) {
  s_->board.idle = std::move(hook);
}

void VirtualPc::set_end_of_input(EndOfInput mode) {
  s_->board.end = mode;
}

uint64_t VirtualPc::ended_polls() const {
  return s_->board.ended_polls;
}

// --- Memory ---

uint8_t VirtualPc::peek8(uint16_t seg, uint16_t off) {
  return s_->board.mem[linear(seg, off)];
}

void VirtualPc::poke8(uint16_t seg, uint16_t off, uint8_t value) {
  uint32_t a = linear(seg, off);
  // Writes from kRomBase up are dropped silently, as on real ROM, while peek8 reads there freely.
  if (a < kRomBase) {
    s_->board.mem[a] = value;
    // Without this mark reset() would pass the page over, and the byte would turn up in the next
    // run.
    s_->board.written[a / Board::kPageSize] = true;
  }
}

VideoRamWindow VirtualPc::video_ram() {
  return s_->video.ram();
}

// --- Ports and CPU ---

// The speaker's port 61h and channel 2's data port, while nobody keeps the log or waits
// for the time an access takes, go straight to the speaker: a sweep uses them at every
// step. The rest, and the speaker's ports otherwise, take the general path.
uint8_t VirtualPc::in(uint16_t port) {
  Board& b = s_->board;
  // Just reads of port 61h take this short way; writes to it go through out_general. The value is
  // read before the time moves on, in step with in_general, where the device answers before
  // log_port.
  if (port == kPortSpeaker && b.unheeded_access()) [[likely]] {
    const uint8_t v = speaker_->read_control();
    b.time_ns += kPortAccessNs;
    return v;
  }
  return in_general(port);
}

void VirtualPc::out(uint16_t port, uint8_t value) {
  Board& b = s_->board;
  // Here the time moves on before the speaker gets the value, matching out_general, which calls
  // log_port before the device. Keep the two paths in the same order, or turning the log on would
  // shift the sound.
  if (port == kPortTimer2 && b.unheeded_access()) [[likely]] {
    b.time_ns += kPortAccessNs;
    speaker_->write_data(value);
    return;
  }
  out_general(port, value);
}

uint8_t VirtualPc::in_general(uint16_t port) {
  // A port no device answers reads as FFh, like an undriven bus.
  uint8_t v = 0xFF;
  if (TimerSpeaker::answers(port)) {
    v = speaker_->port_read(port);
  } else if (PortDevice* d = s_->ports.device(port)) {
    // A read can change the device: each one of 3DAh takes the next reading of the retrace script.
    // So ask once and log the value obtained.
    v = d->port_read(port);
  }
  s_->board.log_port(port, v, false);
  return v;
}

void VirtualPc::out_general(uint16_t port, uint8_t value) {
  // Logged before delivery, so a write to a port without a device still appears in the log, though
  // it has no other effect.
  s_->board.log_port(port, value, true);
  if (TimerSpeaker::answers(port)) {
    speaker_->port_write(port, value);
  } else if (PortDevice* d = s_->ports.device(port)) {
    d->port_write(port, value);
  }
}

// Counts calls, not changes of state, and does not nest: cli, cli, sti leaves interrupts enabled
// with counts of 2 and 1.
void VirtualPc::cli() {
  s_->interrupts = false;
  ++s_->cli_count;
}

void VirtualPc::sti() {
  s_->interrupts = true;
  ++s_->sti_count;
}

bool VirtualPc::interrupts_enabled() {
  return s_->interrupts;
}

void VirtualPc::delay_loop(uint32_t iterations) {
  // Widened before multiplying, as a 32-bit product could overflow: 3,000,000,000 iterations at,
  // say, 2 ns make 6,000,000,000. The time passes first, so the idle hook sees the clock after the
  // delay.
  s_->board.pass_time(static_cast<uint64_t>(iterations) * kLoopIterationNs);
  s_->board.tell(Idle::kDelay);
}

void VirtualPc::cpu_work(uint32_t ns) {
  // Passes time without telling the idle hook, unlike delay_loop; growth_step does the reverse.
  s_->board.pass_time(ns);
}

void VirtualPc::growth_step() {
  s_->board.tell(Idle::kGrowthStep);
}

// --- Video BIOS ---

VideoMode VirtualPc::video_get_mode() {
  s_->board.count(Service::kVideoGetMode);
  // Answered from the BIOS data area, not the adapter's own mode, so a program that changes those
  // bytes changes this answer.
  return s_->video.get_mode();
}

CursorInfo VirtualPc::video_get_cursor(uint8_t page) {
  s_->board.count(Service::kVideoGetCursor);
  // Page 2, for example, reads its column at 54h and its row at 55h of the data area. Pages from 8
  // up give 0, 0 with the shape, which all pages share.
  return s_->video.get_cursor(page);
}

void VirtualPc::video_set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  s_->board.count(Service::kVideoSetCursor);
  // A page from 8 up is ignored, yet the call has been counted. Row and column are stored
  // unchecked.
  s_->video.set_cursor(page, row, column);
}

void VirtualPc::video_set_cursor_shape(uint8_t start, uint8_t end) {
  s_->board.count(Service::kVideoSetCursorShape);
  // The end goes in the low byte and the start in the high one: start 6 and end 7 make the word
  // 0607h.
  s_->video.set_cursor_shape(start, end);
}

void VirtualPc::video_ega_info(uint8_t& colour_mono) {
  s_->board.count(Service::kVideoEgaInfo);
  s_->video.ega_info(colour_mono);
}

// --- Keyboard BIOS ---

uint16_t VirtualPc::kbd_read() {
  // Counted before the keyboard is asked, so a read that throws InputEnded still shows in the
  // count.
  s_->board.count(Service::kKbdRead);
  return s_->keyboard.read();
}

bool VirtualPc::kbd_peek(uint16_t& key) {
  s_->board.count(Service::kKbdPeek);
  return s_->keyboard.peek(key);
}

uint8_t VirtualPc::kbd_flags() {
  s_->board.count(Service::kKbdFlags);
  return s_->keyboard.shift_flags();
}

void VirtualPc::kbd_click(uint8_t on) {
  s_->board.count(Service::kKbdClick);
  s_->keyboard.set_click(on);
}

uint16_t VirtualPc::kbd_read_extended() {
  s_->board.count(Service::kKbdReadExtended);
  return s_->keyboard.read_extended();
}

bool VirtualPc::kbd_peek_extended(uint16_t& key) {
  s_->board.count(Service::kKbdPeekExtended);
  return s_->keyboard.peek_extended(key);
}

uint16_t VirtualPc::kbd_flags_extended() {
  s_->board.count(Service::kKbdFlagsExtended);
  return s_->keyboard.extended_shift_flags();
}

// --- Printer BIOS ---

uint8_t VirtualPc::printer_write(uint16_t port, uint8_t ch) {
  s_->board.count(Service::kPrinterWrite);
  return s_->printers.write(port, ch);
}

uint8_t VirtualPc::printer_init(uint16_t port) {
  s_->board.count(Service::kPrinterInit);
  return s_->printers.init(port);
}

uint8_t VirtualPc::printer_status(uint16_t port) {
  s_->board.count(Service::kPrinterStatus);
  return s_->printers.status(port);
}

// --- DOS ---

DosVersion VirtualPc::dos_version() {
  // The DOS services share one counter: an open, a read and a close add 3 to kDos, with no telling
  // which was which.
  s_->board.count(Service::kDos);
  return s_->dos.version();
}

FindRecord* VirtualPc::dos_get_dta() {
  s_->board.count(Service::kDos);
  return s_->dos.get_dta();
}

void VirtualPc::dos_set_dta(FindRecord* area) {
  s_->board.count(Service::kDos);
  s_->dos.set_dta(area);
}

uint8_t VirtualPc::dos_current_drive() {
  s_->board.count(Service::kDos);
  return s_->dos.current_drive();
}

uint8_t VirtualPc::dos_select_drive(uint8_t drive) {
  s_->board.count(Service::kDos);
  return s_->dos.select_drive(drive);
}

// Taking the array by reference makes the compiler refuse a buffer of any size but 64 bytes.
uint16_t VirtualPc::dos_get_current_directory(uint8_t drive, char (&path)[64]) {
  s_->board.count(Service::kDos);
  return s_->dos.get_current_directory(drive, path);
}

uint16_t VirtualPc::dos_change_directory(std::string_view path) {
  s_->board.count(Service::kDos);
  return s_->dos.change_directory(path);
}

uint16_t VirtualPc::dos_find_first(std::string_view pattern, uint16_t attributes) {
  s_->board.count(Service::kDos);
  return s_->dos.find_first(pattern, attributes);
}

uint16_t VirtualPc::dos_find_next() {
  s_->board.count(Service::kDos);
  return s_->dos.find_next();
}

DosDate VirtualPc::dos_get_date() {
  s_->board.count(Service::kDos);
  return s_->dos.get_date();
}

DosTime VirtualPc::dos_get_time() {
  s_->board.count(Service::kDos);
  return s_->dos.get_time();
}

// DOS files by handle.

uint16_t VirtualPc::dos_make_directory(std::string_view path) {
  s_->board.count(Service::kDos);
  return s_->dos.make_directory(path);
}

uint16_t VirtualPc::dos_remove_directory(std::string_view path) {
  s_->board.count(Service::kDos);
  return s_->dos.remove_directory(path);
}

uint16_t VirtualPc::dos_create(std::string_view path, uint16_t attributes, uint16_t& handle) {
  s_->board.count(Service::kDos);
  return s_->dos.create(path, attributes, handle);
}

uint16_t VirtualPc::dos_open(std::string_view path, uint8_t mode, uint16_t& handle) {
  s_->board.count(Service::kDos);
  return s_->dos.open(path, mode, handle);
}

uint16_t VirtualPc::dos_close(uint16_t handle) {
  s_->board.count(Service::kDos);
  return s_->dos.close(handle);
}

// The byte count has its own size_t because it could exceed 65,535, the most the 16-bit result can
// hold.
uint16_t VirtualPc::dos_read(uint16_t handle, std::span<uint8_t> buffer, size_t& count) {
  s_->board.count(Service::kDos);
  return s_->dos.read(handle, buffer, count);
}

uint16_t VirtualPc::dos_write(uint16_t handle, std::span<const uint8_t> bytes, size_t& count) {
  s_->board.count(Service::kDos);
  return s_->dos.write(handle, bytes, count);
}

uint16_t VirtualPc::dos_delete(std::string_view path) {
  s_->board.count(Service::kDos);
  return s_->dos.remove(path);
}

uint16_t VirtualPc::dos_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
  s_->board.count(Service::kDos);
  return s_->dos.seek(handle, origin, offset, position);
}

uint16_t VirtualPc::dos_get_attributes(std::string_view path, uint16_t& attributes) {
  s_->board.count(Service::kDos);
  return s_->dos.get_attributes(path, attributes);
}

uint16_t VirtualPc::dos_set_attributes(std::string_view path, uint16_t attributes) {
  s_->board.count(Service::kDos);
  return s_->dos.set_attributes(path, attributes);
}

uint16_t VirtualPc::dos_rename(std::string_view from, std::string_view to) {
  s_->board.count(Service::kDos);
  return s_->dos.rename(from, to);
}

uint16_t VirtualPc::dos_get_file_time(uint16_t handle, uint16_t& date, uint16_t& time) {
  s_->board.count(Service::kDos);
  return s_->dos.get_file_time(handle, date, time);
}

uint16_t VirtualPc::dos_set_file_time(uint16_t handle, uint16_t date, uint16_t time) {
  s_->board.count(Service::kDos);
  return s_->dos.set_file_time(handle, date, time);
}

// The 13 characters fit an 8.3 name: 8 + 1 + 3, and the closing zero.
uint16_t VirtualPc::dos_create_temp(std::string_view folder, uint16_t attributes, uint16_t& handle, char (&name)[13]) {
  s_->board.count(Service::kDos);
  return s_->dos.create_temp(folder, attributes, handle, name);
}

uint16_t VirtualPc::dos_create_new(std::string_view path, uint16_t attributes, uint16_t& handle) {
  s_->board.count(Service::kDos);
  return s_->dos.create_new(path, attributes, handle);
}

uint16_t VirtualPc::dos_commit(uint16_t handle) {
  s_->board.count(Service::kDos);
  return s_->dos.commit(handle);
}

// --- Mouse driver ---

void VirtualPc::mouse_reset(int16_t& buttons) {
  s_->board.count(Service::kMouseReset);
  s_->mouse.reset_driver(buttons);
}

void VirtualPc::mouse_show() {
  s_->board.count(Service::kMouseShow);
  s_->mouse.show();
}

void VirtualPc::mouse_hide() {
  s_->board.count(Service::kMouseHide);
  s_->mouse.hide();
}

void VirtualPc::mouse_get_state(int16_t& buttons, int16_t& x, int16_t& y) {
  s_->board.count(Service::kMouseGetState);
  s_->mouse.get_state(buttons, x, y);
}

void VirtualPc::mouse_set_position(int16_t x, int16_t y) {
  s_->board.count(Service::kMouseSetPosition);
  s_->mouse.set_position(x, y);
}

void VirtualPc::mouse_press_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                                 int16_t& y) {
  s_->board.count(Service::kMousePressInfo);
  // Several arguments share the type int16_t, so the compiler would not notice two of them
  // swapped; keep the order the driver expects.
  s_->mouse.press_info(button, buttons, count, x, y);
}

void VirtualPc::mouse_release_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                                   int16_t& y) {
  s_->board.count(Service::kMouseReleaseInfo);
  s_->mouse.release_info(button, buttons, count, x, y);
}

void VirtualPc::mouse_x_range(int16_t min, int16_t max) {
  s_->board.count(Service::kMouseXRange);
  s_->mouse.x_range(min, max);
}

void VirtualPc::mouse_y_range(int16_t min, int16_t max) {
  s_->board.count(Service::kMouseYRange);
  s_->mouse.y_range(min, max);
}

void VirtualPc::mouse_text_pointer(uint16_t type, uint16_t screen_mask, uint16_t pointer_mask) {
  s_->board.count(Service::kMouseTextPointer);
  s_->mouse.text_pointer(type, screen_mask, pointer_mask);
}

void VirtualPc::mouse_motion(int16_t& x, int16_t& y) {
  s_->board.count(Service::kMouseMotion);
  s_->mouse.motion(x, y);
}

void VirtualPc::mouse_mickey_ratio(int16_t x, int16_t y) {
  s_->board.count(Service::kMouseMickeyRatio);
  s_->mouse.mickey_ratio(x, y);
}

void VirtualPc::mouse_exclusion_area(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  s_->board.count(Service::kMouseExclusion);
  s_->mouse.exclude(left, top, right, bottom);
}

void VirtualPc::mouse_double_speed(int16_t threshold) {
  s_->board.count(Service::kMouseDoubleSpeed);
  s_->mouse.set_double_speed(threshold);
}

void VirtualPc::mouse_set_sensitivity(int16_t x, int16_t y, int16_t threshold) {
  s_->board.count(Service::kMouseSetSensitivity);
  s_->mouse.set_sensitivity(x, y, threshold);
}

void VirtualPc::mouse_get_sensitivity(int16_t& x, int16_t& y, int16_t& threshold) {
  s_->board.count(Service::kMouseGetSensitivity);
  s_->mouse.sensitivity(x, y, threshold);
}

void VirtualPc::mouse_set_page(int16_t page) {
  s_->board.count(Service::kMouseSetPage);
  s_->mouse.set_page(page);
}

void VirtualPc::mouse_get_page(int16_t& page) {
  s_->board.count(Service::kMouseGetPage);
  s_->mouse.page(page);
}

void VirtualPc::mouse_software_reset(int16_t& status, int16_t& buttons) {
  // Has a counter apart from mouse_reset's, so a test can tell which of the two resets a routine
  // used.
  s_->board.count(Service::kMouseSoftwareReset);
  s_->mouse.software_reset(status, buttons);
}

void VirtualPc::mouse_version(uint16_t& version, uint8_t& type, uint8_t& irq) {
  s_->board.count(Service::kMouseVersion);
  s_->mouse.version(version, type, irq);
}

void VirtualPc::mouse_hot_spot(int16_t& counter, int16_t& x, int16_t& y, int16_t& type) {
  s_->board.count(Service::kMouseHotSpot);
  s_->mouse.hot_spot(counter, x, y, type);
}

}  // namespace pcbas
