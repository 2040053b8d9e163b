// SPDX-License-Identifier: GPL-3.0-or-later
// The database is opened read-only once per visit and asked again after
// each move. A move is played on the board screen itself, put back for the
// moment of the drop, so that the pictures, the record, the move table and
// every message are those of a drag; the text screen then shows the new
// position.
#include "shell/explorer_screen.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "charset/pc_charset.h"
#include "database/explorer_text.h"
#include "database/game_source.h"
#include "database/move_codes.h"
#include "database/reference_db.h"
#include "display/build_move_table.h"
#include "engine/engine_position.h"
#include "pgn/record_import.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "record/stepping.h"
#include "shell/board_input.h"
#include "shell/clipboard.h"
#include "shell/file_dialogs.h"
#include "shell/message_box.h"
#include "shell/opening_name.h"
#include "shell/panel.h"
#include "text/text.h"

namespace gambitry {
namespace {

constexpr int kMovesColumn = 22;  // right of the diagram
constexpr int kFirstMoveRow = 4;
constexpr size_t kMostMoves = 9;
constexpr int kGamesHeadRow = 15;
constexpr size_t kGamesShown = 5;
constexpr int kFilterRow = 21;
constexpr int kMessageRow = 22;
constexpr int kOpeningColumn = 19;  // after the title, up to the close key's text
constexpr size_t kOpeningWidth = 34;
constexpr int kKeysRow = 24;

void Put(Platform& p, int row, int column, std::string text) {
  const size_t width = static_cast<size_t>(kTextColumns - column + 1);
  text.resize(width, ' ');
  p.PrintAt(row, column, text);
}

// The PC's text as UTF-8, for the filter's names.
std::string FromPc(std::string_view text) {
  std::string out;
  for (char c : text) AppendUtf8(out, PcCodeToUnicode(static_cast<uint8_t>(c)));
  return out;
}

bool IsCloseKey(const std::string& key) {
  return key == "q" || key == "Q" || key == "\x1b";
}

// What the explorer screen shows of the position on the board, and its
// drawing; Explorer below fills it from the database and takes the keys.
class ExplorerPage {
 public:
  explicit ExplorerPage(State& s) : s_(s), p_(s.P) {}

  // The moves on the page shown: nine at most, from first_move_ on.
  size_t MovesShown() const {
    return found_.Moves.size() <= first_move_ ? 0 : std::min(kMostMoves, found_.Moves.size() - first_move_);
  }

  int Rows() const { return static_cast<int>(MovesShown() + games_.size()); }

  // "Moves 10-18 of 23: 5 more with PgDn, earlier with PgUp", when there
  // are more than a page holds.
  std::string PageText() const {
    const size_t all = found_.Moves.size();
    if (!db_ || all <= kMostMoves) return "";
    const size_t last = first_move_ + MovesShown();
    std::string text = "Moves " + std::to_string(first_move_ + 1) + "-" + std::to_string(last) + " of " +
                       std::to_string(all) + ":";
    if (last < all) {
      // Appended piece by piece: GCC 12 warns of an overlap in "x" + std::string&&.
      text += ' ';
      text += std::to_string(all - last);
      text += " more with PgDn";
    }
    if (first_move_ > 0) text += std::string(last < all ? "," : "") + " earlier with PgUp";
    return text;
  }

  // The keys there are, in one row of the screen.
  std::string KeysText() const {
    if (!db_) return "Q or Esc: back to the board";
    std::string text;
    if (const size_t shown = MovesShown(); shown > 0) {
      text = (shown == 1 ? "1" : "1-" + std::to_string(shown)) + ": play that move  ";
    }
    text += "B: back  Up, Down: a row  Enter: play it";
    text += games_.empty() ? "" : " or open the game";
    return text;
  }

