// SPDX-License-Identifier: GPL-3.0-or-later
// The PC character set (code page 437) against Unicode: the one table that
// the screen font, the F12 text, the keyboard's text input and gambitry-pgn's
// comment files all read. Pure: no screen, no files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gambitry {

// The Unicode character a PC code shows: 1..31 and 127 are the PC's own
// glyphs (24 and 25 the arrows), 0 a blank.
char32_t PcCodeToUnicode(uint8_t code);

// The PC code that shows c, or -1 when the set has none. The blank is 32,
// never 0.
int UnicodeToPcCode(char32_t c);

// Appends c in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Decodes one UTF-8 character at text[i] (i < text.size()), advancing i
// past it; U+FFFD for a damaged sequence, which then takes one byte.
char32_t NextUtf8(std::string_view text, size_t& i);

// Whether text is valid UTF-8 holding at least one character beyond ASCII:
// text written on a host today, rather than in the PC's own codes.
bool IsUtf8BeyondAscii(std::string_view text);

// UTF-8 text in the PC's codes, as the screen can show it: each character
// as the code that shows it; the typographic quotes, dashes, spaces and
// the ellipsis that the set lacks as their plain forms; a byte-order mark
// or a zero-width character as nothing; any other character as "?".
std::string Utf8ToPcText(std::string_view text);

}  // namespace gambitry
