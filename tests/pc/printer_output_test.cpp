// What the model's printers print onto: a host file or a command, and the status the
// BIOS gives while the output can or cannot be written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pc/printers.h"
#include "pc/virtual_pc.h"
#include "support/scratch.h"

namespace pcbas {
namespace {

constexpr uint8_t kReady = kPrinterNotBusy | kPrinterSelected;
constexpr uint8_t kOutOfPaperStatus = kPrinterNotBusy | kPrinterOutOfPaper | kPrinterIoError;

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

PrinterOutput to_file(const std::filesystem::path& p) {
  return {PrinterOutput::Kind::kFile, p.string(), {}};
}
PrinterOutput to_command(std::vector<std::string> argv) {
  return {PrinterOutput::Kind::kCommand, "", std::move(argv)};
}

uint8_t print(VirtualPc& pc, uint16_t port, std::string_view text) {
  uint8_t s = 0;
  for (char c : text) s = pc.printer_write(port, static_cast<uint8_t>(c));
  return s;
}

TEST(PrinterOutput, AFileIsAddedToAndNeverCut) {
  test::ScratchDir dir("printer");
  const auto file = dir / "lpt1.txt";
  std::ofstream(file) << "before\n";
  VirtualPc pc;
  pc.printers().set_output(0, to_file(file));
  EXPECT_EQ(pc.printer_status(0), kReady);
  EXPECT_EQ(print(pc, 0, "one\r\n\f"), kReady | kPrinterAcknowledge);
  EXPECT_EQ(slurp(file), "before\none\r\n\f");
  // Without an output the bytes go nowhere, and the status is as set.
  EXPECT_EQ(print(pc, 1, "lost"), kReady | kPrinterAcknowledge);
  // A port with no adapter answers with the function number.
  pc.printers().set_present(2, false);
  EXPECT_EQ(pc.printer_write(2, 'x'), 0x00);
}

TEST(PrinterOutput, OutOfPaperWhileTheOutputCannotBeWritten) {
  test::ScratchDir dir("printer");
  std::filesystem::create_directory(dir / "folder");
  ::mkfifo((dir / "fifo").c_str(), 0600);
  struct Case {
    const char* what;
    std::filesystem::path path;
    bool opens;  // the file opens, and only writing fails
  };
  const Case cases[] = {
      {"a folder", dir / "folder", false},
      {"a missing folder", dir / "missing" / "lpt1.txt", false},
      {"a pipe with no reader", dir / "fifo", false},
      {"a full disk", "/dev/full", true},
  };
  for (const Case& c : cases) {
    VirtualPc pc;
    pc.printers().set_output(0, to_file(c.path));
    EXPECT_EQ(pc.printer_status(0), c.opens ? kReady : kOutOfPaperStatus) << c.what;
    EXPECT_EQ(print(pc, 0, "text"), kOutOfPaperStatus) << c.what;
    EXPECT_EQ(pc.printer_status(0), kOutOfPaperStatus) << c.what;
    // A reset tries again, and the next byte fails again.
    pc.printer_init(0);
    EXPECT_EQ(print(pc, 0, "text"), kOutOfPaperStatus) << c.what;
  }
  // Once the file can be written, a reset makes the printer ready again.
  VirtualPc pc;
  const auto later = dir / "later" / "lpt1.txt";
  pc.printers().set_output(0, to_file(later));
  EXPECT_EQ(pc.printer_status(0), kOutOfPaperStatus);
  std::filesystem::create_directory(dir / "later");
  EXPECT_EQ(pc.printer_status(0), kOutOfPaperStatus);  // until a reset
  EXPECT_EQ(pc.printer_init(0), kReady);
  EXPECT_EQ(print(pc, 0, "ok"), kReady | kPrinterAcknowledge);
  EXPECT_EQ(slurp(later), "ok");
}

// Past the process's file size limit the kernel sends SIGXFSZ, whose default action
// ends the program: the printer is out of paper instead, and the program goes on.
TEST(PrinterOutput, TheFileSizeLimitIsOutOfPaperAndNeverEndsTheProgram) {
  test::ScratchDir dir("printer");
  const auto file = dir / "lpt1.txt";
  const pid_t child = ::fork();
  if (child == 0) {
    const struct rlimit limit {8, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    VirtualPc pc;
    pc.printers().set_output(0, to_file(file));
    const bool ok = print(pc, 0, "12345678") == (kReady | kPrinterAcknowledge) &&
                    print(pc, 0, "past the limit") == kOutOfPaperStatus;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(file), "12345678");
}

TEST(PrinterOutput, ACommandTakesEachJobOnItsInputWithNoShell) {
  test::ScratchDir dir("printer");
  const auto out = dir / "jobs.txt";
  VirtualPc pc;
  // The words are passed as they stand: the ; and $ reach the command, no shell sees them.
  pc.printers().set_output(
      0, to_command({"sh", "-c", "cat >> \"$0\"; echo end >> \"$0\"", out.string()}));
  EXPECT_EQ(print(pc, 0, "first; $HOME\f"), kReady | kPrinterAcknowledge);
  EXPECT_EQ(print(pc, 0, "second\f"), kReady | kPrinterAcknowledge);
  // Each form feed ended a job: the command ran twice (the two may finish in either
  // order).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto ends = [&] {
    const std::string s = slurp(out);
    size_t n = 0;
    for (size_t at = s.find("end\n"); at != std::string::npos; at = s.find("end\n", at + 1)) ++n;
    return n;
  };
  while (ends() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string jobs = slurp(out);
  EXPECT_EQ(ends(), 2u) << jobs;
  EXPECT_NE(jobs.find("first; $HOME\f"), std::string::npos) << jobs;
  EXPECT_NE(jobs.find("second\f"), std::string::npos) << jobs;
  // A command that cannot be started is a printer out of paper.
  pc.printers().set_output(0, to_command({"/nonexistent/lpr"}));
  EXPECT_EQ(print(pc, 0, "x"), kOutOfPaperStatus);
  EXPECT_EQ(pc.printer_status(0), kOutOfPaperStatus);
}

}  // namespace
}  // namespace pcbas