  void Draw() {
    Put(p_, 1, 1, "Opening explorer");
    Put(p_, 1, kOpeningColumn, Utf8ToPcText(opening_.substr(0, kOpeningWidth)));
    Put(p_, 1, 54, "Q or Esc: back to the board");
    Put(p_, 2, 1, fen_.empty() ? "" : "FEN " + fen_);
    Put(p_, 3, 1, "");
    // The diagram: rank 8 at the top, upper case White.
    for (int rank = 8; rank >= 1; --rank) {
      std::string row(1, ' ');
      row.append(std::to_string(rank)).append(1, ' ');
      for (int file = 1; file <= 8; ++file) {
        const Code c = s_.Pos.Board[static_cast<size_t>(SquareAt(rank, file))];
        char letter = '.';
        if (c.Colour() == 'W' || c.Colour() == 'B') {
          letter = c.c[1] == 'P' ? 'P' : c.c[1];
          if (c.Colour() == 'B') letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        }
        row += ' ';
        row += letter;
      }
      Put(p_, 12 - rank, 1, row);
    }
    Put(p_, 12, 1, "    a b c d e f g h");
    Put(p_, 13, 1, white_to_move_ ? " White to move" : " Black to move");
    // The moves, or why there are none, beside the diagram.
    std::vector<std::string> right(10);
    if (!impossible_.empty()) {
      right = Wrap(
          "This position is not one of standard chess (" + impossible_ + "): the database has none of it.",
          kTextColumns - kMovesColumn - 1, LongWord::Truncate, BlankRun::Kept);
    } else if (!db_) {
      right = Wrap(problem_, kTextColumns - kMovesColumn - 1, LongWord::Truncate, BlankRun::Kept);
    } else {
      right[0] = "   " + database::ScreenMoveHeading();
      for (size_t i = 0; i < MovesShown(); ++i) {
        right[i + 1] =
            std::to_string(i + 1) + "  " + database::ScreenMoveRowText(pos_, found_.Moves[first_move_ + i]);
      }
      if (found_.Total == 0) {
        right[1] = filter_.Empty() ? "No game of the database reaches this position."
                                   : "No game that passes the filter reaches this position.";
      }
    }
    right.resize(10);
    for (size_t i = 0; i < right.size(); ++i) {
      const int row = kFirstMoveRow - 1 + static_cast<int>(i);
      const bool mark = i >= 1 && static_cast<int>(i) - 1 == selected_ && i - 1 < MovesShown();
      Put(p_, row, kMovesColumn - 1, (mark ? ">" : " ") + right[i]);
    }
    Put(p_, 13, kMovesColumn,
        db_ && found_.Total > 0
            ? std::to_string(found_.Total) + (found_.Total == 1 ? " game" : " games") + " in this position"
            : "");
    Put(p_, 14, 1, "");
    Put(p_, 14, kMovesColumn, PageText());
    std::string head;
    if (db_ && !games_.empty()) {
      head = found_.Total > games_.size() ? "The " + std::to_string(games_.size()) + " best rated games"
                                          : "The games";
      head += " through this position (Enter opens one):";
    }
    Put(p_, kGamesHeadRow, 1, head);
    for (size_t i = 0; i < kGamesShown; ++i) {
      std::string text;
      if (i < games_.size()) {
        const bool mark = static_cast<int>(MovesShown() + i) == selected_;
        text = (mark ? "> " : "  ") + Utf8ToPcText(database::GameRowText(games_[i], kTextColumns - 2));
      }
      Put(p_, kGamesHeadRow + 1 + static_cast<int>(i), 1, text);
    }
    std::string filter;
    if (db_) {
      filter = filter_.Empty() ? "/: filter (elo 2200-, year 2010-2020, player NAME, as white)"
                               : "Filter: " + filter_.Text() + "  (/ changes it)";
    }
    Put(p_, kFilterRow, 1, Utf8ToPcText(filter));
    Put(p_, kMessageRow, 1, Utf8ToPcText(message_));
    Put(p_, 23, 1, "");
    Put(p_, kKeysRow, 1, KeysText());
  }

 protected:
  State& s_;
  Platform& p_;
  std::unique_ptr<database::ReferenceDatabase> db_;
  std::string problem_;
  chess::Position pos_;
  std::string fen_;
  std::string impossible_;
  bool white_to_move_ = true;
  std::string opening_;
  database::GameFilter filter_;  // stays while the screen is open, across the moves played
  database::Explored found_;
  size_t first_move_ = 0;  // the first of the moves shown
  std::vector<database::GameRow> games_;
  int selected_ = -1;
  std::string message_;
};

class Explorer : public ExplorerPage {
 public:
  Explorer(State& s, const ExplorerOptions& options) : ExplorerPage(s) {
    const std::string path =
        options.DatabasePath.empty() ? database::DefaultDatabasePath() : options.DatabasePath;
    std::string why;
    if (path.empty()) {
      problem_ = "No reference database is known: set GAMBITRY_DATABASE, or HOME for the default place.";
      return;
    }
    if (const std::string bad = database::ParseFilterWords(options.Filter, filter_); !bad.empty()) {
      message_ = "Filter: " + bad + ".";
    }
    db_ = database::ReferenceDatabase::OpenReadOnly(path, why);
    int64_t games = 0;
    if (db_ && !db_->GameCount(games, why)) db_.reset();
    if (db_ && games == 0) {
      why = "the database " + path + " holds no games yet";
      db_.reset();
    }
    if (!db_) {
      why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
      problem_ = why + ". Games are added with: gambitry-pgn index FILE.pgn";
    }
  }

