// SPDX-License-Identifier: GPL-3.0-or-later
// The X library's protocol errors, taken from its default handler (which
// prints the error and ends the process). An error that names the
// program's own window as gone (BadWindow or BadDrawable on it: another
// client destroyed it) cannot be survived: lost is called with a line
// saying so, and never returns. Any other error leaves the connection
// usable: it is noted on standard error (the first twenty) and play goes
// on.
#pragma once

struct SDL_Window;

namespace gambitry::sdl {

// Under another video driver than X11 there is nothing to catch.
void CatchXErrors(SDL_Window* window, void (*lost)(const char* why));

}  // namespace gambitry::sdl
