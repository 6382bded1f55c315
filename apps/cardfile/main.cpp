// pcbas-cards: the card file program, on the terminal, in a window, or headless from a
// step script.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app.h"
#include "families.h"
#include "options.h"
#include "screen_dump.h"

namespace {

// SIGHUP (the terminal or the ssh connection went away) and SIGTERM: the handler only
// notes the signal and ends the input; the program's loop then unwinds, and the unsaved
// cards are kept in the recovery file by ordinary code, through the same file layer as a
// save, before the program ends as the signal would have ended it.
volatile sig_atomic_t g_stopped_by = 0;

void on_stop(int sig) {
  g_stopped_by = sig;
  pcbas::Session::end_input_from_signal();
}

void take_signals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_stop;
  for (int sig : {SIGHUP, SIGTERM}) ::sigaction(sig, &sa, nullptr);
  // A write past ulimit -f fails with EFBIG and becomes "not saved", instead of ending
  // the program with the cards unsaved.
  ::signal(SIGXFSZ, SIG_IGN);
}

// After a stop by a signal, or the terminal gone: the cards kept, then the end the
// signal asks for.
int finish(cards::App& app, bool input_lost) {
  if (!g_stopped_by && !input_lost) return 0;
  const int sig = g_stopped_by;
  if (app.keep_for_recovery()) {
    std::fprintf(stderr, "pcbas-cards: stopped; the unsaved cards are kept in C:%s\n",
                 app.recovery_path().c_str());
  }
  return sig ? 128 + sig : 1;
}

// The drive and the clock the options give; the run ends where the input does.
void set_up(pcbas::Session& session, const cards::Options& o) {
  session.map_drive('C', o.folder);
  if (o.clock) {
    const cards::Options::Clock& c = *o.clock;
    session.set_clock(c.year, c.month, c.day, c.hour, c.minute, c.second);
  }
  session.set_end_of_input(pcbas::EndOfInput::kFail);
  if (!o.printer_file.empty()) session.printer_file(1, o.printer_file);
  if (!o.printer_command.empty()) session.printer_command(1, o.printer_command);
}

bool printer_chosen(const cards::Options& o) {
  return !o.printer_file.empty() || !o.printer_command.empty();
}

int run_headless(const cards::Options& o) {
  pcbas::Session session;
  // The program's one session: current on its thread, so no call switches to it.
  const auto current = session.make_current();
  set_up(session, o);
  // Headless the speaker is heard only through a WAV file, if one is asked for.
  if (!o.wav.empty()) {
    try {
      session.record_sound(o.wav);
    } catch (const pcbas::Error&) {
      std::fprintf(stderr, "pcbas-cards: cannot write %s\n", o.wav.c_str());
      return 2;
    }
  }
  session.play(o.steps);
  int status = 0;
  {
    cards::App app(session, o.file);
    app.printer_chosen = app.ui().printer_attached = printer_chosen(o);
    try {
      app.run();
    } catch (const pcbas::InputEnded&) {
      // The script is used up: the screen is shown as it stands.
    }
    status = finish(app, false);
  }
  // The recording is closed with everything played so far.
  session.sound_off();
  std::fputs(session.screen_text().c_str(), stdout);
  if (o.attributes) std::fputs(cards::screen_attributes(session).c_str(), stdout);
  if (!o.png.empty()) {
    std::string png;
    try {
      png = cards::screen_png(session, o.font);
    } catch (const pcbas::Error& e) {
      std::fprintf(stderr, "pcbas-cards: --png: %s\n", e.what());
      return 2;
    }
    std::ofstream out(o.png, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!out) {
      std::fprintf(stderr, "pcbas-cards: cannot write %s\n", o.png.c_str());
      return 1;
    }
  }
  return status;
}

