// The DOS model's state: drives over host folders, open searches, recent listings.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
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

// An entry a search returns ahead of the folder's own: the label, "." and "..".
struct SearchExtra {
  std::string name;
  Fcb fcb{};
  EntryInfo info;
};

// An unfinished search: where it stands in the folder's listing, which it shares with
// other searches of the same unchanged folder.
struct Search {
  std::shared_ptr<const Listing> listing;  // null for a label-only search
  std::vector<SearchExtra> extras;
  Fcb want{};
  uint8_t mask = 0;
  bool label_only = false;
  size_t dos_length = 0;  // of the folder's DOS path, for the depth rule
  size_t next = 0;        // over extras, then listing entries
  LocalStamps stamps;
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

// Recently read folders that a later search may take again while they are unchanged,
// and recently entered ones.
struct RecentListings {
  std::deque<std::shared_ptr<const Listing>> listings;
  std::deque<HeldChild> children;
};

}  // namespace pcbas