  // The position on the board and what the database says of it.
  void Load() {
    found_ = database::Explored{};
    games_.clear();
    impossible_.clear();
    const engine::EnginePosition position =
        engine::PositionForEngine(s_.Pos.Board, s_.Pos.WhiteToMove, s_.Rec);
    white_to_move_ = s_.Pos.WhiteToMove != 0;
    if (!position.Impossible.empty() || !chess::Position::FromFen(position.Fen, pos_).empty()) {
      impossible_ = position.Impossible.empty() ? "no position of standard chess" : position.Impossible;
      fen_.clear();
      return;
    }
    fen_ = position.Fen;
    opening_ = OpeningOnBoard(s_);
    if (!db_) return;
    std::string why;
    // The best rated games first, then the newest.
    if (!db_->ExploreFiltered(pos_, filter_, found_, why) ||
        !db_->FindGames(&pos_, filter_, database::GameOrder::Elo, false, kGamesShown, games_, nullptr, why)) {
      problem_ = why;
      db_.reset();
      found_ = database::Explored{};
      games_.clear();
    }
    first_move_ =
        found_.Moves.empty() ? 0 : std::min(first_move_, (found_.Moves.size() - 1) / kMostMoves * kMostMoves);
    selected_ = std::min(selected_, Rows() - 1);
  }

  // Runs until the board screen is to come back; false when a game was
  // opened (the board screen shows it already).
  bool Run(Screen& saved) {
    Load();
    Draw();
    for (;;) {
      const std::string key = p_.WaitKey();
      if (IsCloseKey(key)) return true;
      message_.clear();
      if (!db_) continue;
      const std::string upper =
          key.size() == 1 ? std::string(1, static_cast<char>(std::toupper(key[0]))) : key;
      if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
        const size_t n = static_cast<size_t>(key[0] - '1');
        if (n < MovesShown()) Play(saved, found_.Moves[first_move_ + n].Move);
        first_move_ = 0;
      } else if (key == kKeyPageDown || key == kKeyPageUp) {
        const size_t next =
            key == kKeyPageDown ? first_move_ + kMostMoves : first_move_ - std::min(first_move_, kMostMoves);
        if (next >= found_.Moves.size()) continue;
        first_move_ = next;
      } else if (key == "/") {
        AskFilter();
      } else if (upper == "B") {
        first_move_ = 0;
        // The move just made is withdrawn, as T withdraws a drop; a move
        // that only followed the line (or none) is stepped back over, so
        // nothing recorded is lost.
        OnBoard(saved, [this] {
          const AppendKind last = s_.Rec.LastAppend.Kind;
          if (last == AppendKind::Appended || last == AppendKind::OpenedLine) {
            TakeBack(s_);
          } else {
            StepBack(s_);
          }
        });
      } else if (key == kKeyUp) {
        selected_ = selected_ <= 0 ? Rows() - 1 : selected_ - 1;
      } else if (key == kKeyDown) {
        selected_ = selected_ + 1 >= Rows() ? 0 : selected_ + 1;
      } else if (key == "\r" && selected_ >= 0 && selected_ < Rows()) {
        const size_t row = static_cast<size_t>(selected_);
        if (row < MovesShown()) {
          Play(saved, found_.Moves[first_move_ + row].Move);
          first_move_ = 0;
        } else if (Open(saved, games_[row - MovesShown()])) {
          return false;
        }
      } else {
        continue;
      }
      Load();
      Draw();
    }
  }

