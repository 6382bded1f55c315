// What the terminal's terminfo entry says about colour: the number of colours, and
// truecolour by the RGB capability (a flag or a number of bits) or tmux's Tc flag. The
// compiled entry is read directly, so no terminal library is needed.
#pragma once

#include <string_view>

namespace pcbas::term {

struct TerminfoColour {
  int colours = 0;  // the colors number; 0 when absent
  bool truecolour = false;
};

// A compiled terminfo entry (term(5), legacy or 32-bit numbers); nothing for anything
// that is not such an entry.
TerminfoColour terminfo_entry_colour(std::string_view entry);

// Looks TERM up where terminfo entries live ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS,
// /etc/terminfo, /lib/terminfo, /usr/share/terminfo).
TerminfoColour terminfo_colour();

}  // namespace pcbas::term
