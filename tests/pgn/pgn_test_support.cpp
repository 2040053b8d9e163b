#include "pgn_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "files/comments.h"
#include "files/game_files.h"
#include "pgn/comment_text.h"
#include "pgn/pgn_writer.h"
#include "pgn/record_export.h"
#include "record/game_record.h"
#include "rules/board.h"
#include "support/machine.h"

namespace gambitry::pgn::testing {
namespace {

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  std::string w;
  while (in >> w) {
    while (!w.empty() && w.back() == ',') w.pop_back();
    if (!w.empty()) words.push_back(w);
  }
  return words;
}

Square SquareOf(std::string_view name) {
  return ParseSquareName(name[0], name[1]);
}

// The board's way of recording a move: returns the node fields.
NodeRecord BoardMove(BoardCells& b, std::string_view move) {
  NodeRecord n;
  n.FromSquare = SquareOf(move.substr(0, 2));
  n.ToSquare = SquareOf(move.substr(2, 2));
  const Code piece = b[n.FromSquare];
  n.Material = b[n.ToSquare];
  n.Special = Code("RM");
  b[n.ToSquare] = piece;
  b[n.FromSquare] = kEmpty;
  const int from = n.FromSquare;
  const int to = n.ToSquare;
  if (piece.Kind() == 'K' && (from == 15 || from == 85) && (to == from + 2 || to == from - 2)) {
    const bool king_side = to == from + 2;
    n.Special = king_side ? Code("CK") : Code("CQ");
    const int rook_from = king_side ? from + 3 : from - 4;
    const int rook_to = king_side ? from + 1 : from - 1;
    b[static_cast<size_t>(rook_to)] = b[static_cast<size_t>(rook_from)];
    b[static_cast<size_t>(rook_from)] = kEmpty;
  } else if (piece.Kind() == 'P' && FileOf(from) != FileOf(to) && n.Material == kEmpty) {
    const auto victim = static_cast<size_t>(SquareAt(RankOf(from), FileOf(to)));
    n.Special = Code("EP");
    n.Material = b[victim];
    b[victim] = kEmpty;
  } else if (piece.Kind() == 'P' && (RankOf(to) == 8 || RankOf(to) == 1)) {
    const char letter = move.size() > 4 ? static_cast<char>(std::toupper(move[4])) : 'Q';
    n.Special = Code('P', letter);
    b[n.ToSquare] = Code(piece.Colour(), letter);
  }
  return n;
}

}  // namespace

GameBuilder::GameBuilder() : rec(std::make_unique<RecordState>()) {
  ResetGameRecord(*rec, OpeningPosition());
}

BoardCells GameBuilder::BoardAfter(int16_t node) const {
  std::vector<int16_t> path;
  for (int16_t x = node; x >= 0 && x < NoNode; x = rec->NodeTable[static_cast<size_t>(x)].PrevIndex) {
    path.insert(path.begin(), x);
  }
  BoardCells b = OpeningPosition();
  for (const int16_t x : path) {
    const NodeRecord& n = rec->NodeTable[static_cast<size_t>(x)];
    std::string move = SquareName(n.FromSquare) + SquareName(n.ToSquare);
    if (n.Special.c[0] == 'P') move += n.Special.c[1];
    BoardMove(b, move);
  }
  return b;
}

int16_t GameBuilder::Line(int line, int16_t after, std::string_view moves) {
  RecordState& r = *rec;
  BoardCells b = BoardAfter(after);
  int16_t prev = after;
  int16_t number = after < 0 ? int16_t{0} : r.NodeTable[static_cast<size_t>(after)].NodeNum;
  if (line != 0) {
    r.LineTable[static_cast<size_t>(line)] =
        LineRecord{kTrue, number, after < 0 ? int16_t{0} : r.NodeTable[static_cast<size_t>(after)].LineNum};
    for (size_t k = 11; k <= 88; ++k) r.LineStartBoards[static_cast<size_t>(line)][k] = b[k];
    SetStartNumber(r, line, number);
    if (line > r.HighLine) r.HighLine = static_cast<int16_t>(line);
  }
  for (const std::string& move : Words(moves)) {
    NodeRecord n = BoardMove(b, move);
    const int16_t index = line == 0 && prev < 0 ? int16_t{0} : FindFreeNode(r);
    n.NodeNum = ++number;
    n.LineNum = static_cast<int16_t>(line);
    n.NextIndex = NoNode;
    n.PrevIndex = prev;
    if (prev >= 0 && r.NodeTable[static_cast<size_t>(prev)].LineNum == line) {
      r.NodeTable[static_cast<size_t>(prev)].NextIndex = index;
    }
    r.NodeTable[static_cast<size_t>(index)] = n;
    prev = index;
  }
  return prev;
}

int16_t GameBuilder::Node(int line, int node_num) const {
  return FindNode(*rec, static_cast<int16_t>(node_num), static_cast<int16_t>(line));
}

