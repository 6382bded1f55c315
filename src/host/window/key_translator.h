// The window's keyboard as a PC keyboard and its BIOS see it: SDL's physical keys become
// PC scan codes and the (scan code, character) pairs the BIOS queues for them, with
// Shift, Ctrl, Alt, the lock keys, the keypad with and without Num Lock, and Alt with
// keypad digits typing a character code. Characters come from SDL's text input, so a
// layout's own letters arrive (in code page 437 where it has them) with the scan code of
// the key that typed them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace pcbas::window {

// What a key does to the PC.
struct KeyAction {
  enum class Kind : uint8_t {
    kKey,         // into the BIOS queue
    kBreak,       // Ctrl+Break: the BIOS empties its queue, notes the break, queues 0000h
    kPause,       // Pause: the machine stops until the next key, which is not queued
    kFullScreen,  // Alt+Enter: the window's own
  };
  Kind kind = Kind::kKey;
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool operator==(const KeyAction&) const = default;
};

class KeyTranslator {
 public:
  // One keyboard event of SDL (key down or up, text input); others are ignored.
  void event(const SDL_Event& e);
  // No more events for now: a key still waiting for its text is settled (a dead key types
  // nothing; an Alt key whose right Alt typed no character of the layout's gives its Alt
  // code).
  void end_of_events();
  // The keyboard lost the focus: the keys held are let go.
  void lost_focus();
  // The modifier keys' state from outside an event (SDL_GetModState).
  void set_modifiers(uint16_t sdl_mod);

  // The shift flag byte as the keys make it, Insert (bit 7) left to the BIOS.
  uint8_t flags() const { return flags_; }
  std::deque<KeyAction>& actions() { return actions_; }

 private:
  void key_down(const SDL_KeyboardEvent& k);
  void key_up(const SDL_KeyboardEvent& k);
  void text(std::string_view utf8);
  void settle();
  void push(uint16_t code);

  std::deque<KeyAction> actions_;
  uint8_t flags_ = 0;
  // A key that types what the layout says: its scan code waits for the text.
  std::optional<uint8_t> text_scan_;
  // With right Alt alone the text decides: the layout's third level (AltGr) when it types
  // a character the key does not give alone, Alt otherwise.
  std::optional<uint16_t> alt_code_;
  SDL_Keycode alt_key_ = 0;
  // A key the translator gave a code of its own: the text SDL sends after it is dropped.
  bool drop_text_ = false;
  // Alt with keypad digits: the code typed so far, and whether any digit was typed.
  uint8_t alt_number_ = 0;
  bool alt_digits_ = false;
};

// The PC scan code of an SDL key, 0 for keys a PC keyboard does not have.
uint8_t pc_scan_code(SDL_Scancode key);

}  // namespace pcbas::window
