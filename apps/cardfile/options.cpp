/*
 * Turns the command line into an Options, and finds or makes the default data folder.
 * parse_options goes through the arguments once, from left to right, hands the harder values to
 * helpers that check and convert them, and stops at the first fault with its text in error. Rules
 * about options that need each other are checked after the last argument, so their order on the
 * line does not matter. Parsing only reads from the disk; data_folder, a separate call for when no
 * folder was given, is what creates one.
 */
#include "options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <cstdio>
#include <fstream>
#include <utility>

#include "cards.h"
#include "card_store.h"

namespace cards {

// The option names and limits are written out again in parse_options, so a change there needs one
// here. The short -h and the spellings --colors and truecolor are accepted but not listed.
const char* const kUsage =
    "usage: pcbas-cards [--folder DIR] [--file NAME] [--bright-background] [--no-sound]\n"
    "                   [--colours 16|256|truecolour] [--suspend-key KEY]\n"
    "       pcbas-cards --window [--scale N] [--fit whole|monitor] [--full-screen]\n"
    "                   [--font PSF] [--folder DIR] [--file NAME] ...\n"
    "       pcbas-cards --headless [--keys \"STEP ...\"] [--script FILE] [--attributes]\n"
    "                   [--png FILE [--font PSF]] [--clock \"YYYY-MM-DD HH:MM:SS\"] ...\n"
    "\n"
    "A card file of names, companies, telephone numbers, dates, sums and notes, kept in\n"
    "NAME (default CARDS.DAT) on drive C:, which is DIR (default: the data folder,\n"
    "$XDG_DATA_HOME/pcbas-cards or ~/.local/share/pcbas-cards, made when first used).\n"
    "\n"
    "  --folder DIR         the folder that is drive C:\n"
    "  --file NAME          the card file, a DOS name on C: such as CARDS.DAT or \\SUB\\A.DAT\n"
    "  --bright-background  show attribute bit 7 as a bright background, not blinking\n"
    "  --window             in a window of its own, with the whole PC keyboard\n"
    "  --scale N            the window's first size, N times 640 x 400 (1 to 8)\n"
    "  --fit whole|monitor  a resized window shows whole multiples (square pixels), or\n"
    "                       the 4:3 shape of a PC monitor\n"
    "  --full-screen        the window starts full screen; Alt+Enter switches\n"
    "  --headless           no terminal: run the steps, then print the screen as text\n"
    "  --keys \"STEP ...\"    steps to run (headless), e.g. \"Alice\" Enter F3 press:10,6,0\n"
    "  --script FILE        steps from a file (headless); # starts a comment\n"
    "  --attributes         also print each cell's attribute, two hex digits (headless)\n"
    "  --png FILE           also write the screen as a PNG picture (headless)\n"
    "  --wav FILE           the speaker's sound into a WAV file (headless)\n"
    "  --no-sound           no live sound on the terminal or in the window\n"
    "  --printer FILE       printer 1 prints onto FILE (added to; Ctrl+P prints)\n"
    "  --printer-command CMD  printer 1 prints into CMD's input, e.g. \"lpr -P office\";\n"
    "                       run with no shell, each print a job of its own\n"
    "  --colours 16|256|truecolour  the terminal's colours, when it does not say\n"
    "  --suspend-key KEY    a key that stops the program as Ctrl+Z stops others (fg goes\n"
    "                       on), such as Ctrl+F12; Ctrl+Z and Ctrl+C are keys for it\n"
    "  --font PSF           the 8x16 console font for the picture and the window\n"
    "  --clock TIME         a fixed date and time, e.g. \"2026-12-22 09:30:00\"\n"
    "  --help               this text\n"
    "\n"
    "STEP: a key (a, Enter, Esc, Tab, Shift+Tab, F1, PgDn, Ctrl+Left, ...), \"TEXT\",\n"
    "      mouse:COL,ROW  press:COL,ROW,BUTTON  release:COL,ROW,BUTTON (1-based cells);\n"
    "      the whole list is in docs/reference.md and the installed pcbas/pcbas.h.\n"
    "Lock keys: read from kitty, the Linux console, the X server or the window's own;\n"
    "      indicators show only what the program itself sets.\n";

// Returns the folder, or an empty string with the reason in error. XDG_DATA_HOME goes before HOME:
// /data gives /data/pcbas-cards, while a relative value is passed over and HOME is tried.
std::string data_folder(std::string& error) {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Only absolute paths count, as the XDG rules say.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else if (home && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    error = "no home folder for the card files (HOME is not set): give one with --folder";
    return "";
  }
  const std::string folder = base + "/pcbas-cards";
  std::error_code ec;
  // The result in ec is not looked at, because a missing base makes the mkdir below fail and that
  // failure is reported.
  std::filesystem::create_directories(base, ec);
  // Made apart from its parents so that it gets mode 0700, which keeps other users out. EEXIST is
  // the normal case from the second run on, and the mode of an existing folder is left alone.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder + ": cannot be made (" + std::strerror(errno) + "); give a folder with --folder";
    return "";
  }
  // EEXIST is also the answer when a plain file has the name, so the type is checked here. stat
  // follows links, so a link to a folder will do.
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = folder + ": not a folder; give one with --folder";
    return "";
  }
  return folder;
}

