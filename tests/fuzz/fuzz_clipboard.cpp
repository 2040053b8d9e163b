// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard's text, pasted with Ctrl-V over arbitrary bytes: a FEN, a
// PGN game or neither. Whatever the bytes, the paste returns; what it puts
// on the board copies back (Ctrl-C, Ctrl-Shift-C) as a FEN and as PGN that
// read again, and the position's moves fit the move list.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/engine_position.h"
#include "fuzz_support.h"
#include "pgn/pgn_reader.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "rules/board.h"
#include "rules/position.h"
#include "shell/clipboard.h"
#include "shell/errors.h"

namespace {

using gambitry::fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gambitry;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path& dir = gambitry::fuzz::WorkDir("fuzz_clipboard");
  HeadlessBackend backend;
  backend.idle_limit = 1 << 30;  // the panel's messages wait on the virtual clock only
  Platform platform(backend, dir);
  auto state = std::make_unique<State>(platform);
  InstallErrorHandler(*state);
  ResetGameRecord(state->Rec, OpeningPosition());
  platform.GraphicsScreen();
  platform.SetClipboardText(text);
  PasteFromClipboard(*state);

  CopyPositionToClipboard(*state);
  chess::Position pos;
  Require(chess::Position::FromFen(platform.ClipboardText(), pos).empty());
  chess::MoveList moves;
  pos.LegalMoves(moves);
  Require(moves.size() <= chess::kMostMoves);

  CopyGameToClipboard(*state);
  pgn::PgnGame game;
  pgn::PgnReadError error;
  Require(pgn::ReadFirstGame(platform.ClipboardText(), game, error));
  return 0;
}
