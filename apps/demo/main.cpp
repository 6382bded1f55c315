// The demo: boxes growing in every style, a ruled table, the key status display, the
// mouse in cells and every key typed, live in the terminal or headless from a script.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/basic_strings.h"
#include "frame/library.h"
#include "keys/cnfkeys.h"
#include "keys/showkeys.h"
#include "mouse/mouse_procs.h"
#include "pc/step_script.h"
#include "pc/virtual_pc.h"
#include "screen/box.h"
#include "screen/grid.h"
#include "screen/zapwrt.h"
#include "sound/audio/audio_sink.h"
#include "sound/audio/speaker_output.h"
#include "sound/speaker.h"
#include "term/cp437.h"
#include "term/front_end.h"
#include "term/terminal.h"

namespace {

using pcbas::Library;
using pcbas::VirtualPc;

constexpr uint8_t kTitleAttr = 0x1F;
constexpr uint8_t kTextAttr = 0x07;
constexpr uint8_t kLabelAttr = 0x0E;

// Frames of nine characters: corners, edges and fill, in the PC's line-drawing set.
const char* const kBoxFrames[] = {
    "\xDA\xC4\xBF\xB3 \xB3\xC0\xC4\xD9",     // single
    "\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC",     // double
    "\xD5\xCD\xB8\xB3\xB0\xB3\xD4\xCD\xBE",  // double top and bottom, shaded
    "\xDB\xDF\xDB\xDB\xB1\xDB\xDB\xDC\xDB",  // blocks
};
const uint8_t kBoxAttrs[] = {0x1E, 0x2F, 0x4E, 0x3F, 0x5F, 0x6E, 0x70, 0x0A, 0x0C};

class Demo {
 public:
  explicit Demo(VirtualPc& pc) : pc_(pc), lib_(pc) {}

  void start() {
    pc_.set_video_mode(3);
    int16_t state = 0;
    pcbas::DLXMOUSE(lib_, state);
    draw_all();
  }

  // One turn of the program's loop: the key display, the mouse line, then a key if one
  // waits. False when the program ends (Esc).
  bool turn() {
    int16_t mode = 0;
    pcbas::KEYSTATS(lib_, mode);
    show_mouse();
    uint16_t key = 0;
    if (!pc_.kbd_peek(key)) return true;
    key = pc_.kbd_read();
    if (key == 0x011B) return false;
    show_key(key);
    if (key == 0x3C00) draw_all();  // F2
    if (key == 0x3D00) {            // F3: up and down again
      int16_t low = 200, high = 2000;
      pcbas::GLISSANDO(lib_, low, high);
      pcbas::GLISSANDO(lib_, high, low);
    }
    if (key == 0x3E00) {  // F4
      int16_t shots = 3;
      pcbas::GUN(lib_, shots);
    }
    if (key == 0x3F00) {  // F5
      click_ = !click_;
      int16_t on = click_ ? 1 : 0;
      pcbas::JRCLICK(lib_, on);
      show_sound();
    }
    return true;
  }

 private:
  void write(int row, int col, const std::string& text, uint8_t attr) {
    pcbas::ZAPINI(lib_);
    pcbas::ZAPWRT(lib_, static_cast<uint8_t>(row), static_cast<uint8_t>(col),
                  static_cast<uint16_t>(text.size()), reinterpret_cast<const uint8_t*>(text.data()),
                  attr);
  }
  void clear_line(int row, uint8_t attr = kTextAttr) { write(row, 0, std::string(80, ' '), attr); }

  void draw_all() {
    for (int r = 0; r < 25; ++r) clear_line(r);
    write(0, 36, " pcbas demo: F2 draws again, Esc leaves ", kTitleAttr);
    int16_t on = 1;
    pcbas::KEYSTATS(lib_, on);
    write(2, 1, "BOX, styles 1 to 9:", kLabelAttr);
    for (int i = 0; i < 9; ++i) {
      int col = 1 + i * 8;
      pc_.video_set_cursor(0, 3, static_cast<uint8_t>(col));
      int16_t rows = 2, cols = 4, attr = kBoxAttrs[i], style = static_cast<int16_t>(i + 1);
      pcbas::BasicString frame(kBoxFrames[i % 4]);
      pcbas::BOX(lib_, rows, cols, frame, attr, style);
      write(7, col + 1, "S" + std::to_string(i + 1), kLabelAttr);
    }
    write(9, 1, "GRID, style 1:", kLabelAttr);
    pc_.video_set_cursor(0, 10, 2);
    int16_t heights[] = {1, 1, 1, -1}, widths[] = {12, 8, 8, -1};
    int16_t attr = 0x1B, style = 1;
    pcbas::BasicString frame(
        "\xC9\xCD\xD1\xBB"
        "\xBA \xB3\xBA"
        "\xC7\xC4\xC5\xB6"
        "\xC8\xCD\xCF\xBC");
    pcbas::GRID(lib_, heights[0], widths[0], frame, attr, style);
    write(11, 3, "Key", 0x1E);
    write(11, 16, "Char", 0x1E);
    write(11, 25, "Scan", 0x1E);
    write(21, 1, "Mouse (MLOCATIONM, MBUTTONM):", kLabelAttr);
    write(17, 1, "Keys typed (character, scan code):", kLabelAttr);
    write(23, 1, "Ins toggles INSERT; the top row shows the lock keys (KEYSTATS).", kTextAttr);
    show_sound();
    pc_.video_set_cursor(0, 24, 0);
    last_mouse_.clear();
    show_keys_table();
    show_mouse();
  }

