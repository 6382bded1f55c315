/*
 * Keeps the cards in memory and carries them between the form, the list's order and a file on
 * drive C:. What is typed stays in draft until commit_draft puts it into records, and go_to
 * overwrites draft, so the commit has to come first. A file that is read becomes the one in use
 * through take, which also resets the undo list, the order and the unsaved mark. save passes the
 * records to the store with the stamp of the file as last read, and asks the user when the store
 * finds a change or a read-only file. run passes control from screen to screen, each one naming
 * the next.
 */
#include "app.h"

#include <algorithm>
#include <numeric>

namespace cards {

namespace {

std::string cards_text(size_t n) {
  return std::to_string(n) + (n == 1 ? " card" : " cards");
}

// The first of these that fits the message row.
std::string fitting(std::initializer_list<std::string> choices) {
  // The choices are tried in the order given, so callers list the fullest wording first. If none
  // has 77 characters or fewer, the last is returned at whatever length it has; the list must
  // therefore not be empty.
  for (const std::string& c : choices) {
    if (c.size() <= 77) return c;
  }
  return *(choices.end() - 1);
}

// "; bad line 7", "; bad lines 7, 9 +3".
std::string bad_lines_text(const std::vector<size_t>& bad) {
  if (bad.empty()) return "";
  std::string out = bad.size() == 1 ? "; bad line " : "; bad lines ";
  for (size_t i = 0; i < bad.size() && i < 3; ++i) {
    out += (i > 0 ? ", " : "") + std::to_string(bad[i]);
  }
  if (bad.size() > 3) out += " +" + std::to_string(bad.size() - 3);
  return out;
}

// Tab arrives as 0200h, as a keyboard handler of the program's own would make it: the
// field editor ends on an extended key, so Tab moves to the next field instead of typing
// spaces. No key makes that code, and the BIOS's function 00h, which the editor reads
// with, gives it as it stands (Ctrl+Tab, 9400h, it would drop).
uint16_t tab_moves_between_fields(uint16_t key) {
  return key == 0x0F09 ? uint16_t{scan::kFieldTab << 8} : key;
}

bool contains_folded(std::string_view hay, std::string_view needle) {
  // Only A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97). Any other character, accented
  // letters included, matches only itself.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [&](char a, char b) {
           return fold(a) == fold(b);
         }) != hay.end();
}

}  // namespace

std::string App::full_message() {
  return "A card file holds " + std::to_string(kMaxRecords) +
         " cards at most: this one is not added";
}

