// SPDX-License-Identifier: GPL-3.0-or-later
// The real window: the emulated PC shown through SDL2, with the mouse, the
// keyboard, the bell and the system printer.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace gambitry {

// Opens the window. Returns null and sets error to a sentence for the user
// when there is no display to open it on (SDL would otherwise pick an
// invisible offscreen driver; GAMBITRY_ALLOW_OFFSCREEN=1 accepts that one).
std::unique_ptr<Backend> MakeSdlBackend(std::string& error);

}  // namespace gambitry