  void show_sound() {
    std::string line = "F3 sweep (GLISSANDO)  F4 shots (GUN)  F5 key click (JRCLICK): ";
    line += click_ ? "on " : "off";
    line.resize(78, ' ');
    write(20, 1, line, kTextAttr);
  }

  void show_mouse() {
    int16_t row = 0, col = 0, mode = 1, buttons = 0;
    pcbas::MLOCATIONM(lib_, row, col, mode);
    pcbas::MBUTTONM(lib_, buttons);
    for (int16_t b = 0; b < 2; ++b) {
      int16_t r = 0, c = 0, count = 0, button = b, release = 0, cells = 1;
      pcbas::MPRESSRELM(lib_, r, c, count, button, release, cells);
      presses_[b] += count;
    }
    char line[80];
    std::snprintf(line, sizeof line, "row %2d col %2d  buttons %c%c%c  presses L %d R %d  ", row,
                  col, buttons & 1 ? 'L' : '-', buttons & 4 ? 'M' : '-', buttons & 2 ? 'R' : '-',
                  presses_[0], presses_[1]);
    if (line != last_mouse_) {
      write(21, 31, line, kTextAttr);
      last_mouse_ = line;
    }
  }

  void show_key(uint16_t key) {
    uint8_t ch = static_cast<uint8_t>(key), scan = static_cast<uint8_t>(key >> 8);
    history_.push_back(key);
    if (history_.size() > 2) history_.erase(history_.begin());
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X%02X ", scan, ch);
    typed_ += hex;
    // The newest keys stay in view on the line.
    if (typed_.size() > 75) typed_.erase(0, typed_.size() - 75);
    write(18, 1, typed_ + std::string(75 - typed_.size(), ' '), kTextAttr);
    char line[80];
    std::snprintf(line, sizeof line, "last key: char %02Xh ", ch);
    std::string text = line;
    text += static_cast<char>(ch);  // shown as its own glyph
    std::snprintf(line, sizeof line, "  scan %02Xh  ", scan);
    text += line;
    write(19, 1, text, kTextAttr);
    show_keys_table();
  }

  // The table's two body rows hold the last two keys.
  void show_keys_table() {
    for (size_t i = 0; i < 2; ++i) {
      std::string name = "-", chr = "-", scan = "-";
      if (i < history_.size()) {
        uint16_t k = history_[history_.size() - 1 - i];
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04Xh", k);
        name = buf;
        std::snprintf(buf, sizeof buf, "%02Xh", k & 0xFF);
        chr = buf;
        std::snprintf(buf, sizeof buf, "%02Xh", k >> 8);
        scan = buf;
      }
      int row = 13 + static_cast<int>(i) * 2;
      write(row, 3, name + std::string(12 - name.size(), ' '), 0x1B);
      write(row, 16, chr + std::string(8 - chr.size(), ' '), 0x1B);
      write(row, 25, scan + std::string(8 - scan.size(), ' '), 0x1B);
    }
  }

