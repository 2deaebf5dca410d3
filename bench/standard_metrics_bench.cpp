// Speed of ComputeStandardMetrics (MSE/PSNR alone, and with SSIM) on a
// generated RGB pair, next to a baseline pass that only reads both images.
// --size=N sets the side (4000 by default); --write-pair=FOLDER also writes
// the pair there as raw samples (a.raw, b.raw) and its metrics to
// metrics.txt, so that bench/ssim_vs_skimage.sh can time scikit-image on
// the very same pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <algorithm>
#include <string>

#include "baselines.h"
#include "measures/standard_metrics.h"
#include "system/worker_count.h"

namespace {

// The pair every benchmark reads. MakePair fills it once, before any benchmark is registered, and
// the timed loops only read it.
Image gA, gB;

// A smooth picture with texture, and a copy with noise on every sample.
void MakePair(int32_t side) {
    for (Image* image : {&gA, &gB}) {
        image->width = side;
        image->height = side;
        image->layout = ChannelLayout::Rgb;
        image->bitDepth = 8;
        image->peak = 255;
        image->samples8.resize(image->SampleCount());
    }
    // The seed is fixed, so every run and every --write-pair folder get the same pair. Texture and
    // noise are drawn in turn for each sample, so reordering the two draws changes both images.
    std::mt19937 rng(2004);
    std::uniform_int_distribution<int> texture(-20, 20), noise(-6, 6);
    size_t i = 0;
    // Samples are written row by row with R, G and B interleaved, so `i` runs through side*side*3
    // positions.
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c, ++i) {
                // The base lies in 37.5..217.5. The horizontal period differs per channel
                // (divisors 40, 50 and 60). For x = 0 the sine is 0 and the base is 127.5, which
                // truncates to 127.
                const double base = 127.5 + 90 * std::sin(x / (40.0 + 10 * c)) * std::cos(y / 55.0);
                // The base truncates to 37..217, and texture of ±20 puts `a` in 17..237.
                const int a = std::clamp(static_cast<int>(base) + texture(rng), 0, 255);
                gA.samples8[i] = static_cast<uint8_t>(a);
                // Each sample of B is within 6 of the same sample of A.
                gB.samples8[i] = static_cast<uint8_t>(std::clamp(a + noise(rng), 0, 255));
            }
}

void SumBothImages(benchmark::State& state) {
    // The baseline only sums both buffers. It shows how much of a metric's time is just reading
    // the two images.
    for (auto _ : state) benchmark::DoNotOptimize(SumBytesOfTwo(gA.samples8.data(), gB.samples8.data(), gA.SampleCount()));
}

// With 1 thread the computation is held to one thread. The variants that pass 0 leave the count to
// ComputeStandardMetrics.
void Metrics(benchmark::State& state, bool ssim, unsigned threads) {
    for (auto _ : state) benchmark::DoNotOptimize(ComputeStandardMetrics(gA, gB, {.ssim = ssim, .threads = threads}));
}

void MseAndPsnr(benchmark::State& state) { Metrics(state, false, 0); }
void MseAndPsnrOneThread(benchmark::State& state) { Metrics(state, false, 1); }
void WithSsim(benchmark::State& state) { Metrics(state, true, 0); }
void WithSsimOneThread(benchmark::State& state) { Metrics(state, true, 1); }

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double realMs = 0;
        double cpuMs = 0;
    };
    // Median real and CPU times in milliseconds, keyed by benchmark name. The mean and standard
    // deviation aggregates are skipped.
    std::map<std::string, Times> medianMs;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medianMs[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
};


// Returns true only when every byte went out and fclose succeeded. fclose runs even after a short
// write.
bool WriteFile(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

bool WritePair(const std::string& folder) {
    // The pointers are dereferenced without checks, so SSIM is expected for the whole image and
    // for three channels. metrics.txt holds width, height, MSE, PSNR, SSIM and the R, G, B SSIM,
    // in %.17g so each double reads back exactly.
    const StandardMetrics m = ComputeStandardMetrics(gA, gB, {.ssim = true});
    char text[512];
    const int n = std::snprintf(text, sizeof text, "%d %d %.17g %.17g %.17g %.17g %.17g %.17g\n", gA.width, gA.height,
                                m.mse, m.psnr, *m.ssim, *m.channels[0].ssim, *m.channels[1].ssim,
                                *m.channels[2].ssim);
    return WriteFile(folder + "/a.raw", gA.samples8.data(), gA.samples8.size()) &&
           WriteFile(folder + "/b.raw", gB.samples8.data(), gB.samples8.size()) &&
           WriteFile(folder + "/metrics.txt", text, static_cast<size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
    // Both options are read before benchmark::Initialize. ReportUnrecognizedArguments then ends
    // with 1 on any argument left that it does not know. A non-numeric size gives 0 through atoi
    // and fails the check below.
    const int32_t side = std::atoi(TakeOption(argc, argv, "size").value_or("4000").c_str());
    const std::optional<std::string> folder = TakeOption(argc, argv, "write-pair");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (side < 11) {
        std::fprintf(stderr, "--size must be at least 11\n");
        return 1;
    }
    MakePair(side);
    // The pair is written before any benchmark runs, so the files exist even when a filter skips
    // every benchmark.
    if (folder && !WritePair(*folder)) {
        std::fprintf(stderr, "cannot write the pair into %s\n", folder->c_str());
        return 1;
    }
    // Each benchmark reports milliseconds and the CPU time of the whole process, times by wall
    // clock, and runs 5 repetitions of which only the aggregates are printed.
    auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    add("SumBothImages", SumBothImages);
    add("MseAndPsnr", MseAndPsnr);
    add("MseAndPsnrOneThread", MseAndPsnrOneThread);
    add("WithSsim", WithSsim);
    add("WithSsimOneThread", WithSsimOneThread);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The reporter's map is ordered, so the medians print in alphabetical order of name.
    std::printf("\nmedians, %dx%d RGB 8-bit pair, %u threads by default (real ms, CPU ms of the process):\n", side,
                side, DefaultWorkerCount());
    for (const auto& [name, t] : reporter.medianMs)
        std::printf("  %-22s %10.2f %10.2f ms\n", name.c_str(), t.realMs, t.cpuMs);
    return 0;
}
