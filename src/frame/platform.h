// The machine services the routines may use. Every DOS, BIOS, port, memory and mouse
// driver operation goes through here; nothing in the routines touches the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "frame/video_ram.h"

namespace pcbas {

// Real-mode segments the routines name.
inline constexpr uint16_t kBiosDataSeg = 0x0040;
inline constexpr uint16_t kMonoTextSeg = 0xB000;
inline constexpr uint16_t kColourTextSeg = 0xB800;
inline constexpr uint16_t kRomSeg = 0xF000;

// Offsets in the BIOS data area.
inline constexpr uint16_t kBdaEquipment = 0x10;   // word; bits 4-5 = 11b: monochrome
inline constexpr uint16_t kBdaKbdFlags = 0x17;    // byte; same bits as keyboard 02h
inline constexpr uint16_t kBdaColumns = 0x4A;     // word; text columns
inline constexpr uint16_t kBdaPageOffset = 0x4E;  // word; byte offset of active page
inline constexpr uint16_t kRomModelByte = 0xFFFE;

// Ports.
inline constexpr uint16_t kPortTimer2 = 0x42;
inline constexpr uint16_t kPortTimerMode = 0x43;
inline constexpr uint16_t kPortSpeaker = 0x61;
inline constexpr uint16_t kPortCgaStatus = 0x3DA;

// Port 61h bits; the speaker sounds channel 2's output ANDed with the data bit.
inline constexpr uint8_t kPort61Timer2Gate = 0x01;
inline constexpr uint8_t kPort61SpeakerData = 0x02;

// The timer's input clock; a channel's output runs at this rate divided by its count.
inline constexpr uint32_t kTimerClockHz = 1193181;

// Keyboard flag byte bits.
inline constexpr uint8_t kFlagInsert = 0x80;
inline constexpr uint8_t kFlagCaps = 0x40;
inline constexpr uint8_t kFlagNum = 0x20;
inline constexpr uint8_t kFlagScroll = 0x10;
inline constexpr uint8_t kFlagAlt = 0x08;
inline constexpr uint8_t kFlagCtrl = 0x04;
inline constexpr uint8_t kFlagLeftShift = 0x02;
inline constexpr uint8_t kFlagRightShift = 0x01;

// DOS error codes.
inline constexpr uint16_t kDosOk = 0;
inline constexpr uint16_t kDosInvalidFunction = 1;    // a sub-function or seek origin unknown
inline constexpr uint16_t kDosFileNotFound = 2;
inline constexpr uint16_t kDosPathNotFound = 3;       // also a bad name or drive in a path
inline constexpr uint16_t kDosTooManyOpenFiles = 4;   // the program's 20 or the system's
inline constexpr uint16_t kDosAccessDenied = 5;       // read-only, a folder, a name taken
inline constexpr uint16_t kDosInvalidHandle = 6;
inline constexpr uint16_t kDosInsufficientMemory = 8;  // a folder has more names than shown
inline constexpr uint16_t kDosInvalidAccessCode = 12;
inline constexpr uint16_t kDosInvalidDrive = 15;
inline constexpr uint16_t kDosCurrentDirectory = 16;  // removing a current directory
inline constexpr uint16_t kDosNotSameDevice = 17;
inline constexpr uint16_t kDosNoMoreFiles = 18;
inline constexpr uint16_t kDosSeekError = 25;         // before the start or past 4 GB
inline constexpr uint16_t kDosWriteFault = 29;
inline constexpr uint16_t kDosReadFault = 30;
inline constexpr uint16_t kDosSharingViolation = 32;  // not the file that was read
inline constexpr uint16_t kDosDiskFull = 39;          // no room, or past the file size limit
inline constexpr uint16_t kDosFileExists = 80;

// Access modes of open (3Dh): the low three bits; sharing modes 0-4 in bits 4-6 are taken
// and not enforced, as DOS does without SHARE.
inline constexpr uint8_t kOpenRead = 0;
inline constexpr uint8_t kOpenWrite = 1;
inline constexpr uint8_t kOpenReadWrite = 2;

// Seek origins (42h).
inline constexpr uint8_t kSeekStart = 0;
inline constexpr uint8_t kSeekCurrent = 1;
inline constexpr uint8_t kSeekEnd = 2;

// The standard devices' handles, open in every program.
inline constexpr uint16_t kStdIn = 0;
inline constexpr uint16_t kStdOut = 1;
inline constexpr uint16_t kStdErr = 2;
inline constexpr uint16_t kStdAux = 3;
inline constexpr uint16_t kStdPrn = 4;

// Attribute bits of a directory entry and of a search mask.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

struct VideoMode {
  uint8_t mode;     // AL of 0Fh
  uint8_t columns;  // AH
  uint8_t page;     // BH
};

struct CursorInfo {
  uint8_t row;
  uint8_t column;
  uint8_t start;  // scan lines of the cursor shape (CH, CL)
  uint8_t end;
};

struct DosVersion {
  uint8_t major;
  uint8_t minor;
};

struct DosDate {
  uint16_t year;
  uint8_t month;    // 1-12
  uint8_t day;      // 1-31
  uint8_t weekday;  // 0 = Sunday
};

struct DosTime {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;
};

// The 43-byte search result record in its published layout.
struct FindRecord {
  static constexpr int kAttrOffset = 21;
  static constexpr int kTimeOffset = 22;
  static constexpr int kDateOffset = 24;
  static constexpr int kSizeOffset = 26;
  static constexpr int kNameOffset = 30;  // NUL-terminated, at most 13 bytes
  uint8_t bytes[43];
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Memory. seg:off forms a linear address that wraps at 1 MiB. Stores into ROM or
  // unbacked space are dropped.
  virtual uint8_t peek8(uint16_t seg, uint16_t off) = 0;
  virtual void poke8(uint16_t seg, uint16_t off, uint8_t value) = 0;
  uint16_t peek16(uint16_t seg, uint16_t off) {
    return static_cast<uint16_t>(peek8(seg, off) | (peek8(seg, static_cast<uint16_t>(off + 1)) << 8));
  }
  void poke16(uint16_t seg, uint16_t off, uint16_t value) {
    poke8(seg, off, static_cast<uint8_t>(value));
    poke8(seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(value >> 8));
  }
  // Text video RAM through its one bounded view (frame/video_ram.h): the screen writer
  // stores through it.
  virtual VideoRamWindow video_ram() = 0;
  // What the screen writer reads before every run, in one call: the view, the low byte
  // of the column count word and the active page's offset from the BIOS data area.
  struct TextScreen {
    VideoRamWindow window;
    uint8_t columns;
    uint16_t page_offset;
  };
  TextScreen text_screen() {
    if (direct_bda_ != nullptr) {
      return {direct_video_, direct_bda_[kBdaColumns],
              static_cast<uint16_t>(direct_bda_[kBdaPageOffset] |
                                    direct_bda_[kBdaPageOffset + 1] << 8)};
    }
    return {video_ram(), peek8(kBiosDataSeg, kBdaColumns), peek16(kBiosDataSeg, kBdaPageOffset)};
  }
  // The BIOS data area (from 0040:0000) and the view of text video memory in place, when
  // the platform has them so (set_direct_screen); else null and an empty view.
  const uint8_t* direct_bda() const { return direct_bda_; }
  const VideoRamWindow& direct_video() const { return direct_video_; }