App::App(pcbas::Session& session, std::string dos_path)
    : session_(session),
      lib_(session.library()),
      ui_(session),
      store_(session),
      path_(std::move(dos_path)) {
  // In the date field T types today's date: it arrives as Alt+T, which ends the edit.
  session_.set_key_filter([this](uint16_t key) {
    // Setting bit 20h makes T (54h) and t (74h) compare alike. Extended keys have a zero low byte,
    // so they do not match here.
    if (editing_date && ((key & 0xFF) | 0x20) == 't') return uint16_t{scan::kAltT << 8};
    // Ctrl+P prints; the field editor passes no control key on, so it comes as Alt+P.
    if (key == 0x1910) return uint16_t{scan::kAltP << 8};
    return tab_moves_between_fields(key);
  });
  // A close request comes as a code of its own, so every screen can ask about unsaved
  // cards before it leaves.
  session_.set_close_key(static_cast<uint16_t>(scan::kClose << 8));
  session_.set_video_mode(3);
  // Names like José and Ñandú: the letter masks and case conversion take code page
  // 437's letters.
  session_.set_code_page_letters(true);
  int16_t mouse = 0;
  pcbas::DLXMOUSE(lib_, mouse);
  // The lock keys on the right of the top row, lit in the bar's key colour.
  static constexpr std::string_view kLabels[] = {" INS ", " CAPS ", " NUM ", " SCRL "};
  for (int16_t i = 0; i < 4; ++i) {
    // The library takes its arguments by reference, so they are named variables, set afresh for
    // each label. which counts from 1 while the loop counts from 0.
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
  // path_ is set by now, and take needs it for the file name in its notice. The colour comes after
  // take because take decides refused_.
  take(store_.load(path_));
  notice_attr = refused_ ? kWarning : kDesk;
}

// Everything tied to the previous file is cleared before the result is sorted by kind, so no undo
// entry or refusal outlives its file. dirty must be false before go_to at the end, since
// mark_entry copies it as the state that abandoning edits returns to. Cards not yet saved are lost
// here; callers settle them first.
void App::take(LoadResult loaded) {
  read_as_ = loaded.stamp;
  refused_ = false;
  refusal_.clear();
  dirty = false;
  deleted_.clear();
  records.clear();
  switch (loaded.kind) {
    case LoadResult::Kind::kOk:
      records = std::move(loaded.records);
      notice = cards_text(records.size()) + " read from " + shown_path();
      break;
    case LoadResult::Kind::kMissing:
      notice = "A new card file: F2 saves it as " + shown_path();
      break;
    case LoadResult::Kind::kDamaged:
      // The whole cards are shown to read or to save under another name; the damaged
      // file itself is never written.
      refused_ = true;
      refusal_ = loaded.message;
      records = std::move(loaded.whole);
      {
        // Counted after the move, so the number is of the cards that could be read. Should the
        // file name make the text too long, fitting drops the reason first and then this count.
        const std::string whole = cards_text(records.size()) + " whole" + bad_lines_text(loaded.bad_lines);
        notice = fitting({shown_path() + " is " + loaded.message + ". Read-only: " + whole,
                          shown_path() + " is damaged. Read-only: " + whole,
                          shown_path() + " is damaged: read-only"});
      }
      break;
    // A foreign or unreadable file gives no cards, so the form comes up with a new one. save
    // refuses while refused_ is set; save_as lifts that for the new name.
    default:
      refused_ = true;
      refusal_ = loaded.message;
      notice = shown_path() + " is " + loaded.message + "; it is never written. F4: another file";
      break;
  }
  reset_order();
  // With no cards, index 0 equals records.size(), which is the new card.
  go_to(0);
}

App::~App() {
  // The filter holds a pointer to this App, so it must be gone from the session before the object
  // is.
  session_.set_key_filter(nullptr);
  session_.set_close_key(kEscKey);
}

// Fills order with 0, 1, 2 and so on, one entry for each record. Whatever adds or removes a record
// has to keep order in step, or call this and lose the user's sorting.
void App::reset_order() {
  order.resize(records.size());
  std::iota(order.begin(), order.end(), size_t{0});
  sort_column = 0;
}

// Handles three cases: an existing card that differs is replaced, a new card with something in it
// is appended, and an empty new card is ignored. The entry_ fields are left alone, so
// abandon_card_edits can still take the commit back. Calling it twice does no harm, because after
// an append current points at the new record and draft equals it.
void App::commit_draft() {
  if (current < records.size()) {
    // Only a real difference marks the file as changed; just looking at a card does not.
    if (records[current] != draft) {
      records[current] = draft;
      dirty = true;
    }
  } else if (!draft.empty()) {
    // A file of more cards would not be read back, so the card stays on the form only.
    if (full()) return;
    records.push_back(draft);
    current = records.size() - 1;
    // The new card goes to the end of the list, even when the list is sorted.
    order.push_back(current);
    dirty = true;
  }
}

// An index past the end is cut to records.size(), the new card. Whatever draft held is dropped
// without being kept, so call commit_draft first if it matters.
void App::go_to(size_t i) {
  current = std::min(i, records.size());
  draft = current < records.size() ? records[current] : Record{};
  mark_entry();
}

// Takes the snapshot that abandon_card_edits restores. It has to run after dirty has its final
// value for the moment, as entry_dirty_ is a copy of it.
void App::mark_entry() {
  entry_new_ = current >= records.size();
  entry_card_ = entry_new_ ? Record{} : records[current];
  entry_dirty_ = dirty;
}

bool App::abandon_card_edits() {
  // Whether the card was new is asked of the snapshot, not of current, because commit_draft may
  // have made it a record since. With 3 cards, a new one has current 3; after the commit there are
  // 4 records and current + 1 == 4, so it counts as added and is taken off again.
  if (entry_new_) {
    // A new card typed on is the last record by now, or still the draft alone.
    bool added = current < records.size() && current + 1 == records.size();
    if (!added && draft.empty()) return false;
    if (added) {
      records.pop_back();
      // The entry is searched by value, since sorting may have moved it from the end.
      order.erase(std::remove(order.begin(), order.end(), current), order.end());
    }
    current = records.size();
    draft = Record{};
  } else {
    if (current >= records.size()) return false;
    // Both copies are compared: draft alone may hold the edit, or commit_draft may have put it
    // into records already.
    if (records[current] == entry_card_ && draft == entry_card_) return false;
    records[current] = entry_card_;
    draft = entry_card_;
  }
  // Goes back to the mark from when the card came up, so changes made earlier to other cards still
  // count as unsaved.
  dirty = entry_dirty_;
  return true;
}

// Returns false only when the user declines. A new card is not put on the undo list: it is
// cleared, or there was nothing to delete, and notice says which.
bool App::delete_card() {
  commit_draft();
  if (current >= records.size()) {
    notice = abandon_card_edits() ? "The new card is cleared" : "No card to delete here";
    return true;
  }
  const Record& r = records[current];
  std::string line = "Delete card " + std::to_string(current + 1) +
                     (r.name.empty() ? std::string() : ", " + r.name) + "?";
  // Cut to 42 characters plus the four of "...?", which makes 46, the longest line used in the
  // question box.
  if (line.size() > 46) line = line.substr(0, 42) + "...?";
  if (ask(line, "F9 brings it back until the file is saved.", "Y  delete it    N or Esc  keep it") !=
      Answer::kYes) {
    return false;
  }
  const size_t i = current;
  size_t at = static_cast<size_t>(std::find(order.begin(), order.end(), i) - order.begin());
  // The card is copied before the erase, and both positions are measured while it is still in
  // place; undo_delete relies on that.
  deleted_.push_back({i, at, records[i]});
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
  if (at < order.size()) order.erase(order.begin() + static_cast<std::ptrdiff_t>(at));
  // Records behind the deleted one moved down by one, so the indexes above i follow. Deleting card
  // 2 from the order 3, 0, 2, 1 leaves 3, 0, 1, which becomes 2, 0, 1.
  for (size_t& o : order) o -= o > i ? 1 : 0;
  dirty = true;
  // Shows the card that moved into the gap, or the new card if the last one was deleted.
  go_to(i);
  notice = "Card " + std::to_string(i + 1) + " deleted: F9 brings it back";
  return true;
}

bool App::undo_delete() {
  if (deleted_.empty()) {
    notice = "No deleted card to bring back (a save ends undo)";
    ui_.cue_refused();
    return false;
  }
  // Text on the form goes into records first, because go_to below replaces draft. This may append
  // a card, so it comes before the positions are worked out.
  commit_draft();
  Deleted d = std::move(deleted_.back());
  deleted_.pop_back();
  if (d.index > records.size()) d.index = records.size();
  records.insert(records.begin() + static_cast<std::ptrdiff_t>(d.index), std::move(d.card));
  // The reverse of the shift in delete_card, and it must come before the insert, or the returning
  // card's own index would be raised too. For index 2 at place 2, the order 2, 0, 1 becomes 3, 0,
  // 1 and then 3, 0, 2, 1.
  for (size_t& o : order) o += o >= d.index ? 1 : 0;
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(d.order_at, order.size())),
               d.index);
  dirty = true;
  go_to(d.index);
  notice = "Card " + std::to_string(d.index + 1) + " is back";
  return true;
}

