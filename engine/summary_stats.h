#pragma once
// The statistics every summary gives of a series of values (compare's,
// measure's, report's and detect's): count, mean, median, minimum, maximum
// and the sample standard deviation. One computation, so that the same
// values give the same digits in every summary.
#include <cstddef>
#include <optional>
#include <vector>

struct SeriesStats {
    size_t count = 0;
    // Meaningful only when count > 0 (0 otherwise: each summary says "none" its own way).
    double mean = 0;
    double median = 0;
    double min = 0;
    double max = 0;
    std::optional<double> sampleStddev;  // divided by count - 1; from two values on
};

// The statistics of the values, given in any order.
SeriesStats ComputeSeriesStats(std::vector<double> values);
