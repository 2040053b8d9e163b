// SPDX-License-Identifier: GPL-3.0-or-later
// The text of gambitry --help: the command line, every key of the panel and
// every environment variable the program reads.
#pragma once

#include <string_view>

namespace gambitry {

std::string_view ProgramUsage();

}  // namespace gambitry
