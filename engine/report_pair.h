#pragma once
// citra report's work on one pair: decoded once, the desktop program's
// numbers, the field's metrics (and the LSB estimators with --detect) and
// the pictures of the report all come from the same two images.
#include <string>

#include "measure_pairs.h"
#include "pair_list.h"
#include "results.h"
#include "measures/stream_compare.h"

struct ReportPair {
    PairResult result;      // the comparison: the desktop program's numbers, or why the pair failed
    MeasureResult measure;  // the field's metrics from the same decoded images, or why there are none
    // JPEG files of at most kReportPictureWidth pixels across, and the
    // histogram plot as an <svg> element; empty when the pair failed.
    std::string originalPicture;
    std::string manipulatedPicture;
    std::string heatMap;
    double heatScaleMax = 0;   // the magnitude drawn yellow
    std::string histograms;
    std::string pictureError;  // why the pictures are missing while the numbers are there
};

inline constexpr int kReportPictureWidth = 192;
inline constexpr int kReportPictureHeight = 192;

// One listed pair of the report on `threads` threads. A pair the decoders
// cannot take, or whose shapes differ, is compared as compare compares it
// when the plan says it falls back to the desktop program's comparison (a
// bitmap cut short keeps its desktop numbers and warning; a refusal is
// worded as the desktop program words it). Never throws: failures are in
// the result.
ReportPair ReportOnePair(const ListedPair& listed, StreamBuffers& buffers, unsigned threads, bool detect);
