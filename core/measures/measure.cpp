/*
 * Computes the measure figures for an image pair. A pair that StandardPairRefusal rejects is
 * refused first. ComputeStandardMetrics then supplies mse, psnr and ssim, and per-channel sums
 * tallied in parallel chunks supply the rest. Tally splits the pixels into tasks of kChunkPixels,
 * each filling its own Sums slot. TallyMeasureSums chooses the AVX2 build at run time when the
 * processor has AVX2 and FMA. ComputeMeasure merges both sources per channel and overall.
 */
#include "measures/measure.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "system/cpu_features.h"
#include "system/error.h"
#include "measures/kernels/measure_sums_kernel.h"
#include "system/parallel_tasks.h"
#include "measures/standard_metrics.h"

namespace {

using measure_detail::ChannelSums;
using measure_detail::Sums;

// Pixels of one task; a multiple of every channel count.
constexpr size_t kChunkPixels = size_t{1} << 18;

template <class T>
void TallyMeasureSums(const T* a, const T* b, size_t begin, size_t end, int channels, uint32_t peak, Sums& out) {
#if defined(CITRA_AVX2_KERNELS)
    if (CpuHasAvx2Fma()) return measure_detail::TallyAvx2(a, b, begin, end, channels, peak, out);
#endif
    measure_detail::TallyGeneric(a, b, begin, end, channels, peak, out);
}

template <class T>
Sums Tally(const T* a, const T* b, size_t pixels, int channels, uint32_t peak, unsigned threads) {
    // Rounds up and keeps at least one task, even for zero pixels; e.g. 600000 pixels give 3 tasks
    // of at most 262144 pixels each.
    const size_t tasks = std::max<size_t>(1, (pixels + kChunkPixels - 1) / kChunkPixels);
    const std::unique_ptr<Sums[]> parts(new Sums[tasks]);
    // Uses no more threads than there are tasks; each task writes only parts[task], so tasks never
    // touch the same slot.
    RunTasks(tasks, static_cast<unsigned>(std::min<size_t>(ThreadsToUse(threads), tasks)), [&](unsigned, size_t task) {
        const size_t begin = task * kChunkPixels, end = std::min(pixels, begin + kChunkPixels);
        TallyMeasureSums(a, b, begin, end, channels, peak, parts[task]);
    });
    Sums total;
    // Summing in task order makes the total independent of which thread ran which task.
    for (size_t t = 0; t < tasks; ++t) total.Add(parts[t]);
    return total;
}

double Ratio(uint64_t part, uint64_t whole) {
    // The counts go through long double so that large 64-bit counts lose less precision before the
    // division.
    return static_cast<double>(static_cast<long double>(part) / static_cast<long double>(whole));
}

// The figures that come from the sums (mse, psnr and ssim are set apart).
void FromSums(MeasureFigures& f, const ChannelSums& s, uint64_t samples) {
    f.mae = Ratio(s.abs, samples);
    const long double norm = std::sqrt(static_cast<long double>(s.aa)) * std::sqrt(static_cast<long double>(s.bb));
    // The norm is zero when either side's sum of squares is zero, and nc is then left empty.
    if (norm > 0) f.nc = static_cast<double>(static_cast<long double>(s.ab) / norm);
    // ber is set only when the sums' bilevel flag is set; otherwise it stays empty.
    if (s.bilevel) f.ber = Ratio(s.changed, samples);
    f.changedSamples = s.changed;
    f.changeRate = Ratio(s.changed, samples);
    f.maxAbsDiff = s.maxAbs;
    f.identical = s.changed == 0;
}

}  // namespace

MeasureMetrics ComputeMeasure(const ImageView& original, const ImageView& manipulated, const MeasureOptions& options) {
    if (auto refusal = StandardPairRefusal(original, manipulated)) throw CitraError(*refusal, ErrorKind::Refused);
    const StandardMetrics standard =
        ComputeStandardMetrics(original, manipulated, StandardOptions{options.ssim, options.threads});
    const int channels = original.Channels();
    const size_t pixels = static_cast<size_t>(original.width) * static_cast<size_t>(original.height);
    const Sums sums = original.bitDepth == 16
                          ? Tally(original.Samples16(), manipulated.Samples16(), pixels, channels, original.peak,
                                  options.threads)
                          : Tally(original.Samples8(), manipulated.Samples8(), pixels, channels, original.peak,
                                  options.threads);

    MeasureMetrics m;
    m.width = original.width;
    m.height = original.height;
    m.channels = channels;
    m.bits = original.bitDepth;
    m.peak = original.peak;
    m.ssimUnavailable = standard.ssimUnavailable;
    ChannelSums all;
    double ssimSum = 0;
    bool ssim = true;
    for (int c = 0; c < channels; ++c) {
        const ChannelMetrics& s = standard.channels[static_cast<size_t>(c)];
        MeasureChannel channel{s.name, {}};
        channel.figures.mse = s.mse;
        channel.figures.psnr = s.psnr;
        channel.figures.ssim = s.ssim;
        // Per-channel figures divide by the pixel count, because each pixel holds one sample of
        // every channel.
        FromSums(channel.figures, sums.channel[c], pixels);
        all.Add(sums.channel[c]);
        if (s.ssim) ssimSum += *s.ssim;
        // The overall SSIM needs every channel's SSIM, so one missing channel leaves the overall
        // value empty.
        ssim = ssim && s.ssim.has_value();
        m.perChannel.push_back(std::move(channel));
    }
    m.overall.mse = standard.mse;
    m.overall.psnr = standard.psnr;
    // Every channel, alpha included, as structural_similarity averages them.
    if (ssim && channels > 0) m.overall.ssim = ssimSum / channels;
    // The overall figures divide by every sample; e.g. 100 pixels with 4 channels give 400.
    FromSums(m.overall, all, pixels * static_cast<size_t>(channels));
    return m;
}
