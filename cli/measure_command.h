#pragma once
// citra measure: the field's numbers of each pair (MeasureJob), written
// from MeasureFields as a text table, JSON lines or CSV rows, and with
// --summary the summary per group (MeasureSummaryBuilder).
#include <ostream>

#include "options.h"
#include "run.h"

// Measures the pairs of the operands or of --pairs FILE (the --shard share)
// and returns the exit code: 0 all succeeded, 1 a pair failed or the summary
// could not be written, 2 operands that make no run, 128 + the signal when
// stopped (130 Ctrl+C). A --summary=FILE that cannot be written fails before
// the first pair.
int RunMeasure(const Options& options, std::ostream& out, std::ostream& err, Terminals terminals);
