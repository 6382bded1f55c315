// The list: every card in a ruled table, sorted by the column the user picks.
#include <algorithm>
#include <array>
#include <optional>

#include "app.h"
#include "fields.h"
#include "list_sort.h"

namespace cards {

namespace {

constexpr std::string_view kListHelp =
    "F1 Help  F2 Save  F3 Form  F7 Find  F10 Jump  1-7 Sort  Enter Open  Esc Quit";

struct Column {
  std::string_view title;
  int16_t width;
  bool right;  // numbers stand right-aligned
};
// An entry's place here is the column number that cell_text and the sort use, so these must change
// together. The widths add up to 72, and eight ruled lines bring the table to 80 columns, so
// widening one column means narrowing another.
constexpr std::array<Column, 7> kColumns = {{
    {"No.", 5, true},  // up to the 10000 cards of a file
    {"Name", 16, false},
    {"Company", 13, false},
    {"Telephone", 14, false},
    {"Date", 10, false},
    {"Amount", 10, true},
    {"Paid", 4, false},
}};

constexpr int kGridRow = 2;
constexpr int kBodyRows = 15;
// The top border is at row 2, the titles at row 3 and the separator at row 4, so the cards fill
// rows 5 to 19.
constexpr int kFirstBodyRow = kGridRow + 3;

// Frame of a ruled table: top, body, separator and bottom lines.
constexpr std::string_view kGridFrame =
    "\xC9\xCD\xD1\xBB"
    "\xBA \xB3\xBA"
    "\xC7\xC4\xC5\xB6"
    "\xC8\xCD\xCF\xBC";

// record is an index into app.records, not a row of the list; draw_body gets it through app.order.
// The number shown is that index plus one, so it stays with the card however the list is sorted.
std::string cell_text(const App& app, size_t record, size_t column) {
  const Record& r = app.records[record];
  switch (column) {
    case 0:
      return std::to_string(record + 1);
    case 1:
      return r.name;
    case 2:
      return r.company;
    case 3:
      return phone_text(r.phone);
    case 4:
      return r.date;
    case 5:
      return format_amount(r.cents);
    default:
      return std::string(paid_text(r.paid));
  }
}

// A cell fitted to its column, left or right, as the justify procedures place it.
std::string fitted(pcbas::Library& lib, std::string_view text, const Column& c) {
  pcbas::BasicString source(text.empty() ? std::string_view(" ") : text);
  // The spaces give the cell the column's full width, so a short text also wipes a longer one
  // drawn there before.
  pcbas::BasicString cell = pcbas::BasicString::spaces(c.width);
  if (c.right) {
    pcbas::SETR(lib, source, cell);
  } else {
    pcbas::SETL(lib, source, cell);
  }
  return cell.str();
}

// Runs the list until a key or click leads to another screen, which run returns. selected_ and
// top_ are rows of app_.order, not card numbers; go through app_.order to reach a record. The
// selected row stays within the 15 rows that start at top_: the constructor, sort_by and move_to
// each see to that.
class ListScreen {
 public:
  explicit ListScreen(App& app) : app_(app) {
    for (size_t i = 0; i < app_.order.size(); ++i) {
      if (app_.order[i] == app_.current) selected_ = i;
    }
    // A card further down opens on the bottom line: row 20 gives top_ 6, which shows rows 6 to 20.
    if (selected_ >= kBodyRows) top_ = selected_ - kBodyRows + 1;
  }

  Screen run() {
    draw();
    while (true) {
      Input in = app_.ui().wait();
      if (in.kind == Input::Kind::kClick) {
        if (in.row == kGridRow + 1) {
          int c = column_at(in.column);
          if (c >= 0)
            sort_by(c + 1);
          else
            app_.ui().cue_refused();
          continue;
        }
        // Only the line counts here, not the column. The test against the order's size keeps a
        // click on a blank line below the last card from opening anything.
        int line = in.row - kFirstBodyRow;
        if (line >= 0 && line < kBodyRows && top_ + static_cast<size_t>(line) < app_.order.size()) {
          selected_ = top_ + static_cast<size_t>(line);
          return open();
        }
        app_.ui().cue_refused();
        continue;
      }
      size_t n = app_.order.size();
      if (in.ch >= '1' && in.ch <= '7') {
        sort_by(in.ch - '0');
      } else if (in.scan == scan::kEnter && in.ch == 13) {
        if (n == 0)
          app_.ui().cue_refused();
        else
          return open();
      } else if (in.extended(scan::kUp) && selected_ > 0) {
        // The range tests stand in the conditions, so Up on the first row or Down on the last
        // falls through to the refusal cue at the end of the chain.
        move_to(selected_ - 1);
      } else if (in.extended(scan::kDown) && selected_ + 1 < n) {
        move_to(selected_ + 1);
      } else if (in.extended(scan::kPgUp) && selected_ > 0) {
        // The rows are unsigned, so the comparison comes before the subtraction: from row 9,
        // taking away 15 would wrap to a huge number instead of stopping at 0.
        move_to(selected_ > kBodyRows ? selected_ - kBodyRows : 0);
      } else if (in.extended(scan::kPgDn) && selected_ + 1 < n) {
        move_to(std::min(n - 1, selected_ + kBodyRows));
      } else if (in.extended(scan::kHome) && n > 0) {
        move_to(0);
      } else if (in.extended(scan::kEnd) && n > 0) {
        move_to(n - 1);
      } else if (in.extended(scan::kF1)) {
        app_.back = Screen::kList;
        return Screen::kHelp;
      } else if (in.extended(scan::kF2)) {
        app_.save();
      } else if (in.extended(scan::kF3)) {
        return Screen::kForm;
      } else if (in.extended(scan::kF4)) {
        return Screen::kFiles;
      } else if (in.extended(scan::kAltP)) {
        app_.print_list();
      } else if (in.extended(scan::kF7)) {
        find();
      } else if (in.extended(scan::kF10)) {
        if (auto card = app_.ask_card_number()) select_card(*card);
      } else if (in.extended(scan::kF6)) {
        app_.back = Screen::kList;
        return Screen::kTour;
      } else if (in.key(scan::kEsc) || in.kind == Input::Kind::kClose) {
        // When settle_changes returns false the program stays here, and the whole screen is drawn
        // again.
        if (app_.settle_changes("leaving")) return Screen::kQuit;
        draw();
      } else {
        app_.ui().cue_refused();
      }
    }
  }

