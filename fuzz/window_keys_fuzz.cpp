// Any run of SDL keyboard events (key codes, modifiers and text of any bytes, repeats,
// lost focus) through the window's key translator: it must neither crash nor read out of
// bounds, and it never sets the Insert flag, which is the BIOS's.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "host/window/key_translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pcbas::fuzz::Bytes in(data, size);
  pcbas::window::KeyTranslator keys;
  while (!in.empty()) {
    const uint8_t what = in.byte();
    SDL_Event e{};
    switch ((what & 0x0F) % 6) {
      case 0:
      case 1:
        e.type = (what & 0x0F) % 6 == 0 ? SDL_KEYDOWN : SDL_KEYUP;
        // Any of the enumeration's values, some past the keys SDL names.
        e.key.keysym.scancode =
            static_cast<SDL_Scancode>(what & 0x80 ? in.word() % (2 * SDL_NUM_SCANCODES) : in.byte());
        e.key.keysym.sym = static_cast<SDL_Keycode>(in.word());
        e.key.keysym.mod = in.word();
        e.key.repeat = what & 0x40 ? 1 : 0;
        keys.event(e);
        break;
      case 2: {
        e.type = SDL_TEXTINPUT;
        const std::string text = in.take(in.byte() % sizeof e.text.text);
        std::memcpy(e.text.text, text.data(), text.size());
        keys.event(e);
        break;
      }
      case 3:
        keys.end_of_events();
        break;
      case 4:
        keys.lost_focus();
        break;
      case 5:
        keys.set_modifiers(in.word());
        break;
    }
    if (keys.flags() & 0x80) __builtin_trap();
    if (keys.actions().size() > 4096) keys.actions().clear();
  }
  keys.end_of_events();
  return 0;
}
