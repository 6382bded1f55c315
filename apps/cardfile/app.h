// The card file program: the cards in memory, the file they came from, and the loop
// that goes from screen to screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cards.h"
#include "data_folder.h"
#include "families.h"
#include "ui.h"

namespace cards {

enum class Screen { kForm, kList, kFiles, kHelp, kTour, kQuit };

class App {
 public:
  // dos_path: the card file on C:, such as "\CARDS.DAT". The program runs on the
  // session's PC and library, and sets its key filter while it lives.
  App(pcbas::Session& session, const DataFolder& folder, std::string dos_path);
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
  // A message for the next screen to show, and its colour.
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
  // Saves; false if refused or failed, the reason on the message row.
  bool save();
  // Asks about unsaved changes. True when the program may go on leaving the file.
  bool settle_changes(std::string_view doing);
  void status();
  void chrome(std::string_view help);
  // The list's order afresh, for when records come or go.
  void reset_order();

 private:
  pcbas::Session& session_;
  pcbas::Library& lib_;
  Ui ui_;
  const DataFolder& folder_;
  std::string path_;
  bool refused_ = false;  // the file is not a card file: never written
  std::string refusal_;   // why
  FileStamp read_as_;     // the file as it was read or last saved

  enum class Answer { kYes, kNo, kBack };
  // A question in a box over the screen: Y, N or Esc; other keys are refused.
  Answer ask(std::string_view line, std::string_view question, std::string_view keys);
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