bool App::matches(size_t i, std::string_view text) const {
  const Record& r = records[i];
  for (std::string_view f : {std::string_view(r.name), std::string_view(r.company),
                             std::string_view(r.phone), std::string_view(r.date),
                             std::string_view(r.notes)}) {
    if (contains_folded(f, text)) return true;
  }
  // The amount is searched in the form format_amount gives it, not as a bare count of cents.
  return contains_folded(format_amount(r.cents), text);
}

std::optional<std::string> App::ask_find_text() {
  std::optional<std::string> text =
      prompt("Find (Enter: the next card with it, Esc: no):", " XXXXXXXXXXXXXXXXXXXXXXXXXX", 26,
             last_find);
  // Enter on an empty line counts as Esc, and last_find then keeps its old text.
  if (!text || text->empty()) return std::nullopt;
  last_find = *text;
  return text;
}

void App::not_found(std::string_view text) {
  ui_.message("No card holds \"" + std::string(text) + "\"", kWarning);
  ui_.cue_refused();
}

std::optional<size_t> App::ask_card_number() {
  const size_t n = records.size();
  std::optional<std::string> text =
      prompt("Go to card number (1 to " + std::to_string(n) + "):", " 99999", 5);
  if (!text) return std::nullopt;
  size_t number = 0;
  for (char c : *text) {
    // Characters that are not digits are skipped. At most five can be typed, so number stays
    // within 99999 and cannot overflow.
    if (c >= '0' && c <= '9') number = number * 10 + static_cast<size_t>(c - '0');
  }
  // An empty entry leaves number at 0 and is refused here. With no cards, n is 0 and every entry
  // is refused.
  if (number < 1 || number > n) {
    const std::string range = "1 to " + std::to_string(n);
    ui_.message(n == 0           ? "No cards yet"
                : text->empty() ? "Give a card number, " + range
                                : "No card " + *text + ": give " + range,
                kWarning);
    ui_.cue_refused();
    return std::nullopt;
  }
  // Users count cards from 1, records from 0: typing 12 returns 11.
  return number - 1;
}

