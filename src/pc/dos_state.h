// The DOS model's state: drives over host folders, the folders searches run in, recent
// listings, and open files.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos_host.h"

namespace pcbas {

struct Drive {
  HostRoot root;
  DirPtr root_dir;               // the root as a held folder
  std::filesystem::path folder;  // as mapped, for drive_folder()
  std::string cwd;               // DOS form without leading backslash, e.g. "DOS\UTIL"
  DirPtr cwd_dir;                // held open since it was entered, as DOS holds it
  std::string label;             // volume label, empty for none
};

// The longest DOS path of a directory (without drive and leading backslash): one
// longer could never be entered, so none is listed, made or moved to.
inline constexpr size_t kMaxDosDirectory = 63;

// The length of a DOS path of a name in a folder whose DOS path has parent characters.
inline size_t dos_path_length(size_t parent, size_t name) {
  return parent + (parent ? 1 : 0) + name;
}

// A DOS directory path as walked: the folder reached, and its DOS path without the
// leading backslash ("" for the root).
struct DosFolder {
  DirPtr dir;
  std::string dos;
  // The folder's status when taken during the walk that found it, so its listing need
  // not ask again; a status older than what is read only ever makes a listing count
  // as changed sooner.
  struct stat st {};
  bool fresh = false;
};

// A DOS name looked up in its folder, by the one short-name table the searches show.
struct DosEntry {
  enum class Kind : uint8_t { kNone, kFile, kDir, kOther };
  int drive = -1;
  DosFolder folder;  // holds the name
  std::string dos;   // the name as DOS gives it, e.g. "CARDS.DAT"
  Kind kind = Kind::kNone;
  std::string host;  // its host name in the folder, when it is there
  bool link = false;
  DirPtr at;         // the folder holding what it names: a link's target's, or folder's
  std::string leaf;  // the name of what it names there
  struct stat st {};  // of what it names
  bool full = false;  // the folder can take no new name (known when kind is kNone)
};

// A folder a search ran in. A search keeps its place in the caller's record: this
// folder's number, which listing of it, and the position in that listing. So any number
// of searches stay open in bounded memory, and a listing let go of is read again, in the
// same order, when a search of it goes on.
struct SearchFolder {
  uint32_t id = 0;  // 0 for a slot not used yet
  uint8_t drive = 0;
  std::string dos;  // its DOS path without leading backslash, to find it again
  dev_t dev = 0;    // and the folder that path led to
  ino_t ino = 0;
  std::weak_ptr<const Listing> listing;  // the one its searches go through, while held
  uint8_t generation = 0;                // counts the listings taken for it
};

// A file written in place of another, by a unique name in the same folder until it is
// renamed over its target.
struct Replacement {
  uint8_t drive = 0;
  DirPtr folder;       // holds the temporary file and the target
  std::string temp;    // host name of the temporary file
  std::string target;  // host name of the target, or the DOS name it will be made under
  std::string dos;     // the target's DOS name in folder
};

// An open handle: a host descriptor taken through the drive's walk, which keeps its file
// whatever happens to the name, or one of the standard devices.
struct OpenFile {
  UniqueFd fd;
  uint8_t access = 0;  // 0 read, 1 write, 2 both
  bool device = false;
  std::optional<Replacement> replacement;
};

// A folder opened by the name one entry of a listing gives. While that listing still
// shows its folder (checked by the folder's status at every use), the name still leads
// to this folder, so a later walk takes it instead of opening the name again.
struct HeldChild {
  std::weak_ptr<const Listing> parent;
  size_t index = 0;
  DirPtr dir;
  // The drive root it was walked from: its host names lead to it from there.
  dev_t root_dev = 0;
  ino_t root_ino = 0;
};

// Recently read folders, newest first: those of open searches, and those a later walk or
// search may take again while they are unchanged (reusable ones), within a byte budget;
// and recently entered folders.
struct RecentListings {
  std::deque<std::shared_ptr<const Listing>> listings;
  std::deque<HeldChild> children;
};

}  // namespace pcbas
