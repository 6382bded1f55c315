// The tour: a page for each family of procedures, each shown live.
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app.h"

namespace cards {

namespace {

// Indexed by style less one: boxes() draws box i in style i + 1 and writes entry i under it, the
// second word on a line of its own.
constexpr const char* kStyleAnchors[] = {"centre",      "top right",    "top left",
                                         "bottom left", "bottom right", "top edge",
                                         "bottom edge", "left edge",    "right edge"};
// Four frames serve nine boxes through i % 4, so the fifth box has the first frame again.
constexpr std::string_view kFrames[] = {kSingleFrame, kDoubleFrame,
                                        "\xD5\xCD\xB8\xB3\xB0\xB3\xD4\xCD\xBE",
                                        "\xDB\xDF\xDB\xDB\xB1\xDB\xDB\xDC\xDB"};
// One colour for each of the nine boxes; the loop in boxes() indexes it without a check, so the
// two must keep the same count.
constexpr uint8_t kBoxAttrs[] = {0x1E, 0x2F, 0x4E, 0x3F, 0x5F, 0x6E, 0x70, 0x0A, 0x0C};
constexpr std::string_view kGridFrame =
    "\xC9\xCD\xD1\xBB"
    "\xBA \xB3\xBA"
    "\xC7\xC4\xC5\xB6"
    "\xC8\xCD\xCF\xBC";

// digits is a least width, not a limit: 1E61h still prints four digits when two are asked for. The
// mask keeps a negative int16_t to 16 bits, so -1 gives FFFFh and not eight digits.
std::string hex(int v, int digits = 2) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*Xh", digits, v & 0xFFFF);
  return b;
}

// One visit to the tour. run() owns the page loop and calls each page through member pointers:
// draw once on entry, tick after every poll, key for input the loop does not use itself. The
// library's procedures take their arguments by reference and some answer in the same variable,
// which is why the pages pass named int16_t variables and not constants. What a page changes
// beyond its own text (key order, mouse bounds, pointer) is noted in a flag, and leave() undoes
// it.
class Tour {
 public:
  explicit Tour(App& app) : app_(app), ui_(app.ui()), lib_(app.lib()) {}

