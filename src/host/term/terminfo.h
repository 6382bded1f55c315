// What the terminal's terminfo entry says about truecolour: the RGB capability (a flag
// or a number of bits) or tmux's Tc flag. The compiled entry is read directly, so no
// terminal library is needed.
#pragma once

#include <string_view>

namespace pcbas::term {

// Whether a compiled terminfo entry (term(5), legacy or 32-bit numbers) has RGB or Tc;
// false for anything that is not such an entry.
bool terminfo_entry_truecolour(std::string_view entry);

// Looks TERM up where terminfo entries live ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS,
// /etc/terminfo, /lib/terminfo, /usr/share/terminfo).
bool terminfo_truecolour();

}  // namespace pcbas::term