namespace {

// Steps are small; a larger file is not a script.
constexpr std::streamsize kMaxScript = 16 << 20;

bool read_script(const std::string& path, std::string& text, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = path + ": no such file";
    return false;
  }
  // Opening a folder as a stream can succeed and fail only on reading, so it is caught here with a
  // message of its own.
  if (S_ISDIR(st.st_mode)) {
    error = path + ": is a folder, not a script";
    return false;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = path + ": cannot read";
    return false;
  }
  // Asks for one byte more than the limit of 16777216, so a file that is too long shows in the
  // count read, whatever size stat gave.
  text.resize(static_cast<size_t>(kMaxScript) + 1);
  f.read(text.data(), kMaxScript + 1);
  // A shorter file ends the read with the end and fail flags set, which is expected; so only bad()
  // is tested.
  if (f.bad() || f.gcount() > kMaxScript) {
    error = path + ": cannot read, or too large for a script";
    return false;
  }
  text.resize(static_cast<size_t>(f.gcount()));
  return true;
}

// Appends to the steps already there, so --keys and --script can be repeated and mixed, and run in
// the order given. source is the option or file name put before the message.
bool add_steps(const std::string& source, std::string_view text, Options& o, std::string& error) {
  try {
    o.steps += pcbas::StepScript(std::string(text));
    return true;
  } catch (const pcbas::Error& e) {
    error = source + ": " + e.what();
    return false;
  }
}

bool parse_clock(const std::string& s, Options& o) {
  unsigned y, mo, d, h, mi, se;
  char tail;
  // tail catches anything after the seconds: the full pattern gives 6, and one more character
  // makes it 7, which is refused.
  if (std::sscanf(s.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &y, &mo, &d, &h, &mi, &se, &tail) != 6) {
    return false;
  }
  // valid_date takes the month first, so 2026-12-22 is checked as 12/22/2026.
  char date[16];
  std::snprintf(date, sizeof date, "%02u/%02u/%04u", mo, d, y);
  // The DOS clock's years.
  if (!valid_date(date) || y < 1980 || y > 2099 || h > 23 || mi > 59 || se > 59) return false;
  o.clock = Options::Clock{static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d),
                           static_cast<int>(h), static_cast<int>(mi), static_cast<int>(se)};
  return true;
}

}  // namespace

// Builds a path from the root of C:, with a backslash before each part: CARDS.DAT becomes
// \CARDS.DAT, and C:SUB/A.DAT gets two parts. When it returns false, path may hold the parts
// accepted so far and must not be used.
bool card_file_path(std::string_view name, std::string& path, std::string& error) {
  std::string given(name);
  if (name.size() >= 2 && name[1] == ':') {
    // Setting bit 0x20 turns C into c, so either case of the drive letter passes.
    if ((name[0] | 0x20) != 'c') {
      error = "--file " + given + ": card files are kept on drive C:";
      return false;
    }
    name.remove_prefix(2);
  }
  path.clear();
  size_t parts = 0;
  size_t start = 0;
  // start may equal the size, where substr still gives an empty part; after the last part it is
  // one past the size, which ends the loop.
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    start = end + 1;
    // Leading, doubled and trailing separators give empty parts, which are dropped.
    if (part.empty()) continue;
    std::optional<std::string> dos = pcbas::dos_name(std::string(part));
    // parts goes up only for a name that passed the other tests, and one more than kMaxDepth is
    // refused.
    if (!dos || *dos == "." || *dos == ".." || ++parts > CardStore::kMaxDepth) {
      error = "--file " + given +
              ": not a file name on C: (DOS names split by \\, no wildcards, . or ..)";
      return false;
    }
    path += "\\" + *dos;
  }
  // Reached with an empty name, a bare C: or nothing but separators.
  if (path.empty()) {
    error = "--file needs a file name";
    return false;
  }
  return true;
}

