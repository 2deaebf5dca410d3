#pragma once
// citra report: a study as one self-contained HTML file.
#include <ostream>
#include <span>
#include <string>

#include "options.h"
#include "run.h"

// Returns the exit code: 0 written and every pair succeeded, 1 a pair
// failed (it is a row with its message) or the report could not be written
// (nothing is left under its name then), 128 + the signal when stopped (130 Ctrl+C).
// The pairs: the operands, listed as compare lists them. `arguments`: the
// command line, shown in the report.
int RunReport(const Options& options, std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
              Terminals terminals);
