// SPDX-License-Identifier: GPL-3.0-or-later
// SDL key events to the PC's keys.
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/sdl/key_map.h"

namespace gambitry::sdl {
namespace {

// Feeds tables of SDL key events and text to three functions and compares the PC key strings they
// return. A key press goes to KeyFromKeyDown or, for Shift with a digit of the top row, to
// ShiftedDigitFromKeyDown; typed characters go to KeysFromText. An empty result from either key
// function means that the press gives no key there, as with a plain letter, whose character comes
// as text instead. Each table row stands alone, with no state carried between them.
TEST(KeyFromKeyDown, ControlAndExtendedKeys) {
  struct Case {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
    // A Ctrl+letter code is the letter's place in the alphabet: A gives 1, V gives 22 (0x16), Z
    // gives 26 (0x1a).
    std::string want;
  };
  // Num Lock decides only for the keypad's digits and point: keypad 8 without it equals Up (72),
  // with it the result is empty. Down and keypad Enter carry KMOD_NUM to show that it leaves them
  // alone. Function keys count up from F1 at 59, so F5 is 63 and F10 is 68.
  const Case cases[] = {
      {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, "\r"},
      {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, "\r"},
      {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, "\b"},
      {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, "\x1b"},
      {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, "\t"},
      {"Ctrl+A", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, "\x01"},
      {"Ctrl+Z", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, "\x1a"},
      // Ctrl-Shift-C copies the game: a key of its own; other letters with
      // Shift as well stay the PC's control codes.
      {"Ctrl+Shift+C", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LSHIFT, kKeyCtrlShiftC},
      {"Ctrl+Shift+V", SDLK_v, SDL_SCANCODE_V, KMOD_RCTRL | KMOD_RSHIFT, "\x16"},
      {"AltGr (Ctrl+Alt)+Q types text", SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT, ""},
      {"plain letter types text", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, ""},
      {"Ctrl+digit", SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, ""},
      {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, ExtendedKey(72)},
      {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NUM, ExtendedKey(80)},
      {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, ExtendedKey(75)},
      {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, ExtendedKey(77)},
      {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, ExtendedKey(71)},
      {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, ExtendedKey(79)},
      {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, ExtendedKey(73)},
      {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, ExtendedKey(81)},
      {"Ins", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, ExtendedKey(82)},
      {"Del", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, ExtendedKey(83)},
      {"keypad 8, Num Lock off", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, ExtendedKey(72)},
      {"keypad 1, Num Lock off", SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NONE, ExtendedKey(79)},
      {"keypad ., Num Lock off", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, ExtendedKey(83)},
      {"keypad 8, Num Lock on types text", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, ""},
      {"keypad 5 has no code", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NONE, ""},
      {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, ExtendedKey(59)},
      {"F5", SDLK_F5, SDL_SCANCODE_F5, KMOD_NONE, ExtendedKey(63)},
      {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, ExtendedKey(68)},
      {"F11 has no code", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, ""},
      {"F12 is the screenshot key", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, ""},
      {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyFromKeyDown(c.sym, c.scancode, c.mod), c.want) << c.name;
  }
}

// Shift and a digit by the key's place, whatever the layout types there.
TEST(ShiftedDigitFromKeyDown, TheKeyNotItsCharacter) {
  const struct {
    const char* name;
    // No keycode here: the function gets only the scancode, so the layout cannot change the
    // result.
    SDL_Scancode scancode;
    // Either Shift will do and Num Lock is ignored, but Ctrl or AltGr held as well gives an empty
    // result.
    Uint16 mod;
    std::string want;
  } cases[] = {
      {"Shift+1", SDL_SCANCODE_1, KMOD_LSHIFT, ShiftedDigitKey(1)},
      {"right Shift+5", SDL_SCANCODE_5, KMOD_RSHIFT | KMOD_NUM, ShiftedDigitKey(5)},
      {"Shift+9", SDL_SCANCODE_9, KMOD_LSHIFT, ShiftedDigitKey(9)},
      {"Shift+0", SDL_SCANCODE_0, KMOD_LSHIFT, ShiftedDigitKey(0)},
      {"a digit alone", SDL_SCANCODE_2, KMOD_NONE, ""},
      {"Ctrl+Shift+2", SDL_SCANCODE_2, KMOD_LCTRL | KMOD_LSHIFT, ""},
      {"AltGr+Shift+2", SDL_SCANCODE_2, KMOD_RALT | KMOD_LSHIFT, ""},
      {"Shift+keypad 1", SDL_SCANCODE_KP_1, KMOD_LSHIFT, ""},
      {"Shift+A", SDL_SCANCODE_A, KMOD_LSHIFT, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShiftedDigitFromKeyDown(c.scancode, c.mod), c.want) << c.name;
  // The table above takes its wanted values from ShiftedDigitKey itself, so the real bytes are
  // pinned here. The length 2 is needed: without it the string would end at the leading zero byte
  // and be empty.
  EXPECT_EQ(ShiftedDigitKey(1), std::string("\0\x82", 2));
  // 0 comes after 9, as on the keyboard's row: 0x82 for 1 plus nine is 0x8b.
  EXPECT_EQ(ShiftedDigitKey(0), std::string("\0\x8b", 2));
}

TEST(KeysFromText, AsciiAsItIsOthersThroughThePcCharacterSet) {
  struct Case {
    const char* text;
    // One byte for each character kept, so the five UTF-8 bytes of "café" become four. A character
    // without a PC code is dropped, with nothing put in its place.
    std::string want;
  };
  const Case cases[] = {
      {"a", "a"},           {"Y", "Y"}, {" ~", " ~"}, {"caf\xc3\xa9", "caf\x82"},  // é is PC code 130
      {"\xc3\xbc", "\x81"},                                                        // ü
      {"\xc2\xa3", "\x9c"},                                                        // £
      {"\xe2\x82\xac", ""},                                                        // € is not in the PC set
      {"\xc3", ""},                                                                // damaged UTF-8
      {"\x7f", ""},                                                                // not printable
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysFromText(c.text), c.want) << c.text;
  }
}

}  // namespace
}  // namespace gambitry::sdl