Parsed parse_options(int argc, char** argv, Options& o, std::string& error) {
  // keys_given stands for each option that needs --headless, not just --keys; window_given does
  // the same for --window. A new option of either kind must set its flag, or it is silently
  // accepted in the wrong mode.
  bool keys_given = false;
  bool window_given = false;
  std::string script_error;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument and moves i past it, whatever it looks like: --file --window makes
    // --window the file name. On false, error is already set.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      return Parsed::kHelp;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--window") {
      o.window = true;
    } else if (a == "--scale") {
      if (!value(v)) return Parsed::kError;
      // The length test comes first, so an empty value is never indexed and 10 is not read as 1.
      if (v.size() != 1 || v[0] < '1' || v[0] > '8') {
        error = "--scale: a whole number from 1 to 8, not " + v;
        return Parsed::kError;
      }
      o.scale = v[0] - '0';
      window_given = true;
    } else if (a == "--fit") {
      if (!value(v)) return Parsed::kError;
      if (v == "whole") {
        o.fit = pcbas::WindowFit::kWhole;
      } else if (v == "monitor") {
        o.fit = pcbas::WindowFit::kMonitor;
      } else {
        error = "--fit: whole or monitor, not " + v;
        return Parsed::kError;
      }
      window_given = true;
    } else if (a == "--full-screen") {
      o.full_screen = true;
      window_given = true;
    } else if (a == "--bright-background") {
      o.bright_background = true;
    } else if (a == "--colours" || a == "--colors") {
      if (!value(v)) return Parsed::kError;
      if (v == "16") {
        o.colours = pcbas::Colours::k16;
      } else if (v == "256") {
        o.colours = pcbas::Colours::k256;
      } else if (v == "truecolour" || v == "truecolor") {
        o.colours = pcbas::Colours::kTrueColour;
      } else {
        error = "--colours: 16, 256 or truecolour, not " + v;
        return Parsed::kError;
      }
    } else if (a == "--suspend-key") {
      if (!value(v)) return Parsed::kError;
      const auto code = pcbas::key_code(v);
      // A single character is refused even if key_code finds a code for it, so a plain letter or
      // digit cannot become the suspend key.
      if (!code || v.size() == 1) {
        error = "--suspend-key: not a key name such as Ctrl+F12: " + v;
        return Parsed::kError;
      }
      o.suspend_key = *code;
    } else if (a == "--printer") {
      if (!value(o.printer_file)) return Parsed::kError;
      // The two printer options replace each other, so the last one given wins and at most one of
      // the fields is filled.
      o.printer_command.clear();
    } else if (a == "--printer-command") {
      if (!value(v)) return Parsed::kError;
      if (!split_command(v, o.printer_command)) {
        error = "--printer-command: not a command line: " + v;
        return Parsed::kError;
      }
      o.printer_file.clear();
    } else if (a == "--no-sound") {
      o.sound = false;
    } else if (a == "--wav") {
      if (!value(o.wav)) return Parsed::kError;
      keys_given = true;
    } else if (a == "--attributes") {
      o.attributes = true;
      keys_given = true;
    } else if (a == "--folder") {
      if (!value(o.folder)) return Parsed::kError;
      struct stat st {};
      if (::stat(o.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = o.folder + ": no such folder";
        return Parsed::kError;
      }
    } else if (a == "--file") {
      if (!value(v) || !card_file_path(v, o.file, error)) return Parsed::kError;
    } else if (a == "--keys") {
      if (!value(v) || !add_steps("--keys", v, o, error)) return Parsed::kError;
      keys_given = true;
    } else if (a == "--script") {
      std::string text;
      if (!value(v) || !read_script(v, text, error) || !add_steps(v, text, o, error)) {
        return Parsed::kError;
      }
      keys_given = true;
    } else if (a == "--png") {
      if (!value(o.png)) return Parsed::kError;
      keys_given = true;
    } else if (a == "--font") {
      // Sets neither flag, since the picture and the window both use the font.
      if (!value(o.font)) return Parsed::kError;
    } else if (a == "--clock") {
      if (!value(v)) return Parsed::kError;
      if (!parse_clock(v, o)) {
        error = "--clock: not a date and time such as \"2026-12-22 09:30:00\": " + v;
        return Parsed::kError;
      }
    } else {
      error = "unknown option " + a;
      return Parsed::kError;
    }
  }
  // Checked only now because --headless may come after the options that need it.
  if (keys_given && !o.headless) {
    error = "--keys, --script, --attributes, --png and --wav need --headless";
    return Parsed::kError;
  }
  if (window_given && !o.window) {
    error = "--scale, --fit and --full-screen need --window";
    return Parsed::kError;
  }
  if (o.window && o.headless) {
    error = "--window and --headless: one or the other";
    return Parsed::kError;
  }
  return Parsed::kRun;
}

// Splits a command into words with shell-like quoting, but expands nothing: lpr -P "main office"
// gives lpr, -P and main office. Returns false for an open quote, a backslash at the end or no
// words at all; words may then be partly filled.
bool split_command(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  std::string word;
  // Kept apart from word because a pair of quotes with nothing between them is still a word, an
  // empty one. Quoted and plain pieces that touch join into one: a"b c"d gives ab cd.
  bool in_word = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(std::exchange(word, {}));
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      const size_t end = line.find('\'', i + 1);
      if (end == std::string_view::npos) return false;
      word.append(line.substr(i + 1, end - i - 1));
      // Leaves i on the closing quote, and the loop's own step passes it. Between single quotes a
      // backslash is an ordinary character.
      i = end;
    } else if (c == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        // Between double quotes a backslash takes the next character as it is, so an escaped quote
        // does not end the piece.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        word += line[i];
      }
      if (i >= line.size()) return false;
    } else if (c == '\\') {
      if (++i >= line.size()) return false;
      word += line[i];
    } else {
      word += c;
    }
  }
  // The last word has no blank after it to push it, so it is added here.
  if (in_word) words.push_back(word);
  return !words.empty();
}

}  // namespace cards