  Screen run() {
    // draw must be set, as it is called unchecked. A null tick means the page has nothing live,
    // and a null key means it takes no input of its own.
    struct Page {
      std::string_view title, line;
      void (Tour::*draw)();
      void (Tour::*tick)();
      bool (Tour::*key)(const Input&);
    };
    const std::vector<Page> pages = {
        {"Boxes: BOX", "Nine frame characters, drawn at once or grown in five steps. Space: again",
         &Tour::boxes, nullptr, &Tour::boxes_key},
        {"Tables: GRID and GRIDSPAN",
         "Ruled tables from lists of heights and widths; GRIDSPAN adds a list up", &Tour::grids,
         nullptr, nullptr},
        {"Key status: KEYSTATS GETKSTATS CNFKEYS KEYORDER JRCLICK",
         "The lock keys on the top row, read live. Ins: Insert  C: key click  O: order",
         &Tour::keys, &Tour::keys_tick, &Tour::keys_key},
        {"Mouse: MLOCATIONM MPRESSRELM MBUTTONM MBOUNDM MCLEARM MCURSORM",
         "The mouse in text cells. B: keep it in the box  F: free it  H: hide/show", &Tour::mouse,
         &Tour::mouse_tick, &Tour::mouse_key},
        {"Case and justification: CASESTR CASERANGE SETL SETR",
         "Letters changed in place; text set left or right in a field of fixed width", &Tour::text,
         nullptr, nullptr},
        {"Sorting: BSORTS BSORTN",
         "Strings and INTEGERs sorted in place; equal ones keep their order", &Tour::sorting,
         nullptr, nullptr},
        {"Numbers in words: SPELLNUMBER",
         "Whole numbers 0 to 65535 in words. Up/Down: 1 more or less, +/-: 100, *: x10",
         &Tour::numbers, nullptr, &Tour::numbers_key},
        {"Pictures: MAKEPICTURE PICTURELEN MERGEPICTURE STRIPPICTURE MESHPICTURE",
         "Templates written as text, compiled once, to format and unformat data", &Tour::pictures,
         nullptr, nullptr},
        {"Date and time: DATESTR TIMESTR",
         "Today's date and the time of day from the DOS clock, as English text", &Tour::dates,
         &Tour::dates_tick, nullptr},
        {"Speaker: SNDON SNDOFF GLISSANDO GUN",
         "Effects through the speaker port. G: a sweep  S: a shot  O: on  F: off", &Tour::speaker,
         nullptr, &Tour::speaker_key},
        {"The machine: MACHINE READP RESETP ALLDRIVES",
         "The model byte, the printers' status and the drives. R: reset printer 1", &Tour::machine,
         nullptr, &Tour::machine_key},
        {"Keys as the BIOS gives them", "Every key typed, with its character and scan code",
         &Tour::typed, nullptr, &Tour::typed_key},
    };
    size_t at = 0;
    // Each pass of the outer loop draws one page from scratch; the inner loop then stays on it
    // until next_page is set or the tour returns.
    while (true) {
      const Page& p = pages[at];
      app_.chrome("PgUp Back  PgDn Next  Esc Leave the tour");
      ui_.write(kHelpRow, 50,
                "page " + std::to_string(at + 1) + " of " + std::to_string(pages.size()), kBar);
      ui_.write(2, 2, p.title, kLabel);
      ui_.write(3, 2, p.line, kDesk);
      (this->*p.draw)();
      bool next_page = false;
      while (!next_page) {
        Input in = ui_.poll();
        // Runs before the input is looked at, and also when poll() came back with none, so that
        // live pages follow the mouse, lock keys and clock without a key being pressed.
        if (p.tick) (this->*p.tick)();
        if (in.kind == Input::Kind::kNone) continue;
        if (in.kind == Input::Kind::kClose) {
          // When the changes are not settled the tour goes on, and since at is unchanged the outer
          // loop draws this page again.
          if (app_.settle_changes("leaving")) {
            leave();
            return Screen::kQuit;
          }
          next_page = true;  // the same page again, over the question
          continue;
        }
        if (in.key(scan::kEsc)) {
          leave();
          return app_.back;
        }
        if (in.extended(scan::kPgDn) || in.extended(scan::kRight)) {
          // The pages form a ring: of the 12, index 11 is followed by 0.
          at = (at + 1) % pages.size();
          next_page = true;
        } else if (in.extended(scan::kPgUp) || in.extended(scan::kLeft)) {
          // The size is added before 1 is taken off because at is unsigned: from index 0 this
          // gives (0 + 12 - 1) % 12 = 11, where 0 - 1 would wrap to a huge value.
          at = (at + pages.size() - 1) % pages.size();
          next_page = true;
        } else if (!(p.key && (this->*p.key)(in))) {
          // The page's own handler has been asked by now, and it returns false for what it does
          // not use. Only a key gets the refusal cue; other kinds of input go by silently.
          if (in.kind == Input::Kind::kKey) ui_.cue_refused();
        }
      }
      // Also reached when a page is about to be drawn again, so a draw method can count on the
      // normal key order and on a free, visible pointer.
      leave();
    }
  }

 private:
  // Puts back just what the pages changed. Each flag is cleared with its undoing, so a second call
  // does nothing, and a page that changed nothing costs no library call.
  void leave() {
    if (reversed_) {
      order_keys(false);
      reversed_ = false;
    }
    // Only a mouse kept in the box is freed: MCLEARM also puts the mouse in the middle.
    if (bounded_) {
      pcbas::MCLEARM(lib_);
      bounded_ = false;
    }
    if (hidden_) {
      int16_t show = 1;
      pcbas::MCURSORM(lib_, show);
      hidden_ = false;
    }
  }

