// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: a check whose failure stops the run (so
// libFuzzer keeps the input), and one scratch directory for a whole run.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace gambitry::fuzz {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

// A directory of its own for the run (named after the target), removed at
// exit; a program asks for it under one name only.
inline const std::filesystem::path& WorkDir(const char* target) {
  static const std::filesystem::path dir = [target] {
    std::string templ = (std::filesystem::temp_directory_path() / (std::string(target) + ".XXXXXX")).string();
    Require(::mkdtemp(templ.data()) != nullptr);
    return std::filesystem::path(templ);
  }();
  static const struct Remover {
    ~Remover() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } remover;
  return dir;
}

}  // namespace gambitry::fuzz