// Compiles the picture, then lets the library's editor work on a buffer of fixed width, padded
// with blanks. typed carries the length in and out of the editor. Trailing blanks are cut from the
// result, so an entry of blanks alone comes back as an empty string, which is not the same as
// nullopt.
std::optional<std::string> App::prompt(std::string_view label, std::string_view picture, int width,
                                       std::string_view initial) {
  ui_.message(label);
  pcbas::BasicString source(picture);
  int16_t length = 0, code = 0;
  pcbas::MAKEPICTURE(lib_, source, length, code);
  // MAKEPICTURE leaves its result in the same string and reports its length, so only that many
  // characters are passed on.
  pcbas::BasicString compiled(code == PCBAS_PICTURE_COMPILED
                                  ? source.str().substr(0, static_cast<size_t>(length))
                                  : std::string());
  std::string start(initial.substr(0, static_cast<size_t>(width)));
  int16_t typed = static_cast<int16_t>(start.size());
  start.resize(static_cast<size_t>(width), ' ');
  pcbas::BasicString text(start);
  const int column = 3 + static_cast<int>(label.size()) + 1;
  while (true) {
    ui_.locate(kMessageRow, column);
    // Set again on each round because the editor reports through options: 0 accepts the text, -1
    // gives up, and anything else starts the editor again with the text typed so far.
    int16_t cursor = static_cast<int16_t>(typed + 1), attr = kEditing, options = 1;
    pcbas::GETSTRD(lib_, text.desc(), typed, compiled.desc(), cursor, attr, options);
    ui_.pointer_hidden_by_editor();
    if (options == 0) {
      ui_.message("");
      std::string got = text.str().substr(0, static_cast<size_t>(std::clamp<int16_t>(typed, 0,
                                                                    static_cast<int16_t>(width))));
      while (!got.empty() && got.back() == ' ') got.pop_back();
      return got;
    }
    if (options == -1) break;
  }
  ui_.message("");
  return std::nullopt;
}

