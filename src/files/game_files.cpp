// SPDX-License-Identifier: GPL-3.0-or-later
// The game-file formats and the name rule.
//
// GAM: 1001 records of 16 bytes, record r holding NodeTable(r - 1):
//   NodeNum, LineNum, FromSquare, ToSquare (16-bit signed, little-endian),
//   Material, Special (two characters each), NextIndex, PrevIndex (16-bit).
// HBD: 78 records of 2 bytes per line, lines 0..HighLine in order, each
//   line the cells 11..88 of its start board.
#include "files/game_files.h"

#include <cstdint>
#include <memory>

#include "record/game_record.h"
#include "record/record_replay.h"
#include "rules/cell_moves.h"
#include "rules/position.h"
#include "text/text.h"

namespace gambitry {
namespace {

void Put16(std::string& out, int16_t value) {
  const auto u = static_cast<uint16_t>(value);
  out.push_back(static_cast<char>(u & 0xFFu));
  out.push_back(static_cast<char>((u >> 8) & 0xFFu));
}

void PutCode(std::string& out, Code code) {
  out.push_back(code.c[0]);
  out.push_back(code.c[1]);
}

int16_t Get16(std::string_view bytes, size_t at) {
  const auto lo = static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]));
  const auto hi = static_cast<uint16_t>(static_cast<uint8_t>(bytes[at + 1]));
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

Code GetCode(std::string_view bytes, size_t at) {
  return Code(bytes[at], bytes[at + 1]);
}

bool IsSpecialCode(Code code) {
  static constexpr Code kSpecials[] = {"RM", "EP", "CK", "CQ", "PQ", "PR", "PB", "PN"};
  for (const Code& special : kSpecials) {
    if (code == special) return true;
  }
  return false;
}

bool IsCellCode(Code code) {
  return IsPieceCode(code) || code == kEmpty || code == kBorder;
}

std::string At(int index) {
  return "record " + std::to_string(index) + ": ";
}

// Whether a used record starts its line: record 0, a move hung on no move
// (a line opened at the opening position), or one that follows a move of
// another line.
bool StartsLine(const RecordState& rec, int x) {
  const NodeRecord& n = rec.NodeTable[x];
  return x == 0 || n.PrevIndex < 0 || rec.NodeTable[n.PrevIndex].LineNum != n.LineNum;
}

// The first move of a line as the record defines it: the lowest index of
// the line that starts it; kNodeNotFound when the line has no move.
int FirstMoveOf(const RecordState& rec, int line) {
  for (int x = 0; x < kNodeCount; ++x) {
    if (rec.NodeTable[x].LineNum == line && StartsLine(rec, x)) return x;
  }
  return kNodeNotFound;
}

// Field ranges of one record, free ones checked only for their LineNum.
std::string CheckFields(const NodeRecord& n, int x, int lines) {
  if (n.LineNum < -1 || n.LineNum >= kLineCount) return At(x) + "line number out of range";
  if (n.LineNum == -1) return x == 0 ? At(x) + "the first record is free" : "";
  if (x == NoNode) return At(x) + "the no-move record holds a move";
  if (n.LineNum >= lines) return At(x) + "its line has no start board";
  if (n.NodeNum < 0 || n.NodeNum > NoNode) return At(x) + "node number out of range";
  if (n.NodeNum == 0) {
    // Only the empty first record of a game without moves, whose other
    // fields nothing ever set: they carry no meaning.
    if (x != 0 || n.FromSquare != 0 || n.ToSquare != 0) return At(x) + "a move without a number";
    if (n.NextIndex != NoNode) return At(x) + "a move after no move";
    return "";
  }
  if (!IsPlayingSquare(n.FromSquare) || !IsPlayingSquare(n.ToSquare) || n.FromSquare == n.ToSquare) {
    return At(x) + "square out of range";
  }
  if (!IsPieceCode(n.Material) && !(n.Material == kEmpty)) return At(x) + "bad material code";
  if (!IsSpecialCode(n.Special)) return At(x) + "bad special code";
  if (n.NextIndex < 0 || n.NextIndex > NoNode) return At(x) + "next index out of range";
  if (n.PrevIndex < -1 || n.PrevIndex >= NoNode) return At(x) + "previous index out of range";
  return "";
}

