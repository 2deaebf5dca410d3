/*
 * Collects the per-pair results into run-level statistics and renders them as JSON, CSV or a text
 * table. SummaryBuilder::Add counts pairs, failures and identical pairs and keeps each metric's
 * values. Build turns each list into a MetricSummary through SummarizeValues: MSE and PSNR always,
 * the per-sample MSE and PSNR only when some pair carried standard metrics, and SSIM only when
 * SSIM was asked for. The three renderers read the same RunSummary, so Build's metric order is the
 * row order of every output.
 */
#include "summary.h"

#include <cmath>
#include <limits>
#include <utility>

#include "csv_output.h"
#include "json.h"
#include "summary_stats.h"
#include "text_table.h"
#include "texts.h"

namespace {

// Marks the statistics of an empty series; TextValue shows it as kNoValue.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string MetricJson(const MetricSummary& m) {
    JsonObject object;
    object.Integer(text::kKeyCount, static_cast<int64_t>(m.count))
        .Number(text::kKeyMean, m.mean)
        .Number(text::kKeyMedian, m.median)
        .Number(text::kKeyMin, m.min)
        .Number(text::kKeyMax, m.max);
    // A missing sample stddev becomes a JSON null rather than being left out, so every metric
    // object has the same keys.
    if (m.sampleStddev) object.Number(text::kKeySampleStddev, *m.sampleStddev);
    else object.Null(text::kKeySampleStddev);
    return object.Close();
}

std::string TextValue(double value, std::string_view decimalSeparator) {
    return std::isnan(value) ? text::kNoValue : FormatMetric(value, decimalSeparator);
}

}  // namespace

MetricSummary SummarizeValues(const char* key, const char* label, std::vector<double> values) {
    const SeriesStats stats = ComputeSeriesStats(std::move(values));
    MetricSummary m;
    m.key = key;
    m.label = label;
    m.count = stats.count;
    // An empty series, such as a run whose pairs all failed, gets count 0, NaN for all four
    // statistics and no sample stddev.
    if (stats.count == 0) {
        m.mean = m.median = m.min = m.max = kNaN;
        return m;
    }
    m.mean = stats.mean;
    m.median = stats.median;
    m.min = stats.min;
    m.max = stats.max;
    m.sampleStddev = stats.sampleStddev;
    return m;
}

void SummaryBuilder::Add(const PairResult& result) {
    // A failed pair counts toward pairs and failed only: it adds no values and never counts as
    // identical.
    ++pairs_;
    if (result.error) {
        ++failed_;
        return;
    }
    if (!result.metricsUnavailable) {
        mse_.push_back(result.metrics.MSE);
        psnr_.push_back(result.metrics.PSNR);
    }
    // Without standard metrics, a pair is identical when its MSE is exactly 0.
    if (!result.standard) {
        if (result.metrics.MSE == 0) ++identical_;
        return;
    }
    // One pair with standard metrics is enough to add the per-sample rows to the summary.
    standard_ = true;
    const StandardMetrics& s = *result.standard;
    if (s.identical) ++identical_;
    stdMse_.push_back(s.mse);
    // Infinite PSNR is left out, so with 3 pairs of which one is identical, per-sample MSE has
    // count 3 and per-sample PSNR count 2.
    if (std::isfinite(s.psnr)) stdPsnr_.push_back(s.psnr);
    if (s.ssim) stdSsim_.push_back(*s.ssim);
    // The SSIM row appears if any pair computed SSIM or reported it unavailable, so SSIM failing
    // on every pair still yields a row with count 0.
    ssimAsked_ = ssimAsked_ || s.ssim || s.ssimUnavailable;
}

RunSummary SummaryBuilder::Build() const {
    RunSummary summary{pairs_, failed_, identical_, {}};
    summary.metrics.push_back(SummarizeValues(text::kKeyMse, text::kColumnMse, mse_));
    summary.metrics.push_back(SummarizeValues(text::kKeyPsnr, text::kColumnPsnr, psnr_));
    if (standard_) {
        summary.metrics.push_back(SummarizeValues(text::kKeyStdMse, text::kRowStandardMse, stdMse_));
        summary.metrics.push_back(SummarizeValues(text::kKeyStdPsnr, text::kColumnStandardPsnr, stdPsnr_));
        if (ssimAsked_) summary.metrics.push_back(SummarizeValues(text::kKeyStdSsim, text::kColumnSsim, stdSsim_));
    }
    return summary;
}

std::string SummaryJson(const RunSummary& summary) {
    JsonObject inner;
    inner.Integer(text::kKeyPairs, static_cast<int64_t>(summary.pairs))
        .Integer(text::kKeyFailed, static_cast<int64_t>(summary.failed))
        .Integer(text::kKeyIdentical, static_cast<int64_t>(summary.identical));
    // Each metric becomes a nested object under its key, and everything is wrapped in one outer
    // object under kKeySummary.
    for (const MetricSummary& m : summary.metrics) inner.Raw(m.key, MetricJson(m));
    return JsonObject().Raw(text::kKeySummary, inner.Close()).Close();
}

std::string SummaryCsv(const RunSummary& summary) {
    std::string out = std::string(text::kCsvSummaryHeader) + "\n";
    // The three counts repeat on every metric row, so each CSV row stands on its own.
    const std::string counts = std::to_string(summary.pairs) + "," + std::to_string(summary.failed) + "," +
                               std::to_string(summary.identical) + ",";
    for (const MetricSummary& m : summary.metrics) {
        out += counts + m.key + "," + std::to_string(m.count);
        for (double value : {m.mean, m.median, m.min, m.max}) {
            out += ',';
            AppendCsvNumber(out, value);
        }
        out += ',';
        // Without a sample stddev the last cell stays empty.
        if (m.sampleStddev) AppendCsvNumber(out, *m.sampleStddev);
        out += '\n';
    }
    return out;
}

std::string SummaryText(const RunSummary& summary, std::string_view decimalSeparator) {
    std::vector<std::vector<std::string>> rows{{text::kColumnMetric, text::kColumnCount, text::kColumnMean,
                                                text::kColumnMedian, text::kColumnMin, text::kColumnMax,
                                                text::kColumnSampleSd}};
    for (const MetricSummary& m : summary.metrics) {
        rows.push_back({m.label, std::to_string(m.count), TextValue(m.mean, decimalSeparator),
                        TextValue(m.median, decimalSeparator), TextValue(m.min, decimalSeparator),
                        TextValue(m.max, decimalSeparator),
                        m.sampleStddev ? FormatMetric(*m.sampleStddev, decimalSeparator) : text::kNoValue});
    }
    // The counts line goes above the metric table.
    return text::SummaryCounts(summary.pairs, summary.failed, summary.identical) +
           RenderTable({Align::Left, Align::Right, Align::Right, Align::Right, Align::Right, Align::Right,
                        Align::Right},
                       rows);
}
