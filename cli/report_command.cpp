/*
 * Runs the report command. Each listed pair is decoded once, then measured, optionally given LSB
 * estimates, and drawn as thumbnails, a heat map and histograms, with the work spread over threads
 * by RunPairList. A callback gathers the results into a ReportRun and a group summary, and
 * ReportHtml renders them into the output file. That file is opened first, so a path that cannot
 * be written stops the run before any decoding. A failed pair stays in the report as a row with
 * its message, while an interrupt drops the whole report and returns the interrupt's exit code.
 */
#include "report_command.h"

#include <ctime>
#include <new>
#include <thread>
#include <tuple>

#include "attempt.h"
#include "decoded_pairs.h"
#include "difference_maps.h"
#include "error.h"
#include "exit_codes.h"
#include "histogram_plot.h"
#include "interrupt.h"
#include "jpeg_writer.h"
#include "measure.h"
#include "measure_summary.h"
#include "file_pair.h"
#include "pair_plan.h"
#include "pair_runner_list.h"
#include "worker_count.h"
#include "progress.h"
#include "report_html.h"
#include "sample_histogram.h"
#include "svg_canvas.h"
#include "texts.h"
#include "thumbnail.h"
#include "whole_file.h"

namespace {

constexpr int kJpegQuality = 75;

// Thumbnails, heat map and histograms of a pair, from its decoded images.
void DrawPictures(ReportPair& pair, const DecodedImages& images, unsigned threads) {
    // Errors in drawing are caught here and kept as pictureError, so the pair's numbers still
    // stand when a thumbnail, the heat map or a plot cannot be made.
    try {
        const Image& original = images.original;
        const Image& manipulated = images.manipulated;
        pair.originalPicture = EncodeJpeg(Thumbnail(original, kReportPictureWidth, kReportPictureHeight), kJpegQuality);
        pair.manipulatedPicture =
            EncodeJpeg(Thumbnail(manipulated, kReportPictureWidth, kReportPictureHeight), kJpegQuality);
        DiffOptions heat;
        heat.mode = DiffMode::Heat;
        heat.threads = threads;
        const DiffMap map = MakeDiffMap(original, manipulated, heat);
        pair.heatScaleMax = map.scaleMax;
        pair.heatMap = EncodeJpeg(Thumbnail(map.image, kReportPictureWidth, kReportPictureHeight), kJpegQuality);
        // Each image is counted with the bins that DefaultBins gives for its own peak.
        const PlotSeries first{"original", CountSamples(original, DefaultBins(original.peak))};
        const PlotSeries second{"manipulated", CountSamples(manipulated, DefaultBins(manipulated.peak))};
        const PlotSize size = HistogramPlotSize(true);
        SvgCanvas canvas(size.width, size.height, 0);  // whole pixels: small enough for a thousand pairs
        DrawHistogramPlot(canvas, first, second);
        pair.histograms = canvas.Element();
    } catch (const CitraError& error) {
        pair.pictureError = error.what();
    } catch (const std::bad_alloc&) {
        pair.pictureError = text::kOutOfMemory;
    }
}

// One pair, decoded once: the desktop program's numbers, the field's
// metrics and the pictures all come from the same two images. A pair the
// decoders cannot take, or whose shapes differ, is compared as compare
// compares it when the desktop program takes it (a bitmap cut short keeps
// its desktop numbers and warning; a refusal is worded as the desktop
// program words it).
ReportPair ReportOnePair(const ListedPair& listed, StreamBuffers& buffers, unsigned threads, bool detect) {
    ReportPair pair;
    pair.result.original = listed.original;
    pair.result.manipulated = listed.manipulated;
    pair.measure.original = listed.original;
    pair.measure.manipulated = listed.manipulated;
    pair.measure.group = listed.group;
    // fail puts the same reason on the compare-style result and on the measure result, then
    // returns the pair, so both the table row and the summary see it as failed.
    const auto fail = [&](const Failure& reason) {
        SetFailure(pair.result, reason);
        SetFailure(pair.measure, reason);
        return pair;
    };
    // A listing entry that already carries an error goes out failed without any decoding.
    if (listed.error) return fail(*FailureOf(listed));
    const Route route = RouteByNames(listed.original, listed.manipulated);
    DecodedImages images;
    // AttemptStep turns a thrown error into a Failure; a refusal from StandardPairRefusal is
    // thrown as a CitraError, so it takes the same path as a decoding error.
    std::optional<Failure> failure = AttemptStep([&] {
        std::tie(images.original, images.manipulated) = DecodeBoth(listed.original, listed.manipulated, threads);
        if (const auto refusal = StandardPairRefusal(images.original, images.manipulated))
            throw CitraError(*refusal, ErrorKind::Refused);
    });
    if (failure) {
        // Only a pair routed to the desktop path gets a second try through ComparePlannedPair. If
        // that try succeeds, the measure result still fails with the decoding failure and the
        // pictures show its message. If it fails, its own failure marks the measure result.
        if (route != Route::Desktop) return fail(*failure);
        pair.result = ComparePlannedPair(listed, nullptr, buffers, StandardOptions{false, threads});
        SetFailure(pair.measure, pair.result.error ? FailureOf(pair.result) : failure);
        if (!pair.result.error) pair.pictureError = failure->message;
        return pair;
    }
    SetDesktopNumbers(pair.result, images.original, images.manipulated);
    // Measuring and detection share one AttemptStep, so a failure in either one marks the measure
    // result as failed.
    SetFailure(pair.measure, AttemptStep([&] {
        pair.measure.metrics = ComputeMeasure(images.original, images.manipulated, MeasureOptions{true, threads});
        if (detect) pair.measure.detection = DetectPair(images.original, images.manipulated, threads);
    }));
    // Pictures are drawn even when measuring failed, because DrawPictures catches its own errors.
    DrawPictures(pair, images, threads);
    return pair;
}

}  // namespace

