// F4: the drives, the directories of C: and the files of the chosen one, to open
// another card file.
#include <algorithm>
#include <string>
#include <vector>

#include "app.h"

namespace cards {

namespace {

constexpr std::string_view kFilesHelp = "F1 Help  Tab Switch  Enter Open  Esc Back";
constexpr int kTop = 4;
constexpr int kRows = 16;
constexpr int kDriveColumn = 2, kDirColumn = 12, kFileColumn = 50;
constexpr int kDirWidth = 34, kFileWidth = 14;

std::string until_zero(const std::string& s) {
  std::string out = s.substr(0, s.find('\0'));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

class FilesScreen {
 public:
  explicit FilesScreen(App& app) : app_(app) {}

  Screen run() {
    read_drives_and_dirs();
    read_files();
    draw();
    while (true) {
      Input in = app_.ui().wait();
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
          if (open_file()) return Screen::kForm;
        } else {
          app_.ui().cue_refused();
        }
        continue;
      }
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
        if (panel_ == 0) {
          panel_ = 1;
          draw_lists();
        } else if (open_file()) {
          return Screen::kForm;
        }
      } else if (in.extended(scan::kF1)) {
        app_.back = Screen::kFiles;
        return Screen::kHelp;
      } else {
        app_.ui().cue_refused();
      }
    }
  }

 private:
  bool open_file() {
    if (files_.empty()) {
      app_.ui().cue_refused();
      return false;
    }
    std::string dir = dirs_[dir_] == "\\" ? "" : dirs_[dir_];
    std::string path = dir + "\\" + files_[file_];
    if (path == app_.path()) return true;
    if (!app_.settle_changes("opening " + files_[file_])) {
      draw();
      return false;
    }
    if (app_.open(path)) return true;
    draw();
    return false;
  }

  void read_drives_and_dirs() {
    dirs_.clear();
    int16_t count = 0;
    pcbas::ALLDRIVES(app_.lib(), count);
    drives_ = std::clamp<int16_t>(count, 0, 26);
    constexpr size_t kCapacity = 200;
    pcbas::BasicStringArray elements(kCapacity, 66, '\0');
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
    if (dirs_.empty()) dirs_.push_back("\\");
  }

  void read_files() {
    files_.clear();
    file_ = 0;
    std::string dir = dirs_[dir_] == "\\" ? "" : dirs_[dir_];
    std::string pattern = dir + "\\*.*";
    pattern.push_back('\0');
    pcbas::BasicString p(pattern);
    constexpr size_t kCapacity = 500;
    pcbas::BasicStringArray elements(kCapacity, 12);
    int16_t attribute = 0, capacity = kCapacity, status = 0;
    pcbas::ALLFILES(app_.lib(), p, attribute, elements[0], capacity, status);
    size_t got = static_cast<size_t>(std::clamp<int16_t>(capacity, 0, kCapacity));
    for (size_t i = 0; i < got; ++i) {
      // 12 columns: the name in 8, the period, the extension.
      std::string e = elements.str(i);
      std::string name = e.substr(0, 8), ext = e.substr(9);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      while (!ext.empty() && ext.back() == ' ') ext.pop_back();
      if (!name.empty()) files_.push_back(ext.empty() ? name : name + "." + ext);
    }
    // Card files first.
    std::stable_partition(files_.begin(), files_.end(), [](const std::string& f) {
      return f.size() > 4 && f.substr(f.size() - 4) == ".DAT";
    });
  }

  void draw() {
    app_.chrome(kFilesHelp);
    Ui& ui = app_.ui();
    ui.write(2, kDriveColumn, "Drives", kLabel);
    ui.write(2, kDirColumn, "Directories of C:", kLabel);
    ui.write(2, kFileColumn, "Files", kLabel);
    ui.box(3, kDriveColumn - 1, kRows, 7, kSingleFrame, kDesk, 0);
    ui.box(3, kDirColumn - 1, kRows, kDirWidth, kSingleFrame, kDesk, 0);
    ui.box(3, kFileColumn - 1, kRows, kFileWidth, kSingleFrame, kDesk, 0);
    for (int d = 0; d < std::min(drives_, int16_t{kRows}); ++d) {
      std::string name = std::string(1, static_cast<char>('A' + d)) + ":";
      ui.write(kTop + d, kDriveColumn + 1, name, d == 2 ? kSelected : kDesk);
    }
    ui.write(21, kDirColumn, more_dirs_ ? "(more directories than shown)" : "", kDesk);
    ui.message("Open a card file: Enter or a click on its name", kDesk);
    if (!app_.notice.empty()) {
      ui.message(app_.notice, app_.notice_attr);
      app_.notice.clear();
    }
    draw_lists();
  }

  void draw_list(const std::vector<std::string>& items, size_t at, int column, int width,
                 bool focused) {
    size_t top = at >= kRows ? at - kRows + 1 : 0;
    for (int line = 0; line < kRows; ++line) {
      size_t i = top + static_cast<size_t>(line);
      uint8_t attr = i == at && i < items.size() ? (focused ? kSelected : kField) : kDesk;
      app_.ui().write_padded(kTop + line, column, i < items.size() ? items[i] : "", width, attr);
    }
  }

  void draw_lists() {
    draw_list(dirs_, dir_, kDirColumn, kDirWidth, panel_ == 0);
    draw_list(files_, file_, kFileColumn, kFileWidth, panel_ == 1);
  }

  App& app_;
  std::vector<std::string> dirs_, files_;
  size_t dir_ = 0, file_ = 0;
  int panel_ = 0;
  int16_t drives_ = 3;
  bool more_dirs_ = false;
};

}  // namespace

Screen files_screen(App& app) {
  return FilesScreen(app).run();
}

}  // namespace cards
