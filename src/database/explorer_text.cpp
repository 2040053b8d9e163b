// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/explorer_text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "database/move_codes.h"
#include "database/openings.h"
#include "rules/notation.h"

namespace gambitry::database {
namespace {

// Turns the explorer's data into lines of text. A move row is built left to right from cells of
// fixed width, and the screen's row is cut out of that same full row, so the headings, the widths
// and the cut positions have to change together. A game row has no columns: it joins the tags that
// are known and is cut at the end.
constexpr int kBarWidth = 10;

// Counts bytes, and leaves a text that is already too long whole, which shifts the columns after
// it.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

bool Known(const std::string& tag) {
  return !tag.empty() && tag != "?" && tag.find_first_not_of("?.") != std::string::npos;
}

// Cuts UTF-8 text after width characters.
std::string Cut(const std::string& text, size_t width) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Tested only at a character's first byte, so the cut never splits a character and a text of
      // exactly width characters comes back whole.
      if (chars == width) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

}  // namespace

std::string Percent(uint32_t part, uint32_t whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", whole == 0 ? 0.0 : 100.0 * part / whole);
  return text;
}

std::string MoveHeading() {
  return "move   SAN        games  white   draw  black               elo  perf  year";
}

std::string ScreenMoveHeading() {
  return "move   SAN        games  white   draw  black   elo  perf";
}

std::string ScreenMoveRowText(const chess::Position& pos, const MoveRow& row) {
  const std::string full = MoveRowText(pos, row);
  // The row without its bar and year: the shares, then the Elo and the performance.
  const std::string figures = MoveFiguresText(row);
  // 44 is 7 + 8 + 8 for move, SAN and games plus three shares of 7; 12 keeps the first two of the
  // three six-wide figures.
  return Padded(full.substr(0, std::min<size_t>(full.size(), 44)), 44) + figures.substr(0, 12);
}

std::string MoveFiguresText(const MoveRow& row) {
  const auto figure = [](int value) { return RightAligned(value > 0 ? std::to_string(value) : "-", 6); };
  return figure(row.MeanElo) + figure(row.Performance) + figure(row.LastYear);
}

std::string MoveRowText(const chess::Position& pos, const MoveRow& row) {
  std::string text = Padded(SquareNotation(row.Move), 7) + Padded(chess::ToSan(pos, row.Move), 8) +
                     RightAligned(std::to_string(row.Games), 8);
  // The shares are of the decided games: a game without a result says
  // nothing of how the move scores.
  const uint32_t decided = row.White + row.Draws + row.Black;
  if (decided == 0) return Padded(text + "  no result known", 56) + MoveFiguresText(row);
  text += RightAligned(Percent(row.White, decided), 7) + RightAligned(Percent(row.Draws, decided), 7) +
          RightAligned(Percent(row.Black, decided), 7) + "  ";
  // Adding half of decided rounds to the nearest cell. With 45, 30 and 25 of 100 the cells are 5,
  // 3 and 3, and the last is held to the 2 that remain. Three equal shares give 3 + 3 + 3, and the
  // padding below fills the tenth cell.
  const int white = static_cast<int>((row.White * kBarWidth + decided / 2) / decided);
  const int draws =
      std::min(kBarWidth - white, static_cast<int>((row.Draws * kBarWidth + decided / 2) / decided));
  const int black =
      std::min(kBarWidth - white - draws, static_cast<int>((row.Black * kBarWidth + decided / 2) / decided));
  text.append(static_cast<size_t>(white), '#');
  text.append(static_cast<size_t>(draws), '=');
  text.append(static_cast<size_t>(black), '.');
  return Padded(text, 56) + MoveFiguresText(row);
}

std::string GameRowText(const GameRow& game, size_t width) {
  // The players when either is known; else the row begins with what there is.
  std::string text;
  const auto rated = [](const std::string& name, int rating) {
    return (Known(name) ? name : "?") + (rating > 0 ? " (" + std::to_string(rating) + ")" : "");
  };
  if (Known(game.White) || Known(game.Black)) {
    text = rated(game.White, game.WhiteRating) + " - " + rated(game.Black, game.BlackRating) + "  ";
  }
  text += game.Result.empty() ? "*" : game.Result;
  for (const std::string* tag : {&game.Date, &game.Event}) {
    if (Known(*tag)) text += "  " + *tag;
  }
  // The file's code, else the classification's, with the classification's
  // name where it is of that code.
  const bool tagged = EcoCode(game.Eco) >= 0;
  std::string eco = tagged ? game.Eco : EcoText(game.OpeningCode);
  if (eco.empty() && Known(game.Eco)) eco = game.Eco;
  // The classification's name is dropped when the file gives a valid code that differs from the
  // classified one, as it would describe another opening.
  const bool named = !game.Opening.empty() && (!tagged || EcoCode(game.Eco) == game.OpeningCode);
  if (!eco.empty()) text += "  " + eco + (named ? " " + game.Opening : "");
  if (!game.Source.empty()) text += "  " + std::filesystem::path(game.Source).filename().string();
  return width == 0 ? text : Cut(text, width);
}

}  // namespace gambitry::database