int RunReport(const Options& options, const PairListing& listing, std::span<const std::string> arguments,
              std::ostream& out, std::ostream& err, bool showProgress, bool sharesTerminal) {
    const std::vector<ListedPair>& pairs = listing.pairs;
    PendingFile file(options.output);
    // The output is opened before any work, so a path that cannot be written ends the run before
    // decoding.
    if (const auto reason = file.Open()) {
        err << text::CannotWriteFile(options.output, *reason) << std::flush;
        return kExitFailure;
    }
    const unsigned jobs = options.jobs != 0 ? options.jobs : DefaultWorkerCount();
    // Several pairs: one thread each, on the workers; a single one: all of them.
    const unsigned threads = pairs.size() > 1 ? 1u : jobs;
    ProgressBar progress(err, showProgress, pairs.size(), sharesTerminal);
    const InterruptFlag interrupt;
    ReportRun run;
    run.detect = options.detect;
    run.threads = jobs;
    run.arguments.assign(arguments.begin(), arguments.end());
    run.version = VersionText();
    while (!run.version.empty() && run.version.back() == '\n') run.version.pop_back();
    run.created = IsoUtc(std::time(nullptr));
    MeasureSummaryBuilder summary;
    size_t failed = 0;
    PairRunSettings settings;
    settings.jobs = jobs;
    settings.stop = &interrupt.Raised();
    const PairRunCallbacksOf<ReportPair> callbacks{
        [&](const ReportPair& pair) {
            if (pair.measure.error) ++failed;
            summary.Add(pair.measure);
            run.pairs.push_back(pair);
        },
        [&](size_t finished) { progress.Update(finished); }};
    const PairRunEnd end = RunPairList<ReportPair>(
        pairs.size(),
        [&](size_t index, StreamBuffers& buffers) {
            return ReportOnePair(pairs[index], buffers, threads, options.detect);
        },
        settings, callbacks);
    // A stop reported by the runner, or an interrupt raised late, discards the run, and the
    // pending file is never committed.
    if (end == PairRunEnd::Stopped || interrupt.Raised().load()) {
        progress.Erase();
        return interrupt.ExitCode();
    }
    progress.Erase();
    run.summary = summary.Build();
    // An interrupt raised while the summary was being built also ends the run before the page is
    // rendered.
    if (interrupt.Raised().load()) return interrupt.ExitCode();
    // The page goes under its name only at this point; a commit that fails is reported as a write
    // failure with exit status 1.
    if (const auto reason = file.Commit(ReportHtml(run))) {
        err << text::CannotWriteFile(options.output, *reason) << std::flush;
        return kExitFailure;
    }
    out << text::ReportWritten(options.output, run.pairs.size(), failed) << '\n';
    // A report that was written still returns failure when any pair failed.
    return failed == 0 ? kExitSuccess : kExitFailure;
}