 private:
  // Needs a selected row that exists; run checks for an empty list, or for a click past the end,
  // before calling it.
  Screen open() {
    app_.go_to(app_.order[selected_]);
    return Screen::kForm;
  }

  // The row of card i in the list's order.
  void select_card(size_t i) {
    auto at = std::find(app_.order.begin(), app_.order.end(), i);
    if (at != app_.order.end()) move_to(static_cast<size_t>(at - app_.order.begin()));
  }

  // F7: the next card in the list's order (round to the top) holding the text.
  void find() {
    std::optional<std::string> text = app_.ask_find_text();
    if (!text) return;
    const size_t n = app_.order.size();
    // Starts after the selected row and reaches that row last: with 5 cards and row 3 selected it
    // tries 4, 0, 1, 2, 3. An empty list skips the loop, so the remainder by n is never taken with
    // n at 0.
    for (size_t k = 1; k <= n; ++k) {
      const size_t row = (selected_ + k) % n;
      if (app_.matches(app_.order[row], *text)) return move_to(row);
    }
    app_.not_found(*text);
  }

  // Gives the column from 0, or -1 on a ruled line or outside the table. The first column covers
  // origin_ + 1 to origin_ + 5, the line after it is origin_ + 6, and the second starts at origin_
  // + 7.
  int column_at(int x) const {
    int left = origin_ + 1;
    for (size_t c = 0; c < kColumns.size(); ++c) {
      if (x >= left && x < left + kColumns[c].width) return static_cast<int>(c);
      left += kColumns[c].width + 1;
    }
    return -1;
  }

  // The same column again turns the order round.
  void sort_by(int column) {
    // sort_column counts from 1 and is negative for descending. Pressing 2 three times sets it to
    // 2, -2 and 2 again; sort_records counts columns from 0, hence the minus one.
    bool descending = app_.sort_column == column;
    sort_records(app_.lib(), app_, static_cast<size_t>(column - 1), descending);
    app_.sort_column = descending ? -column : column;
    selected_ = 0;
    top_ = 0;
    draw_body();
    draw_header();
  }

  // Scrolls no further than needed to show row i, which must be a row of the order. With top_ at
  // 0, moving to row 15 makes top_ 1.
  void move_to(size_t i) {
    selected_ = i;
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + kBodyRows) top_ = selected_ - kBodyRows + 1;
    draw_body();
  }

  void draw() {
    app_.chrome(kListHelp);
    std::array<int16_t, kColumns.size() + 1> widths{};
    for (size_t i = 0; i < kColumns.size(); ++i) widths[i] = kColumns[i].width;
    widths.back() = -1;
    int16_t span = 0;
    pcbas::GRIDSPAN(app_.lib(), widths[0], span);
    // draw_header, draw_body and column_at all count from origin_, so it has to be set before they
    // are used.
    origin_ = (80 - span) / 2;
    std::array<int16_t, 3> heights = {1, kBodyRows, -1};
    app_.ui().locate(kGridRow, origin_);
    int16_t attr = 0x1B, style = 0;
    pcbas::BasicString frame(kGridFrame);
    pcbas::GRID(app_.lib(), heights[0], widths[0], frame, attr, style);
    draw_header();
    draw_body();
    if (!app_.notice.empty()) {
      app_.ui().message(app_.notice, app_.notice_attr);
      // Cleared once shown, so a later redraw does not bring the same notice back.
      app_.notice.clear();
    } else if (app_.records.empty()) {
      app_.ui().message("No cards yet: F3 goes to the form to fill one in.");
    }
  }

  void draw_header() {
    int x = origin_ + 1;
    for (size_t c = 0; c < kColumns.size(); ++c) {
      std::string title(kColumns[c].title);
      int sorted = app_.sort_column;
      if (sorted == static_cast<int>(c) + 1) title += "\x18";
      if (sorted == -static_cast<int>(c) - 1) title += "\x19";
      app_.ui().write(kGridRow + 1, x, fitted(app_.lib(), title, kColumns[c]), 0x1E);
      x += kColumns[c].width + 1;
    }
  }

  void draw_body() {
    for (int line = 0; line < kBodyRows; ++line) {
      size_t i = top_ + static_cast<size_t>(line);
      bool has = i < app_.order.size();
      uint8_t attr = has && i == selected_ ? kSelected : 0x1B;
      int x = origin_ + 1;
      for (size_t c = 0; c < kColumns.size(); ++c) {
        std::string text = has ? cell_text(app_, app_.order[i], c) : "";
        app_.ui().write(kFirstBodyRow + line, x, fitted(app_.lib(), text, kColumns[c]), attr);
        x += kColumns[c].width + 1;
      }
    }
  }

  App& app_;
  size_t selected_ = 0;
  size_t top_ = 0;
  int origin_ = 0;
};

}  // namespace

// A new ListScreen each time means the selection is found afresh from app.current, and the scroll
// position is not kept between visits.
Screen list_screen(App& app) {
  return ListScreen(app).run();
}

}  // namespace cards
