// SPDX-License-Identifier: GPL-3.0-or-later
// The text is read against the position of standard chess the board shows
// (the record's castling rights and en passant square with it), so what the
// notation screen and the export write can be typed back; the move found
// then goes through the board input's own drop.
#include "shell/typed_move.h"

#include <algorithm>
#include <vector>

#include "display/build_move_table.h"
#include "display/panel_area.h"
#include "engine/engine_position.h"
#include "platform/platform.h"
#include "rules/notation.h"
#include "rules/position.h"
#include "shell/board_input.h"
#include "shell/panel.h"
#include "text/text.h"

namespace gambitry {
namespace {

constexpr int kPromptRow = 6;
constexpr int kTextColumn = kPanelColumn + 6;  // after "Move: "
constexpr int kMessageRow = 16;

constexpr const char* kPieceNames[] = {"", "pawn", "knight", "bishop", "rook", "queen", "king"};

// Words in rows of the panel's width (a longer word is cut).
void AddWrapped(std::vector<std::string>& rows, const std::string& text) {
  for (std::string& row : Wrap(text, kPanelFullWidth, LongWord::Truncate, BlankRun::Kept))
    rows.push_back(std::move(row));
}

// The message's part up to its colon, then the rest on the rows below, for
// as long as the panel's other messages stand.
void SayOnPanel(State& s, const std::string& message) {
  ClearPanel(s, 1, 24, true);
  std::vector<std::string> rows;
  const size_t colon = message.find(": ");
  if (colon != std::string::npos) {
    AddWrapped(rows, message.substr(0, colon + 1));
    AddWrapped(rows, message.substr(colon + 2));
  } else {
    AddWrapped(rows, message);
  }
  for (size_t i = 0; i < rows.size() && i < 8; ++i) {
    s.P.PrintAt(kMessageRow + static_cast<int>(i), kPanelColumn, rows[i]);
  }
  s.P.WaitSeconds(5);
  ClearPanel(s, 1, 24, true);
  DrawPanel(s);
}

// The typed text, "" when withdrawn with Esc.
std::string ReadMoveText(State& s) {
  Platform& p = s.P;
  p.PrintAt(kPromptRow, kPanelColumn, std::string("Move: ") + Blanks(kPanelFullWidth - 6));
  const size_t room = static_cast<size_t>(kPanelLastColumn - kTextColumn + 1);
  std::string text;
  for (;;) {
    p.Locate(kPromptRow, kTextColumn + static_cast<int>(text.size()), 1);
    const std::string key = p.WaitKey();
    if (key == "\r") break;
    if (key == "\x1b") {
      text.clear();
      break;
    }
    if (key == "\b") {
      if (text.empty()) continue;
      text.pop_back();
      p.PrintAt(kPromptRow, kTextColumn + static_cast<int>(text.size()), " ");
      continue;
    }
    if (key.size() != 1 || static_cast<unsigned char>(key[0]) < 33 || key[0] == 127) continue;
    if (text.size() >= room) continue;
    p.Print(key);
    text += key;
  }
  p.Locate(kPromptRow, kTextColumn, 0);
  p.PrintAt(kPromptRow, kPanelColumn, Blanks(kPanelFullWidth));
  return text;
}

std::string Refused(std::string_view text) {
  return "Not a legal move: " + std::string(text);
}

// SAN without its check sign, as a player names a move.
std::string PlainSan(const chess::Position& pos, const chess::Move& move) {
  std::string san = chess::ToSan(pos, move);
  while (!san.empty() && (san.back() == '+' || san.back() == '#')) san.pop_back();
  return san;
}

TypedMove FromSquares(const chess::Position* pos, std::string_view text, Square from, Square to, char piece) {
  TypedMove out{from, to, piece, ""};
  if (pos == nullptr) return out;  // no standard chess: the drop decides, as for a drag
  chess::MoveList moves;
  pos->LegalMoves(moves);
  for (const chess::Move& m : moves) {
    if (m.from != Index64(from) || m.to != Index64(to)) continue;
    if (piece == 0 || m.promotion == chess::kNoKind || " PNBRQK"[m.promotion] == piece) return out;
  }
  out.Refusal = Refused(text);
  return out;
}

TypedMove FromSan(const chess::Position& pos, std::string_view text) {
  const std::vector<chess::Move> found = chess::SanMatches(pos, text);
  std::vector<chess::Move> distinct;  // one move for each pair of squares
  for (const chess::Move& m : found) {
    const bool seen = std::any_of(distinct.begin(), distinct.end(),
                                  [&m](const chess::Move& d) { return d.from == m.from && d.to == m.to; });
    if (!seen) distinct.push_back(m);
  }
  if (distinct.empty()) return {0, 0, 0, Refused(text)};
  if (distinct.size() > 1) {
    std::string names;
    for (size_t i = 0; i < distinct.size(); ++i) {
      if (i > 0) names += i + 1 == distinct.size() ? " or " : ", ";
      names += PlainSan(pos, distinct[i]);
    }
    const std::string piece = kPieceNames[chess::KindOf(pos.At(distinct.front().from))];
    std::string question = "Which " + piece + ": " + names + "?";
    return {0, 0, 0, question};
  }
  const chess::Move& move = distinct.front();
  // A promotion piece the text names; none: asked as after a drag.
  const bool named = found.size() == 1 && move.promotion != chess::kNoKind;
  return {SquareOf64(move.from), SquareOf64(move.to), named ? " PNBRQK"[move.promotion] : '\0', ""};
}

}  // namespace

TypedMove ReadTypedMove(const State& s, std::string_view typed) {
  std::string text = Trim(typed);
  // Castling typed with the small letter o, and the pieces whose letters
  // name no file ("nf3"; "b" is the b-pawn's).
  if (text == "o-o" || text == "o-o-o") text = UpperCase(text);
  if (!text.empty() && std::string_view("nrqk").find(text[0]) != std::string_view::npos)
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  chess::Position pos;
  const engine::EnginePosition position = engine::PositionForEngine(s.Pos.Board, s.Pos.WhiteToMove, s.Rec);
  const bool standard = position.Impossible.empty() && chess::Position::FromFen(position.Fen, pos).empty();
  Square from = 0;
  Square to = 0;
  char piece = 0;
  // "B1c2" is a bishop's move in SAN; "B1-C2" and "b1c2" are squares.
  const bool bishop_san = !text.empty() && text[0] == 'B' && text.find('-') == std::string::npos &&
                          text.size() >= 3 && text[2] >= 'a' && text[2] <= 'h';
  if (!bishop_san && ParseSquareMove(text, from, to, piece)) {
    return FromSquares(standard ? &pos : nullptr, text, from, to, piece);
  }
  if (!standard) {
    return {0, 0, 0, "Not standard chess: type the squares, as g1f3"};
  }
  return FromSan(pos, text);
}

void TypedMovePrompt(State& s) {
  const std::string text = ReadMoveText(s);
  if (Trim(text).empty()) return;
  const TypedMove move = ReadTypedMove(s, text);
  if (!move.Refusal.empty()) {
    SayOnPanel(s, move.Refusal);
    return;
  }
  BuildMoveTable(s);  // as the main loop does before every poll
  PlayDraggedMove(s, move.From, move.To, move.Promotion);
  ShowLineAndNodeRows(s);
}

}  // namespace gambitry
