// SPDX-License-Identifier: GPL-3.0-or-later
// The X clipboard read by the program itself: an owner hands a text larger
// than one X request over in parts (the INCR transfer), which SDL does not
// read (it then says the clipboard is empty).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <string>

namespace gambitry::sdl {

// Reads the clipboard's text on X, in one piece or in parts, at most
// most + 1 bytes (more is left unread: the caller then knows it is over
// most); SDL's own events are pumped meanwhile, so its clipboard answers
// too. False when the window is on no X display or no one owns the
// clipboard: SDL's reading is all there is then.
bool ReadX11Clipboard(SDL_Window* window, size_t most, std::string& text);

}  // namespace gambitry::sdl