  // Ports and CPU.
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
  virtual void cli() = 0;
  virtual void sti() = 0;
  virtual bool interrupts_enabled() = 0;
  // An empty countdown loop of the given number of iterations.
  virtual void delay_loop(uint32_t iterations) = 0;
  // Computing that takes the given virtual time and touches nothing (frame/timing.h).
  virtual void cpu_work(uint32_t ns) = 0;

  // Video BIOS, interrupt 10h.
  virtual VideoMode video_get_mode() = 0;                                  // 0Fh
  virtual CursorInfo video_get_cursor(uint8_t page) = 0;                   // 03h
  virtual void video_set_cursor(uint8_t page, uint8_t row, uint8_t column) = 0;  // 02h
  virtual void video_set_cursor_shape(uint8_t start, uint8_t end) = 0;     // 01h
  // 12h/10h: an EGA or later BIOS overwrites colour_mono (BH) with 0 or 1; any other
  // BIOS leaves it as preset.
  virtual void video_ega_info(uint8_t& colour_mono) = 0;

  // Keyboard BIOS, interrupt 16h. Keys are (scan code << 8) | character code. 00h and
  // 01h give the keys of the 84-key keyboard (the grey keys' character E0h as 00h) and
  // drop the others; 10h and 11h give every key, the grey keys' E0h included.
  virtual uint16_t kbd_read() = 0;              // 00h; waits for a key
  virtual bool kbd_peek(uint16_t& key) = 0;     // 01h; the key stays queued
  virtual uint8_t kbd_flags() = 0;              // 02h
  virtual void kbd_click(uint8_t on) = 0;       // 04h; 0 off, 1 on
  virtual uint16_t kbd_read_extended() = 0;           // 10h; waits for a key
  virtual bool kbd_peek_extended(uint16_t& key) = 0;  // 11h
  // 12h: the flags of 02h, and in the high byte the keys held: bit 7 SysReq, 6 Caps Lock,
  // 5 Num Lock, 4 Scroll Lock, 3 right Alt, 2 right Ctrl, 1 left Alt, 0 left Ctrl.
  virtual uint16_t kbd_flags_extended() = 0;

