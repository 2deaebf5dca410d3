/*
 * Draws histograms as line plots on a PlotCanvas. DrawHistogramPlot takes the largest count over
 * both series to pick a tick step and the main panel's top, then draws the title, the legend, the
 * axes (DrawAxes) and one polyline per channel (Series), each mapped through a Frame that turns
 * sample values into x and counts into y. With a second series it overlays that series dashed and
 * adds a lower panel of per-bin second-minus-first counts, symmetric about zero. DrawHistogramPlot
 * indexes the second histogram with the first one's channels and bins, so the pair must pass
 * OverlayRefusal first. HistogramPlotSize gives the canvas size that matches these fixed layout
 * constants.
 */
#include "drawing/histogram_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kWidth = 800;
constexpr int kMainHeight = 440;
constexpr int kDifferenceHeight = 230;
// Pixel margins around the plot area; kLeft leaves room for the tick labels and for the turned
// axis name drawn at x 18.
constexpr double kLeft = 84, kRight = 24, kTop = 56, kBottom = 52;
constexpr PlotColour kInk{40, 40, 40};
constexpr PlotColour kGrid{200, 200, 200};

PlotColour ChannelColour(const std::string& channel) {
    if (channel == "red") return {214, 39, 40};
    if (channel == "green") return {44, 160, 44};
    if (channel == "blue") return {31, 119, 180};
    if (channel == "alpha") return {148, 103, 189};
    // Any other channel name is drawn dark grey.
    return {70, 70, 70};  // grey
}

// A step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double NiceStep(double span, int count) {
    // Example: span 1000 with count 6 gives raw 166.7 and power 100; m 1 gives 100, which is short
    // of raw, so m 2 returns 200. Steps never fall below 1, so integer counts never get fractional
    // ticks.
    if (span <= 0) return 1;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return std::max(1.0, m * power);
    return std::max(1.0, 10 * power);
}

// Rounds to the nearest integer for tick labels.
std::string Integer(double value) { return std::to_string(static_cast<long long>(std::llround(value))); }

struct Frame {
    double x0, y0, x1, y1;  // the plot area
    double low, high;       // the counts at its bottom and top
    uint32_t peak;

    // Maps a sample value from 0..peak across the width; the max with 1 keeps a peak of 0 from
    // dividing by zero.
    double X(double value) const { return x0 + (x1 - x0) * value / std::max<double>(peak, 1); }
    // Maps `low` to the bottom edge y1 and `high` to the top edge y0. Both frames built below have
    // high above low, since their step and bound are at least 1.
    double Y(double count) const { return y1 - (y1 - y0) * (count - low) / (high - low); }
};

// The box, the grid, the tick labels and the axis names.
void DrawAxes(PlotCanvas& canvas, const Frame& f, double step, const std::string& yName, bool valueLabel) {
    // Starts at the first multiple of `step` at or above `low`. The 1e-9 slack keeps the line at
    // `high` despite the floating-point sum.
    for (double v = std::ceil(f.low / step) * step; v <= f.high + 1e-9; v += step) {
        canvas.Line({{f.x0, f.Y(v)}, {f.x1, f.Y(v)}}, kGrid, 0.6, false);
        canvas.Text(f.x0 - 6, f.Y(v) + 4, Integer(v), 11, TextAnchor::End, kInk);
    }
    // About eight value ticks. Example: peak 255 gives raw 31.9 and power 10, so the step is 50
    // and ticks fall at 0, 50, ... 250.
    const double valueStep = NiceStep(f.peak, 8);
    for (double v = 0; v <= f.peak + 1e-9; v += valueStep) {
        canvas.Line({{f.X(v), f.y1}, {f.X(v), f.y1 + 4}}, kInk, 1, false);
        canvas.Text(f.X(v), f.y1 + 17, Integer(v), 11, TextAnchor::Middle, kInk);
    }
    canvas.Rectangle(f.x0, f.y0, f.x1 - f.x0, f.y1 - f.y0, kInk, 1);
    // With a difference panel below, only that panel names the value axis.
    if (valueLabel) canvas.Text((f.x0 + f.x1) / 2, f.y1 + 38, "value", 13, TextAnchor::Middle, kInk);
    canvas.Text(18, (f.y0 + f.y1) / 2, yName, 13, TextAnchor::Middle, kInk, true);
}

// One point per bin, at the bin's start value. `minus`, when given, is subtracted bin by bin for
// the difference panel.
std::vector<PlotPoint> Series(const Frame& f, const SampleHistogram& h, size_t channel,
                              const std::vector<double>* minus = nullptr) {
    std::vector<PlotPoint> points;
    points.reserve(h.Bins());
    for (size_t i = 0; i < h.Bins(); ++i) {
        double count = static_cast<double>(h.counts[channel][i]);
        if (minus) count -= (*minus)[i];
        points.push_back({f.X(h.binStarts[i]), f.Y(count)});
    }
    return points;
}

}  // namespace

