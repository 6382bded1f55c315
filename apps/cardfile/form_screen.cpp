// The form: one card, its fields edited one at a time with the field editor.
#include <algorithm>
#include <array>

#include "app.h"
#include "fields.h"

namespace cards {

namespace {

constexpr std::string_view kFormHelp =
    "F1 Help  F2 Save  F3 List  F4 Files  F5 New  F6 Tour  PgUp  PgDn  Esc Quit";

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
  pcbas::GETSTRD(app.lib(), f.text, f.length, f.picture, cursor, attr, options);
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
  ui.box(4, 1, 16, 76, kSingleFrame, kDesk, 0);
  draw_title(app, grow);
  for (const FieldDef& d : kFields) ui.write(d.row, 4, d.label, kLabel);
  ui.write(kFields[kPaid].row, kFields[kPaid].column + 3, "Y or N", kDesk);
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
    // Esc and the close box leave, asking about unsaved cards first.
    const bool leaving = e.code == -1 || (e.code == -2 && e.detail == scan::kClose);
    if (!problem.empty() && !leaving) {
      // The text stays in the field for the user to put right.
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
    } else if (leaving) {
      if (app.settle_changes("leaving")) return Screen::kQuit;
      draw_form(app, false);
      continue;
    } else if (e.code > 0) {
      int16_t c = 1;
      int f = field_at(e.detail - 1, e.code - 1, c);
      Input item;
      if (f >= 0) {
        next = f;
        cursor = c;
      } else if (e.detail - 1 == kHelpRow && app.ui().help_item_at(e.code - 1, item)) {
        e.code = -2;
        e.detail = item.scan;
      } else {
        app.ui().cue_refused();
      }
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