void GameBuilder::Save(const std::filesystem::path& dir, const std::string& base) const {
  std::ofstream(dir / (base + ".GAM"), std::ios::binary) << EncodeGam(*rec);
  std::ofstream(dir / (base + ".HBD"), std::ios::binary) << EncodeHbd(*rec);
  if (comments.empty()) return;
  std::filesystem::create_directory(dir / base);
  for (const auto& [key, text] : comments) {
    const std::string name = CommentFileName(base, key.first, key.second);
    std::ofstream(dir / base / name.substr(name.find('\\') + 1), std::ios::binary) << CommentTextToRows(text);
  }
}

std::string DescribeRecord(const RecordState& rec) {
  std::string out;
  for (int line = 0; line <= rec.HighLine; ++line) {
    if (line > 0 && rec.LineTable[static_cast<size_t>(line)].InUse == 0) continue;
    int16_t x =
        line == 0 ? (HoldsMove(rec, 0) ? int16_t{0} : NoNode) : FindNode(rec, -1, static_cast<int16_t>(line));
    if (x >= NoNode) continue;
    out += "line " + std::to_string(line);
    const int16_t branch = rec.NodeTable[static_cast<size_t>(x)].PrevIndex;
    if (line > 0) {
      out += branch < 0
                 ? " (opening position)"
                 : " (line " + std::to_string(rec.NodeTable[static_cast<size_t>(branch)].LineNum) + " move " +
                       std::to_string(rec.NodeTable[static_cast<size_t>(branch)].NodeNum) + ")";
    }
    out += ":";
    for (int steps = 0;
         x < NoNode && rec.NodeTable[static_cast<size_t>(x)].LineNum == line && steps < kNodeCount; ++steps) {
      const NodeRecord& n = rec.NodeTable[static_cast<size_t>(x)];
      out += " " + std::to_string(n.NodeNum) + "." + SquareName(n.FromSquare) + SquareName(n.ToSquare);
      if (n.Material != kEmpty) out += "x" + n.Material.Str();
      if (n.Special != Code("RM")) out += "/" + n.Special.Str();
      x = n.NextIndex;
    }
    out += "\n";
  }
  return out;
}

ChessPosition PositionFrom(std::string_view pieces, bool white_to_move) {
  ChessPosition pos;
  pos.Board = OpeningPosition();
  for (int s = 11; s <= 88; ++s) {
    if (pos.Board[static_cast<size_t>(s)] != kBorder) pos.Board[static_cast<size_t>(s)] = kEmpty;
  }
  const std::vector<std::string> words = Words(pieces);
  for (size_t i = 0; i + 1 < words.size(); i += 2)
    pos.Board[SquareOf(words[i + 1])] = Code::FromText(words[i]);
  pos.WhiteToMove = white_to_move;
  pos.WhiteKingSide = pos.Board[15] == Code("WK") && pos.Board[18] == Code("WR");
  pos.WhiteQueenSide = pos.Board[15] == Code("WK") && pos.Board[11] == Code("WR");
  pos.BlackKingSide = pos.Board[85] == Code("BK") && pos.Board[88] == Code("BR");
  pos.BlackQueenSide = pos.Board[85] == Code("BK") && pos.Board[81] == Code("BR");
  pos.Ply = white_to_move ? 0 : 1;
  return pos;
}

ChessMove Find(const ChessPosition& pos, std::string_view square_move) {
  const Square from = SquareOf(square_move.substr(0, 2));
  const Square to = SquareOf(square_move.substr(2, 2));
  const char letter = square_move.size() > 4 ? static_cast<char>(std::toupper(square_move[4])) : '\0';
  for (const ChessMove& m : LegalMoves(pos)) {
    if (m.From == from && m.To == to &&
        (m.Promotion() == letter || (letter == '\0' && m.Promotion() == 'Q'))) {
      return m;
    }
  }
  return ChessMove{};
}

ChessPosition Play(ChessPosition pos, std::string_view moves) {
  for (const std::string& move : Words(moves)) {
    const ChessMove m = Find(pos, move);
    EXPECT_NE(m.From, 0) << move << " is not legal";
    if (m.From == 0) return pos;
    pos = AfterMove(pos, m);
  }
  return pos;
}

std::string ExportText(const GameBuilder& game) {
  gambitry::testing::TempDir dir;
  game.Save(dir.path(), "game");
  auto rec = std::make_unique<RecordState>();
  CommentMap comments;
  std::string why;
  EXPECT_TRUE(ReadSavedGame(dir.path(), "game", *rec, comments, why)) << why;
  return WritePgn(RecordToPgn(*rec, [&](int line, int node_num) {
    const auto it = comments.find({line, node_num});
    return it == comments.end() ? std::string() : it->second;
  }));
}

}  // namespace gambitry::pgn::testing