std::optional<std::string> OverlayRefusal(const PlotSeries& first, const PlotSeries& second) {
    // Only the channel names, bin starts and peak must match; the counts may differ.
    if (first.histogram.channels != second.histogram.channels || first.histogram.binStarts != second.histogram.binStarts ||
        first.histogram.peak != second.histogram.peak)
        return "cannot overlay the histograms of " + first.name + " and " + second.name +
               ": their channels, values or bins differ";
    return std::nullopt;
}

PlotSize HistogramPlotSize(bool withSecond) {
    // 800 x 440, or 800 x 670 with the difference panel.
    return {kWidth, kMainHeight + (withSecond ? kDifferenceHeight : 0)};
}

void DrawHistogramPlot(PlotCanvas& canvas, const PlotSeries& first, const std::optional<PlotSeries>& second) {
    const SampleHistogram& h = first.histogram;
    // Starts at 1 so that an all-zero histogram still gets a nonzero scale.
    uint64_t largest = 1;
    for (const PlotSeries* s : {&first, second ? &*second : nullptr})
        if (s)
            for (const auto& counts : s->histogram.counts)
                for (const uint64_t c : counts) largest = std::max(largest, c);
    const double step = NiceStep(static_cast<double>(largest), 6);
    // Example: largest 1234 gives a step of 500 (raw 205.7 passes 200 but not 500), so the axis
    // runs 0 to 1500. The plot area spans x 84..776 and y 56..388.
    const Frame main{kLeft, kTop, kWidth - kRight, kMainHeight - kBottom, 0, std::ceil(largest / step) * step, h.peak};

    // Title and legend.
    const std::string title = second ? first.name + " (solid) and " + second->name + " (dashed)" : first.name;
    canvas.Text(kLeft, 22, title, 14, TextAnchor::Start, kInk);
    double legendX = kLeft;
    for (const std::string& channel : h.channels) {
        canvas.Line({{legendX, 40}, {legendX + 22, 40}}, ChannelColour(channel), 2.5, false);
        canvas.Text(legendX + 28, 44, channel, 12, TextAnchor::Start, kInk);
        legendX += 96;
    }
    // The bin count is shown only when bins group several values, that is, when there are fewer
    // bins than the peak + 1 values.
    if (h.Bins() < static_cast<size_t>(h.peak) + 1)
        canvas.Text(kWidth - kRight, 44, std::to_string(h.Bins()) + " bins", 12, TextAnchor::End, kInk);

    DrawAxes(canvas, main, step, "count", !second);
    for (size_t ch = 0; ch < h.channels.size(); ++ch)
        canvas.Line(Series(main, h, ch), ChannelColour(h.channels[ch]), 1.4, false);
    if (!second) return;
    for (size_t ch = 0; ch < h.channels.size(); ++ch)
        canvas.Line(Series(main, second->histogram, ch), ChannelColour(h.channels[ch]), 1.4, true);

    // The difference, second minus first, symmetric about zero.
    std::vector<std::vector<double>> firstCounts(h.channels.size());
    // Starts at 1 so that identical histograms still get a nonzero bound.
    double spread = 1;
    for (size_t ch = 0; ch < h.channels.size(); ++ch) {
        firstCounts[ch].assign(h.counts[ch].begin(), h.counts[ch].end());
        for (size_t i = 0; i < h.Bins(); ++i)
            spread = std::max(spread, std::fabs(static_cast<double>(second->histogram.counts[ch][i]) -
                                                firstCounts[ch][i]));
    }
    const double diffStep = NiceStep(2 * spread, 4);
    // Example: spread 130 gives NiceStep(260, 4) = 100 (raw 65, so m 10 at power 10) and a bound
    // of 200, so the axis runs -200..200.
    const double bound = std::ceil(spread / diffStep) * diffStep;
    // The lower panel starts 8 px below the main canvas height and spans y 448..618.
    const Frame lower{kLeft, kMainHeight + 8, kWidth - kRight, kMainHeight + kDifferenceHeight - kBottom, -bound, bound,
                      h.peak};
    DrawAxes(canvas, lower, diffStep, "second - first", true);
    // The zero line, where both histograms agree.
    canvas.Line({{lower.x0, lower.Y(0)}, {lower.x1, lower.Y(0)}}, kInk, 0.8, false);
    for (size_t ch = 0; ch < h.channels.size(); ++ch)
        canvas.Line(Series(lower, second->histogram, ch, &firstCounts[ch]), ChannelColour(h.channels[ch]), 1.2, false);
}