// The links of one used record. Every PrevIndex names a move numbered one
// lower and every NextIndex one numbered one higher, so no walk along
// either link can come back to where it started.
std::string CheckLinks(const RecordState& rec, int x) {
  const NodeRecord& n = rec.NodeTable[x];
  if (x == 0) {
    if (n.LineNum != 0 || n.PrevIndex != -1 || n.NodeNum > 1) return At(x) + "not the game's first move";
  } else if (n.PrevIndex < 0) {
    // Only the first move of a line opened before any move was played.
    if (n.LineNum == 0 || n.NodeNum != 1) return At(x) + "no previous move";
  } else {
    const NodeRecord& p = rec.NodeTable[n.PrevIndex];
    if (p.LineNum < 0) return At(x) + "previous move is free";
    if (p.NodeNum != n.NodeNum - 1) return At(x) + "previous move out of sequence";
    if (p.LineNum > n.LineNum) return At(x) + "branches from a later line";
  }
  if (n.NextIndex != NoNode) {
    const NodeRecord& m = rec.NodeTable[n.NextIndex];
    if (m.LineNum != n.LineNum || m.PrevIndex != x || m.NodeNum != n.NodeNum + 1) {
      return At(x) + "next move does not follow it";
    }
  }
  return "";
}

}  // namespace

