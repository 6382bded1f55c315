#include "ui.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace cards {

namespace {

std::vector<std::pair<int, std::string>> items_of(std::string_view line) {
  // Items are split by two spaces; each starts with its key's name.
  std::vector<std::pair<int, std::string>> out;
  size_t at = 1;
  while (at < line.size()) {
    size_t end = line.find("  ", at);
    if (end == std::string_view::npos) end = line.size();
    out.emplace_back(static_cast<int>(at), std::string(line.substr(at, end - at)));
    at = end + 2;
  }
  return out;
}

std::string printer_text(int16_t status) {
  uint8_t s = static_cast<uint8_t>(status);
  if (s & 0x01) return "no printer";
  if (s & 0x20) return "out of paper";
  if (s & 0x08) return "printer error";
  if (!(s & 0x10)) return "printer off line";
  return "printer ready";
}

}  // namespace

Input key_named(std::string_view name) {
  static const std::pair<std::string_view, uint16_t> kKeys[] = {
      {"F1", 0x3B00},  {"F2", 0x3C00},  {"F3", 0x3D00},    {"F4", 0x3E00},   {"F5", 0x3F00},
      {"F6", 0x4000},  {"F7", 0x4100},  {"F8", 0x4200},    {"F9", 0x4300},   {"F10", 0x4400},
      {"Esc", 0x011B}, {"Enter", 0x1C0D}, {"PgUp", 0x4900}, {"PgDn", 0x5100},
      {"Tab", 0x0F09}, {"Del", 0x5300}, {"Y", 0x1559},     {"N", 0x314E},
  };
  Input in;
  for (auto [n, code] : kKeys) {
    if (n == name) {
      in.kind = Input::Kind::kKey;
      in.scan = static_cast<uint8_t>(code >> 8);
      in.ch = static_cast<uint8_t>(code);
    }
  }
  return in;
}

void Ui::write(int row, int column, std::string_view text, uint8_t attr) {
  if (row < 0 || row >= 25 || column < 0 || column >= 80 || text.empty()) return;
  size_t room = static_cast<size_t>(80 - column);
  if (text.size() > room) text = text.substr(0, room);
  pcbas::ZAPINI(lib_);
  pcbas::ZAPWRT(lib_, static_cast<uint8_t>(row), static_cast<uint8_t>(column),
                static_cast<uint16_t>(text.size()), reinterpret_cast<const uint8_t*>(text.data()),
                attr);
}

void Ui::write_padded(int row, int column, std::string_view text, int width, uint8_t attr) {
  std::string s(text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(width))));
  s.resize(static_cast<size_t>(width), ' ');
  write(row, column, s, attr);
}

void Ui::fill(int row, int column, int width, uint8_t attr, char ch) {
  if (width > 0) write(row, column, std::string(static_cast<size_t>(width), ch), attr);
}

void Ui::clear_desk() {
  covered_.clear();  // drawn afresh
  for (int r = 1; r <= kMessageRow; ++r) fill(r, 0, 80, kDesk);
  // The row under the status line is no part of the screen: blank on a 25-row terminal.
  for (int r = kStatusRow + 1; r < 25; ++r) fill(r, 0, 80, 0x00);
}

void Ui::box(int row, int column, int rows, int columns, std::string_view frame, uint8_t attr,
             int style) {
  locate(row, column);
  int16_t r = static_cast<int16_t>(rows), c = static_cast<int16_t>(columns);
  int16_t a = attr, s = static_cast<int16_t>(style);
  pcbas::BasicString f(frame);
  pcbas::BOX(lib_, r, c, f, a, s);
}

void Ui::top_row(std::string_view title, std::string_view file) {
  fill(kTopRow, 0, 80, kBar);
  write(kTopRow, 1, title, kBar);
  write(kTopRow, 2 + static_cast<int>(title.size()), file, kBarKey);
  // The lock keys on the right of the top row, redrawn by every pass of input.
  int16_t mode = 1;
  pcbas::KEYSTATS(lib_, mode);
}

void Ui::help_line(std::string_view items) {
  help_ = " " + std::string(items);
  fill(kHelpRow, 0, 80, kBar);
  for (auto& [column, item] : items_of(help_)) {
    size_t space = item.find(' ');
    std::string key = item.substr(0, space);
    write(kHelpRow, column, key, kBarKey);
    if (space != std::string::npos) {
      write(kHelpRow, column + static_cast<int>(space), item.substr(space), kBar);
    }
  }
}

bool Ui::help_item_at(int column, Input& key) const {
  for (auto& [start, item] : items_of(help_)) {
    if (column >= start && column < start + static_cast<int>(item.size())) {
      key = key_named(item.substr(0, item.find(' ')));
      return key.kind != Input::Kind::kNone;
    }
  }
  return false;
}

void Ui::status_line(std::string_view left) {
  status_ = std::string(left);
  refresh_clock(true);
}