// On the terminal or in a window: live sound, the front-end, and the program on them.
int run_live(const cards::Options& o) {
  if (!o.window && (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))) {
    std::fprintf(stderr, "pcbas-cards: standard input and output must be a terminal (or use "
                         "--window or --headless)\n");
    return 1;
  }
  pcbas::Session session;
  const auto current = session.make_current();
  set_up(session, o);
  // Without a sound device the program goes on silently; the first message and the
  // help screen say so.
  std::string why_not;
  const bool silent = o.sound && !session.play_sound(&why_not);
  std::optional<pcbas::Terminal> terminal;
  std::optional<pcbas::Window> window;
  try {
    if (o.window) {
      pcbas::WindowOptions options;
      options.title = "Card File";
      options.scale = o.scale;
      options.fit = o.fit;
      options.full_screen = o.full_screen;
      options.bright_background = o.bright_background;
      options.font = o.font;
      options.growth_step_ms = cards::App::kQuickGrowthMs;
      options.show_when_waiting = true;
      window.emplace(session, options);
    } else {
      pcbas::TerminalOptions options;
      options.bright_background = o.bright_background;
      options.colours = o.colours;
      options.exit_hint = "Esc leaves";
      options.suspend_key = o.suspend_key;
      options.growth_step_ms = cards::App::kQuickGrowthMs;
      options.show_when_waiting = true;
      // The program's 24 rows, in the middle of a larger terminal.
      options.rows = cards::kScreenRows;
      options.centre = true;
      terminal.emplace(session, options);
    }
  } catch (const pcbas::Error& e) {
    std::fprintf(stderr, "pcbas-cards: %s%s\n", o.window ? "--window: " : "", e.what());
    return 1;
  }
  cards::App app(session, o.file);
  app.printer_chosen = app.ui().printer_attached = printer_chosen(o);
  if (silent) {
    // "no sound (the reason)": the reason alone.
    const size_t open = why_not.find('('), close = why_not.rfind(')');
    app.sound_note = open != std::string::npos && close != std::string::npos && close > open
                         ? why_not.substr(open + 1, close - open - 1)
                         : why_not;
    if (app.notice_attr == cards::kDesk && app.notice.size() < 50) app.notice += "; no sound (F1)";
  }
  app.set_growth_pause = [&](int ms) {
    if (terminal) terminal->set_growth_step(ms);
    if (window) window->set_growth_step(ms);
  };
  app.ui().wake_in = [&session](int ms) { session.wake_after(ms); };
  bool lost = false;
  try {
    app.run();
  } catch (const pcbas::InputEnded&) {
    // The terminal went away.
    lost = true;
  }
  const int status = finish(app, lost);
  terminal.reset();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  cards::Options options;
  std::string error;
  switch (cards::parse_options(argc, argv, options, error)) {
    case cards::Parsed::kHelp:
      std::fputs(cards::kUsage, stdout);
      return 0;
    case cards::Parsed::kError:
      std::fprintf(stderr, "pcbas-cards: %s\n(pcbas-cards --help lists the options)\n",
                   error.c_str());
      return 2;
    case cards::Parsed::kRun:
      break;
  }
  take_signals();
  if (options.folder.empty()) {
    options.folder = cards::data_folder(error);
    if (options.folder.empty()) {
      std::fprintf(stderr, "pcbas-cards: %s\n", error.c_str());
      return 2;
    }
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(options.folder, ec)) {
    std::fprintf(stderr, "pcbas-cards: %s: not a folder\n", options.folder.c_str());
    return 2;
  }
  try {
    const int status = options.headless ? run_headless(options) : run_live(options);
    if (g_stopped_by) {
      // The cards kept and the terminal given back: ended by the signal itself, as
      // whoever sent it expects.
      std::fflush(stdout);
      ::signal(g_stopped_by, SIG_DFL);
      ::raise(g_stopped_by);
    }
    return status;
  } catch (const std::exception& e) {
    // The terminal is already given back by the front-end's own unwinding.
    std::fprintf(stderr, "pcbas-cards: %s\n", e.what());
    return 1;
  }
}