  // Boxes.
  void boxes() {
    // The pause belongs to the app and outlives this page, so the quick one is set again after the
    // nine boxes; otherwise later boxes would grow slowly too.
    app_.set_growth_pause(App::kSlowGrowthMs);
    for (int i = 0; i < 9; ++i) {
      // Nine boxes eight columns apart start at columns 2, 10 and so on to 66, all on one row of
      // the screen.
      int col = 2 + i * 8;
      // Five columns and four rows grow a step each way, so each anchor shows.
      ui_.box(6, col, 4, 5, kFrames[i % 4], kBoxAttrs[i], i + 1);
      ui_.write(12, col, "style " + std::to_string(i + 1), kLabel);
      std::string anchor = kStyleAnchors[i];
      // For \"centre\" find gives npos and substr then takes the whole word; \"top right\" gives
      // \"top\" here and \"right\" on the line below.
      ui_.write(13, col, anchor.substr(0, anchor.find(' ')), kDesk);
      if (anchor.find(' ') != std::string::npos)
        ui_.write(14, col, anchor.substr(anchor.find(' ') + 1), kDesk);
    }
    app_.set_growth_pause(App::kQuickGrowthMs);
    ui_.box(16, 20, 2, 38, kDoubleFrame, 0x1F, 0);
    ui_.write(17, 22, "style 0: drawn at once. Every style", 0x1F);
    ui_.write(18, 22, "ends on this same final screen.", 0x1F);
  }
  bool boxes_key(const Input& in) {
    if (in.ch != ' ') return false;
    boxes();
    return true;
  }

  // Tables.
  void grids() {
    // Each list ends at -1, and the 0 after it in heights only fills the array type shared with
    // widths. The procedures get the first element by reference and read on from there, so the end
    // mark must be present.
    std::array<int16_t, 4> widths = {8, 6, 10, -1}, heights = {1, 2, -1, 0};
    int16_t span = 0, rows = 0;
    pcbas::GRIDSPAN(lib_, widths[0], span);
    pcbas::GRIDSPAN(lib_, heights[0], rows);
    // GRID has no argument for a position: it draws where the cursor stands, so the cursor is set
    // before each table.
    ui_.locate(6, 4);
    int16_t attr = 0x1B, style = 1;
    pcbas::BasicString frame(kGridFrame);
    app_.set_growth_pause(App::kSlowGrowthMs);
    pcbas::GRID(lib_, heights[0], widths[0], frame, attr, style);
    ui_.write(12, 4, "widths 8, 6, 10: span " + std::to_string(span) + " columns", kDesk);
    ui_.write(13, 4, "heights 1, 2: span " + std::to_string(rows) + " rows", kDesk);
    ui_.write(14, 4, "grown from its centre", kDesk);
    // Five widths and four heights before the -1 make the 5 by 4 table named below it.
    std::array<int16_t, 6> w2 = {3, 3, 3, 3, 3, -1}, h2 = {1, 1, 1, 1, -1, 0};
    ui_.locate(6, 48);
    int16_t a2 = 0x2F, s2 = 3;
    pcbas::GRID(lib_, h2[0], w2[0], frame, a2, s2);
    app_.set_growth_pause(App::kQuickGrowthMs);
    ui_.write(16, 48, "5 by 4, grown from top left", kDesk);
  }