bool App::open(const std::string& dos_path) {
  LoadResult loaded = store_.load(dos_path);
  // A damaged file is let through, since its whole cards can still be shown. For the kinds refused
  // here nothing has been touched yet, so the file in use and its cards stay as they were.
  if (loaded.kind != LoadResult::Kind::kOk && loaded.kind != LoadResult::Kind::kMissing &&
      loaded.kind != LoadResult::Kind::kDamaged) {
    notice = "C:" + dos_path + " is refused: " + loaded.message;
    notice_attr = kWarning;
    ui_.cue_refused();
    return false;
  }
  // Has to be set before take, which puts the name in its notice.
  path_ = dos_path;
  take(std::move(loaded));
  notice_attr = refused_ ? kWarning : kDesk;
  return true;
}

// Nothing is written to disk here, but the cards in memory are dropped.
void App::start_new(const std::string& dos_path) {
  path_ = dos_path;
  LoadResult none;
  none.kind = LoadResult::Kind::kMissing;
  // Expected to be no file: one that is there after all is never replaced unasked.
  take(std::move(none));
  notice_attr = kDesk;
}

// Makes the new name the current one first and then runs the ordinary save, so all of its checks
// and questions apply. If that fails, the four saved fields are put back.
bool App::save_as(const std::string& dos_path) {
  commit_draft();
  const FileStamp there = store_.stamp(dos_path);
  if (dos_path != path_ && there.exists &&
      ask("C:" + dos_path + " is there already.", "Replace it with the cards shown here?",
          "Y  replace it    N or Esc  do not save") != Answer::kYes) {
    say("Not saved as C:" + dos_path, kWarning);
    return false;
  }
  const std::string was_path = path_;
  const FileStamp was_read = read_as_;
  const bool was_refused = refused_;
  const std::string was_refusal = refusal_;
  path_ = dos_path;
  // The stamp dates from before the question, so a file that changes while the user is answering
  // is still noticed.
  read_as_ = there;
  // save stops at once while this is set; clearing it lets the whole cards of a damaged file be
  // saved elsewhere.
  refused_ = false;
  if (save()) return true;
  // The cards stay with the file they came from.
  path_ = was_path;
  read_as_ = was_read;
  refused_ = was_refused;
  refusal_ = was_refusal;
  return false;
}

std::string App::recovery_path() const {
  const size_t slash = path_.rfind('\\');
  // The search starts at the last backslash so that a dot in a folder name is not taken for the
  // extension: \MY.DIR\CARDS.DAT gives \MY.DIR\CARDS.REC. With no dot, .REC is added to the whole
  // name.
  const size_t dot = path_.find('.', slash == std::string::npos ? 0 : slash);
  return path_.substr(0, dot) + ".REC";
}

// dirty covers only what has been committed, so the draft is compared as well, including a new
// card that a full file left on the form.
bool App::unsaved() const {
  const bool lost_new_card = current >= records.size() && !draft.empty();
  const bool edited = current < records.size() && records[current] != draft;
  return dirty || lost_new_card || edited;
}

bool App::keep_for_recovery() {
  if (!unsaved() || recovery_path() == path_) return false;
  // Works on a copy and follows the rules of commit_draft, so the form and the records stay as
  // they are and no question is asked.
  std::vector<Record> kept = records;
  if (current < kept.size()) {
    kept[current] = draft;
  } else if (!draft.empty() && kept.size() < kMaxRecords) {
    kept.push_back(draft);
  }
  std::string why;
  return store_.write_whole(recovery_path(), serialize(kept), why);
}

