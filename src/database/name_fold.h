// SPDX-License-Identifier: GPL-3.0-or-later
// Names compared as a player types them: without case and accents
// ("Müller" is "muller", "Łukasz" "lukasz"), for the filters of games.
#pragma once

#include <string>
#include <string_view>

namespace gambitry::database {

// UTF-8 text in lower case with the Latin letters' accents dropped
// (Latin-1 and Latin Extended-A; "ß" is "ss", "Æ" "ae"); other characters
// stay as they are.
std::string Folded(std::string_view text);

}  // namespace gambitry::database
