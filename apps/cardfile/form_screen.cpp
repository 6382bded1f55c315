// The form: one card, its fields edited one at a time with the field editor.
#include <algorithm>
#include <array>
#include <optional>

#include "app.h"
#include "fields.h"

namespace cards {

namespace {

// F4 Files, F6 Tour, PgUp and PgDn work too; the help screen lists them.
constexpr std::string_view kFormHelp =
    "F1 Help  F2 Save  F3 List  F5 New  F7 Find  F8 Del  F9 Undo  F10 Jump  Esc Quit";

// How an edit ended, as the field editor reports it.
struct Exit {
  int16_t code = 0;    // 0 Enter, -1 Esc, -2 another key, above 0 the clicked column
  int16_t detail = 0;  // the key's scan code, or the clicked row
};

Exit edit(App& app, FieldBuffer& f, int16_t& cursor, bool editing) {
  Exit e;
  app.ui().locate(f.def->row, f.def->column);
  int16_t attr = editing ? kEditing : kField;
  int16_t options = editing ? 1 + 8 : 4;
  app.editing_date = editing && f.def == &kFields[kDate];
  pcbas::GETSTRD(app.lib(), f.text, f.length, f.picture, cursor, attr, options);
  app.editing_date = false;
  app.ui().pointer_hidden_by_editor();
  e.code = options;
  e.detail = attr;
  return e;
}

void draw_fields(App& app, FieldSet& fields) {
  for (FieldBuffer& f : fields.all) {
    int16_t cursor = 1;
    edit(app, f, cursor, false);
  }
  // The words take one row, or two split between words for the largest sums.
  constexpr size_t kRoom = 80 - kFieldColumn - 3;
  std::string words = amount_in_words(app.lib(), app.draft.cents), second;
  if (words.size() > kRoom) {
    size_t cut = words.rfind(' ', kRoom);
    if (cut == std::string::npos) cut = kRoom;
    second = words.substr(cut + (words[cut] == ' ' ? 1 : 0));
    words.resize(cut);
  }
  app.ui().write_padded(kWordsRow, kFieldColumn, words, kRoom, kDesk);
  app.ui().write_padded(kWordsRow + 1, kFieldColumn, second, kRoom, kDesk);
}

void draw_title(App& app, bool grow) {
  std::string title =
      app.current < app.records.size()
          ? "Card " + std::to_string(app.current + 1) + " of " + std::to_string(app.records.size())
          : "New card";
  // The title box opens from its centre each time a card comes up.
  app.ui().box(1, 24, 1, 30, kDoubleFrame, kTitle, grow ? 1 : 0);
  app.ui().write(2, 25 + (30 - static_cast<int>(title.size())) / 2, title, kTitle);
}

void draw_form(App& app, bool grow) {
  app.chrome(kFormHelp);
  Ui& ui = app.ui();
  ui.box(4, 1, 15, 76, kSingleFrame, kDesk, 0);
  draw_title(app, grow);
  for (const FieldDef& d : kFields) ui.write(d.row, 4, d.label, kLabel);
  ui.write(kFields[kPaid].row, kFields[kPaid].column + 3, "Y or N", kDesk);
  ui.write(kFields[kAmount].row, kFields[kAmount].column - 2, "$", kLabel);
  if (!app.notice.empty()) {
    ui.message(app.notice, app.notice_attr);
    app.notice.clear();
  }
}

// The field a click at this 0-based cell falls on, and the 1-based cursor there.
int field_at(int row, int column, int16_t& cursor) {
  for (size_t i = 0; i < kFields.size(); ++i) {
    const FieldDef& d = kFields[i];
    if (row == d.row && column >= d.column && column <= d.column + d.width) {
      cursor = static_cast<int16_t>(column - d.column + 1);
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Today's date from the DOS clock as the date field holds it, MM/DD/YYYY.
std::string today(pcbas::Library& lib) {
  pcbas::BasicString text = pcbas::BasicString::spaces(30);
  int16_t count = 0, form = 1;  // "Wed, Sep 30, 1992"
  pcbas::DATESTR(lib, text, count, form);
  const std::string s = text.str().substr(0, static_cast<size_t>(std::clamp<int16_t>(count, 0, 30)));
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const size_t comma = s.find(", ");
  if (comma == std::string::npos || s.size() < comma + 13) return "";
  const size_t month = kMonths.find(s.substr(comma + 2, 3));
  if (month == std::string_view::npos || month % 3 != 0) return "";
  const std::string day = s.substr(comma + 6, 2), year = s.substr(comma + 10, 4);
  const std::string mm = (month / 3 < 9 ? "0" : "") + std::to_string(month / 3 + 1);
  std::string date = mm + "/" + day + "/" + year;
  return valid_date(date) ? date : "";
}

// F7: the next card after this one (round to the first) holding the text asked for.
std::optional<size_t> find_card(App& app) {
  app.commit_draft();
  std::optional<std::string> text = app.ask_find_text();
  const size_t n = app.records.size();
  if (!text) return std::nullopt;
  for (size_t k = 1; k <= n; ++k) {
    const size_t i = (app.current + k) % n;
    if (app.matches(i, *text)) return i;
  }
  app.not_found(*text);
  return std::nullopt;
}

}  // namespace

Screen form_screen(App& app) {
  FieldSet fields(app.lib());
  fields.load(app.lib(), app.draft);
  draw_form(app, true);
  int at = 0;
  int16_t cursor = 1;
  while (true) {
    draw_fields(app, fields);
    Exit e;
    try {
      e = edit(app, fields.all[static_cast<size_t>(at)], cursor, true);
    } catch (const pcbas::InputEnded&) {
      // Stopped mid-field (a signal, the terminal gone): what was typed goes with the
      // card, for the recovery file.
      // The editor had not yet said how long the text is: the whole field, trimmed.
      FieldBuffer& f = fields.all[static_cast<size_t>(at)];
      f.length = static_cast<int16_t>(f.def->width);
      fields.store(app.lib(), static_cast<size_t>(at), app.draft);
      throw;
    }
    std::string problem = fields.store(app.lib(), static_cast<size_t>(at), app.draft);
    cursor = 1;
    // Esc and the close box leave, asking about unsaved cards first (Esc undoes the
    // card's edits before that).
    const bool leaving = e.code == -1 || (e.code == -2 && e.detail == scan::kClose);
    if (!problem.empty() && !leaving) {
      // The text stays in the field for the user to put right. A click that ended the
      // edit is let go first, so a held button is refused once.
      if (e.code > 0) app.ui().released_on(e.detail - 1, e.code - 1);
      app.ui().message(problem, kWarning);
      app.ui().cue_refused();
      continue;
    }
    fields.load(app.lib(), app.draft);
    app.ui().message("");
    int next = at;
    Screen go = Screen::kForm;
    bool leave = false, move_card = false;
    size_t card = app.current;
    if (e.code == 0) {
      next = (at + 1) % static_cast<int>(kFields.size());
    } else if (e.code == -2 && e.detail == scan::kClose) {
      if (app.settle_changes("leaving")) return Screen::kQuit;
      draw_form(app, false);
      continue;
    } else if (e.code > 0) {
      int16_t c = 1;
      const int row = e.detail - 1, column = e.code - 1;
      int f = field_at(row, column, c);
      Input item;
      if (f >= 0) {
        next = f;
        cursor = c;
      } else if (!app.ui().released_on(row, column)) {
        // Pressed here and let go elsewhere: no click.
      } else if (row == kHelpRow && app.ui().help_item_at(column, item)) {
        e.code = item.scan == scan::kEsc ? -1 : -2;
        e.detail = item.scan;
      } else {
        app.ui().cue_refused();
      }
    }
    if (e.code == -1) {
      // The first Esc puts the card back as it came up; with nothing to put back, Esc
      // leaves.
      if (app.abandon_card_edits()) {
        fields.load(app.lib(), app.draft);
        draw_title(app, false);
        app.status();
        app.ui().message("The card's edits are undone. Esc again leaves");
        continue;
      }
      if (app.settle_changes("leaving")) return Screen::kQuit;
      draw_form(app, false);
      continue;
    }
    if (e.code == -2) {
      switch (static_cast<uint8_t>(e.detail)) {
        case scan::kTab:  // Shift+Tab
        case scan::kUp:
          next = (at + static_cast<int>(kFields.size()) - 1) % static_cast<int>(kFields.size());
          break;
        case scan::kFieldTab:  // Tab
        case scan::kDown:
          next = (at + 1) % static_cast<int>(kFields.size());
          break;
        case scan::kPgUp:
          move_card = true;
          if (card == 0)
            app.ui().cue_refused(), move_card = false;
          else
            card = card - 1;
          break;
        case scan::kPgDn:
          move_card = true;
          if (card >= app.records.size())
            app.ui().cue_refused(), move_card = false;
          else
            card = card + 1;
          break;
        case scan::kF1:
          go = Screen::kHelp;
          leave = true;
          break;
        case scan::kF2:
          app.save();
          break;
        case scan::kF3:
          go = Screen::kList;
          leave = true;
          break;
        case scan::kF4:
          go = Screen::kFiles;
          leave = true;
          break;
        case scan::kF5:
          app.commit_draft();
          // Even when the file is full the form leaves the card it shows, so what is
          // typed next is never taken for an edit of that card.
          if (app.full()) {
            app.notice = App::full_message();
            app.notice_attr = kWarning;
            app.ui().cue_refused();
          }
          card = app.records.size();
          move_card = true;
          break;
        case scan::kF6:
          go = Screen::kTour;
          leave = true;
          break;
        case scan::kF7:
          if (auto found = find_card(app)) {
            card = *found;
            move_card = true;
          }
          break;
        case scan::kF8:
        case scan::kF9:
          // The question's box is gone with the form drawn again; the message says what
          // was done.
          if (static_cast<uint8_t>(e.detail) == scan::kF8 ? app.delete_card() : app.undo_delete())
            next = 0;
          fields.load(app.lib(), app.draft);
          draw_form(app, false);
          break;
        case scan::kF10:
          app.commit_draft();
          if (auto to = app.ask_card_number()) {
            card = *to;
            move_card = true;
          }
          break;
        case scan::kAltP:
          app.print_card();
          break;
        case scan::kAltT:
          if (at == kDate) {
            app.draft.date = today(app.lib());
            fields.load(app.lib(), app.draft);
          } else {
            app.ui().cue_refused();
          }
          break;
        default:
          app.ui().cue_refused();
          break;
      }
    }
    if (leave) {
      app.commit_draft();
      app.back = Screen::kForm;
      return go;
    }
    if (move_card) {
      bool was_new = app.current >= app.records.size();
      app.commit_draft();
      // A new card that got typed on is now the last one; step from there.
      if (was_new && app.current < app.records.size() && card > app.current) card = app.current + 1;
      app.go_to(card);
      fields.load(app.lib(), app.draft);
      draw_form(app, true);
      next = 0;
    }
    size_t before = app.records.size();
    app.commit_draft();
    if (app.records.size() != before) draw_title(app, false);
    app.status();
    at = next;
  }
}

}  // namespace cards
