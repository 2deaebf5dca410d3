#pragma once
// citra detect: the estimators of LSB replacement on each image
// (DetectJob), written as a text table, JSON lines or CSV rows, and with
// --summary the summary per group (DetectSummaryBuilder).
#include <ostream>

#include "options.h"
#include "run.h"

// Runs the images of the operands or of --pairs FILE (the --shard share)
// and returns the exit code: 0 all read, 1 an image failed or the summary
// could not be written, 128 + the signal when stopped. A --summary=FILE that
// cannot be written fails before the first image.
int RunDetect(const Options& options, std::ostream& out, std::ostream& err, Terminals terminals);
