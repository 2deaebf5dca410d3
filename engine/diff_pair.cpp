#include "diff_pair.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "measures/bitmap_ssim.h"
#include "decoded_pairs.h"
#include "drawing/diff_png.h"
#include "system/error.h"
#include "pair_plan.h"
#include "drawing/png_writer.h"
#include "measures/ssim.h"

namespace {

bool Raised(const std::atomic<bool>* stop) { return stop && stop->load(); }

// The abs, heat or lsb picture of two 24-bit bitmaps from bands of about
// 1 MiB: read twice for abs and heat (the largest difference first).
void DrawBands(BitmapFileStream& original, BitmapFileStream& manipulated, DiffDrawer& drawer,
               PngRowEncoder& encoder, const PngRowEncoder::Sink& sink) {
    const size_t width = static_cast<size_t>(original.Width()), height = static_cast<size_t>(original.Height());
    const size_t bandRows = std::max<size_t>(1, (size_t{1} << 20) / (width * 3));
    std::vector<uint8_t> rowsA(bandRows * width * 3), rowsB(bandRows * width * 3);
    std::vector<uint8_t> out(bandRows * drawer.OutputRowBytes());
    const auto eachBand = [&](const auto& use) {
        BitmapRgbRows readA(original), readB(manipulated);
        for (size_t first = 0; first < height; first += bandRows) {
            const size_t count = std::min(bandRows, height - first);
            readA.Read(first, count, rowsA.data());
            readB.Read(first, count, rowsB.data());
            use(count);
        }
    };
    if (drawer.NeedsLargest())
        eachBand([&](size_t count) { drawer.AddToLargest(rowsA.data(), rowsB.data(), count); });
    drawer.Fix();
    encoder.Start(drawer.OutputWidth(), original.Height(), drawer.OutputLayout(), drawer.Map().description,
                  kDifferencePng, sink);
    eachBand([&](size_t count) {
        drawer.DrawRows(rowsA.data(), rowsB.data(), count, out.data());
        for (size_t i = 0; i < count; ++i) encoder.Row(out.data() + i * drawer.OutputRowBytes());
    });
}

// The ssim picture of two 24-bit bitmaps: the local SSIM of each pixel from
// the rows as compare's SSIM reads them; only the map (4 bytes a pixel,
// never zero-filled first) is held.
void DrawSsim(BitmapFileStream& original, BitmapFileStream& manipulated, DiffDrawer& drawer, PngRowEncoder& encoder,
              unsigned threads, const PngRowEncoder::Sink& sink) {
    const size_t width = static_cast<size_t>(original.Width()), height = static_cast<size_t>(original.Height());
    const std::unique_ptr<float[]> ssim(new float[width * height]);
    BitmapRgbRows readA(original), readB(manipulated);
    ChannelSsimByRows(readA, readB, width, height, 3, 255, threads, 0, ssim.get(), 3);
    FillSsimMapBorder(ssim.get(), width, height);
    drawer.Fix();
    encoder.Start(original.Width(), original.Height(), ChannelLayout::Grey, drawer.Map().description, kDifferencePng,
                  sink);
    std::vector<uint8_t> row(width);
    for (size_t r = 0; r < height; ++r) {
        for (size_t x = 0; x < width; ++x) row[x] = SsimByte(ssim[r * width + x]);
        encoder.Row(row.data());
    }
}

// Whether the pair is drawn band by band: a pair the plan streams, in a
// mode drawn from bands, with every pixel in both files. Any other is
// decoded whole, so a pair the desktop program refuses is refused with the
// decoders' message, as for every other format, and a file that lacks
// pixels by the decoder, naming what it lacks.
bool DrawnFromBands(const PairPlan& plan, const DiffOptions& options) {
    if ((options.mode == DiffMode::Lsb && options.plane >= 8) || !StreamsAsDesktop(plan)) return false;
    if (options.mode == DiffMode::Ssim && SsimRefusal(plan.original->Width(), plan.original->Height()))
        return false;
    return !MissingPixelData(plan.original->Layout()) && !MissingPixelData(plan.manipulated->Layout());
}

DiffMap StreamedPicture(PairPlan& plan, const DiffOptions& options, const DiffSink& sink) {
    BitmapFileStream& original = *plan.original;
    BitmapFileStream& manipulated = *plan.manipulated;
    Image shape;
    shape.width = original.Width();
    shape.height = original.Height();
    DiffDrawer drawer(shape, options);
    PngRowEncoder encoder;
    if (options.mode == DiffMode::Ssim)
        DrawSsim(original, manipulated, drawer, encoder, options.threads, sink);
    else
        DrawBands(original, manipulated, drawer, encoder, sink);
    original.ThrowIfChanged();
    manipulated.ThrowIfChanged();
    encoder.Finish();
    DiffMap map = drawer.Map();
    map.image.width = drawer.OutputWidth();
    map.image.height = shape.height;
    return map;
}

// The decoded images go before the compression.
std::optional<DiffMap> DecodedPicture(const std::string& originalPath, const std::string& manipulatedPath,
                                      const DiffOptions& options, const DiffSink& sink,
                                      const std::atomic<bool>* stop) {
    static_assert(!kDifferencePng.filtered, "difference pictures are written unfiltered");
    DiffMap map;
    PngRows rows;
    {
        const auto [original, manipulated] = DecodeBoth(originalPath, manipulatedPath, options.threads);
        if (Raised(stop)) return std::nullopt;
        rows = DrawDiffRows(original, manipulated, options, map);
    }
    if (Raised(stop)) return std::nullopt;
    const std::string png = EncodePngRows(rows, map.description, kDifferencePng.level);
    if (Raised(stop)) return std::nullopt;
    if (!sink(reinterpret_cast<const uint8_t*>(png.data()), png.size()))
        throw CitraError("the picture could not be written", ErrorKind::InputOutput);
    return map;
}

}  // namespace

std::optional<DiffMap> DiffFilePair(const std::string& originalPath, const std::string& manipulatedPath,
                                    const DiffOptions& options, const DiffSink& sink,
                                    const std::atomic<bool>* stop) {
    PairPlan plan = PlanPair(originalPath, manipulatedPath);
    if (DrawnFromBands(plan, options)) return StreamedPicture(plan, options, sink);
    return DecodedPicture(originalPath, manipulatedPath, options, sink, stop);
}