  // Printer BIOS, interrupt 17h. Each returns the status byte (AH).
  virtual uint8_t printer_write(uint16_t port, uint8_t ch) = 0;  // 00h
  virtual uint8_t printer_init(uint16_t port) = 0;    // 01h
  virtual uint8_t printer_status(uint16_t port) = 0;  // 02h

  // DOS, interrupt 21h. Paths and patterns end at their first NUL or at the end of
  // the view, whichever comes first. Error returns are DOS error codes, 0 for success.
  virtual DosVersion dos_version() = 0;                       // 30h
  virtual FindRecord* dos_get_dta() = 0;                      // 2Fh
  virtual void dos_set_dta(FindRecord* area) = 0;             // 1Ah
  virtual uint8_t dos_current_drive() = 0;                    // 19h; 0 = A
  virtual uint8_t dos_select_drive(uint8_t drive) = 0;        // 0Eh; returns drive count
  // 47h: drive 0 = default, 1 = A. Writes the path without drive or leading backslash,
  // NUL-terminated.
  virtual uint16_t dos_get_current_directory(uint8_t drive, char (&path)[64]) = 0;
  virtual uint16_t dos_change_directory(std::string_view path) = 0;          // 3Bh
  virtual uint16_t dos_find_first(std::string_view pattern, uint16_t attributes) = 0;  // 4Eh
  virtual uint16_t dos_find_next() = 0;                                       // 4Fh
  virtual DosDate dos_get_date() = 0;                                         // 2Ah
  virtual DosTime dos_get_time() = 0;                                         // 2Ch

  // DOS files by handle, interrupt 21h. Names are DOS paths like those of the searches,
  // found by the same walk; a handle keeps its file whatever happens to its name. A
  // program has 20 handles, 0-4 being the standard devices (what is written to them is
  // dropped, reading them gives the end of the file), within a limit for the whole
  // system. Files without the owner's write bit are read-only: writing to them fails
  // with access denied, as does any change in a folder without it.
  virtual uint16_t dos_make_directory(std::string_view path) = 0;    // 39h
  virtual uint16_t dos_remove_directory(std::string_view path) = 0;  // 3Ah
  // 3Ch: makes the file, or empties it; the handle is open for reading and writing.
  // attributes: read-only (then it is made read-only after it is opened), hidden, system
  // and archive are taken; volume or directory refuse with access denied.
  virtual uint16_t dos_create(std::string_view path, uint16_t attributes, uint16_t& handle) = 0;
  virtual uint16_t dos_open(std::string_view path, uint8_t mode, uint16_t& handle) = 0;  // 3Dh
  virtual uint16_t dos_close(uint16_t handle) = 0;                                     // 3Eh
  // 3Fh: reads up to the buffer's size; count says how many bytes came, 0 at the end.
  virtual uint16_t dos_read(uint16_t handle, std::span<uint8_t> buffer, size_t& count) = 0;
  // 40h: writes the bytes at the handle's position; count says how many went. An empty
  // write cuts the file (or extends it) to the position, as DOS does. A full disk or the
  // file size limit gives 39 with the bytes that did fit counted.
  virtual uint16_t dos_write(uint16_t handle, std::span<const uint8_t> bytes, size_t& count) = 0;
  virtual uint16_t dos_delete(std::string_view path) = 0;  // 41h
  // 42h: the new position from the start (origin 0), the position (1) or the end (2).
  virtual uint16_t dos_seek(uint16_t handle, uint8_t origin, int32_t offset,
                            uint32_t& position) = 0;
  virtual uint16_t dos_get_attributes(std::string_view path, uint16_t& attributes) = 0;  // 4300h
  // 4301h: read-only is kept; hidden (a host name's leading period), system and archive
  // are taken and not kept; volume or directory bits, or a folder, give access denied.
  virtual uint16_t dos_set_attributes(std::string_view path, uint16_t attributes) = 0;
  // 56h: renames or moves a file or folder within its drive; a name already there gives
  // access denied, another drive 17.
  virtual uint16_t dos_rename(std::string_view from, std::string_view to) = 0;
  virtual uint16_t dos_get_file_time(uint16_t handle, uint16_t& date, uint16_t& time) = 0;  // 5700h
  virtual uint16_t dos_set_file_time(uint16_t handle, uint16_t date, uint16_t time) = 0;    // 5701h
  // 5Ah: a new file of a unique name in the folder (a path ending in a backslash, or
  // empty for the current directory); name receives that name, NUL-terminated.
  virtual uint16_t dos_create_temp(std::string_view folder, uint16_t attributes,
                                   uint16_t& handle, char (&name)[13]) = 0;
  // 5Bh: as 3Ch, but a name already there gives 80 (file exists).
  virtual uint16_t dos_create_new(std::string_view path, uint16_t attributes,
                                  uint16_t& handle) = 0;
  virtual uint16_t dos_commit(uint16_t handle) = 0;  // 68h: on the disk when it returns