void App::offer_recovery() {
  const std::string rec = recovery_path();
  if (rec == path_ || !store_.stamp(rec).exists) return;
  LoadResult kept = store_.load(rec);
  // Only a file that parses without damage is offered.
  if (kept.kind != LoadResult::Kind::kOk) return;
  std::string line = "Unsaved cards were kept in C:" + rec + ".";
  if (line.size() > 46) line = "Unsaved cards were kept when the program ended.";
  const Answer a = ask(line, "Open them in place of the file's " + cards_text(records.size()) + "?",
                       "Y  open them (F2 saves)    N or Esc  not now");
  if (a != Answer::kYes) {
    notice = "The kept cards stay in C:" + rec;
    notice_attr = kDesk;
    return;
  }
  // They replace what was read; the file keeps its identity, so a save still sees a
  // change by another program.
  records = std::move(kept.records);
  // Set before go_to, so that abandoning an edit on the first card does not clear the mark for all
  // the recovered ones.
  dirty = true;
  reset_order();
  go_to(0);
  notice = cards_text(records.size()) + " from C:" + rec + ": F2 saves them to " + shown_path();
  notice_attr = kDesk;
}

bool App::save() {
  commit_draft();
  if (refused_) {
    say(fitting({"Not saved: " + shown_path() + " is " + refusal_ + ". F4 F7 saves as another file",
                 "Not saved: " + shown_path() + " is " + refusal_,
                 "Not saved: " + shown_path() + " is refused. F4 F7 saves as another file"}),
        kWarning);
    ui_.cue_refused();
    return false;
  }
  SaveOptions how;
  how.expected = read_as_;
  SaveResult r = store_.save(path_, records, how);
  // Each question is asked once; the save after it checks the file as it is now.
  for (int round = 0; round < 2 && !r.ok; ++round) {
    if (r.kind == SaveResult::Kind::kChanged) {
      if (!replace_changed_file()) {
        say("Not saved: " + shown_path() + " changed since it was read", kWarning);
        return false;
      }
      // Taken after the answer, so the next try expects the file the user agreed to replace.
      how.expected = store_.stamp(path_);
    } else if (r.kind == SaveResult::Kind::kReadOnly && !how.over_read_only) {
      std::string line = shown_path() + " is read-only.";
      if (line.size() > 46) line = "The card file is read-only.";
      if (ask(line, "Replace it all the same? It stays read-only.",
              "Y  replace it    N or Esc  do not save") != Answer::kYes) {
        say("Not saved: " + shown_path() + " is read-only", kWarning);
        return false;
      }
      how.over_read_only = true;
    } else {
      break;
    }
    r = store_.save(path_, records, how);
  }
  if (!r.ok) {
    say(shown_path() + ": " + r.message, kWarning);
    ui_.cue_refused();
    return false;
  }
  // dirty goes first because mark_entry copies it. From here on, abandoning edits returns to the
  // saved state.
  dirty = false;
  deleted_.clear();
  mark_entry();
  // Without the new stamp, the next save would take this one for a change by another program.
  read_as_ = r.written;
  store_.remove(recovery_path());
  // commit_draft leaves a new card on the form when the file is full; the message says so, and
  // unsaved still returns true for it.
  bool left_out = current >= records.size() && !draft.empty();
  say(cards_text(records.size()) + " saved to " + shown_path() +
              (left_out ? "; not the new card (the file is full)" : "") +
              (r.message.empty() ? "" : "; " + r.message));
  // Redrawn because the "not saved" mark has just been cleared.
  status();
  ui_.cue_saved();
  return true;
}

void App::say(const std::string& text, uint8_t attr) {
  said = text;
  ui_.message(text, attr);
}

// Waits until Y, N or Esc is pressed, in either letter case, and ignores input that is not a key.
// The box is left on the screen. No and Esc are separate answers for the sake of settle_changes;
// the other callers here only test for kYes.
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

// Yes returns the result of save, so a failed or declined save keeps the user with the file. No
// returns true and changes nothing: the cards stay in memory until the caller replaces them.
bool App::settle_changes(std::string_view doing) {
  commit_draft();
  if (!unsaved()) return true;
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

// Shows dirty alone, so text on the form that is not committed yet does not bring up the mark.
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

// Recovery comes before the first screen, so the form already shows the cards the user chose.
void App::run() {
  offer_recovery();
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
