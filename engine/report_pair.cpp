/*
 * Builds one report entry from a listed pair: the pair is decoded once, and the comparison, the
 * measure and the pictures all come from those two images. A listing error fails both results at
 * once. If decoding fails or StandardPairRefusal refuses the images, the pair is failed outright
 * or, for names FallsBackToDesktop accepts, compared through ComparePlannedPair with no loaded
 * original. Failures while drawing go to pictureError and leave the numbers in place.
 */
#include "report_pair.h"

#include <new>
#include <tuple>

#include "attempt.h"
#include "decoded_pairs.h"
#include "drawing/difference_maps.h"
#include "system/error.h"
#include "file_pair.h"
#include "drawing/histogram_plot.h"
#include "drawing/jpeg_writer.h"
#include "measures/measure.h"
#include "pair_plan.h"
#include "measures/sample_histogram.h"
#include "svg_canvas.h"
#include "drawing/thumbnail.h"

namespace {

constexpr int kJpegQuality = 75;

std::string JpegThumbnail(const Image& image) {
    return EncodeJpeg(Thumbnail(image, kReportPictureWidth, kReportPictureHeight), kJpegQuality);
}

// The overlaid histograms of both images as an <svg> element.
std::string HistogramsElement(const Image& original, const Image& manipulated) {
    const PlotSeries first{"original", CountSamples(original, DefaultBins(original.peak))};
    const PlotSeries second{"manipulated", CountSamples(manipulated, DefaultBins(manipulated.peak))};
    const PlotSize size = HistogramPlotSize(true);
    SvgCanvas canvas(size.width, size.height, 0);  // whole pixels: small enough for a thousand pairs
    DrawHistogramPlot(canvas, first, second);
    return canvas.Element();
}

// Thumbnails, heat map and histograms of a pair, from its decoded images.
void DrawPictures(ReportPair& pair, const Image& original, const Image& manipulated, unsigned threads) {
    // The pictures are filled in order, so a failure part way keeps those already made; only
    // CitraError and bad_alloc are caught here.
    try {
        pair.originalPicture = JpegThumbnail(original);
        pair.manipulatedPicture = JpegThumbnail(manipulated);
        DiffOptions heat;
        heat.mode = DiffMode::Heat;
        heat.threads = threads;
        const DiffMap map = MakeDiffMap(original, manipulated, heat);
        pair.heatScaleMax = map.scaleMax;
        pair.heatMap = JpegThumbnail(map.image);
        pair.histograms = HistogramsElement(original, manipulated);
    } catch (const CitraError& error) {
        pair.pictureError = error.what();
    } catch (const std::bad_alloc&) {
        pair.pictureError = text::kOutOfMemory;
    }
}

}  // namespace

ReportPair ReportOnePair(const ListedPair& listed, StreamBuffers& buffers, unsigned threads, bool detect) {
    ReportPair pair;
    pair.result.original = listed.original;
    pair.result.manipulated = listed.manipulated;
    pair.measure.original = listed.original;
    pair.measure.manipulated = listed.manipulated;
    pair.measure.group = listed.group;
    // Sets the same reason on both results and returns the pair, so each failing branch can end
    // with return fail(...).
    const auto fail = [&](const Failure& reason) {
        SetFailure(pair.result, reason);
        SetFailure(pair.measure, reason);
        return pair;
    };
    if (listed.error) return fail(*FailureOf(listed));
    Image original, manipulated;
    std::optional<Failure> failure = AttemptStep([&] {
        std::tie(original, manipulated) = DecodeBoth(listed.original, listed.manipulated, threads);
        // A refusal is thrown as a Refused error so that it takes the same path as a decoding
        // failure.
        if (const auto refusal = StandardPairRefusal(original, manipulated))
            throw CitraError(*refusal, ErrorKind::Refused);
    });
    if (failure) {
        if (!FallsBackToDesktop(listed.original, listed.manipulated)) return fail(*failure);
        // With no loaded original, ComparePlannedPair reads both files band by band through this
        // worker's buffers.
        pair.result = ComparePlannedPair(listed, nullptr, buffers, StandardOptions{false, threads});
        // The measure takes the desktop comparison's failure if there is one, else the decoding
        // failure: there are no decoded images to measure either way.
        SetFailure(pair.measure, pair.result.error ? FailureOf(pair.result) : failure);
        // When the desktop comparison succeeds, its numbers stand and the decoding failure only
        // explains the missing pictures.
        if (!pair.result.error) pair.pictureError = failure->message;
        return pair;
    }
    // The desktop numbers come from the images already decoded, not from a second read of the
    // files.
    SetDesktopNumbers(pair.result, original, manipulated);
    // A failure in the metrics or in detection fails only the measure; the comparison stays and
    // the pictures are still drawn.
    SetFailure(pair.measure, AttemptStep([&] {
        pair.measure.metrics = ComputeMeasure(original, manipulated, MeasureOptions{true, threads});
        if (detect) pair.measure.detection = DetectPair(original, manipulated, threads);
    }));
    DrawPictures(pair, original, manipulated, threads);
    return pair;
}