 private:
  // "Filter:" on the status row, the filter in force to edit: Enter takes
  // it (an empty one clears it), Esc leaves the one in force; a wrong word
  // is named there and the filter stays as it was.
  void AskFilter() {
    std::string text = Utf8ToPcText(filter_.Text());
    const std::string prompt = "Filter: ";
    for (;;) {
      Put(p_, kMessageRow, 1, prompt + text);
      p_.Locate(kMessageRow,
                static_cast<int>(std::min(prompt.size() + text.size() + 1, size_t{kTextColumns})), 1);
      const std::string key = p_.WaitKey();
      if (key == "\x1b") break;
      if (key == "\r") {
        database::GameFilter read;
        if (const std::string why = database::ParseFilterWords(FromPc(text), read); !why.empty()) {
          message_ = "Filter: " + why + ".";
        } else {
          filter_ = read;
          first_move_ = 0;
          selected_ = -1;
        }
        break;
      }
      if (key == "\b") {
        if (!text.empty()) text.pop_back();
      } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= ' ' && key[0] != '\x7f' &&
                 prompt.size() + text.size() + 1 < kTextColumns) {
        text += key;
      }
    }
    p_.Locate(kMessageRow, 1, 0);
  }

  // A step on the board screen as the panel takes it: the board screen
  // back, the step, the main loop's table build and the panel's rows; then
  // the board screen is kept again for the return.
  template <typename Step>
  void OnBoard(Screen& saved, Step step) {
    Screen& screen = p_.screen();
    screen.RestoreFrom(saved);
    step();
    BuildMoveTable(s_);
    DrawPanel(s_);
    saved = screen;
    p_.TextScreen();
  }

  // As a drag carries the piece from its square onto the target and lets
  // go there, on the squares as the board is seen (turned or not): through
  // the board input's own drop. The row names the new piece of a promotion.
  void Play(Screen& saved, const chess::Move& move) {
    const auto from = static_cast<int16_t>(SquareAt(move.from / 8 + 1, move.from % 8 + 1));
    const auto to = static_cast<int16_t>(SquareAt(move.to / 8 + 1, move.to % 8 + 1));
    bool stands = false;
    OnBoard(saved, [&] {
      BuildMoveTable(s_);  // as the main loop does before every poll
      stands = PlayDraggedMove(s_, from, to, " PNBRQK"[move.promotion]).Stands;
      ShowLineAndNodeRows(s_);
    });
    if (!stands) message_ = "The board did not take " + database::SquareNotation(move) + ".";
  }

  // The game as a new study, the game on the board kept first when changed.
  bool Open(Screen& saved, const database::GameRow& row) {
    pgn::PgnGame game;
    std::string why;
    const bool from_file = database::ReadSourceGame(row, game, why);
    if (!from_file) game = database::StoredGame(row);
    auto imported = std::make_unique<pgn::ImportedGame>();
    pgn::ImportError error;
    if (!pgn::PgnToRecord(game, *imported, error)) {
      message_ = "This game cannot be opened as a study: " + error.Message + ".";
      return false;
    }
    // As a load does: the changed game is kept as the UNSAVED pair first,
    // and when it cannot be, nothing else takes its place.
    const bool kept = RecordChanged(s_);
    if (kept && WriteUnsavedPair(s_) != 0) {
      s_.Errors.ClearFileFlags();
      message_ = "The game on the board could not be kept as UNSAVED: nothing was opened.";
      return false;
    }
    p_.screen().RestoreFrom(saved);
    // Whole, as a paste installs a game: its comments, symbols, tags and
    // result with its moves.
    InstallGame(s_, imported->Rec, "");
    InstallImportedFolder(s_, *imported);
    // A note, as after a paste: the load prompt's rows are not there to
    // hold the words, and the next key acts at once.
    if (kept) ShowPanelNote(s_, {"Unsaved game kept", "as UNSAVED.GAM"});
    // The database's own copy has no comments or variations: the player is told why it was taken.
    if (!from_file) ShowMessage(s_, "Main line only: " + why + ".");
    return true;
  }
};

}  // namespace

void ShowExplorerScreen(State& s) {
  ShowExplorerScreen(s, ExplorerOptions{});
}

void ShowExplorerScreen(State& s, const ExplorerOptions& options) {
  Platform& p = s.P;
  // Everything the board screen holds comes back at the end as it was:
  // pixels, text grid, cursor, colours, view.
  Screen& screen = p.screen();
  Screen saved = screen;
  p.TextScreen();
  Explorer explorer(s, options);
  if (explorer.Run(saved)) screen.RestoreFrom(saved);
}

void DrawExplorerOnce(State& s, const ExplorerOptions& options) {
  Explorer explorer(s, options);
  explorer.Load();
  explorer.Draw();
}

}  // namespace gambitry
