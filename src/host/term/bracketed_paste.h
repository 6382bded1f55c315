// Bracketed paste: between CSI 200 ~ and CSI 201 ~ the terminal sends pasted text,
// which is typed in as keys and never read as sequences.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/term/key_codes.h"

namespace pcbas::term {

class PasteReader {
 public:
  void start();
  bool active() const { return active_; }
  // A byte of the paste: its keys, if any, go to out; the end marker ends the paste.
  void byte(uint8_t b, std::vector<KeyEvent>& out);
  // No end marker came: the paste ends here. Bytes held back as a possible start of
  // the marker are given back, to be read as keys.
  std::string end();

 private:
  void text(uint8_t b, std::vector<KeyEvent>& out);

  bool active_ = false;
  bool after_cr_ = false;  // the last pasted byte was CR, so a following LF adds nothing
  std::string match_;      // bytes that may be the start of the end marker
  Utf8Reader utf8_;
};

}  // namespace pcbas::term
