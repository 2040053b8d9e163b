// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/key_map.h"

#include "charset/pc_charset.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace gambitry::sdl {

namespace {

// Navigation keys, also on the keypad while Num Lock is off (with Num Lock
// on the keypad types digits through text input).
struct Extended {
  SDL_Keycode sym;
  SDL_Scancode keypad;
  int scan;
};
constexpr Extended kExtended[] = {
    {SDLK_UP, SDL_SCANCODE_KP_8, 72},     {SDLK_DOWN, SDL_SCANCODE_KP_2, 80},
    {SDLK_LEFT, SDL_SCANCODE_KP_4, 75},   {SDLK_RIGHT, SDL_SCANCODE_KP_6, 77},
    {SDLK_HOME, SDL_SCANCODE_KP_7, 71},   {SDLK_END, SDL_SCANCODE_KP_1, 79},
    {SDLK_PAGEUP, SDL_SCANCODE_KP_9, 73}, {SDLK_PAGEDOWN, SDL_SCANCODE_KP_3, 81},
    {SDLK_INSERT, SDL_SCANCODE_KP_0, 82}, {SDLK_DELETE, SDL_SCANCODE_KP_PERIOD, 83},
};

}  // namespace

std::string KeyFromKeyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "\r";
    case SDLK_BACKSPACE: return "\b";
    case SDLK_ESCAPE: return "\x1b";
    case SDLK_TAB: return "\t";
    default: break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return ExtendedKey(59 + (sym - SDLK_F1));
  const bool num_lock = (mod & KMOD_NUM) != 0;
  for (const Extended& e : kExtended) {
    if (sym == e.sym && scancode != e.keypad) return ExtendedKey(e.scan);
    if (scancode == e.keypad && !num_lock) return ExtendedKey(e.scan);
  }
  // Ctrl+letter types no text; the PC gave the control codes 1..26. Alt
  // with Ctrl is AltGr on some layouts, which types text instead.
  if ((mod & KMOD_CTRL) && (mod & KMOD_SHIFT) && !(mod & KMOD_ALT) && sym == SDLK_c) return kKeyCtrlShiftC;
  if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && sym >= SDLK_a && sym <= SDLK_z) {
    return std::string(1, static_cast<char>(sym - SDLK_a + 1));
  }
  return {};
}

std::string ShiftedDigitFromKeyDown(SDL_Scancode scancode, Uint16 mod) {
  if (!(mod & KMOD_SHIFT) || (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) return {};
  if (scancode < SDL_SCANCODE_1 || scancode > SDL_SCANCODE_0) return {};
  // SDL numbers the row 1 to 9, then 0.
  const int digit = scancode == SDL_SCANCODE_0 ? 0 : scancode - SDL_SCANCODE_1 + 1;
  return ShiftedDigitKey(digit);
}

std::string KeysFromText(std::string_view utf8) {
  std::string keys;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = NextUtf8(utf8, i);
    if (c >= 0x20 && c < 0x7F) {
      keys += static_cast<char>(c);
      continue;
    }
    // The PC's low glyphs are control codes to the keyboard: not typed.
    if (const int code = UnicodeToPcCode(c); code >= 0x80) keys += static_cast<char>(code);
  }
  return keys;
}

}  // namespace gambitry::sdl
