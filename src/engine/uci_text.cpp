// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/uci_text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "rules/cell_moves.h"

namespace gambitry::engine {
namespace {

// Reads a UCI "info" line into an Info, and turns scores and move lists into text. ParseInfo cuts
// the line with FirstWord and checks values through Number and IsUciMove; ScoreText and EvalText
// turn a score to White's side and share Pawns. LineInListing plays the moves one by one on its
// own copy of the position, so a move is checked against the board its predecessors left. A parse
// or replay that fails returns false with the reason in why.
bool Number(std::string_view word, long long& out) {
  if (word.empty()) return false;
  // from_chars stops at the first character it cannot use, so ptr must also reach the end: "12x"
  // yields 12 but leaves ptr at the "x" and is refused.
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && ptr == end;
}

std::string Pawns(int centipawns) {
  // The sign is put on last because -35 / 100 is 0 and would lose it. For -35 the magnitude 35
  // gives "0.", then "3" and "5", and so "-0.35"; zero gets no sign.
  const int magnitude = std::abs(centipawns);
  std::string text = std::to_string(magnitude / 100) + ".";
  const int hundredths = magnitude % 100;
  text += static_cast<char>('0' + hundredths / 10);
  text += static_cast<char>('0' + hundredths % 10);
  if (centipawns > 0) return "+" + text;
  if (centipawns < 0) return "-" + text;
  return text;
}

}  // namespace

std::string_view FirstWord(std::string_view line, std::string_view* rest) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    if (rest) *rest = {};
    return {};
  }
  // rest starts at the blank after the word, which the next call skips. Both views point into the
  // caller's text, so that text must outlive them.
  size_t end = line.find_first_of(" \t", start);
  if (end == std::string_view::npos) end = line.size();
  if (rest) *rest = line.substr(end);
  return line.substr(start, end - start);
}

bool IsUciMove(std::string_view move) {
  if (move.size() != 4 && move.size() != 5) return false;
  // The length test above keeps these four indexes in range. Only the form is judged here, not
  // whether the move can be played.
  if (ParseSquareName(move[0], move[1]) == 0 || ParseSquareName(move[2], move[3]) == 0) return false;
  if (move.size() == 5) {
    const char p = move[4];
    return p == 'q' || p == 'r' || p == 'b' || p == 'n';
  }
  return true;
}

bool ParseInfo(std::string_view line, Info& out, std::string& why) {
  // Cleared first so nothing of an earlier line survives. After a false return, out still holds
  // the fields read before the bad one.
  out = Info{};
  std::string_view rest;
  if (FirstWord(line, &rest) != "info") {
    why = "not an info line";
    return false;
  }
  std::vector<std::string_view> words;
  // rest is both input and output; FirstWord takes its line by value, so overwriting rest does no
  // harm. An empty word means the line is used up.
  for (std::string_view w = FirstWord(rest, &rest); !w.empty(); w = FirstWord(rest, &rest))
    words.push_back(w);
  auto number = [&](size_t& i, long long& value, const char* name) {
    // On success i is left on the number, and the loop's own step moves to the next field: in
    // "depth 12 nodes 500" i goes from 0 to 1, then to 2.
    if (i + 1 >= words.size() || !Number(words[i + 1], value)) {
      why = std::string("\"") + name + "\" without a number";
      return false;
    }
    ++i;
    return true;
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string_view w = words[i];
    long long v = 0;
    if (w == "string") {
      out.IsString = true;
      return true;  // the rest is free text
    } else if (w == "depth") {
      if (!number(i, v, "depth")) return false;
      out.Depth = static_cast<int>(v);
    } else if (w == "seldepth") {
      if (!number(i, v, "seldepth")) return false;
      out.SelDepth = static_cast<int>(v);
    } else if (w == "multipv") {
      if (!number(i, v, "multipv") || v < 1) {
        why = "\"multipv\" without a line number";
        return false;
      }
      out.MultiPv = static_cast<int>(v);
    } else if (w == "nodes") {
      if (!number(i, v, "nodes")) return false;
      out.Nodes = v;
    } else if (w == "nps") {
      if (!number(i, v, "nps")) return false;
      out.Nps = v;
    } else if (w == "time") {
      if (!number(i, v, "time")) return false;
      out.TimeMs = v;
    } else if (w == "score") {
      // Two more words are needed, the kind and the number. For "score cp 35 lowerbound" i ends on
      // "lowerbound", so the outer loop goes on with the field after it.
      if (i + 2 >= words.size() || (words[i + 1] != "cp" && words[i + 1] != "mate") ||
          !Number(words[i + 2], v)) {
        why = "a score without its value";
        return false;
      }
      out.HasScore = true;
      out.Value.Mate = words[i + 1] == "mate";
      out.Value.Value = static_cast<int>(v);
      i += 2;
      while (i + 1 < words.size() && (words[i + 1] == "lowerbound" || words[i + 1] == "upperbound")) {
        out.Value.Bound = true;
        ++i;
      }
    } else if (w == "pv") {
      out.HasPv = true;
      // The moves run to the end of the line, so this loop uses up all words left and the outer
      // loop ends with it.
      for (++i; i < words.size(); ++i) {
        if (!IsUciMove(words[i])) {
          why = std::string(1, '"').append(words[i]).append("\" in a line is no move");
          return false;
        }
        out.Pv.emplace_back(words[i]);
      }
    }
    // Anything else (nps, hashfull, currmove, wdl, ...) is passed over with
    // whatever follows it until a field this program reads.
  }
  return true;
}

