#include "report_command.h"

#include <ctime>
#include <new>
#include <thread>
#include <tuple>

#include "attempt.h"
#include "batch_command.h"
#include "decoded_pairs.h"
#include "drawing/difference_maps.h"
#include "system/error.h"
#include "exit_codes.h"
#include "histogram_plot.h"
#include "interrupt.h"
#include "drawing/jpeg_writer.h"
#include "measures/measure.h"
#include "measure_summary.h"
#include "file_pair.h"
#include "pair_plan.h"
#include "pair_runner_list.h"
#include "system/worker_count.h"
#include "progress.h"
#include "report_html.h"
#include "measures/sample_histogram.h"
#include "svg_canvas.h"
#include "texts.h"
#include "drawing/thumbnail.h"
#include "whole_file.h"

namespace {

constexpr int kJpegQuality = 75;

// Thumbnails, heat map and histograms of a pair, from its decoded images.
void DrawPictures(ReportPair& pair, const DecodedImages& images, unsigned threads) {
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
    const auto fail = [&](const std::string& reason) {
        pair.result.error = reason;
        pair.measure.error = reason;
        return pair;
    };
    if (listed.error) return fail(*listed.error);
    const Route route = RouteByNames(listed.original, listed.manipulated);
    DecodedImages images;
    std::optional<std::string> failure = Attempt([&] {
        std::tie(images.original, images.manipulated) = DecodeBoth(listed.original, listed.manipulated, threads);
        if (const auto refusal = StandardPairRefusal(images.original, images.manipulated))
            throw CitraError(*refusal, ErrorKind::Refused);
    });
    if (failure) {
        if (route != Route::Desktop) return fail(*failure);
        pair.result = ComparePlannedPair(listed, nullptr, buffers, StandardOptions{false, threads});
        pair.measure.error = pair.result.error ? *pair.result.error : *failure;
        if (!pair.result.error) pair.pictureError = *failure;
        return pair;
    }
    SetDesktopNumbers(pair.result, images.original, images.manipulated);
    pair.measure.error = Attempt([&] {
        pair.measure.metrics = ComputeMeasure(images.original, images.manipulated, MeasureOptions{true, threads});
        if (detect) pair.measure.detection = DetectPair(images.original, images.manipulated, threads);
    });
    DrawPictures(pair, images, threads);
    return pair;
}

}  // namespace

namespace {

// Collects the pairs and writes the HTML file whole at the end: a stopped
// run leaves nothing under its name.
class ReportWriter {
public:
    using Result = ReportPair;
    static constexpr bool kStreams = false;
    static constexpr bool kSummaryFileFirst = false;
    static constexpr bool kWholeOrNothing = true;

    ReportWriter(const Options& options, std::span<const std::string> arguments)
        : output_(options.output), file_(options.output) {
        run_.detect = options.detect;
        run_.threads = options.jobs != 0 ? options.jobs : DefaultWorkerCount();
        run_.arguments.assign(arguments.begin(), arguments.end());
    }

    bool Open(std::ostream& err) {
        if (const auto reason = file_.Open()) {
            err << text::CannotWriteFile(output_, *reason) << std::flush;
            return false;
        }
        run_.version = VersionText();
        while (!run_.version.empty() && run_.version.back() == '\n') run_.version.pop_back();
        run_.created = IsoUtc(std::time(nullptr));
        return true;
    }
    bool Write(const ReportPair& pair) {
        if (pair.measure.error) ++failed_;
        summary_.Add(pair.measure);
        run_.pairs.push_back(pair);
        return !pair.measure.error;
    }
    bool Commit(std::ostream& out, std::ostream& err) {
        run_.summary = summary_.Build();
        if (const auto reason = file_.Commit(ReportHtml(run_))) {
            err << text::CannotWriteFile(output_, *reason) << std::flush;
            return false;
        }
        out << text::ReportWritten(output_, run_.pairs.size(), failed_) << '\n';
        return true;
    }

private:
    std::string output_;
    PendingFile file_;
    ReportRun run_;
    MeasureSummaryBuilder summary_;
    size_t failed_ = 0;
};

}  // namespace

int RunReport(const Options& options, std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
              Terminals terminals) {
    const bool detect = options.detect;
    const ItemJob<ListedPair, ReportPair> job{[detect](const ListedPair& pair, unsigned threads, StreamBuffers& buffers) {
        return ReportOnePair(pair, buffers, threads, detect);
    }};
    ReportWriter writer(options, arguments);
    return RunBatchCommand(options, job, writer, out, err, terminals);
}
