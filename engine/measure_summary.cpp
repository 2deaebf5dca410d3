/*
 * Collects measure results and summarises them per group into blocks. Add stores copies; Build
 * groups them in first-seen order and splits each group into one block per distinct peak. Each
 * block gets statistics of the overall figures over its measured pairs with that peak, plus the
 * eight detection estimates when any result carries detection. A group's failed pairs are counted
 * only in its first block.
 */
#include "measure_summary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "summary_stats.h"

namespace {

// The overall figures a block summarises, in MeasureColumns' order, and
// how each is read from a pair's figures (none: the pair has no value).
struct SummarisedFigure {
    const char* key;
    // Returns none for a figure the pair lacks; only ssim, nc and ber can be absent.
    std::function<std::optional<double>(const MeasureFigures&)> value;
};

// This order becomes the order of each block's metrics.
const std::vector<SummarisedFigure>& SummarisedFigures() {
    static const std::vector<SummarisedFigure> figures{
        {"mse", [](const MeasureFigures& f) -> std::optional<double> { return f.mse; }},
        {"psnr", [](const MeasureFigures& f) -> std::optional<double> { return f.psnr; }},
        {"ssim", [](const MeasureFigures& f) { return f.ssim; }},
        {"mae", [](const MeasureFigures& f) -> std::optional<double> { return f.mae; }},
        {"nc", [](const MeasureFigures& f) { return f.nc; }},
        {"ber", [](const MeasureFigures& f) { return f.ber; }},
        {"change_rate", [](const MeasureFigures& f) -> std::optional<double> { return f.changeRate; }},
    };
    return figures;
}

// A result with metrics but also an error counts as failed.
bool Succeeded(const MeasureResult& r) { return !r.error && r.metrics; }

}  // namespace

// Infinite values are passed only as a count and never enter the statistics; sd is the sample
// standard deviation.
MetricStats SummarizeMetric(std::string metric, std::vector<double> values, size_t infinite) {
    const SeriesStats stats = ComputeSeriesStats(std::move(values));
    MetricStats s;
    s.metric = std::move(metric);
    s.infinite = infinite;
    s.count = stats.count;
    s.mean = stats.mean;
    s.sd = stats.sampleStddev;
    s.median = stats.median;
    s.min = stats.min;
    s.max = stats.max;
    return s;
}

// The order of Add calls fixes both the group order and the order within a group.
void MeasureSummaryBuilder::Add(const MeasureResult& result) { results_.push_back(result); }

namespace {

using Members = std::vector<const MeasureResult*>;

// Groups in first-seen order, each with its results in delivery order.
std::vector<std::pair<std::string, Members>> GroupsInOrder(const std::vector<MeasureResult>& results) {
    std::vector<std::pair<std::string, Members>> groups;
    for (const MeasureResult& r : results) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == r.group; });
        if (it == groups.end()) {
            groups.push_back({r.group, {}});
            it = groups.end() - 1;
        }
        // The pointers point into results, so that vector must stay unchanged while the groups are
        // used.
        it->second.push_back(&r);
    }
    return groups;
}

// The statistics of the overall figures; psnr's infinite values counted apart.
void AddFigureStats(GroupSummary& block, const std::vector<const MeasureFigures*>& figures) {
    for (const SummarisedFigure& figure : SummarisedFigures()) {
        std::vector<double> values;
        size_t infinite = 0;
        for (const MeasureFigures* f : figures) {
            const std::optional<double> v = figure.value(*f);
            // NaN is dropped and not counted. For example, psnr values 40, inf and 35 give
            // statistics over {40, 35} with infinite 1.
            if (!v || std::isnan(*v)) continue;
            if (std::isinf(*v)) ++infinite;
            else values.push_back(*v);
        }
        block.metrics.push_back(SummarizeMetric(figure.key, std::move(values), infinite));
    }
}

// measure --detect: the estimates of both images, after the figures.
void AddDetectStats(GroupSummary& block, const Members& members) {
    const std::vector<std::string>& keys = MeasureDetectColumns();
    for (size_t k = 0; k < keys.size(); ++k) {
        std::vector<double> values;
        for (const MeasureResult* r : members) {
            // Skips failed pairs, pairs of another peak and pairs without detection; a missing
            // estimate is simply left out.
            if (!Succeeded(*r) || r->metrics->peak != block.peak || !r->detection) continue;
            const DetectOverall& o = k < 4 ? r->detection->stego : r->detection->cover;
            // k selects the image (k<4 is stego) and k%4 the estimate: k=5 gives cover.spa.
            const std::optional<double> v = std::array{o.rs, o.spa, o.ws, o.chi2P}[k % 4];
            if (v) values.push_back(*v);
        }
        block.metrics.push_back(SummarizeMetric(keys[k], std::move(values)));
    }
}

// The peaks of a group's measured pairs, in increasing order; 0 alone for a
// group of failed pairs only.
std::vector<uint32_t> PeaksOf(const Members& members) {
    std::vector<uint32_t> peaks;
    for (const MeasureResult* r : members)
        if (Succeeded(*r)) peaks.push_back(r->metrics->peak);
    std::sort(peaks.begin(), peaks.end());
    // For example, peaks 255, 4095, 255 give {255, 4095}.
    peaks.erase(std::unique(peaks.begin(), peaks.end()), peaks.end());
    // The 0 gives a group of only failed pairs one block, with empty statistics.
    if (peaks.empty()) peaks.push_back(0);
    return peaks;
}

}  // namespace

std::vector<GroupSummary> MeasureSummaryBuilder::Build() const {
    // When any result in the run has detection, detection statistics are added to every block.
    const bool detect = std::any_of(results_.begin(), results_.end(),
                                    [](const MeasureResult& r) { return r.detection.has_value(); });
    std::vector<GroupSummary> blocks;
    for (const auto& [name, members] : GroupsInOrder(results_)) {
        const size_t failed = static_cast<size_t>(
            std::count_if(members.begin(), members.end(), [](const MeasureResult* r) { return !Succeeded(*r); }));
        const std::vector<uint32_t> peaks = PeaksOf(members);
        for (size_t p = 0; p < peaks.size(); ++p) {
            GroupSummary block;
            block.group = name;
            block.peak = peaks[p];
            block.splitByPeak = peaks.size() > 1;
            // A failed pair has no peak: the group's failed pairs go to its first block.
            if (p == 0) block.failed = block.pairs = failed;
            std::vector<const MeasureFigures*> figures;
            for (const MeasureResult* r : members) {
                if (!Succeeded(*r) || r->metrics->peak != block.peak) continue;
                ++block.pairs;
                if (r->metrics->overall.identical) ++block.identical;
                figures.push_back(&r->metrics->overall);
            }
            AddFigureStats(block, figures);
            if (detect) AddDetectStats(block, members);
            blocks.push_back(std::move(block));
        }
    }
    return blocks;
}