  // Key status.
  void keys() {
    static constexpr const char* kNames[] = {"Insert", "Caps Lock", "Num Lock", "Scroll Lock"};
    for (int i = 0; i < 4; ++i) ui_.write(6 + i, 4, kNames[i], kLabel);
    ui_.write(11, 4, "The display on the top row follows these flags; GETKSTATS reads", kDesk);
    ui_.write(12, 4, "one bit of the BIOS keyboard flag byte (Ins switches Insert here).", kDesk);
    ui_.write(13, 4, "CNFKEYS gave the indicators their labels and colours, KEYORDER", kDesk);
    ui_.write(14, 4, "put them side by side at the right of the top row (O turns the", kDesk);
    ui_.write(15, 4, "order round; a key that is on shows where its label went).", kDesk);
    // No flag byte equals -1, so the tick that follows is sure to write the flag line on the
    // freshly drawn page.
    flags_shown_ = -1;
    keys_tick();
  }
  void keys_tick() {
    static constexpr int16_t kBits[] = {1, 2, 3, 4};  // Insert, Caps, Num, Scroll
    int16_t flags = 0, result = 0;
    std::string line;
    for (int i = 0; i < 4; ++i) {
      // Set anew on each pass because GETKSTATS takes the number of the key in flags and leaves
      // the whole flag byte there, with the one key's state in result.
      flags = kBits[i];
      pcbas::GETKSTATS(lib_, flags, result);
      ui_.write_padded(6 + i, 18, result ? "on" : "off", 6, result ? kSelected : kDesk);
    }
    // After the loop flags holds the byte from the last call, for Scroll Lock. The line is written
    // again only when that byte differs from the one shown.
    if (flags != flags_shown_) {
      ui_.write_padded(10, 4, "flag byte " + hex(flags & 0xFF), 20, kDesk);
      flags_shown_ = flags;
    }
  }
  bool keys_key(const Input& in) {
    // Setting bit 20h turns a capital letter into its small one, so O (4Fh) and o (6Fh) both
    // match.
    if ((in.ch | 0x20) == 'o') {
      reversed_ = !reversed_;
      order_keys(reversed_);
      ui_.write_padded(17, 4, reversed_ ? "KEYORDER 4, 3, 2, 1" : "KEYORDER 1, 2, 3, 4", 30, kDesk);
      return true;
    }
    // Ins counts as handled though nothing is done here: that spares it the refusal cue, and the
    // next tick shows the new Insert state.
    if ((in.ch | 0x20) != 'c') return in.extended(0x52);  // Ins
    click_ = !click_;
    int16_t on = click_ ? 1 : 0;
    pcbas::JRCLICK(lib_, on);
    ui_.write_padded(16, 4, std::string("key click ") + (click_ ? "on" : "off") + " (JRCLICK)", 30,
                     kDesk);
    return true;
  }

  // The indicators side by side from column 58, in the order given or turned round; the
  // top row drawn afresh so that no label stays at its old place.
  void order_keys(bool reversed) {
    int16_t row = 1, column = 58, gap = 0;
    // The four numbers are those keys_tick asks for: Insert, Caps Lock, Num Lock and Scroll Lock.
    std::array<int16_t, 4> k = {1, 2, 3, 4};
    if (reversed) k = {4, 3, 2, 1};
    pcbas::KEYORDER(lib_, row, column, k[0], k[1], k[2], k[3], gap);
    ui_.top_row("Card File", app_.shown_path());
  }

