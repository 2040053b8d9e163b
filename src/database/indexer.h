// SPDX-License-Identifier: GPL-3.0-or-later
// Adding PGN files to the reference database. Games are parsed in parallel
// threads and written by one; the positions are sorted (in memory, and in
// sorted runs on a temporary file when they outgrow it) and written in key
// order, all in one transaction: a run that is interrupted leaves the
// database as it was, and readers see the old or the new state.
#pragma once

#include <string>
#include <vector>

#include "database/index_run.h"

namespace gambitry::database {

// Adds the games of files (PGN: CR/LF, Latin-1 tags, set-up games from
// their FEN) to the database at db_path, making it (and its folder) when
// missing. false and why when nothing was added: a file that cannot be
// read, a foreign or damaged database, a full disk.
bool IndexFiles(const std::string& db_path, const std::vector<std::string>& files,
                const IndexOptions& options, IndexSummary& summary, std::string& why);

}  // namespace gambitry::database