bool CheckGameName(std::string_view text) {
  const std::string t = Trim(text);
  // Names stay in the current directory.
  for (const char c : t) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == '/' || c == '\\' || c == ':') return false;
    // Wildcards and the characters no DOS file name holds: a name with one
    // is saved under a name no load can be sure to find again.
    if (std::string_view("*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  if (!t.empty() && t.front() == '.') return false;
  if (t.find("..") != std::string::npos) return false;
  // d: position of the first "." counted from 1, 0 when none.
  const size_t dot = t.find('.');
  const size_t d = dot == std::string::npos ? 0 : dot + 1;
  if (d > 9) return false;
  if (d == 0 && t.size() > 8) return false;
  if (d > 0 && t.size() - d > 3) return false;
  return true;
}

std::string GameBase(std::string_view name) {
  std::string t = Trim(name);
  const size_t dot = t.find('.');
  std::string stem = dot == std::string::npos ? t : t.substr(0, dot);
  return TrimRight(stem) + ".";
}

std::string EncodeGam(const RecordState& rec) {
  std::string out;
  out.reserve(kGamBytes);
  for (const NodeRecord& n : rec.NodeTable) {
    Put16(out, n.NodeNum);
    Put16(out, n.LineNum);
    Put16(out, n.FromSquare);
    Put16(out, n.ToSquare);
    PutCode(out, n.Material);
    PutCode(out, n.Special);
    Put16(out, n.NextIndex);
    Put16(out, n.PrevIndex);
  }
  return out;
}

std::string EncodeHbd(const RecordState& rec) {
  const int high = rec.HighLine < 0 ? 0 : (rec.HighLine >= kLineCount ? kLineCount - 1 : rec.HighLine);
  std::string out;
  out.reserve(static_cast<size_t>(high + 1) * kHbdLineBytes);
  for (int line = 0; line <= high; ++line) {
    for (int k = 11; k <= 88; ++k) PutCode(out, rec.LineStartBoards[line][k]);
  }
  return out;
}

std::string RecordImage(const RecordState& rec) {
  // Free records carry no meaning: whatever an earlier move left in them,
  // they count as one and the same.
  auto canonical = std::make_unique<RecordState>(rec);
  for (NodeRecord& node : canonical->NodeTable) {
    if (node.LineNum == -1) {
      node = NodeRecord{};
      node.LineNum = -1;
    }
  }
  // A set-up game's start is part of what is saved (its TAGS.PGN).
  const std::string start = rec.Start.SetUp != 0 ? StartFen(rec) : "";
  return EncodeGam(*canonical) + EncodeHbd(*canonical) + start;
}

namespace {

// A move played over a line's continuation, as an older program recorded
// it, left that continuation in the table still marked with the line's
// number but linked from nothing: no step reaches it. It goes, with every
// move after it and every line that branches off it, as when a move is
// taken back; what can be stepped through stays whole.
void DropUnlinkedContinuations(RecordState& rec) {
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (int x = 1; x < NoNode; ++x) {
      const NodeRecord& n = rec.NodeTable[x];
      if (n.LineNum < 0 || n.PrevIndex < 0) continue;
      const NodeRecord& p = rec.NodeTable[n.PrevIndex];
      const bool unlinked = p.LineNum == n.LineNum && p.NextIndex != x;
      const bool branch_gone = p.LineNum < 0;
      if (unlinked || branch_gone) {
        FreeChain(rec, static_cast<int16_t>(x));
        dropped = true;
      }
    }
  }
}

// The GAM file into the node table, then every field checked, then every
// link, so the links only ever index the table.
std::string DecodeNodes(std::string_view gam, int lines, RecordState& rec) {
  for (int x = 0; x < kNodeCount; ++x) {
    const size_t at = static_cast<size_t>(x) * 16;
    NodeRecord& n = rec.NodeTable[x];
    n.NodeNum = Get16(gam, at);
    n.LineNum = Get16(gam, at + 2);
    n.FromSquare = Get16(gam, at + 4);
    n.ToSquare = Get16(gam, at + 6);
    n.Material = GetCode(gam, at + 8);
    n.Special = GetCode(gam, at + 10);
    n.NextIndex = Get16(gam, at + 12);
    n.PrevIndex = Get16(gam, at + 14);
  }
  // A free record's fields carry no meaning, whatever wrote them: record
  // 1000 (it stands for "no move", which the program reads as move number 0
  // hung on nothing) gets the fields the program gives it.
  NodeRecord& none = rec.NodeTable[NoNode];
  if (none.LineNum == -1) {
    none.NodeNum = 0;
    none.PrevIndex = -1;
    none.NextIndex = 0;
  }
  // Every field first, so the links below only ever index the table.
  for (int x = 0; x < kNodeCount; ++x) {
    if (std::string why = CheckFields(rec.NodeTable[x], x, lines); !why.empty()) return why;
  }
  for (int x = 0; x < kNodeCount; ++x) {
    if (rec.NodeTable[x].LineNum < 0) continue;
    if (std::string why = CheckLinks(rec, x); !why.empty()) return why;
  }
  DropUnlinkedContinuations(rec);
  return "";
}

// The HBD file into the start boards of lines 0..lines-1.
std::string DecodeStartBoards(std::string_view hbd, int lines, RecordState& rec) {
  for (int line = 0; line < lines; ++line) {
    for (int k = 11; k <= 88; ++k) {
      const Code code = GetCode(hbd, (static_cast<size_t>(line) * 78 + static_cast<size_t>(k - 11)) * 2);
      if (!IsCellCode(code)) return "line " + std::to_string(line) + ": bad start-board cell";
      rec.LineStartBoards[line][k] = code;
    }
  }
  return "";
}

// The files hold no line table: every line is rebuilt from its first move,
// whose PrevIndex names the branch move (none for a line opened at the
// opening position). A saved line without any move (opened and left empty)
// cannot be told from a free number: it is not in use, and HighLine is the
// highest line that holds a move, so a line left empty at the top is opened
// afresh by the next new line.
std::string RebuildLineTable(int lines, RecordState& rec) {
  int16_t high = 0;
  for (int line = 0; line < kLineCount; ++line) {
    rec.LineTable[line] = LineRecord{kFalse, -1, -1};
    SetStartNumber(rec, line, 0);
  }
  rec.LineTable[0] = LineRecord{kTrue, -1, -1};
  rec.LineStartBoards[0][89] = Code("00");
  rec.LineStartBoards[0][90] = Code("00");
  for (int line = 1; line < lines; ++line) {
    const int first = FirstMoveOf(rec, line);
    if (first == kNodeNotFound) continue;
    for (int x = first + 1; x < kNodeCount; ++x) {
      if (rec.NodeTable[x].LineNum == line && StartsLine(rec, x)) {
        return "line " + std::to_string(line) + ": starts twice";
      }
    }
    const int16_t prev = rec.NodeTable[first].PrevIndex;
    const int16_t branch_num = prev < 0 ? int16_t{0} : rec.NodeTable[prev].NodeNum;
    const int16_t parent = prev < 0 ? int16_t{0} : rec.NodeTable[prev].LineNum;
    rec.LineTable[line] = LineRecord{kTrue, branch_num, parent};
    SetStartNumber(rec, line, branch_num);
    high = static_cast<int16_t>(line);
  }
  rec.HighLine = high;
  return "";
}

}  // namespace

