// The printer ports and their BIOS (interrupt 17h). Whether a port is there is not kept
// here: as on a PC, a port is there when its base address in the BIOS data area is not 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "pc/board.h"

namespace pcbas {

inline constexpr int kPrinterPorts = 3;

// BIOS data area: a word per port, its base address; 0 for none.
inline constexpr uint16_t kBdaPrinterBase = 0x08;
// Equipment word bits 14-15: the number of printer ports.
inline constexpr int kEquipmentPrinterShift = 14;
inline constexpr uint16_t kEquipmentPrinterMask = 0xC000;

// Status byte bits (AH of interrupt 17h).
inline constexpr uint8_t kPrinterNotBusy = 0x80;
inline constexpr uint8_t kPrinterAcknowledge = 0x40;
inline constexpr uint8_t kPrinterOutOfPaper = 0x20;
inline constexpr uint8_t kPrinterSelected = 0x10;
inline constexpr uint8_t kPrinterIoError = 0x08;
inline constexpr uint8_t kPrinterTimeOut = 0x01;

// The usual base addresses of LPT1-LPT3.
inline constexpr std::array<uint16_t, kPrinterPorts> kPrinterBases = {0x378, 0x278, 0x3BC};

// What a printer prints onto: nothing (its bytes are dropped, its status is as set),
// a host file the bytes are added to, or a command whose standard input they are.
struct PrinterOutput {
  enum class Kind { kNone, kFile, kCommand } kind = Kind::kNone;
  std::string path;               // kFile
  std::vector<std::string> argv;  // kCommand: run as it stands, with no shell
};

class Printers {
 public:
  // All three ports are there at first (once the machine is put together).
  explicit Printers(Board& board) : board_(board) {}
  ~Printers();
  Printers(const Printers&) = delete;
  Printers& operator=(const Printers&) = delete;

  // --- The BIOS. A port with no adapter behind it returns with AH as the caller loaded
  // it, that is the function number, as the BIOS does when its base address is 0. ---
  uint8_t write(uint16_t port, uint8_t ch);  // 00h
  uint8_t init(uint16_t port);               // 01h
  uint8_t status(uint16_t port);             // 02h

  // --- Controls, for ports 0-2 ---
  void set_status(int port, uint8_t status);
  void set_present(int port, bool present);
  int init_count(int port) const;  // initialisations asked for
  // Where the port's bytes go from now on; a command's job ends at each form feed
  // (0Ch), its input then closed, and the next byte starts it again.
  void set_output(int port, PrinterOutput output);

 private:
  struct Line {
    PrinterOutput output;
    int fd = -1;       // the open file, or our end of the command's input
    int pid = -1;      // the command running
    bool failed = false;  // the output cannot be written: out of paper until a reset
  };
  bool there(uint16_t port) const;
  uint8_t state(Line& line, uint8_t status) const;
  bool open(Line& line);
  void close(Line& line);
  bool put(Line& line, uint8_t ch);
  void reap();  // commands whose jobs have ended

  Board& board_;
  std::array<Line, kPrinterPorts> lines_{};
  std::vector<int> zombies_;  // commands still finishing a job
  // Ready: not busy, selected.
  std::array<uint8_t, kPrinterPorts> status_{kPrinterNotBusy | kPrinterSelected,
                                             kPrinterNotBusy | kPrinterSelected,
                                             kPrinterNotBusy | kPrinterSelected};
  std::array<int, kPrinterPorts> inits_{};
};

}  // namespace pcbas
