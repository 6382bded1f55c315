// The machine as a whole: memory map, ports, CPU, clock, printers and the call counters.
#include <chrono>
#include <ctime>
#include <system_error>

#include "pc/pc_state.h"

namespace pcbas {

namespace {

uint32_t linear(uint16_t seg, uint16_t off) {
  return ((static_cast<uint32_t>(seg) << 4) + off) & (kMemorySize - 1);
}

uint8_t weekday_of(const DosDate& d) {
  using namespace std::chrono;
  year_month_day ymd{year{d.year}, month{d.month}, day{d.day}};
  if (!ymd.ok()) return d.weekday;
  return static_cast<uint8_t>(weekday{sys_days{ymd}}.c_encoding());
}

}  // namespace

VirtualPc::VirtualPc() : s_(std::make_unique<State>()) {
  s_->dta = &s_->default_dta;
  s_->mem[0xFFFFE] = 0xFC;
  set_monochrome_equipment(false);
  for (int p = 0; p < kPrinterPorts; ++p) set_printer_present(p, true);
  set_video_mode(3);
  std::error_code ec;
  auto here = std::filesystem::current_path(ec);
  if (!ec) map_drive('C', here);
}

VirtualPc::~VirtualPc() = default;

// --- Memory ---

uint8_t VirtualPc::peek8(uint16_t seg, uint16_t off) {
  return s_->mem[linear(seg, off)];
}

void VirtualPc::poke8(uint16_t seg, uint16_t off, uint8_t value) {
  uint32_t a = linear(seg, off);
  if (a < kRomBase) s_->mem[a] = value;
}

VideoRamWindow VirtualPc::video_ram() {
  return {kVideoBase, s_->mem.data() + kVideoBase, kVideoSize};
}

// --- Ports and CPU ---

uint8_t VirtualPc::in(uint16_t port) {
  uint8_t v = 0xFF;
  switch (port) {
    case kPortSpeaker:
      v = s_->speaker.port61();
      break;
    case kPortTimer2:
      v = s_->speaker.read_data();
      break;
    case kPortCgaStatus:
      v = s_->video.status();
      break;
    default:
      break;
  }
  s_->log_port(port, v, false);
  return v;
}

void VirtualPc::out(uint16_t port, uint8_t value) {
  s_->log_port(port, value, true);
  switch (port) {
    case kPortSpeaker:
      s_->speaker.write_control(value, s_->time_ns);
      break;
    case kPortTimerMode:
      s_->speaker.write_mode(value, s_->time_ns);
      break;
    case kPortTimer2:
      s_->speaker.write_data(value, s_->time_ns);
      break;
    default:
      break;
  }
}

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
  s_->pass_time(static_cast<uint64_t>(iterations) * kLoopIterationNs);
  if (s_->idle) s_->idle(*this, Idle::kDelay);
}

void VirtualPc::cpu_work(uint32_t ns) {
  s_->pass_time(ns);
}

// --- Clock ---

DosDate VirtualPc::dos_get_date() {
  s_->count(Service::kDos);
  if (s_->fixed_date) return *s_->fixed_date;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint8_t>(tm.tm_mon + 1),
          static_cast<uint8_t>(tm.tm_mday), static_cast<uint8_t>(tm.tm_wday)};
}

DosTime VirtualPc::dos_get_time() {
  s_->count(Service::kDos);
  if (s_->fixed_time) return *s_->fixed_time;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  return {static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min),
          static_cast<uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec),
          static_cast<uint8_t>(ms.count() / 10)};
}

void VirtualPc::set_clock(DosDate date, DosTime time) {
  // DOS derives the weekday from the date, so a test need not work it out.
  date.weekday = weekday_of(date);
  s_->fixed_date = date;
  s_->fixed_time = time;
}

void VirtualPc::use_host_clock() {
  s_->fixed_date.reset();
  s_->fixed_time.reset();
}

// --- Script API: machine, ports, counters ---

void VirtualPc::set_model_byte(uint8_t model) {
  s_->mem[0xFFFFE] = model;
}

void VirtualPc::set_dos_version(uint8_t major, uint8_t minor) {
  s_->version = {major, minor};
}

const std::vector<PortEvent>& VirtualPc::port_log() const {
  return s_->log;
}
void VirtualPc::clear_port_log() {
  s_->log.clear();
}
uint8_t VirtualPc::speaker_port() const {
  return s_->speaker.port61();
}
uint16_t VirtualPc::timer2_divisor() const {
  return s_->speaker.count();
}
uint8_t VirtualPc::timer_mode() const {
  return s_->speaker.mode();
}
const std::vector<SpeakerEvent>& VirtualPc::speaker_events() const {
  return s_->speaker.events();
}
void VirtualPc::clear_speaker_events() {
  s_->speaker.clear_events();
}
void VirtualPc::set_speaker_observer(SpeakerObserver* observer) {
  s_->speaker.set_observer(observer);
}
uint64_t VirtualPc::virtual_time_ns() const {
  return s_->time_ns;
}
uint64_t VirtualPc::cli_count() const {
  return s_->cli_count;
}
uint64_t VirtualPc::sti_count() const {
  return s_->sti_count;
}

uint64_t VirtualPc::calls(Service s) const {
  auto i = static_cast<size_t>(s);
  return i < s_->calls.size() ? s_->calls[i] : 0;
}

void VirtualPc::clear_calls() {
  s_->calls.fill(0);
}

}  // namespace pcbas
