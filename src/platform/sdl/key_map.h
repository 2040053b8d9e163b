// SPDX-License-Identifier: GPL-3.0-or-later
// SDL keyboard events to the keys of the PC keyboard buffer.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

namespace gambitry::sdl {

// The key a key-down gives the program: control keys (Enter 13,
// Backspace 8, Esc 27, Tab 9, Ctrl+A..Z 1..26; Ctrl-Shift-C is
// kKeyCtrlShiftC) and extended keys (code 0
// and the scan code). Empty for keys that arrive as text input instead
// (printable characters) and for keys the PC had no code for. F12 is the
// backend's own and gives nothing here.
std::string KeyFromKeyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod);

// ShiftedDigitKey for Shift (without Ctrl or Alt) and a digit key of the
// main block, whatever character the layout gives it; empty otherwise.
std::string ShiftedDigitFromKeyDown(SDL_Scancode scancode, Uint16 mod);

// The PC codes of a text input (UTF-8), one key each: ASCII as it is, other
// characters through the PC character set; characters it lacks are dropped.
std::string KeysFromText(std::string_view utf8);

}  // namespace gambitry::sdl