  VirtualPc& pc_;
  Library lib_;
  std::vector<uint16_t> history_;
  std::string typed_;
  std::string last_mouse_;
  int presses_[2] = {0, 0};
  bool click_ = false;
};

// The script's steps are fed at the PC's idle seam as the demo polls for keys; once
// they are used up the PC gives Esc, which ends the demo.
int run_headless(std::vector<pcbas::Step> steps, const std::string& wav_path) {
  VirtualPc pc;
  pcbas::ScriptPlayer player(pc, std::move(steps));
  Demo demo(pc);
  // Headless the speaker is heard only through a WAV file, if one is asked for.
  std::unique_ptr<pcbas::WavWriter> wav;
  std::unique_ptr<pcbas::SpeakerRecorder> recorder;
  if (!wav_path.empty()) {
    wav = std::make_unique<pcbas::WavWriter>(wav_path, pcbas::SpeakerModelOptions{}.sample_rate);
    if (!wav->ok()) {
      std::fprintf(stderr, "pcbas-demo: cannot write %s\n", wav_path.c_str());
      return 2;
    }
    recorder = std::make_unique<pcbas::SpeakerRecorder>(*wav, pc.virtual_time_ns());
    pc.set_speaker_observer(recorder.get());
  }
  demo.start();
  while (demo.turn()) {
  }
  if (recorder) {
    recorder->finish(pc.virtual_time_ns());
    pc.set_speaker_observer(nullptr);
  }
  for (const std::string& row : pc.screen_rows()) {
    std::printf("%s\n", pcbas::term::cp437_to_utf8(row).c_str());
  }
  return 0;
}

int run_interactive(bool bright_background, std::optional<pcbas::term::ColourDepth> colour,
                    bool sound) {
  // The sound device is opened first, so that a missing one is said before the screen
  // is taken over; the program goes on without sound.
  std::unique_ptr<pcbas::LiveSpeaker> speaker;
  if (sound) {
    std::string error;
    speaker = pcbas::open_live_speaker(error);
    if (!speaker) {
      std::fprintf(stderr, "pcbas-demo: no sound (%s); going on silently\n", error.c_str());
    }
  }
  pcbas::term::Terminal terminal(STDIN_FILENO, STDOUT_FILENO);
  if (!terminal.ok()) {
    std::fprintf(stderr,
                 "pcbas-demo: standard input and output must be a terminal "
                 "(or use --headless)\n");
    return 1;
  }
  VirtualPc pc;
  pcbas::term::FrontEndOptions options;
  options.blink_as_bright_background = bright_background;
  options.growth_step_ms = 20;
  options.colour = colour;
  options.exit_hint = "Esc leaves";
  pcbas::term::FrontEnd front_end(pc, terminal, options);
  Demo demo(pc);
  if (speaker) pc.set_speaker_observer(speaker.get());
  demo.start();
  // When the terminal closes, the PC gives Esc.
  while (demo.turn()) {
  }
  pc.set_speaker_observer(nullptr);
  return 0;
}

// Steps from one source, appended to steps; false (after saying why) on an error.
bool add_steps(const std::string& source, std::string_view text, std::vector<pcbas::Step>& steps) {
  pcbas::StepScript script = pcbas::parse_steps(text);
  if (!script.ok()) {
    std::fprintf(stderr, "pcbas-demo: %s: %s\n", source.c_str(), script.error.c_str());
    return false;
  }
  steps.insert(steps.end(), script.steps.begin(), script.steps.end());
  return true;
}

// A script file, read whole; scripts are small, so a huge file is refused.
bool read_script(const char* path, std::string& text) {
  constexpr std::streamsize kMaxScript = 16 << 20;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  text.resize(static_cast<size_t>(kMaxScript) + 1);
  f.read(text.data(), kMaxScript + 1);
  if (f.bad() || f.gcount() > kMaxScript) return false;
  text.resize(static_cast<size_t>(f.gcount()));
  return true;
}

void usage() {
  std::fprintf(stderr,
               "usage: pcbas-demo [--bright-background] [--colours 16|truecolour] [--no-sound]\n"
               "       pcbas-demo --headless [--keys \"STEP ...\"] [--script FILE] [--wav FILE]\n"
               "STEP: a key (a, Enter, Esc, F1, Ctrl+Left, Alt+X, Ins, ...), \"TEXT\", or\n"
               "      mouse:COL,ROW  press:COL,ROW,BUTTON  release:COL,ROW,BUTTON\n"
               "      (the list is in src/pc/step_script.h; # starts a comment)\n"
               "Lock keys: read from kitty, the Linux console or the X server; elsewhere\n"
               "      the indicators show only what the program itself sets.\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false, bright = false, sound = true;
  std::optional<pcbas::term::ColourDepth> colour;
  std::string wav;
  std::vector<pcbas::Step> steps;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      headless = true;
    } else if (a == "--bright-background") {
      bright = true;
    } else if (a == "--no-sound") {
      sound = false;
    } else if (a == "--wav" && i + 1 < argc) {
      wav = argv[++i];
    } else if (a == "--colours" && i + 1 < argc) {
      std::string c = argv[++i];
      if (c == "16") {
        colour = pcbas::term::ColourDepth::kAnsi16;
      } else if (c == "truecolour" || c == "truecolor") {
        colour = pcbas::term::ColourDepth::kTrueColour;
      } else {
        usage();
        return 2;
      }
    } else if (a == "--keys" && i + 1 < argc) {
      if (!add_steps("--keys", argv[++i], steps)) return 2;
    } else if (a == "--script" && i + 1 < argc) {
      std::string text;
      if (!read_script(argv[++i], text)) {
        std::fprintf(stderr, "pcbas-demo: cannot read %s\n", argv[i]);
        return 2;
      }
      if (!add_steps(argv[i], text, steps)) return 2;
    } else {
      usage();
      return 2;
    }
  }
  try {
    return headless ? run_headless(std::move(steps), wav) : run_interactive(bright, colour, sound);
  } catch (const std::exception& e) {
    // The terminal is already given back by the front-end's own unwinding.
    std::fprintf(stderr, "pcbas-demo: %s\n", e.what());
    return 1;
  }
}
