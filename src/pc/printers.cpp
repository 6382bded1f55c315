// Printer BIOS, interrupt 17h.
#include "pc/printers.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "pc/size_limit.h"

extern char** environ;

namespace pcbas {

// The range test comes first and guards the read of the BIOS data area; callers index lines_ and
// status_ only once this has said yes. Port 2 reads the word at 08h + 4 = 0Ch.
bool Printers::there(uint16_t port) const {
  return port < kPrinterPorts &&
         board_.bda16(static_cast<uint16_t>(kBdaPrinterBase + 2 * port)) != 0;
}

namespace {

// How long a byte may wait for a command that does not read its input: then the port
// reports a time-out, as a printer that does not take the byte.
constexpr int kWriteTimeoutMs = 2000;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kOutOfPaper = kPrinterNotBusy | kPrinterOutOfPaper | kPrinterIoError;
constexpr uint8_t kTimedOut = kPrinterTimeOut | kPrinterIoError;

}  // namespace

Printers::~Printers() {
  for (Line& line : lines_) close(line);
}

uint8_t Printers::state(Line& line, uint8_t status) const {
  if (line.output.kind == PrinterOutput::Kind::kNone) return status;
  return line.failed ? kOutOfPaper : status;
}

// Gives the line an open descriptor, at once if it has one. On failure fd stays below 0, and the
// caller marks the line failed.
bool Printers::open(Line& line) {
  if (line.fd >= 0) return true;
  if (line.output.kind == PrinterOutput::Kind::kFile) {
    // Added to, never truncated; a pipe with no reader is not waited for.
    line.fd = ::open(line.output.path.c_str(),
                     O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    return line.fd >= 0;
  }
  if (line.output.argv.empty()) return false;
  // A socket pair rather than a pipe, since put() sends with MSG_NOSIGNAL: a command that has
  // exited then gives an error instead of a SIGPIPE. Both ends close on exec, so the command holds
  // only the copy made as its standard input and sees the end of input once ours is closed.
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
  // Its output would land on the program's screen.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  // The pointers lead into line.output.argv, which must stay unchanged until the spawn has
  // returned.
  for (std::string& a : line.output.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pair[1]);
  if (error != 0) {
    ::close(pair[0]);
    return false;
  }
  line.fd = pair[0];
  line.pid = pid;
  return true;
}

// Leaves failed alone, so callers set or clear it themselves.
void Printers::close(Line& line) {
  if (line.fd >= 0) ::close(line.fd);
  line.fd = -1;
  if (line.pid > 0) {
    // The command finishes its job on its own; it is waited for when done, never here.
    int status = 0;
    if (::waitpid(line.pid, &status, WNOHANG) == 0) zombies_.push_back(line.pid);
  }
  line.pid = -1;
}

// On false, errno tells write() why, ETIMEDOUT standing for a wait that ran out.
bool Printers::put(Line& line, uint8_t ch) {
  for (;;) {
    const ssize_t n = line.output.kind == PrinterOutput::Kind::kCommand
                          ? ::send(line.fd, &ch, 1, MSG_NOSIGNAL | MSG_DONTWAIT)
                          : beyond_size_limit_guarded([&] { return ::write(line.fd, &ch, 1); });
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{line.fd, POLLOUT, 0};
      if (::poll(&p, 1, kWriteTimeoutMs) > 0) continue;
      errno = ETIMEDOUT;
    }
    return false;
  }
}

uint8_t Printers::write(uint16_t port, uint8_t ch) {
  if (!there(port)) return 0x00;
  reap();
  Line& line = lines_[port];
  // With the ready status this is 90h | 40h = D0h.
  const auto taken = static_cast<uint8_t>(status_[port] | kPrinterAcknowledge);
  if (line.output.kind == PrinterOutput::Kind::kNone) return taken;
  if (line.failed) return kOutOfPaper;
  if (!open(line)) {
    line.failed = true;
    return kOutOfPaper;
  }
  if (!put(line, ch)) {
    // Read before close(), whose system calls may change errno.
    const bool timed_out = errno == ETIMEDOUT;
    close(line);
    // A time-out does not mark the line failed, so the next byte opens the output again, for a
    // command as a new job.
    if (timed_out) return kTimedOut;
    line.failed = true;
    return kOutOfPaper;
  }
  if (ch == kFormFeed && line.output.kind == PrinterOutput::Kind::kCommand) close(line);
  return taken;
}

uint8_t Printers::init(uint16_t port) {
  if (!there(port)) return 0x01;
  ++inits_[port];
  // A reset is the paper put back: the output is tried afresh.
  Line& line = lines_[port];
  line.failed = false;
  if (line.output.kind == PrinterOutput::Kind::kFile) {
    // Closed first because open() keeps a descriptor it already has; this way the path is opened
    // anew, even if the file was deleted meanwhile. A running command is left to go on.
    close(line);
    if (!open(line)) line.failed = true;
  }
  return state(line, status_[port]);
}

// A command is not started just to answer this; its port gives the set status until the output has
// failed.
uint8_t Printers::status(uint16_t port) {
  if (!there(port)) return 0x02;
  Line& line = lines_[port];
  // A file that cannot be opened is out of paper before the first byte.
  if (line.output.kind == PrinterOutput::Kind::kFile && line.fd < 0 && !line.failed &&
      !open(line)) {
    line.failed = true;
  }
  return state(line, status_[port]);
}

void Printers::set_output(int port, PrinterOutput output) {
  if (port < 0 || port >= kPrinterPorts) return;
  Line& line = lines_[static_cast<size_t>(port)];
  close(line);
  line.output = std::move(output);
  line.failed = false;
}

void Printers::reap() {
  // waitpid gives 0 while the command runs, which keeps it listed; its pid once collected, or -1
  // when there is no such child, drops it.
  std::erase_if(zombies_, [](int pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) != 0;
  });
}

void Printers::set_status(int port, uint8_t status) {
  if (port >= 0 && port < kPrinterPorts) status_[static_cast<size_t>(port)] = status;
}

void Printers::set_present(int port, bool present) {
  if (port < 0 || port >= kPrinterPorts) return;
  board_.set_bda16(static_cast<uint16_t>(kBdaPrinterBase + 2 * port),
                   present ? kPrinterBases[static_cast<size_t>(port)] : 0);
  // Counted afresh from the base addresses, so setting a port twice alike changes nothing. Two
  // ports there give 2 << 14 = 8000h in the equipment word.
  uint16_t n = 0;
  for (uint16_t p = 0; p < kPrinterPorts; ++p) n = static_cast<uint16_t>(n + (there(p) ? 1 : 0));
  uint16_t eq = board_.bda16(kBdaEquipment);
  board_.set_bda16(kBdaEquipment, static_cast<uint16_t>((eq & ~kEquipmentPrinterMask) |
                                                        (n << kEquipmentPrinterShift)));
}

int Printers::init_count(int port) const {
  return port >= 0 && port < kPrinterPorts ? inits_[static_cast<size_t>(port)] : 0;
}

}  // namespace pcbas