  // Mouse.
  void mouse() {
    ui_.write(6, 4, "Position", kLabel);
    ui_.write(7, 4, "Buttons", kLabel);
    ui_.write(8, 4, "Presses", kLabel);
    // The counts start again on each visit to the page, and the empty line differs from whatever
    // the tick builds, so all three rows are written at once.
    presses_ = {0, 0};
    mouse_line_.clear();
    mouse_tick();
  }
  // Reads place, buttons and press counts, builds one text of them and writes to the screen only
  // when that text differs from the last. This lets it run after every poll without needless
  // drawing.
  void mouse_tick() {
    int16_t row = 0, col = 0, mode = 1, buttons = 0;
    pcbas::MLOCATIONM(lib_, row, col, mode);
    pcbas::MBUTTONM(lib_, buttons);
    for (int16_t b = 0; b < 2; ++b) {
      int16_t r = 0, c = 0, count = 0, button = b, release = 0, cells = 1;
      pcbas::MPRESSRELM(lib_, r, c, count, button, release, cells);
      // Each call's count is added to the running total, so the page shows all presses since it
      // was drawn. A negative count adds nothing.
      presses_[static_cast<size_t>(b)] += count > 0 ? count : 0;
    }
    char line[80];
    // The bars part the three fields for the split below. In buttons bit 1 is left, 2 right and 4
    // middle, so a value of 5 shows as \"L M -\".
    std::snprintf(line, sizeof line, "row %2d column %2d|%c %c %c|left %d right %d", row, col,
                  buttons & 1 ? 'L' : '-', buttons & 4 ? 'M' : '-', buttons & 2 ? 'R' : '-',
                  presses_[0], presses_[1]);
    if (line == mouse_line_) return;
    mouse_line_ = line;
    std::string s = line;
    // There are exactly two bars, so the first and the last find bound the middle field.
    size_t a = s.find('|'), b = s.rfind('|');
    ui_.write_padded(6, 14, s.substr(0, a), 20, kDesk);
    ui_.write_padded(7, 14, s.substr(a + 1, b - a - 1), 20, kDesk);
    ui_.write_padded(8, 14, s.substr(b + 1), 20, kDesk);
  }
  bool mouse_key(const Input& in) {
    uint8_t c = static_cast<uint8_t>(in.ch | 0x20);
    if (c == 'b') {
      ui_.box(11, 30, 5, 20, kSingleFrame, 0x1E, 1);
      // The inside of the box drawn at 11, 30 begins at 12, 31 as ui_ counts; the library is given
      // one more of each, as its rows and columns start at 1. Rows and columns match the box's
      // inner size, so a change to one call needs the same change in the other.
      int16_t top = 13, left = 32, rows = 5, columns = 20;
      pcbas::MBOUNDM(lib_, top, left, rows, columns);
      // Tells leave() to free the mouse; without it the pointer would stay shut in the box on the
      // pages that follow.
      bounded_ = true;
      ui_.write(18, 30, "kept in the box (MBOUNDM)", kDesk);
    } else if (c == 'f') {
      pcbas::MCLEARM(lib_);
      bounded_ = false;
      ui_.write_padded(18, 30, "free again (MCLEARM)", 26, kDesk);
    } else if (c == 'h') {
      hidden_ = !hidden_;
      int16_t show = hidden_ ? 0 : 1;
      pcbas::MCURSORM(lib_, show);
      ui_.write_padded(19, 30,
                       hidden_ ? "pointer hidden (MCURSORM 0)" : "pointer shown (MCURSORM 1)", 30,
                       kDesk);
    } else {
      return false;
    }
    return true;
  }

  // Case and justification.
  void text() {
    // CASESTR changes its string in place, so each call works on a BasicString of its own and
    // returns the result as text. Mode 1 is upper, 0 lower and 2 swap.
    auto cased = [&](std::string_view s, int16_t mode) {
      pcbas::BasicString b(s);
      pcbas::CASESTR(lib_, b, mode);
      return b.str();
    };
    ui_.write(6, 4, "CASESTR  upper: " + cased("Ada Lovelace, 1815", 1), kDesk);
    ui_.write(7, 4, "CASESTR  lower: " + cased("Ada Lovelace, 1815", 0), kDesk);
    ui_.write(8, 4, "CASESTR  swap:  " + cased("Ada Lovelace, 1815", 2), kDesk);
    pcbas::BasicString r("analytical engine");
    // Positions count from 1: \"analytical\" and the blank take 1 to 11, so 12 for 6 covers
    // \"engine\" and the result is \"analytical ENGINE\".
    int16_t start = 12, count = 6, mode = 1;
    pcbas::CASERANGE(lib_, r, start, count, mode);
    ui_.write(9, 4, "CASERANGE 12, 6, upper: " + r.str(), kDesk);
    for (int i = 0; i < 2; ++i) {
      pcbas::BasicString src("   centred text   ");
      // The length of dst is the width of the field, 24 here. The brackets make the blanks on
      // either side visible.
      pcbas::BasicString dst = pcbas::BasicString::spaces(24);
      if (i == 0)
        pcbas::SETL(lib_, src, dst);
      else
        pcbas::SETR(lib_, src, dst);
      ui_.write(11 + i, 4, i == 0 ? "SETL" : "SETR", kLabel);
      ui_.write(11 + i, 10, "[" + dst.str() + "]", kDesk);
    }
  }

