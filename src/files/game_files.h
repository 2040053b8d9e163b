// The two files of a saved game (GAM: the node table, HBD: the start
// boards), the name rule, and the save command.
#pragma once

#include <string>
#include <string_view>

#include "state/state.h"

namespace gambitry {

inline constexpr int kGamBytes = kNodeCount * 16;  // 16016
inline constexpr int kHbdLineBytes = 78 * 2;       // 156

// Whether a typed file name is acceptable (the empty name passes; callers
// treat it themselves).
bool CheckGameName(std::string_view text);
// Key-by-key name input in the panel; returns the typed text at Enter.
std::string ReadPanelName(State& s, int row, int column);

// The formats, byte for byte.
std::string EncodeGam(const RecordState& rec);
std::string EncodeHbd(const RecordState& rec);  // lines 0..HighLine

// Reads both files into a scratch record and checks it; "" on success
// (out then holds the nodes, the start boards of the saved lines, HighLine,
// and the rebuilt line table and start numbers), else the reason.
std::string DecodeGame(std::string_view gam, std::string_view hbd, RecordState& out);

void SaveGame(State& s);

}  // namespace gambitry