std::string DecodeGame(std::string_view gam, std::string_view hbd, RecordState& out,
                       std::string_view start_fen) {
  if (gam.size() != static_cast<size_t>(kGamBytes)) {
    return "the node file is " + std::to_string(gam.size()) + " bytes long";
  }
  if (hbd.empty() || hbd.size() % kHbdLineBytes != 0 || hbd.size() / kHbdLineBytes > kLineCount) {
    return "the start-board file is " + std::to_string(hbd.size()) + " bytes long";
  }
  const int lines = static_cast<int>(hbd.size() / kHbdLineBytes);

  auto rec = std::make_unique<RecordState>();
  if (std::string why = DecodeNodes(gam, lines, *rec); !why.empty()) return why;
  if (std::string why = DecodeStartBoards(hbd, lines, *rec); !why.empty()) return why;
  if (std::string why = RebuildLineTable(lines, *rec); !why.empty()) return why;
  if (!start_fen.empty()) {
    chess::Position start;
    if (std::string why = chess::Position::FromFen(start_fen, start); !why.empty())
      return "the FEN tag: " + why;
    // Refused as a set-up would be, clocks the record cannot keep included.
    if (std::string why = SetUpRefusal(start); !why.empty()) return "the FEN tag: " + why;
    const BoardCells placement = CellsOf(start);
    for (int k = 11; k <= 88; ++k) {
      if (IsPlayingSquare(k) &&
          !(placement[static_cast<size_t>(k)] == rec->LineStartBoards[0][static_cast<size_t>(k)]))
        return "the FEN tag's placement is not line 0's start board";
    }
    rec->Start = GameStartOf(start);
  }
  // At the game's first move.
  rec->CurrentLine = 0;
  rec->CurrentNode = 0;
  rec->ReturnNode = 0;
  const NodeRecord& first = rec->NodeTable[0];
  TakeIntoNodeBuffer(*rec, first);

  if (std::string why = CheckRecordInvariants(*rec); !why.empty()) return why;
  // A pair that passes every check above may still not belong together
  // (a new GAM file beside an old HBD file) or hold moves this program
  // never records: replaying it tells.
  if (std::string why = CheckReplay(*rec); !why.empty()) return why;
  out = *rec;
  return "";
}

std::string StartFenOfPair(std::string_view gam, std::string_view hbd, bool* side_known) {
  if (side_known != nullptr) *side_known = false;
  if (gam.size() < 16 || hbd.size() < static_cast<size_t>(kHbdLineBytes)) return "";
  BoardCells cells{};
  cells.fill(kBorder);
  for (int k = 11; k <= 88; ++k) {
    const Code code = GetCode(hbd, static_cast<size_t>(k - 11) * 2);
    if (!IsCellCode(code)) return "";
    if (IsPlayingSquare(k)) cells[static_cast<size_t>(k)] = code;
  }
  if (cells == CellsOf(chess::Position::Start())) return "";
  const int16_t node_num = Get16(gam, 0);
  const int16_t line = Get16(gam, 2);
  const int16_t from = Get16(gam, 4);
  const int16_t to = Get16(gam, 6);
  const Code mover = IsPlayingSquare(from) ? cells[static_cast<size_t>(from)] : kEmpty;
  const bool has_move = line == 0 && node_num == 1 && IsPieceCode(mover);
  chess::Position pos = PositionOfCells(cells, !has_move || mover.IsWhite());
  pos.SetCastlingRights(chess::RightsAtHome(pos));
  if (has_move && GetCode(gam, 10) == Code("EP") && IsPlayingSquare(to)) pos.SetEnPassant(Index64(to));
  // A pair no game could have left (no king, an en passant square the
  // side to move cannot take) gives no start: the load then refuses it.
  std::string fen = pos.ToFen();
  chess::Position read;
  if (!chess::Position::FromFen(fen, read).empty()) return "";
  if (side_known != nullptr) *side_known = has_move;
  return fen;
}

}  // namespace gambitry
