// Bytes sent to the terminal for a scripted session of screens, against ncurses
// rendering the same screens to a pipe in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pcbas/basic_string.hpp"
#include "frame/library.h"
#include "host/cp437.h"
#include "host/screen_frame.h"
#include "host/term/front_end.h"
#include "host/term/term_renderer.h"
#include "keys/showkeys.h"
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"
#include "screen/box.h"
#include "screen/grid.h"
#include "screen/zapwrt.h"

// Last, and as functions only: its macros would rename members such as timeout().
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace {

using pcbas::ScreenFrame;

// Boxes growing in every style, a growing grid, forty characters one at a time, and the
// key display switched on and off.
std::vector<ScreenFrame> session() {
  pcbas::VirtualPc pc;
  pcbas::Library lib(pc);
  std::vector<ScreenFrame> frames;
  frames.push_back(pcbas::snapshot(pc));  // the blank screen both start from
  // The steps of a growing box or grid happen inside one BOX or GRID call, so they can only be
  // caught from this hook; the loops below see just the finished screen.
  pc.set_idle_hook([&](pcbas::Idle why) {
    if (why == pcbas::Idle::kGrowthStep) frames.push_back(pcbas::snapshot(pc));
    return why != pcbas::Idle::kKeyPeek && why != pcbas::Idle::kKeyRead;
  });
  const char* box_frames[] = {"\xDA\xC4\xBF\xB3 \xB3\xC0\xC4\xD9",
                              "\xC9\xCD\xBB\xBA\xB0\xBA\xC8\xCD\xBC"};
  // Even styles go on row 2 and odd ones on row 8, seven columns apart: style 3 starts at row 8,
  // column 22.
  for (int16_t style = 0; style <= 9; ++style) {
    pc.video_set_cursor(0, static_cast<uint8_t>(2 + (style % 2) * 6),
                        static_cast<uint8_t>(1 + style * 7));
    // White on backgrounds 1 to 7, then round again: style 0 gives 0x1F, style 6 gives 0x7F, style
    // 7 gives 0x1F. Bit 7, which means blink, stays clear.
    int16_t rows = 3, cols = 12, attr = static_cast<int16_t>(0x10 * (style % 7 + 1) + 0x0F);
    pcbas::BasicString f(box_frames[style % 2]);
    pcbas::BOX(lib, rows, cols, f, attr, style);
    frames.push_back(pcbas::snapshot(pc));
  }
  pc.video_set_cursor(0, 14, 4);
  int16_t heights[] = {1, 2, 1, -1}, widths[] = {10, 8, 8, 12, -1}, attr = 0x1B, style = 1;
  pcbas::BasicString g("\xC9\xCD\xD1\xBB\xBA \xB3\xBA\xC7\xC4\xC5\xB6\xC8\xCD\xCF\xBC");
  pcbas::GRID(lib, heights[0], widths[0], g, attr, style);
  const char text[] = "The quick brown fox jumps over the lazy.";
  for (int i = 0; i < 40; ++i) {
    pcbas::ZAPINI(lib);
    pcbas::ZAPWRT(lib, 23, static_cast<uint8_t>(20 + i), 1,
                  reinterpret_cast<const uint8_t*>(text + i), 0x0E);
    frames.push_back(pcbas::snapshot(pc));
  }
  for (int i = 0; i < 8; ++i) {
    // Caps and insert take turns, on for two steps and off for two: caps on, insert on, caps off,
    // insert off, then the same again.
    pc.keyboard().set_shift_flag(i % 2 ? pcbas::kFlagInsert : pcbas::kFlagCaps, i % 4 < 2);
    int16_t mode = i == 0 ? 1 : 0;
    pcbas::KEYSTATS(lib, mode);
    frames.push_back(pcbas::snapshot(pc));
  }
  return frames;
}

// One renderer sees the whole session, so a frame costs only its difference from the one before.
// The first frame sets the start and is not counted.
size_t our_bytes(const std::vector<ScreenFrame>& frames, pcbas::term::ColourDepth depth) {
  pcbas::term::TermRenderer r({depth, false});
  r.render(frames[0], 25, 80);
  size_t total = 0;
  for (size_t i = 1; i < frames.size(); ++i) total += r.render(frames[i], 25, 80).size();
  return total;
}

// The loop ends when read() finds the pipe empty, which needs a non-blocking descriptor: the write
// end is still open, so a blocking read would wait for ever.
size_t drain(int fd) {
  size_t n = 0;
  char buf[65536];
  ssize_t got;
  while ((got = ::read(fd, buf, sizeof buf)) > 0) n += static_cast<size_t>(got);
  return n;
}

long ncurses_bytes(const std::vector<ScreenFrame>& frames) {
  std::setlocale(LC_ALL, "C.UTF-8");
  ::setenv("LINES", "25", 1);
  ::setenv("COLUMNS", "80", 1);
  // The same thread writes and reads this pipe, so a frame's output has to fit in it until drain()
  // runs; hence the larger size asked for.
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  ::fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  FILE* out = ::fdopen(fds[1], "w");
  FILE* in = std::fopen("/dev/null", "r");
  SCREEN* s = newterm(const_cast<char*>("xterm-256color"), out, in);
  set_term(s);
  start_color();
  // The PC keeps blue in bit 0 and red in bit 2, ANSI the other way round, so 1 becomes 4 and 6
  // becomes 3. Bit 3, bright, is carried over unchanged.
  constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (short fg = 0; fg < 16; ++fg) {
    for (short bg = 0; bg < 8; ++bg) {
      // Pair 0 is reserved by curses, so numbering starts at 1. The cell loop below must use the
      // same formula: attribute 0x1E is foreground 14 on background 1, pair 1 + 14 * 8 + 1 = 114.
      init_pair(static_cast<short>(1 + fg * 8 + bg), static_cast<short>((fg & 8) + kAnsi[fg & 7]),
                kAnsi[bg]);
    }
  }
  size_t total = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const ScreenFrame& f = frames[i];
    for (int r = 0; r < f.rows; ++r) {
      for (int c = 0; c < f.columns; ++c) {
        const pcbas::Cell& cell = f.cells[static_cast<size_t>(r * f.columns + c)];
        attr_t a = (cell.attr & 0x80) ? A_BLINK : 0;
        attr_set(a, static_cast<short>(1 + (cell.attr & 15) * 8 + ((cell.attr >> 4) & 7)), nullptr);
        wchar_t w = static_cast<wchar_t>(pcbas::cp437_table()[cell.ch]);
        mvaddnwstr(r, c, &w, 1);
      }
    }
    move(f.cursor_row, f.cursor_column);
    refresh();
    // Without the flush, bytes left in the stdio buffer would be counted with a later frame.
    std::fflush(out);
    size_t n = drain(fds[0]);
    if (i > 0) total += n;  // the first frame is the blank start, as for ours
  }
  // What endwin() sends is drained but left out of the total.
  endwin();
  std::fflush(out);
  drain(fds[0]);
  // The screen still refers to both streams, so it goes before they are closed. Closing out also
  // closes fds[1].
  delscreen(s);
  std::fclose(out);
  std::fclose(in);
  ::close(fds[0]);
  return static_cast<long>(total);
}

