// The card file program: the cards in memory, the file they came from, and the loop
// that goes from screen to screen.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cards.h"
#include "card_store.h"
#include "families.h"
#include "ui.h"

namespace cards {

enum class Screen { kForm, kList, kFiles, kHelp, kTour, kQuit };

class App {
 public:
  // dos_path: the card file on the session's drive C:, such as "\CARDS.DAT". The
  // program runs on the session's PC and library, and sets its key filter while it lives.
  App(pcbas::Session& session, std::string dos_path);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs until the user leaves.
  void run();

  // --- what the screens share ---
  Ui& ui() { return ui_; }
  pcbas::Library& lib() { return lib_; }
  pcbas::Session& session() { return session_; }

  std::vector<Record> records;
  // The card on the form: an index into records, or records.size() for a new card
  // that is not in the file until something is typed on it.
  size_t current = 0;
  Record draft;  // the card as the form holds it
  bool dirty = false;
  // The list's order and its sort column (0 = none); negative sorts descending.
  std::vector<size_t> order;
  int sort_column = 0;

  const std::string& path() const { return path_; }
  std::string shown_path() const { return "C:" + path_; }
  // Where the help screen and the tour go back to.
  Screen back = Screen::kForm;
  // How long a growth step of a box stays in view on a terminal: short for the form's
  // title, long in the tour so the growth can be followed.
  std::function<void(int)> set_growth_pause = [](int) {};
  static constexpr int kQuickGrowthMs = 10;
  static constexpr int kSlowGrowthMs = 60;
  // The last message a save put on the message row, for a screen that redraws.
  std::string said;
  // A message for the next screen to show, and its colour.
  // Why the program is silent, for the help screen; empty with sound.
  std::string sound_note;
  std::string notice;
  uint8_t notice_attr = kDesk;

  // Takes the form's card into the records; not past kMaxRecords (the status line says).
  void commit_draft();
  bool full() const { return records.size() >= kMaxRecords; }
  static std::string full_message();
  // Shows card i on the form (records.size() for a new one).
  void go_to(size_t i);
  // Opens another card file; false (with the reason on the message row) if refused.
  bool open(const std::string& dos_path);
  // Saves; false if refused or failed, the reason on the message row. The file is
  // replaced only while it is the one read (else the user is asked), a read-only one
  // only when the user says so.
  bool save();
  // Saves the cards under another name, which becomes the card file in use; the file
  // there is replaced only when the user says so.
  bool save_as(const std::string& dos_path);
  // An empty card file of this name, written at the first save.
  void start_new(const std::string& dos_path);
  // True while anything typed is not in the file on disk.
  bool unsaved() const;
  // The cards as they stand, written whole beside the card file (NAME.REC) for the next
  // start to offer, when anything is unsaved; true if written.
  bool keep_for_recovery();
  std::string recovery_path() const;
  // Asks about unsaved changes. True when the program may go on leaving the file.
  bool settle_changes(std::string_view doing);
  void status();
  void chrome(std::string_view help);
  // The list's order afresh, for when records come or go.
  void reset_order();

  // Puts the card on the form back as it was when it came up; false when it has no
  // edits to abandon.
  bool abandon_card_edits();
  // Asks, then deletes the card on the form; the deleted cards can be brought back
  // until the next save.
  bool delete_card();
  // The card deleted last, back in its place; false when there is none.
  bool undo_delete();
  bool can_undo_delete() const { return !deleted_.empty(); }
  // Whether card i holds text in any field, letter case aside.
  bool matches(size_t i, std::string_view text) const;
  // F7 and F10 of the form and the list: the text to find (offered again the next
  // time), or a card number checked against the file (the message row says why not).
  std::optional<std::string> ask_find_text();
  void not_found(std::string_view text);
  std::optional<size_t> ask_card_number();
  // A line of input on the message row: the text typed on Enter, nullopt on Esc.
  std::optional<std::string> prompt(std::string_view label, std::string_view picture, int width,
                                    std::string_view initial = {});
  std::string last_find;  // what the last find looked for, offered again
  // Ctrl+P: the card on the form, or the cards in the list's order, on printer 1; the
  // message row says how it went.
  bool printer_chosen = false;  // an output was given for printer 1
  void print_card();
  void print_list();
  // Set while the form's date field is edited: T there types today's date.
  bool editing_date = false;

 private:
  pcbas::Session& session_;
  pcbas::Library& lib_;
  Ui ui_;
  CardStore store_;
  std::string path_;
  bool refused_ = false;  // the file is not a card file: never written
  std::string refusal_;   // why
  FileStamp read_as_;     // the file as it was read or last saved
  // The card on the form as it came up (or was last saved), for abandoning its edits.
  Record entry_card_;
  bool entry_new_ = true;
  bool entry_dirty_ = false;
  struct Deleted {
    size_t index;
    size_t order_at;  // where it stood in the list's order
    Record card;
  };
  std::vector<Deleted> deleted_;
  void mark_entry();
  // Sends a page to printer 1; true when all of it went.
  bool print_page(const std::vector<std::string>& lines, std::string_view what);

  enum class Answer { kYes, kNo, kBack };
  // A question in a box over the screen: Y, N or Esc; other keys are refused.
  Answer ask(std::string_view line, std::string_view question, std::string_view keys);
  void say(const std::string& text, uint8_t attr = kDesk);
  // The file just read (or missing) becomes the one in use.
  void take(LoadResult loaded);
  // Offers the cards a program that was stopped kept for recovery.
  void offer_recovery();
  // Asks before a save replaces a file that changed since it was read.
  bool replace_changed_file();
};

// The screens, one file each; each returns where to go next.
Screen form_screen(App& app);
Screen list_screen(App& app);
Screen files_screen(App& app);
Screen help_screen(App& app);
Screen tour_screen(App& app);

}  // namespace cards