  // Sorting.
  void sorting() {
    // The words are padded to six characters each, so all five strings have the same length.
    // Sorted upwards they read apple, banana, cherry, fig, pear.
    std::vector<std::string> words = {"pear  ", "apple ", "fig   ", "banana", "cherry"};
    std::string before, after;
    for (auto& w : words) before += w + " ";
    pcbas::BasicStringArray a = pcbas::BasicStringArray::of(words);
    // The procedure sees only the first element, so count must not be more than the array holds;
    // the same goes for c2 below.
    int16_t count = 5, up = 1;
    pcbas::BSORTS(lib_, count, a[0], up);
    for (size_t i = 0; i < a.size(); ++i) after += a.str(i) + " ";
    ui_.write(6, 4, "BSORTS  " + before, kDesk);
    ui_.write(7, 4, "     -> " + after, kDesk);
    // Downwards this becomes 1999 300 65 42 7 7, with the two equal values side by side.
    std::array<int16_t, 6> n = {42, 7, 1999, 7, 300, 65};
    std::string nb, na;
    for (int16_t v : n) nb += std::to_string(v) + " ";
    int16_t c2 = 6, down = 0;
    pcbas::BSORTN(lib_, c2, n[0], down);
    for (int16_t v : n) na += std::to_string(v) + " ";
    ui_.write(9, 4, "BSORTN  " + nb + " descending", kDesk);
    ui_.write(10, 4, "     -> " + na, kDesk);
    ui_.write(12, 4, "The list screen sorts the cards this way: 1-7 picks the column.", kDesk);
  }

  // Numbers.
  void numbers() {
    for (int form = 0; form < 2; ++form) {
      // The buffer is made at full size beforehand, and count tells how much of it the words fill.
      // The cut below never asks for more than these 55 characters.
      pcbas::BasicString words = pcbas::BasicString::spaces(55);
      // Numbers above 32767 pass as the negative INTEGER with the same 16 bits: 40000 goes in as
      // -25536. The text beside the words uses number_ itself and so shows 40000.
      int16_t v = static_cast<int16_t>(static_cast<uint16_t>(number_)), count = 0,
              f = static_cast<int16_t>(form);
      pcbas::SPELLNUMBER(lib_, v, words, count, f);
      ui_.write_padded(7 + form, 4,
                       std::to_string(number_) + (form ? " ordinal:  " : " cardinal: ") +
                           words.str().substr(0, static_cast<size_t>(count > 55 ? 55 : count)),
                       74, kDesk);
    }
  }
  bool numbers_key(const Input& in) {
    int step = in.extended(scan::kUp) ? 1 : in.extended(scan::kDown) ? -1 : 0;
    if (in.ch == '+') step = 100;
    if (in.ch == '-') step = -100;
    // A step of 0 stands for no step key, so it leaves either the star or a key this page does not
    // use.
    if (step == 0 && in.ch == '*')
      number_ = number_ * 10 % 65536;
    else if (step == 0)
      return false;
    // Adding 65536 first keeps the remainder from going negative: 0 less 1 gives 65535. After a
    // star step is 0 and the value stays as it is.
    number_ = (number_ + step + 65536) % 65536;
    numbers();
    return true;
  }

