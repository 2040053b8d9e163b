#include "platform/sdl/key_map.h"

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

// Decodes one UTF-8 character at text[i], advancing i; U+FFFD when damaged.
char32_t NextCharacter(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t c = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (byte(i++) & 0x3F);
  }
  return c;
}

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
  if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && sym >= SDLK_a && sym <= SDLK_z) {
    return std::string(1, static_cast<char>(sym - SDLK_a + 1));
  }
  return {};
}

std::string KeysFromText(std::string_view utf8) {
  std::string keys;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCharacter(utf8, i);
    if (c >= 0x20 && c < 0x7F) {
      keys += static_cast<char>(c);
      continue;
    }
    for (int code = 0x80; code <= 0xFF; ++code) {
      if (PcCodeToUnicode(static_cast<uint8_t>(code)) == c) {
        keys += static_cast<char>(code);
        break;
      }
    }
  }
  return keys;
}

}  // namespace gambitry::sdl
