// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files over arbitrary bytes: the decoder takes them into buffers
// of every size the program has (a piece, a large piece, the whole board),
// and the exclusive-or put of what it took, anywhere on the screen, either
// draws within the view or refuses; a second put restores the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "display/pictures.h"
#include "fuzz_support.h"
#include "platform/screen.h"

using gambitry::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gambitry;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const size_t elements : {size_t{164}, size_t{284}, size_t{4045}}) {
    std::vector<uint8_t> buffer(elements * 4, 0);
    if (!DecodePictureFile(bytes, buffer)) {
      for (const uint8_t b : buffer) Require(b == 0);  // untouched
      continue;
    }
    Require(buffer.size() == elements * 4);
    Screen screen;
    screen.SetMode(ScreenMode::Graphics);
    screen.SetView(0, 0, 480, 199);
    const auto before = screen.Bits();
    // Where the program puts pictures, and past every edge of the view.
    const int places[][2] = {{0, 0}, {20, 1}, {420, 175}, {470, 190}, {-3, 10}, {10, -5}, {600, 0}};
    for (const auto& at : places) {
      if (screen.PutXor(at[0], at[1], buffer) == 0) {
        Require(screen.PutXor(at[0], at[1], buffer) == 0);
      }
      Require(screen.Bits() == before);
    }
  }
  return 0;
}
