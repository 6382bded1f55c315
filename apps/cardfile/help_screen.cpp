// F1: the keys of every screen on one page.
#include <array>

#include "app.h"

namespace cards {

// Shows one page and waits. Whoever opens it must set app.back first, as that is where a key
// leads.
Screen help_screen(App& app) {
  app.chrome("Esc Back");
  Ui& ui = app.ui();
  ui.box(2, 4, 17, 70, kDoubleFrame, kDesk, 1);
  // Written after the box, because it stands on the box's top edge, row 2.
  ui.write(2, 33, " Help ", kTitle);
  // Each line fits inside the box: 68 columns.
  static constexpr std::array<std::string_view, 17> kLines = {{
      "Cards in a file on C:, the data folder (~/.local/share/pcbas-cards",
      "unless --folder says; --help says more).",
      "On the form    Tab, Enter  next field   Shift+Tab, Up  previous",
      "               PgUp, PgDn  previous or next card   F5  new card",
      "               F8 deletes the card, F9 brings it back (until F2);",
      "               Esc undoes the card's edits, Esc again leaves;",
      "               T in the date field types today's date",
      "In a field     Left, Right, Home, End, Ctrl+Left, Ctrl+Right move;",
      "               Del, Backspace delete; Ctrl+End, Ctrl+Home clear;",
      "               Ins switches between inserting and typing over",
      "On the list    1-7 or a click on a heading sorts by that column",
      "               (again: the other way round); Enter or a click opens",
      "Form and list  F1 help  F2 save  F3 form or list  F7 find text",
      "               F10 card number  Ctrl+P print  F6 tour  Esc leaves",
      "F4 files: open, F7 save as, F8 new file. A save keeps the old .BAK;",
      "a damaged file opens read-only (F4 F7 saves its whole cards).",
      "                        Any key goes back.",
  }};
  // The 17 lines fill rows 3 to 19, just the 17 rows inside the box. A line added to kLines needs
  // a taller box too.
  for (size_t i = 0; i < kLines.size(); ++i) ui.write(3 + static_cast<int>(i), 6, kLines[i], kDesk);
  // Said here, not at every start: why there is no sound.
  if (!app.sound_note.empty()) ui.message("No sound: " + app.sound_note);
  // Input that is neither a key nor the close box, such as a click, is passed over and the wait
  // goes on.
  while (true) {
    Input in = ui.wait();
    if (in.kind == Input::Kind::kKey) return app.back;
    // If the user stays after all, kHelp is returned rather than app.back, so this page is asked
    // for again and drawn anew.
    if (in.kind == Input::Kind::kClose) return app.settle_changes("leaving") ? Screen::kQuit : Screen::kHelp;
  }
}

}  // namespace cards