  // Mouse driver, interrupt 33h. Without a driver every call returns at once and
  // leaves its outputs as the caller preset them.
  virtual void mouse_reset(int16_t& buttons) = 0;                             // 0
  virtual void mouse_show() = 0;                                              // 1
  virtual void mouse_hide() = 0;                                              // 2
  virtual void mouse_get_state(int16_t& buttons, int16_t& x, int16_t& y) = 0;  // 3
  virtual void mouse_set_position(int16_t x, int16_t y) = 0;                  // 4
  virtual void mouse_press_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                                int16_t& y) = 0;  // 5
  virtual void mouse_release_info(int16_t button, int16_t& buttons, int16_t& count, int16_t& x,
                                  int16_t& y) = 0;               // 6
  virtual void mouse_x_range(int16_t min, int16_t max) = 0;  // 7
  virtual void mouse_y_range(int16_t min, int16_t max) = 0;  // 8
  // 0Ah: type 0, the software text pointer: each cell under it ANDed with the screen
  // mask and XORed with the pointer mask (character in the low byte); any other type,
  // the hardware cursor with these start and end scan lines.
  virtual void mouse_text_pointer(uint16_t type, uint16_t screen_mask, uint16_t pointer_mask) = 0;
  virtual void mouse_motion(int16_t& x, int16_t& y) = 0;  // 0Bh; mickeys since the last call
  virtual void mouse_mickey_ratio(int16_t x, int16_t y) = 0;  // 0Fh; mickeys per 8 units
  // 10h: the pointer hides while it is in this area, until the next show (function 1).
  virtual void mouse_exclusion_area(int16_t left, int16_t top, int16_t right, int16_t bottom) = 0;
  virtual void mouse_double_speed(int16_t threshold) = 0;  // 13h; mickeys per second
  virtual void mouse_set_sensitivity(int16_t x, int16_t y, int16_t threshold) = 0;  // 1Ah
  virtual void mouse_get_sensitivity(int16_t& x, int16_t& y, int16_t& threshold) = 0;  // 1Bh
  virtual void mouse_set_page(int16_t page) = 0;   // 1Dh; the display page it is drawn on
  virtual void mouse_get_page(int16_t& page) = 0;  // 1Eh
  // 21h: as function 0 without touching the hardware; status FFFFh with a driver.
  virtual void mouse_software_reset(int16_t& status, int16_t& buttons) = 0;
  // 24h: version (major.minor in the high and low byte), mouse type, IRQ (0 for PS/2).
  virtual void mouse_version(uint16_t& version, uint8_t& type, uint8_t& irq) = 0;
  // 2Ah: the show counter, the graphics pointer's hot spot and the mouse type.
  virtual void mouse_hot_spot(int16_t& counter, int16_t& x, int16_t& y, int16_t& type) = 0;

  // A box or table has drawn one growth step, so a front-end can show it; the routine
  // itself never pauses.
  virtual void growth_step() {}

 protected:
  // A platform whose BIOS data area (bda, from 0040:0000) and text video memory are plain
  // memory that stays where it is, for as long as it says so, names them here: the screen
  // writer then reads them in place, without a virtual call before every run.
  void set_direct_screen(const uint8_t* bda, VideoRamWindow video) {
    direct_bda_ = bda;
    direct_video_ = video;
  }

 private:
  const uint8_t* direct_bda_ = nullptr;
  VideoRamWindow direct_video_{};
};

}  // namespace pcbas
