// The command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/bios_keys.h"
#include "host/term/term_renderer.h"
#include "host/window/fit.h"
#include "pc/step_script.h"
#include "pc/virtual_pc.h"

namespace cards {

struct Options {
  std::string folder = ".";          // the host folder of drive C:
  std::string file = "\\CARDS.DAT";  // the card file, a DOS path from C:'s root
  bool headless = false;
  bool window = false;  // in a window of its own, not on the terminal
  int scale = 0;        // the window's first size as a multiple of 640 x 400; 0 to fit
  pcbas::window::Fit fit = pcbas::window::Fit::kWhole;
  bool full_screen = false;
  std::vector<pcbas::Step> steps;
  bool attributes = false;
  std::string png;   // where to write the final screen as a picture
  std::string font;  // the console font for the picture and the window
  std::optional<std::pair<pcbas::DosDate, pcbas::DosTime>> clock;
  bool bright_background = false;
  std::optional<pcbas::term::ColourDepth> colour;  // from the environment when unset
  bool sound = true;                               // live sound on the terminal
  pcbas::BiosCode suspend_key = 0;                 // a key that stops the program; 0 none
  std::string wav;                                 // headless: the speaker's sound into this file
};

enum class Parsed { kRun, kHelp, kError };

// Reads the arguments; on kError, error says what is wrong.
Parsed parse_options(int argc, char** argv, Options& options, std::string& error);

// A --file argument as a DOS path from C:'s root ("sub/a.dat" gives "\SUB\A.DAT", long
// names cut to 8.3 as DOS does); false, with error, for a name that is not a file of C:.
bool card_file_path(std::string_view name, std::string& path, std::string& error);

extern const char* const kUsage;

}  // namespace cards