  // Pictures.
  void pictures() {
    pcbas::BasicString source("@ (999) 999-9999");
    int16_t length = 0, code = 0;
    pcbas::MAKEPICTURE(lib_, source, length, code);
    // MAKEPICTURE has compiled the template within source, and length says how many bytes of it
    // count; the rest is cut off before the picture is used.
    pcbas::BasicString pic(source.str().substr(0, static_cast<size_t>(length)));
    int16_t positions = 0;
    pcbas::PICTURELEN(lib_, pic, positions);
    ui_.write(6, 4,
              "MAKEPICTURE \"@ (999) 999-9999\": code " + std::to_string(code) + ", " +
                  std::to_string(length) + " bytes",
              kDesk);
    ui_.write(7, 4, "PICTURELEN: " + std::to_string(positions) + " positions", kDesk);
    // The four blanks are room for the brackets, blank and hyphen: ten digits and four more make
    // the 14 characters of (999) 999-9999, and the merge is done in place.
    pcbas::BasicString data("5551234567    ");
    pcbas::MERGEPICTURE(lib_, data, pic);
    ui_.write(8, 4, "MERGEPICTURE \"5551234567\": " + data.str(), kDesk);
    int16_t count = 0;
    pcbas::BasicString stripped(data.str());
    pcbas::STRIPPICTURE(lib_, stripped, pic, count);
    // Only the first count characters are the stripped data, so what follows them in the string is
    // not shown.
    ui_.write(9, 4,
              "STRIPPICTURE: " + stripped.str().substr(0, static_cast<size_t>(count)) + " (" +
                  std::to_string(count) + ")",
              kDesk);
    pcbas::BasicString mesh("x55512345678x");
    pcbas::MESHPICTURE(lib_, mesh, pic);
    ui_.write(10, 4, "MESHPICTURE \"x55512345678x\": " + mesh.str(), kDesk);
    ui_.write(12, 4, "The form's fields use such pictures: U letters, (999) 999-9999, 99/99/9999,",
              kDesk);
    ui_.write(13, 4, "a numeric $$$,$$9.99 and a B field for yes or no.", kDesk);
  }

  // Dates.
  void dates() {
    // An empty clock_ never equals the text the tick builds, since that has its bars, so the new
    // page is filled at once.
    clock_.clear();
    dates_tick();
  }
  void dates_tick() {
    std::string shown;
    for (int16_t form = 0; form < 2; ++form) {
      pcbas::BasicString d = pcbas::BasicString::spaces(30);
      int16_t count = 0, f = form;
      pcbas::DATESTR(lib_, d, count, f);
      // count is held within 0 and 30, the size of the buffer, before the cast: a negative one
      // would turn into a huge size_t.
      shown += d.str().substr(0, static_cast<size_t>(count < 0    ? 0
                                                     : count > 30 ? 30
                                                                  : count)) +
               "|";
    }
    pcbas::BasicString t = pcbas::BasicString::spaces(11);
    pcbas::TIMESTR(lib_, t);
    shown += t.str();
    // The hundredths change with each tick of the PC's timer.
    ui_.wake_in(55);
    // Compared only after the next wake has been asked for; returning before that request would
    // leave the page waiting for input to move its clock on.
    if (shown == clock_) return;
    clock_ = shown;
    size_t a = shown.find('|'), b = shown.rfind('|');
    ui_.write_padded(6, 4, "DATESTR 0: " + shown.substr(0, a), 50, kDesk);
    ui_.write_padded(7, 4, "DATESTR 1: " + shown.substr(a + 1, b - a - 1), 50, kDesk);
    ui_.write_padded(8, 4, "TIMESTR:   " + shown.substr(b + 1), 50, kDesk);
  }

  // Speaker.
  // The page draws nothing of its own; its keys sound.
  void speaker() {}
  // Each branch that makes or stops sound also sets what, so one line on the page tells of the
  // last key used. The other keys return false and fall to run() for the refusal cue.
  bool speaker_key(const Input& in) {
    uint8_t c = static_cast<uint8_t>(in.ch | 0x20);
    std::string what;
    if (c == 'g') {
      int16_t from = 200, to = 1200;
      pcbas::GLISSANDO(lib_, from, to);
      what = "GLISSANDO 200 to 1200 Hz";
    } else if (c == 's') {
      int16_t shots = 3;
      pcbas::GUN(lib_, shots);
      what = "GUN 3";
    } else if (c == 'o') {
      pcbas::SNDON(lib_);
      what = "SNDON: the last tone sounds";
    } else if (c == 'f') {
      pcbas::SNDOFF(lib_);
      what = "SNDOFF";
    } else {
      return false;
    }
    ui_.write_padded(6, 4, what, 40, kDesk);
    return true;
  }

