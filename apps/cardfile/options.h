// The command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "families.h"

namespace cards {

struct Options {
  std::string folder;  // the host folder of drive C:; empty for the data folder
  std::string file = "\\CARDS.DAT";  // the card file, a DOS path from C:'s root
  bool headless = false;
  bool window = false;  // in a window of its own, not on the terminal
  int scale = 0;        // the window's first size as a multiple of 640 x 400; 0 to fit
  pcbas::WindowFit fit = pcbas::WindowFit::kWhole;
  bool full_screen = false;
  pcbas::StepScript steps;
  bool attributes = false;
  std::string png;   // where to write the final screen as a picture
  std::string font;  // the console font for the picture and the window
  struct Clock {
    int year, month, day, hour, minute, second;
  };
  std::optional<Clock> clock;
  bool bright_background = false;
  pcbas::Colours colours = pcbas::Colours::kAuto;  // from the environment when kAuto
  bool sound = true;                               // live sound on the terminal or window
  uint16_t suspend_key = 0;                        // a key that stops the program; 0 none
  std::string wav;                                 // headless: the speaker's sound into this file
  // What printer 1 prints onto: a host file, or a command run with no shell; neither
  // leaves the program without a printer.
  std::string printer_file;
  std::vector<std::string> printer_command;
};

enum class Parsed { kRun, kHelp, kError };

// Reads the arguments; on kError, error says what is wrong.
Parsed parse_options(int argc, char** argv, Options& options, std::string& error);

// A --file argument as a DOS path from C:'s root ("sub/a.dat" gives "\SUB\A.DAT", long
// names cut to 8.3 as DOS does); false, with error, for a name that is not a file of C:.
bool card_file_path(std::string_view name, std::string& path, std::string& error);

// A command line split into its words as a shell would, without running one: blanks
// part words, single quotes keep everything, double quotes and backslash escape; false
// on an unclosed quote or for no words at all.
bool split_command(std::string_view line, std::vector<std::string>& words);
// The folder card files are kept in when --folder does not say: $XDG_DATA_HOME/pcbas-cards,
// else ~/.local/share/pcbas-cards, made (mode 0700) when it is not there yet; empty, with
// error, when there is no home to put it in.
std::string data_folder(std::string& error);

extern const char* const kUsage;

}  // namespace cards