void Ui::refresh_clock(bool always) {
  std::string right;
  pcbas::BasicString date = pcbas::BasicString::spaces(30);
  int16_t count = 0, form = 1;
  pcbas::DATESTR(lib_, date, count, form);
  pcbas::BasicString time = pcbas::BasicString::spaces(11);
  pcbas::TIMESTR(lib_, time);
  const std::string hms = time.str();  // HH:MM:SS.hh
  right = date.str().substr(0, static_cast<size_t>(std::clamp<int16_t>(count, 0, 30))) + "  " +
          hms.substr(0, 5);
  // The clock shows minutes: the next pass that changes it is at the next minute.
  auto digits = [&](size_t at) {
    const bool ok = std::isdigit(static_cast<unsigned char>(hms[at])) &&
                    std::isdigit(static_cast<unsigned char>(hms[at + 1]));
    return ok ? (hms[at] - '0') * 10 + (hms[at + 1] - '0') : 0;
  };
  if (hms.size() >= 11) wake_in(std::max(1, 60000 - digits(6) * 1000 - digits(9) * 10));
  int16_t printer = 1;
  pcbas::READP(lib_, printer);
  right = (printer_attached ? printer_text(printer) : std::string("no printer")) + "  " + right;
  if (right == clock_ && !always) return;
  clock_ = right;
  fill(kStatusRow, 0, 80, kBar);
  int right_at = 79 - static_cast<int>(right.size());
  write(kStatusRow, 1, status_.substr(0, static_cast<size_t>(std::max(0, right_at - 3))), kBar);
  write(kStatusRow, right_at, right, kBar);
}

void Ui::message(std::string_view text, uint8_t attr) {
  // The rows a long message took above its own are put back as they were.
  for (auto it = covered_.rbegin(); it != covered_.rend(); ++it) {
    for (int c = 0; c < 80; ++c) {
      const uint16_t cell = it->cells[static_cast<size_t>(c)];
      const auto ch = static_cast<char>(cell & 0xFF);
      write(it->row, c, std::string_view(&ch, 1), static_cast<uint8_t>(cell >> 8));
    }
  }
  covered_.clear();
  fill(kMessageRow, 0, 80, kDesk);
  if (text.empty()) return;
  // A message longer than its row wraps between words onto the rows above, up to
  // kMessageRows; each row holds 76 characters between its margins.
  constexpr size_t kRoom = 76;
  std::vector<std::string> lines;
  while (text.size() > kRoom && lines.size() + 1 < static_cast<size_t>(kMessageRows)) {
    size_t cut = text.rfind(' ', kRoom);
    if (cut == std::string_view::npos || cut == 0) cut = kRoom;
    lines.emplace_back(text.substr(0, cut));
    text = text.substr(cut + (cut < text.size() && text[cut] == ' ' ? 1 : 0));
  }
  lines.emplace_back(text.substr(0, kRoom));
  const int first = kMessageRow - static_cast<int>(lines.size()) + 1;
  for (int r = first; r < kMessageRow; ++r) {
    Covered saved{r, {}};
    for (int c = 0; c < 80; ++c) {
      saved.cells[static_cast<size_t>(c)] = static_cast<uint16_t>(session_.cell(r + 1, c + 1));
    }
    covered_.push_back(saved);
    fill(r, 0, 80, kDesk);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    write(first + static_cast<int>(i), 2, " " + lines[i] + " ", attr);
  }
}

// The mouse driver draws the pointer into video memory, and leaves a cell the program
// writes under it as written, which hides the pointer until it moves. So the pointer is
// shown only while a pass waits for input, and hidden when input comes: the program
// draws what the input asks for with it away, and the next pass shows it on that.
void Ui::show_pointer(bool show) {
  if (show == pointer_shown_) return;
  int16_t on = show ? 1 : 0;
  pcbas::MCURSORM(lib_, on);
  pointer_shown_ = show;
}

Input Ui::poll() {
  int16_t mode = 0;
  pcbas::KEYSTATS(lib_, mode);
  refresh_clock(false);
  show_pointer(true);
  Input in;
  if (const uint16_t key = session_.inkey(); key != 0) {
    in.kind = key == (scan::kClose << 8) ? Input::Kind::kClose : Input::Kind::kKey;
    in.ch = static_cast<uint8_t>(key);
    in.scan = static_cast<uint8_t>(key >> 8);
    show_pointer(false);
    return in;
  }
  // A click is a press and a release on the same cell, however long the button is held
  // or however quick the click; it acts once. Counts start at 0: without a driver the
  // mouse calls leave them as they are.
  int16_t row = 0, column = 0, count = 0, held = 0, release = 0, cells = 1;
  pcbas::MPRESSRELM(lib_, row, column, count, held, release, cells);
  if (count > 0) press_ = {row - 1, column - 1};
  if (!press_) return in;
  std::optional<std::pair<int, int>> up = release_cell();
  if (!up) return in;
  const auto down = *std::exchange(press_, std::nullopt);
  if (*up != down) return in;
  show_pointer(false);
  in.kind = Input::Kind::kClick;
  in.row = down.first;
  in.column = down.second;
  if (in.row == kHelpRow) {
    Input item;
    if (help_item_at(in.column, item)) return item;
  }
  return in;
}

std::optional<std::pair<int, int>> Ui::release_cell() {
  int16_t row = 0, column = 0, count = 0, held = 0, release = 1, cells = 1;
  pcbas::MPRESSRELM(lib_, row, column, count, held, release, cells);
  if (held & 1) return std::nullopt;  // still down: a release counted is an older one
  // Up, with no release seen: it went up unseen (another reader took the count), so
  // it lands nowhere.
  if (count <= 0) return std::pair{-1, -1};
  return std::pair{row - 1, column - 1};
}

bool Ui::released_on(int row, int column) {
  show_pointer(true);
  while (true) {
    if (std::optional<std::pair<int, int>> up = release_cell()) {
      press_.reset();
      return *up == std::pair{row, column};
    }
  }
}

Input Ui::wait() {
  while (true) {
    Input in = poll();
    if (in.kind != Input::Kind::kNone) return in;
  }
}

void Ui::cue_saved() {
  int16_t from = 500, to = 1500;  // 20 ms, long enough to be heard
  pcbas::GLISSANDO(lib_, from, to);
}

void Ui::cue_refused() {
  int16_t shots = 1;
  pcbas::GUN(lib_, shots);
}

}  // namespace cards
