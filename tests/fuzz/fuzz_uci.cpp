// SPDX-License-Identifier: GPL-3.0-or-later
// What an engine writes, over arbitrary text: every line read as an info
// line and its moves played from the opening position. Whatever the bytes,
// reading returns; a line it accepts has only moves, each of which is
// written as two squares.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/uci_text.h"
#include "rules/position.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const gambitry::chess::Position opening = gambitry::chess::Position::Start();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    gambitry::engine::Info info;
    std::string why;
    if (gambitry::engine::ParseInfo(line, info, why)) {
      for (const std::string& move : info.Pv) {
        if (!gambitry::engine::IsUciMove(move)) std::abort();
      }
      std::vector<std::string> shown;
      if (gambitry::engine::LineInListing(opening, info.Pv, shown, why) && shown.size() != info.Pv.size()) {
        std::abort();
      }
      gambitry::engine::ScoreText(info.Value, true);
      gambitry::engine::EvalText(info.Value, false);
    } else if (why.empty()) {
      std::abort();  // a refusal always says why
    }
    start = end + 1;
  }
  return 0;
}
