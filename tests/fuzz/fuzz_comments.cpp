// SPDX-License-Identifier: GPL-3.0-or-later
// Comment files over arbitrary bytes, read both ways the program reads
// them: by the comment editor (which shows the rows, scrolls, takes a few
// keys and writes the row typed into) and by the PGN export (which turns
// the rows into a comment's text that must read back as PGN).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "files/comments.h"
#include "fuzz_support.h"
#include "pgn/comment_text.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_writer.h"
#include "pgn/record_export.h"
#include "platform/headless/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "rules/board.h"
#include "shell/comment_editor.h"
#include "shell/errors.h"

namespace {

using gambitry::fuzz::Require;

void Editor(std::string_view bytes) {
  using namespace gambitry;
  const std::filesystem::path& dir = gambitry::fuzz::WorkDir("fuzz_comments");
  std::filesystem::create_directories(dir / "GAME");
  const std::filesystem::path file = dir / "GAME" / "TXT00000.DAT";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  HeadlessBackend backend;
  Platform platform(backend, dir);
  auto state = std::make_unique<State>(platform);
  InstallErrorHandler(*state);
  ResetGameRecord(state->Rec, OpeningPosition());
  state->Rec.CurrentNode = NoNode;
  state->GameName = "GAME.HBD";
  platform.GraphicsScreen();
  platform.SetView(0, 0, 480, 199);
  for (int i = 0; i < 3; ++i) backend.Key("\x04");  // Ctrl-D
  backend.Key("\x15");                              // Ctrl-U
  backend.Key(kKeyDown);
  backend.Type("ab");
  backend.Key("\b");
  backend.Key("\x11");  // Ctrl-Q
  EditComment(*state);
  Require(backend.StepsLeft() == 0);
  // The editor writes rows, never cuts the file.
  const auto length = std::filesystem::file_size(file);
  Require(length >= bytes.size());
}

void Export(std::string_view bytes) {
  using namespace gambitry;
  using namespace gambitry::pgn;
  const std::string text = CommentRowsToText(bytes);
  Require(NormalComment(text) == text);
  auto rec = std::make_unique<RecordState>();
  ResetGameRecord(*rec, OpeningPosition());
  rec->NodeTable[0] = NodeRecord{1, 0, 25, 45, Code("MT"), Code("RM"), NoNode, -1};
  const std::string pgn = WritePgn(RecordToPgn(*rec, [&](int, int) { return text; }));
  PgnGame game;
  PgnReadError error;
  Require(ReadFirstGame(pgn, game, error));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Editor(bytes);
  Export(bytes);
  return 0;
}
