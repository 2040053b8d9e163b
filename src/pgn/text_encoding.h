// SPDX-License-Identifier: GPL-3.0-or-later
// The encodings PGN files come in: UTF-8, and in older collections Latin-1
// as Windows writes it (Windows-1252).
#pragma once

#include <string>
#include <string_view>

namespace gambitry::pgn {

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

// Windows-1252 text in UTF-8; the five codes that table leaves free
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the
// same number, as Latin-1 has them.
std::string Windows1252ToUtf8(std::string_view text);

// text unchanged when it is UTF-8, else read as Windows-1252.
std::string AsUtf8(std::string_view text);

}  // namespace gambitry::pgn
