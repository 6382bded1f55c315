// pcbas-cards: the card file program, on the terminal, in a window, or headless from a
// step script.
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "app.h"
#include "host/script_player.h"
#include "host/session.h"
#include "host/term/front_end.h"
#include "host/term/terminal.h"
#include "host/window/window.h"
#include "options.h"
#include "pc/dos.h"
#include "screen_dump.h"

// Live sound and WAV files, where the library has them (apps/CMakeLists.txt says).
#ifndef CARDS_HAVE_AUDIO
#define CARDS_HAVE_AUDIO 0
#endif
#if CARDS_HAVE_AUDIO
#include "host/audio/audio_sink.h"
#include "host/audio/speaker_output.h"
#endif

namespace {

// The drive and the clock the options give; the run ends where the input does.
void set_up(pcbas::VirtualPc& pc, const cards::Options& o) {
  pc.dos().map_drive('C', o.folder);
  if (o.clock) pc.dos().set_clock(o.clock->first, o.clock->second);
  pc.set_end_of_input(pcbas::VirtualPc::EndOfInput::kFail);
}

int run_headless(const cards::Options& o, const cards::DataFolder& folder) {
  pcbas::Font font;
  if (!o.png.empty()) {
    std::string error;
    if (!pcbas::find_font(o.font, font, error)) {
      std::fprintf(stderr, "pcbas-cards: --png: %s\n", error.c_str());
      return 2;
    }
  }
  pcbas::Session session;
  pcbas::VirtualPc& pc = session.pc();
  set_up(pc, o);
#if CARDS_HAVE_AUDIO
  // Headless the speaker is heard only through a WAV file, if one is asked for.
  std::unique_ptr<pcbas::WavWriter> wav;
  std::unique_ptr<pcbas::SpeakerRecorder> recorder;
  if (!o.wav.empty()) {
    wav = std::make_unique<pcbas::WavWriter>(o.wav, pcbas::SpeakerModelOptions{}.sample_rate);
    if (!wav->ok()) {
      std::fprintf(stderr, "pcbas-cards: cannot write %s\n", o.wav.c_str());
      return 2;
    }
    recorder = std::make_unique<pcbas::SpeakerRecorder>(*wav, pc.virtual_time_ns());
    session.set_sound(recorder.get());
  }
#else
  if (!o.wav.empty()) {
    std::fprintf(stderr, "pcbas-cards: --wav: this build has no sound\n");
    return 2;
  }
#endif
  {
    pcbas::ScriptPlayer script(session, o.steps);
    cards::App app(session, folder, o.file);
    try {
      app.run();
    } catch (const pcbas::InputEnded&) {
      // The script is used up: the screen is shown as it stands.
    }
  }
#if CARDS_HAVE_AUDIO
  if (recorder) {
    recorder->finish(pc.virtual_time_ns());
    session.set_sound(nullptr);
  }
#endif
  std::fputs(cards::screen_text(pc).c_str(), stdout);
  if (o.attributes) std::fputs(cards::screen_attributes(pc).c_str(), stdout);
  if (!o.png.empty()) {
    std::string png = cards::screen_png(pc, font);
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
#if CARDS_HAVE_AUDIO
  // The sound device is opened first, so that a missing one is said before the screen
  // is taken over; the program goes on without sound.
  std::unique_ptr<pcbas::LiveSpeaker> speaker;
  if (o.sound) {
    std::string error;
    speaker = pcbas::open_live_speaker(error);
    if (!speaker)
      std::fprintf(stderr, "pcbas-cards: no sound (%s); going on silently\n", error.c_str());
  }
#endif
  std::unique_ptr<pcbas::term::Terminal> terminal;
  if (!o.window) {
    terminal = std::make_unique<pcbas::term::Terminal>(STDIN_FILENO, STDOUT_FILENO);
    if (!terminal->ok()) {
      std::fprintf(stderr, "pcbas-cards: standard input and output must be a terminal (or use "
                           "--window or --headless)\n");
      return 1;
    }
  }
  pcbas::Session session;
  set_up(session.pc(), o);
  std::unique_ptr<pcbas::term::FrontEnd> front_end;
  std::unique_ptr<pcbas::window::Window> window;
  if (o.window) {
    pcbas::window::WindowOptions options;
    options.title = "Card File";
    options.scale = o.scale;
    options.fit = o.fit;
    options.full_screen = o.full_screen;
    options.blink_as_bright_background = o.bright_background;
    options.font = o.font;
    options.growth_step_ms = cards::App::kQuickGrowthMs;
    std::string error;
    window = pcbas::window::Window::open(session, options, error);
    if (!window) {
      std::fprintf(stderr, "pcbas-cards: --window: %s\n", error.c_str());
      return 1;
    }
  } else {
    pcbas::term::FrontEndOptions options;
    options.blink_as_bright_background = o.bright_background;
    options.colour = o.colour;
    options.exit_hint = "Esc leaves";
    options.suspend_key = o.suspend_key;
    options.growth_step_ms = cards::App::kQuickGrowthMs;
    front_end = std::make_unique<pcbas::term::FrontEnd>(session, *terminal, options);
  }
  cards::App app(session, folder, o.file);
  app.set_growth_pause = [&](int ms) {
    if (window) window->set_growth_step_ms(ms);
    if (front_end) front_end->set_growth_step_ms(ms);
  };
  app.ui().wake_in = [&](int ms) {
    const auto when = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    if (window) window->wake_at(when);
    if (front_end) front_end->wake_at(when);
  };
#if CARDS_HAVE_AUDIO
  if (speaker) session.set_sound(speaker.get());
#endif
  try {
    app.run();
  } catch (const pcbas::InputEnded&) {
    // The terminal went away.
  }
#if CARDS_HAVE_AUDIO
  session.set_sound(nullptr);
#endif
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
