// F4: the drives, the directories of C: and the files of the chosen one, to open
// another card file.
#include <algorithm>
#include <string>
#include <vector>

#include "app.h"
#include "fields.h"
#include "options.h"

namespace cards {

namespace {

// Kept to the keys that run() answers here; the arrow keys work as well.
constexpr std::string_view kFilesHelp =
    "F1 Help  Tab Switch  Enter Open  F7 Save as  F8 New file  Esc Back";
// Each frame starts one row above kTop and one column left of its list, so the items fall inside
// it, and a clicked row less kTop is the line within the list.
constexpr int kTop = 4;
constexpr int kRows = 15;
constexpr int kDriveColumn = 2, kDirColumn = 12, kFileColumn = 50;
constexpr int kDirWidth = 34, kFileWidth = 14;

// Cuts a fixed-size array element at its first zero byte, then drops trailing blanks. With no zero
// byte find() gives npos, and the whole text is kept.
std::string until_zero(const std::string& s) {
  std::string out = s.substr(0, s.find('\0'));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// files_ belongs to dirs_[dir_], so each change of dir_ must be followed by read_files(), which
// also puts file_ back to 0. panel_ is 0 for the directories and 1 for the files, and decides
// which of the two indexes the keys move.
class FilesScreen {
 public:
  explicit FilesScreen(App& app) : app_(app) {}

  Screen run() {
    // The directories must be read first: start_at_file_in_use() looks the folder up among them
    // and then reads its files, and draw() shows both lists.
    read_drives_and_dirs();
    start_at_file_in_use();
    draw();
    while (true) {
      Input in = app_.ui().wait();
      // When settle_changes() does not agree to leaving, the screen is drawn again and the loop
      // goes on.
      if (in.kind == Input::Kind::kClose) {
        if (app_.settle_changes("leaving")) return Screen::kQuit;
        draw();
        continue;
      }
      if (in.kind == Input::Kind::kClick) {
        int line = in.row - kTop;
        if (line >= 0 && line < kRows && in.column >= kDirColumn &&
            in.column < kDirColumn + kDirWidth && static_cast<size_t>(line) < dirs_.size()) {
          panel_ = 0;
          dir_ = static_cast<size_t>(line);
          read_files();
          draw_lists();
        } else if (line >= 0 && line < kRows && in.column >= kFileColumn &&
                   in.column < kFileColumn + kFileWidth &&
                   static_cast<size_t>(line) < files_.size()) {
          panel_ = 1;
          file_ = static_cast<size_t>(line);
          draw_lists();
          // A click on a file opens it at once, while a click on a directory only lists its files.
          if (open_file()) return Screen::kForm;
        } else {
          app_.ui().cue_refused();
        }
        continue;
      }
      // A reference, so --at and ++at below move dir_ or file_ itself. The tests at > 0 and at + 1
      // < n keep the unsigned index in range, also for an empty list; at either end the key is
      // refused.
      size_t& at = panel_ == 0 ? dir_ : file_;
      size_t n = panel_ == 0 ? dirs_.size() : files_.size();
      if (in.key(scan::kEsc)) return Screen::kForm;
      if (in.scan == scan::kTab || in.scan == scan::kFieldTab) {
        panel_ = 1 - panel_;
        draw_lists();
      } else if (in.extended(scan::kUp) && at > 0) {
        --at;
        if (panel_ == 0) read_files();
        draw_lists();
      } else if (in.extended(scan::kDown) && at + 1 < n) {
        ++at;
        if (panel_ == 0) read_files();
        draw_lists();
      } else if (in.ch == 13) {
        // Enter on a directory only passes the focus to its files, which are already listed.
        if (panel_ == 0) {
          panel_ = 1;
          draw_lists();
        } else if (open_file()) {
          return Screen::kForm;
        }
      } else if (in.extended(scan::kF1)) {
        // The help screen returns app_.back at a key, so it has to be set before leaving.
        app_.back = Screen::kFiles;
        return Screen::kHelp;
      } else if (in.extended(scan::kF7)) {
        if (save_as()) return Screen::kForm;
        // Takes the name box off the screen and shows the notice that save_as() may have left.
        draw();
      } else if (in.extended(scan::kF8)) {
        if (new_file()) return Screen::kForm;
        draw();
      } else {
        app_.ui().cue_refused();
      }
    }
  }

 private:
  // True means the form should come up, with the chosen file opened or already in use. False keeps
  // this screen.
  bool open_file() {
    if (files_.empty()) {
      app_.ui().cue_refused();
      return false;
    }
    // The root is listed as "\", so it becomes empty before the separator is added: the root with
    // A.DAT gives "\A.DAT", and "\CARDS" gives "\CARDS\A.DAT".
    std::string dir = dirs_[dir_] == "\\" ? "" : dirs_[dir_];
    std::string path = dir + "\\" + files_[file_];
    // The file in use is not read again, so its unsaved changes stay as they are.
    if (path == app_.path()) return true;
    if (!app_.settle_changes("opening " + files_[file_])) {
      draw();
      return false;
    }
    if (app_.open(path)) return true;
    draw();
    return false;
  }

  std::string folder() const { return dirs_[dir_] == "\\" ? "" : dirs_[dir_]; }

  // The folder of the card file in use, and that file, have the focus at first.
  void start_at_file_in_use() {
    const std::string& path = app_.path();
    const size_t slash = path.rfind('\\');
    // "\A.DAT" has its last backslash at 0 and belongs to the root, listed as "\"; "\CARDS\A.DAT"
    // has it at 6, which gives "\CARDS". A folder not in the list leaves dir_ at 0, the root.
    const std::string dir = slash == 0 ? "\\" : path.substr(0, slash);
    for (size_t i = 0; i < dirs_.size(); ++i) {
      if (dirs_[i] == dir) dir_ = i;
    }
    read_files();
    for (size_t i = 0; i < files_.size(); ++i) {
      if (folder() + "\\" + files_[i] == path) {
        // Set after read_files(), which would put file_ back to 0.
        file_ = i;
        panel_ = 1;
      }
    }
  }

  // A name typed in a box over the screen, as a DOS path in the folder shown; empty
  // when the user goes back.
  std::string ask_name(std::string_view title) {
    Ui& ui = app_.ui();
    static constexpr FieldDef kNameField{"File", 11, 26, 12, " XXXXXXXXXXXX"};
    ui.box(9, 22, 3, 36, kDoubleFrame, kWarning, 1);
    ui.write(10, 25, title, kWarning);
    ui.write(11, 25, "", kWarning);
    ui.write(12, 25, "Enter  takes it    Esc  goes back", kWarning);
    // Made once, outside the loop, so a refused name stays in the field to be corrected.
    FieldBuffer f(kNameField, app_.lib());
    while (true) {
      ui.locate(kNameField.row, kNameField.column);
      // Set afresh each round, because the editor reports through these same variables: options
      // comes back as 0 for Enter and -1 for Esc.
      int16_t cursor = 1, attr = kEditing, options = 1 + 8;
      pcbas::GETSTRD(app_.lib(), f.text, f.length, f.picture, cursor, attr, options);
      ui.pointer_hidden_by_editor();
      if (options == -1) return "";
      if (options != 0) {
        ui.cue_refused();
        continue;
      }
      // The length comes from the editor, so it is held to the field's 12 characters before it is
      // used as a size.
      std::string name = f.str().substr(0, static_cast<size_t>(std::clamp<int16_t>(f.length, 0, 12)));
      while (!name.empty() && name.back() == ' ') name.pop_back();
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      // A blank name counts as going back, like Esc.
      if (name.empty()) return "";
      // A card file's extension when none is typed.
      if (name.find('.') == std::string::npos) name += ".DAT";
      std::string path, error;
      // A backslash, slash or colon is refused first, so the name stays within the folder shown.
      if (name.find_first_of("\\/:") == std::string::npos &&
          card_file_path(folder() + "\\" + name, path, error)) {
        return path;
      }
      ui.message("Not a DOS file name: " + name, kWarning);
      ui.cue_refused();
    }
  }

  // F7: the cards under another name, which becomes the file in use.
  bool save_as() {
    const std::string path = ask_name("Save the cards as (8.3 name):");
    if (path.empty()) return false;
    if (!app_.save_as(path)) {
      // The reason stays in view once the screen is drawn again.
      app_.notice = app_.said;
      app_.notice_attr = kWarning;
      return false;
    }
    app_.notice = std::to_string(app_.records.size()) + (app_.records.size() == 1 ? " card" : " cards") +
                  " saved as " + app_.shown_path() + ", the file in use now";
    app_.notice_attr = kDesk;
    return true;
  }

  // F8: an empty card file of a new name, written at the first F2.
  bool new_file() {
    const std::string path = ask_name("A new card file (8.3 name):");
    if (path.empty()) return false;
    // The file in use is compared as well as the list, since one begun with F8 is not on the disk
    // until its first save. The test comes before settle_changes(), so a name already taken raises
    // no question about unsaved cards.
    if (app_.path() == path || files_contain(path)) {
      app_.notice = "C:" + path + " is there already: Enter on its name opens it";
      app_.notice_attr = kWarning;
      app_.ui().cue_refused();
      return false;
    }
    if (!app_.settle_changes("starting a new file")) return false;
    app_.start_new(path);
    return true;
  }

  bool files_contain(const std::string& path) const {
    for (const std::string& f : files_) {
      if (folder() + "\\" + f == path) return true;
    }
    return false;
  }

  void read_drives_and_dirs() {
    dirs_.clear();
    constexpr size_t kCapacity = 200;
    pcbas::BasicStringArray elements(kCapacity, 66, '\0');
    // Goes in as the room in the array and comes back as the number of directories found, hence
    // the clamp before it is used as a count.
    int16_t capacity = kCapacity, status = 0;
    pcbas::BasicString drive("C");
    pcbas::ALLDIRS(app_.lib(), elements[0], capacity, drive, status);
    more_dirs_ = status == PCBAS_LIST_INCOMPLETE;
    size_t got = static_cast<size_t>(std::clamp<int16_t>(capacity, 0, kCapacity));
    for (size_t i = 0; i < got; ++i) {
      std::string d = until_zero(elements.str(i));
      if (i == 0) d = "\\";  // the root comes back as C:\ .
      if (!d.empty()) dirs_.push_back(d);
    }
    // dirs_ is never left empty, so dirs_[dir_] is valid even when nothing could be read.
    if (dirs_.empty()) dirs_.push_back("\\");
  }

  // Every file of the folder, card files first, however many others there are.
  void read_files() {
    files_.clear();
    file_ = 0;
    std::vector<pcbas::dos::Entry> entries;
    more_files_ = pcbas::dos::list(app_.session(), "C:" + folder() + "\\*.*", 0, entries) !=
                  pcbas::dos::kOk;
    for (const pcbas::dos::Entry& e : entries) {
      if (!e.is_directory() && !e.name.empty()) files_.push_back(e.name);
    }
    // The partition is stable, so both the .DAT files and the rest keep the order in which they
    // were listed.
    std::stable_partition(files_.begin(), files_.end(), [](const std::string& f) {
      return f.size() > 4 && f.substr(f.size() - 4) == ".DAT";
    });
  }

  void draw() {
    app_.chrome(kFilesHelp);
    Ui& ui = app_.ui();
    ui.write(2, kDriveColumn, "Drive", kLabel);
    ui.box(3, kDriveColumn - 1, kRows, 7, kSingleFrame, kDesk, 0);
    ui.box(3, kDirColumn - 1, kRows, kDirWidth, kSingleFrame, kDesk, 0);
    ui.box(3, kFileColumn - 1, kRows, kFileWidth, kSingleFrame, kDesk, 0);
    // Card files live on C: alone; A: and B: hold none, so they are not offered.
    ui.write(kTop, kDriveColumn + 1, "C:", kSelected);
    ui.message("Open a card file: Enter or a click on its name", kDesk);
    // A notice takes the place of the usual prompt once, and is cleared so that the next draw()
    // brings the prompt back.
    if (!app_.notice.empty()) {
      ui.message(app_.notice, app_.notice_attr);
      app_.notice.clear();
    }
    draw_lists();
  }

  void draw_list(const std::vector<std::string>& items, size_t at, int column, int width,
                 bool focused) {
    // Scrolls just far enough to keep the chosen item on the last line: with 15 rows, item 20
    // gives top 6, so items 6 to 20 show.
    size_t top = at >= kRows ? at - kRows + 1 : 0;
    for (int line = 0; line < kRows; ++line) {
      size_t i = top + static_cast<size_t>(line);
      uint8_t attr = i == at && i < items.size() ? (focused ? kSelected : kField) : kDesk;
      app_.ui().write_padded(kTop + line, column, i < items.size() ? items[i] : "", width, attr);
    }
  }

  void draw_lists() {
    // The panel with the focus: its heading marked and lit, its line in green.
    Ui& ui = app_.ui();
    // A blank stands in for the marker, so the heading does not shift when the focus moves.
    ui.write_padded(2, kDirColumn - 1, std::string(panel_ == 0 ? "\x10" : " ") + "Directories of C:",
                    kDirWidth, panel_ == 0 ? kSelected : kLabel);
    ui.write_padded(2, kFileColumn - 1, std::string(panel_ == 1 ? "\x10" : " ") + "Files",
                    kFileWidth, panel_ == 1 ? kSelected : kLabel);
    draw_list(dirs_, dir_, kDirColumn, kDirWidth, panel_ == 0);
    draw_list(files_, file_, kFileColumn, kFileWidth, panel_ == 1);
    std::string more = more_dirs_ ? "(more directories than shown)" : "";
    if (more_files_) more += more.empty() ? "(more files than DOS lists)" : " (and files)";
    // Written even when empty, to wipe an earlier note. Its 52 columns from column 12 end where
    // the file list ends, at 50 + 14.
    ui.write_padded(20, kDirColumn, more, 52, kDesk);
  }

  App& app_;
  std::vector<std::string> dirs_, files_;
  size_t dir_ = 0, file_ = 0;
  int panel_ = 0;
  bool more_dirs_ = false, more_files_ = false;
};

}  // namespace

// The object lasts for one visit, so each visit reads the disk again and starts at the file in
// use.
Screen files_screen(App& app) {
  return FilesScreen(app).run();
}

}  // namespace cards