void BM_SessionBytesVsNcurses(benchmark::State& state) {
  auto frames = session();
  size_t ours = 0, ours_true = 0;
  long theirs = 0;
  for (auto _ : state) {
    ours = our_bytes(frames, pcbas::term::ColourDepth::kAnsi16);
    ours_true = our_bytes(frames, pcbas::term::ColourDepth::kTrueColour);
    theirs = ncurses_bytes(frames);
  }
  if (theirs < 0) {
    state.SkipWithError("ncurses could not start on a pipe");
    return;
  }
  state.counters["frames"] = static_cast<double>(frames.size() - 1);
  state.counters["bytes_ours_ansi16"] = static_cast<double>(ours);
  state.counters["bytes_ours_truecolour"] = static_cast<double>(ours_true);
  state.counters["bytes_ncurses"] = static_cast<double>(theirs);
  state.counters["ours_over_ncurses"] = static_cast<double>(ours) / static_cast<double>(theirs);
}
BENCHMARK(BM_SessionBytesVsNcurses)->Iterations(1)->Unit(benchmark::kMillisecond);

// Time to diff and encode one frame of the session.
void BM_RenderFrame(benchmark::State& state) {
  auto frames = session();
  // The renderer lives across iterations, so the wrap from the last frame to the blank first one
  // is timed as a difference too.
  pcbas::term::TermRenderer r;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r.render(frames[i], 25, 80));
    i = (i + 1) % frames.size();
  }
}
BENCHMARK(BM_RenderFrame);

}  // namespace
