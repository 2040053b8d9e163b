// SPDX-License-Identifier: GPL-3.0-or-later
// The help file over arbitrary bytes, read by the program's own help
// screen: it pages down past the end of the text and back, and Q always
// returns to the board with the screen exactly as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "fuzz_support.h"
#include "platform/headless/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "shell/errors.h"
#include "shell/help_screen.h"

using gambitry::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gambitry;
  const std::filesystem::path& dir = gambitry::fuzz::WorkDir("fuzz_help");
  {
    std::ofstream out(dir / "GAMB.HLP", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  HeadlessBackend backend;
  Platform platform(backend, dir);
  platform.files().DataDirectories.clear();
  auto state = std::make_unique<State>(platform);
  InstallErrorHandler(*state);
  platform.GraphicsScreen();
  platform.SetView(0, 0, 480, 199);
  platform.screen().SetPixel(7, 9, true);
  const auto before = platform.screen().Bits();
  for (int i = 0; i < 26; ++i) backend.Key(kKeyDown);
  for (int i = 0; i < 4; ++i) backend.Key(kKeyUp);
  backend.Key("x");
  backend.Key("q");
  ShowHelpScreen(*state);  // a help screen that does not return runs the script dry and throws
  Require(backend.StepsLeft() == 0);
  Require(platform.screen().Bits() == before);
  return 0;
}
