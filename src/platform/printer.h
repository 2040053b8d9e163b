// SPDX-License-Identifier: GPL-3.0-or-later
// The line printer. Text goes to the print service's lp command (through
// its standard input, never a shell) or to the file named by the variable
// GAMBITRY_PRINTER; a headless printer keeps the paper in memory.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gambitry {

class Printer {
 public:
  virtual ~Printer() = default;
  // Adds text to the current printed line; end_line finishes it. Returns 0
  // or an error number (68 Device unavailable, 27 Out of paper, ...).
  virtual int Print(std::string_view text, bool end_line) = 0;
  // Advances the current printed line to column n (from 1) with blanks.
  virtual int TabTo(int column) = 0;
  // Ends the job (the listing is done); the paper comes out.
  virtual int EndJob() = 0;
};

// lp or GAMBITRY_PRINTER, chosen when the first line is printed.
std::unique_ptr<Printer> MakeSystemPrinter();

// Paper kept in memory: finished lines, plus the line in progress.
class MemoryPrinter : public Printer {
 public:
  int Print(std::string_view text, bool end_line) override;
  int TabTo(int column) override;
  int EndJob() override;
  std::vector<std::string> lines;
  std::string current;
  int jobs = 0;
  // Error to report from the next Print calls (tests); 0 for none.
  int fail_with = 0;
  int fail_count = 0;  // how many calls fail before it works again; -1 always
};

}  // namespace gambitry
