// SPDX-License-Identifier: GPL-3.0-or-later
// F12: the screen as shown, saved as gambNNNN.png (640 x 200) and
// gambNNNN.txt (the 80 x 25 text grid in UTF-8) in the current directory.
#pragma once

#include <filesystem>
#include <string>

#include "platform/screen.h"

namespace gambitry::sdl {

// The text grid as 25 lines of 80 characters, each ended by "\n"; PC codes
// become their Unicode characters (code 0, an empty cell, a blank).
std::string SnapshotText(const Screen& screen);

// The lowest NNNN from 0000 for which neither gambNNNN.png nor
// gambNNNN.txt exists in dir; -1 when all 10000 are taken.
int NextSnapshotNumber(const std::filesystem::path& dir);

// Writes the pair under the next free number: the picture first, then the
// text (through a temporary name, so a reader that waits for the .txt sees
// both complete). Returns the .txt path, or empty with error set.
std::filesystem::path WriteSnapshot(const Screen& screen, const std::filesystem::path& dir,
                                    std::string& error);

}  // namespace gambitry::sdl