std::string ScoreText(const Score& score, bool white_to_move) {
  // With Black to move, 120 is good for Black and becomes -120, shown as "-1.20".
  const int white = white_to_move ? score.Value : -score.Value;
  if (!score.Mate) return Pawns(white);
  // Mates from White's side as well: White mates in n, or Black in -n.
  std::string text(1, '#');
  return text.append(std::to_string(white));
}

std::string EvalText(const Score& score, bool white_to_move) {
  const int white = white_to_move ? score.Value : -score.Value;
  if (!score.Mate) return Pawns(white);
  if (score.Value == 0) return {};  // mated already: the game is over, nothing to judge
  std::string text(1, '#');
  return text.append(std::to_string(white));
}

bool LineInListing(const chess::Position& position, const std::vector<std::string>& moves,
                   std::vector<std::string>& out, std::string& why) {
  // After a false return, out holds the moves listed before the one that failed.
  out.clear();
  chess::Position pos = position;
  bool first = true;
  for (const std::string& move : moves) {
    if (!IsUciMove(move)) {
      why = "\"" + move + "\" is no move";
      return false;
    }
    const bool white = pos.SideToMove() == chess::kWhite;
    const int number = pos.MoveNumber();
    const Square from = ParseSquareName(move[0], move[1]);
    const Square to = ParseSquareName(move[2], move[3]);
    const Code piece = CodeAt(pos, from);
    const char side = white ? 'W' : 'B';
    // This catches an empty square and a piece of the other side. How the piece moves is not
    // tested.
    if (piece.c[0] != side || !IsPieceCode(piece)) {
      why = "the move " + move + " has no piece of the side to move on its square";
      return false;
    }
    const Code target = CodeAt(pos, to);
    if (target.c[0] == side) {
      why = "the move " + move + " takes a piece of its own side";
      return false;
    }
    if (move.size() == 5 && (piece.c[1] != 'P' || (RankOf(to) != 8 && RankOf(to) != 1))) {
      why = "the move " + move + " promotes what cannot promote";
      return false;
    }
    // White's moves carry a number; Black's only when it opens the line.
    std::string text = white || first ? MoveNumberPrefix(number, white) : "";
    text += ListingMove(from, to, move.size() == 5 ? static_cast<char>(move[4] - 'a' + 'A') : '\0');
    out.push_back(text);
    // Played as the record would hold it: the castling rook, the pawn
    // taken en passant, the promoted piece.
    Code special{"RM"};
    // A king step of two square numbers is castling; the higher target number means the king's
    // side.
    if (piece.c[1] == 'K' && (to - from == 2 || from - to == 2)) {
      special = to > from ? Code("CK") : Code("CQ");
    } else if (piece.c[1] == 'P' && FileOf(from) != FileOf(to) && target == kEmpty) {
      // A pawn changing file onto an empty square takes en passant. target was read before the
      // move is played, so it still shows that square as it was.
      special = Code("EP");
    } else if (move.size() == 5) {
      special = Code('P', static_cast<char>(move[4] - 'a' + 'A'));
    }
    // Side to move, move number and pieces of the next round all come from this new position.
    pos = pos.Play(MoveOfRecord(pos, from, to, special));
    first = false;
  }
  return true;
}

}  // namespace gambitry::engine
