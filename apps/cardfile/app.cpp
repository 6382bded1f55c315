#include "app.h"

#include <numeric>

namespace cards {

namespace {

std::string cards_text(size_t n) {
  return std::to_string(n) + (n == 1 ? " card" : " cards");
}

// Tab arrives as 0200h, as a keyboard handler of the program's own would make it: the
// field editor ends on an extended key, so Tab moves to the next field instead of typing
// spaces. No key makes that code, and the BIOS's function 00h, which the editor reads
// with, gives it as it stands (Ctrl+Tab, 9400h, it would drop).
uint16_t tab_moves_between_fields(uint16_t key) {
  return key == 0x0F09 ? uint16_t{scan::kFieldTab << 8} : key;
}

}  // namespace

std::string App::full_message() {
  return "A card file holds " + std::to_string(kMaxRecords) +
         " cards at most: this one is not added";
}

App::App(pcbas::Session& session, const DataFolder& folder, std::string dos_path)
    : session_(session),
      lib_(session.library()),
      ui_(session),
      folder_(folder),
      path_(std::move(dos_path)) {
  session_.set_key_filter(tab_moves_between_fields);
  // A close request comes as a code of its own, so every screen can ask about unsaved
  // cards before it leaves.
  session_.set_close_key(static_cast<uint16_t>(scan::kClose << 8));
  session_.set_video_mode(3);
  int16_t mouse = 0;
  pcbas::DLXMOUSE(lib_, mouse);
  // The lock keys on the right of the top row, lit in the bar's key colour.
  static constexpr std::string_view kLabels[] = {" INS ", " CAPS ", " NUM ", " SCRL "};
  for (int16_t i = 0; i < 4; ++i) {
    int16_t row = 1, column = 1, on = kBarKey, fill = ' ', off = 0x78, which = i + 1;
    pcbas::BasicString label(kLabels[i]);
    pcbas::CNFKEYS(lib_, row, column, label, on, fill, off, which);
  }
  int16_t row = 1, column = 58, a = 1, b = 2, c = 3, d = 4, gap = 0;
  pcbas::KEYORDER(lib_, row, column, a, b, c, d, gap);
  // Tab moves between fields, so it types nothing in one.
  int16_t over = 0, insert = 0, fill = 0, tab = 0;
  pcbas::BasicString brackets("");
  pcbas::CNFGSD(lib_, over, insert, fill, tab, brackets);
  read_as_ = folder_.stamp(path_);
  LoadResult loaded = folder_.load(path_);
  switch (loaded.kind) {
    case LoadResult::Kind::kOk:
      records = std::move(loaded.records);
      notice = cards_text(records.size()) + " read from " + shown_path();
      break;
    case LoadResult::Kind::kMissing:
      notice = "A new card file: F2 saves it as " + shown_path();
      break;
    default:
      refused_ = true;
      refusal_ = loaded.message;
      notice = shown_path() + " is " + loaded.message + "; it is never written. F4: another file";
      notice_attr = kWarning;
      break;
  }
  reset_order();
  go_to(0);
}

App::~App() {
  session_.set_key_filter(nullptr);
  session_.set_close_key(kEscKey);
}

void App::reset_order() {
  order.resize(records.size());
  std::iota(order.begin(), order.end(), size_t{0});
  sort_column = 0;
}

void App::commit_draft() {
  if (current < records.size()) {
    if (records[current] != draft) {
      records[current] = draft;
      dirty = true;
    }
  } else if (!draft.empty()) {
    // A file of more cards would not be read back, so the card stays on the form only.
    if (full()) return;
    records.push_back(draft);
    current = records.size() - 1;
    order.push_back(current);
    dirty = true;
  }
}

void App::go_to(size_t i) {
  current = std::min(i, records.size());
  draft = current < records.size() ? records[current] : Record{};
}

bool App::open(const std::string& dos_path) {
  const FileStamp stamp = folder_.stamp(dos_path);
  LoadResult loaded = folder_.load(dos_path);
  if (loaded.kind != LoadResult::Kind::kOk && loaded.kind != LoadResult::Kind::kMissing) {
    notice = "C:" + dos_path + " is refused: " + loaded.message;
    notice_attr = kWarning;
    ui_.cue_refused();
    return false;
  }
  records = std::move(loaded.records);
  path_ = dos_path;
  read_as_ = stamp;
  refused_ = false;
  dirty = false;
  reset_order();
  go_to(0);
  notice = cards_text(records.size()) + " read from " + shown_path();
  notice_attr = kDesk;
  return true;
}

bool App::save() {
  commit_draft();
  if (refused_) {
    ui_.message("Not saved: " + shown_path() + " is " + refusal_ + ". F4 opens another file",
                kWarning);
    ui_.cue_refused();
    return false;
  }
  if (folder_.stamp(path_) != read_as_ && !replace_changed_file()) {
    ui_.message("Not saved: " + shown_path() + " changed since it was read", kWarning);
    return false;
  }
  SaveResult r = folder_.save(path_, records);
  if (!r.ok) {
    ui_.message(shown_path() + ": " + r.message, kWarning);
    ui_.cue_refused();
    return false;
  }
  dirty = false;
  read_as_ = folder_.stamp(path_);
  bool left_out = current >= records.size() && !draft.empty();
  ui_.message(cards_text(records.size()) + " saved to " + shown_path() +
              (left_out ? "; not the new card (the file is full)" : ""));
  status();
  ui_.cue_saved();
  return true;
}

App::Answer App::ask(std::string_view line, std::string_view question, std::string_view keys) {
  ui_.box(9, 14, 3, 50, kDoubleFrame, kWarning, 1);
  ui_.write(10, 17, line, kWarning);
  ui_.write(11, 17, question, kWarning);
  ui_.write(12, 17, keys, kWarning);
  while (true) {
    Input in = ui_.wait();
    if (in.kind != Input::Kind::kKey) continue;
    uint8_t c = static_cast<uint8_t>(in.ch | 0x20);
    if (c == 'y') return Answer::kYes;
    if (c == 'n') return Answer::kNo;
    if (in.scan == scan::kEsc) return Answer::kBack;
    ui_.cue_refused();
  }
}

bool App::replace_changed_file() {
  // Another program wrote it, or it came or went, after it was read here.
  std::string line = shown_path() + " changed since it was read.";
  if (line.size() > 46) line = "The card file changed since it was read.";
  return ask(line, "Replace it with the cards shown here?",
             "Y  replace it    N or Esc  do not save") == Answer::kYes;
}

bool App::settle_changes(std::string_view doing) {
  commit_draft();
  if (!dirty) return true;
  // The question fits the box: the file's name goes first when the line is long.
  std::string question = "Save them to " + shown_path() + " before " + std::string(doing) + "?";
  if (question.size() > 46) question = "Save them to " + shown_path() + " first?";
  if (question.size() > 46) question = "Save them to the card file first?";
  switch (ask("The cards have changes that are not saved.", question,
              "Y  save    N  do not save    Esc  go back")) {
    case Answer::kYes:
      return save();
    case Answer::kNo:
      return true;
    case Answer::kBack:
      break;
  }
  return false;
}

void App::status() {
  std::string left;
  if (current < records.size()) {
    left = "Card " + std::to_string(current + 1) + " of " + std::to_string(records.size());
  } else {
    left = full() ? "New card: not added, the file is full"
                  : "New card (" + std::to_string(records.size()) + " in the file)";
  }
  if (dirty) left += "  * not saved";
  ui_.status_line(left);
}

void App::chrome(std::string_view help) {
  ui_.top_row("Card File", shown_path());
  ui_.clear_desk();
  ui_.help_line(help);
  status();
}

void App::run() {
  Screen screen = Screen::kForm;
  while (screen != Screen::kQuit) {
    switch (screen) {
      case Screen::kForm:
        screen = form_screen(*this);
        break;
      case Screen::kList:
        screen = list_screen(*this);
        break;
      case Screen::kFiles:
        screen = files_screen(*this);
        break;
      case Screen::kHelp:
        screen = help_screen(*this);
        break;
      case Screen::kTour:
        screen = tour_screen(*this);
        break;
      case Screen::kQuit:
        break;
    }
  }
  int16_t off = -1;
  pcbas::KEYSTATS(lib_, off);
}

}  // namespace cards
