#include "summary_stats.h"

#include <algorithm>
#include <cmath>

SeriesStats ComputeSeriesStats(std::vector<double> values) {
    SeriesStats s;
    s.count = values.size();
    if (values.empty()) return s;
    // Sorted first: the sum then runs in increasing order, whatever order the
    // pairs finished in, so a run's figures do not depend on -j.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.min = values.front();
    s.max = values.back();
    s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    double sum = 0;
    for (const double v : values) sum += v;
    s.mean = sum / static_cast<double>(n);
    if (n >= 2) {
        // Two passes: the deviations from the mean (sum of squares minus the
        // square of the sum loses everything on large, near-equal values).
        double squares = 0;
        for (const double v : values) squares += (v - s.mean) * (v - s.mean);
        s.sampleStddev = std::sqrt(squares / static_cast<double>(n - 1));
    }
    return s;
}