  // Machine.
  void machine() {
    int16_t model = 0;
    pcbas::MACHINE(lib_, model);
    // Model bytes without a name here show as \"other\", with the byte itself still printed before
    // it.
    const char* name = model == 0xFC   ? "AT"
                       : model == 0xFF ? "PC"
                       : model == 0xFE ? "XT"
                       : model == 0xFA ? "PS/2 30"
                                       : "other";
    ui_.write(6, 4, "MACHINE: model byte " + hex(model) + " (" + name + ")", kDesk);
    for (int16_t p = 1; p <= 3; ++p) {
      // READP replaces the printer's number with its status, so it gets a copy; given p itself,
      // the loop would go on from the status.
      int16_t status = p;
      pcbas::READP(lib_, status);
      ui_.write(7 + p, 4, "READP " + std::to_string(p) + ": status " + hex(status), kDesk);
    }
    int16_t drives = 0;
    pcbas::ALLDRIVES(lib_, drives);
    ui_.write(12, 4,
              "ALLDRIVES: " + std::to_string(drives) + " (A: to " +
                  std::string(1, static_cast<char>('A' + drives - 1)) + ":)",
              kDesk);
  }
  bool machine_key(const Input& in) {
    if ((in.ch | 0x20) != 'r') return false;
    int16_t p = 1;
    pcbas::RESETP(lib_, p);
    // By now p holds the status that RESETP gave back, no longer the printer's number.
    ui_.write_padded(14, 4, "RESETP 1: status " + hex(p), 30, kDesk);
    return true;
  }

  // Keys typed.
  void typed() {
    ui_.write(6, 4, "Type any key, as BIOS function 00h gives it: PgUp, PgDn and Esc keep", kDesk);
    ui_.write(7, 4, "their meaning, F11 and F12 never come, and Tab comes as 0200h.", kDesk);
    ui_.write(8, 4, "Character", kLabel);
    ui_.write(9, 4, "Scan code", kLabel);
    ui_.write(10, 4, "History", kLabel);
    // The history begins empty on each visit, while number_ and click_ keep their values from page
    // to page.
    history_.clear();
  }
  // Accepts every key that reaches it, so this page never gives the refusal cue. The keys run()
  // uses itself, Esc and the paging keys with Left and Right, do not get here.
  bool typed_key(const Input& in) {
    if (in.kind != Input::Kind::kKey) return false;
    // Keys without a character have ch 0; a blank is shown for them so that no zero byte goes into
    // the text.
    ui_.write_padded(8, 16,
                     hex(in.ch) + "  " + std::string(1, static_cast<char>(in.ch ? in.ch : ' ')), 20,
                     kDesk);
    ui_.write_padded(9, 16, hex(in.scan), 20, kDesk);
    // The scan code goes in the high byte, as the BIOS returns it in AX: scan 1Eh with character
    // 61h reads 1E61h.
    history_ += hex(in.scan << 8 | in.ch, 4) + " ";
    // An entry is six characters with its h and blank, so 60 hold the last ten keys, and the cut
    // at the front falls between entries.
    if (history_.size() > 60) history_.erase(0, history_.size() - 60);
    ui_.write_padded(10, 16, history_, 62, kDesk);
    return true;
  }

  App& app_;
  Ui& ui_;
  pcbas::Library& lib_;
  int16_t flags_shown_ = -1;
  // What this page last asked for, not read from the machine; the first C therefore turns the
  // click on.
  bool click_ = false;
  bool hidden_ = false;
  bool bounded_ = false;
  bool reversed_ = false;
  std::array<int, 2> presses_{};
  std::string mouse_line_;
  // Kept within 0 and 65535 by numbers_key, the range of a 16-bit word.
  int number_ = 1991;
  std::string clock_;
  std::string history_;
};

}  // namespace

// Every call makes a new Tour, so the tour opens at its first page with all flags clear.
Screen tour_screen(App& app) {
  return Tour(app).run();
}

}  // namespace cards
