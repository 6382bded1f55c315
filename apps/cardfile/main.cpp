// pcbas-cards: the card file program, on the terminal, in a window, or headless from a
// step script.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "app.h"
#include "families.h"
#include "options.h"
#include "screen_dump.h"

namespace {

// The drive and the clock the options give; the run ends where the input does.
void set_up(pcbas::Session& session, const cards::Options& o) {
  session.map_drive('C', o.folder);
  if (o.clock) {
    const cards::Options::Clock& c = *o.clock;
    session.set_clock(c.year, c.month, c.day, c.hour, c.minute, c.second);
  }
  session.set_end_of_input(pcbas::EndOfInput::kFail);
}

int run_headless(const cards::Options& o, const cards::DataFolder& folder) {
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
  {
    cards::App app(session, folder, o.file);
    try {
      app.run();
    } catch (const pcbas::InputEnded&) {
      // The script is used up: the screen is shown as it stands.
    }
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
  return 0;
}

// On the terminal or in a window: live sound, the front-end, and the program on them.
int run_live(const cards::Options& o, const cards::DataFolder& folder) {
  if (!o.window && (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))) {
    std::fprintf(stderr, "pcbas-cards: standard input and output must be a terminal (or use "
                         "--window or --headless)\n");
    return 1;
  }
  pcbas::Session session;
  const auto current = session.make_current();
  set_up(session, o);
  // The sound device is opened first, so that a missing one is said before the screen
  // is taken over; the program goes on without sound.
  std::string why_not;
  if (o.sound && !session.play_sound(&why_not)) {
    std::fprintf(stderr, "pcbas-cards: %s; going on silently\n", why_not.c_str());
  }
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
      terminal.emplace(session, options);
    }
  } catch (const pcbas::Error& e) {
    std::fprintf(stderr, "pcbas-cards: %s%s\n", o.window ? "--window: " : "", e.what());
    return 1;
  }
  cards::App app(session, folder, o.file);
  app.set_growth_pause = [&](int ms) {
    if (terminal) terminal->set_growth_step(ms);
    if (window) window->set_growth_step(ms);
  };
  app.ui().wake_in = [&session](int ms) { session.wake_after(ms); };
  try {
    app.run();
  } catch (const pcbas::InputEnded&) {
    // The terminal went away.
  }
  return 0;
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
  cards::DataFolder folder(options.folder);
  if (!folder.ok()) {
    std::fprintf(stderr, "pcbas-cards: %s\n", folder.error().c_str());
    return 2;
  }
  try {
    return options.headless ? run_headless(options, folder) : run_live(options, folder);
  } catch (const std::exception& e) {
    // The terminal is already given back by the front-end's own unwinding.
    std::fprintf(stderr, "pcbas-cards: %s\n", e.what());
    return 1;
  }
}
