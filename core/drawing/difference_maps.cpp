/*
 * Draws difference pictures of two images of equal shape in four modes. Abs scales each colour
 * sample's difference, heat scales each pixel's root sum of squares through viridis, lsb sets one
 * bit plane of each image and their disagreement side by side, and ssim maps local SSIM to grey. A
 * DiffDrawer holds the scaling state, and its calls must come in order. For abs and heat the
 * largest difference is first gathered band by band on per-thread copies and merged. Fix then
 * turns it into gain, scale and PNG text, and only then are rows drawn; DrawWhole keeps this
 * order.
 */
#include "drawing/difference_maps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "system/error.h"
#include "system/parallel_tasks.h"
#include "measures/ssim.h"
#include "measures/standard_metrics.h"
#include "drawing/viridis.h"

namespace {

// Rgb and Rgba have three colour channels and every other layout has one; any further sample of a
// pixel is skipped by the loops below.
int ColourChannels(ChannelLayout layout) {
    return layout == ChannelLayout::Rgb || layout == ChannelLayout::Rgba ? 3 : 1;
}

// Gives the shortest text that reads back as the same double, or "?" if to_chars fails.
std::string Shortest(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// The loops below run over `pixels` pixels of c interleaved samples, of
// which the first cc are colour.
struct Span {
    size_t pixels, c, cc;
};

// The largest |difference| of a sample, when every sample is a colour
// sample: one flat loop the compiler vectorises.
template <class T>
uint32_t LargestSample(const T* x, const T* y, size_t samples) {
    // Differences are taken in int32_t, so 16-bit samples (0 to 65535) cannot wrap, and their
    // absolute value always fits uint32_t.
    uint32_t largest = 0;
    for (size_t i = 0; i < samples; ++i) {
        const int32_t d = static_cast<int32_t>(x[i]) - static_cast<int32_t>(y[i]);
        largest = std::max(largest, static_cast<uint32_t>(d < 0 ? -d : d));
    }
    return largest;
}

// Sums of a pixel's squared differences: 32 bits hold three 8-bit ones.
template <class T>
using SquareSum = std::conditional_t<sizeof(T) == 1, uint32_t, uint64_t>;

// The layouts' channel counts as constants, so the loops below vectorise.
template <class Body>
void WithChannels(Span s, const Body& body) {
    // cc is never above c and c is at most 4, so c * 8 + cc tells each pair apart (rgba is 4 * 8 +
    // 3 = 35); any pair not listed takes the four-channel, three-colour case.
    switch (s.c * 8 + s.cc) {
        case 1 * 8 + 1: return body(std::integral_constant<size_t, 1>{}, std::integral_constant<size_t, 1>{});
        case 2 * 8 + 1: return body(std::integral_constant<size_t, 2>{}, std::integral_constant<size_t, 1>{});
        case 3 * 8 + 3: return body(std::integral_constant<size_t, 3>{}, std::integral_constant<size_t, 3>{});
        default: return body(std::integral_constant<size_t, 4>{}, std::integral_constant<size_t, 3>{});
    }
}

// Folds a band into both running maxima: largestSample keeps the biggest |d| of any colour sample,
// largestSquares the biggest sum of squares of one pixel, which heat uses.
template <class T>
void Largest(const T* x, const T* y, Span s, uint32_t& largestSample, uint64_t& largestSquares) {
    WithChannels(s, [&](auto c, auto cc) {
        uint32_t sample = largestSample;
        SquareSum<T> squares = 0;
        for (size_t p = 0; p < s.pixels; ++p) {
            SquareSum<T> sum = 0;
            for (size_t ch = 0; ch < cc; ++ch) {
                const int32_t d = static_cast<int32_t>(x[p * c + ch]) - static_cast<int32_t>(y[p * c + ch]);
                const uint32_t ad = static_cast<uint32_t>(d < 0 ? -d : d);
                sample = std::max(sample, ad);
                // For 16 bits one square (65535 squared is about 4.29e9) still fits 32 bits but
                // three do not, hence the 64-bit SquareSum.
                sum += static_cast<SquareSum<T>>(ad) * ad;
            }
            squares = std::max(squares, sum);
        }
        largestSample = sample;
        // The band's largest is kept in SquareSum<T> inside the loop and only widened when merged.
        largestSquares = std::max<uint64_t>(largestSquares, squares);
    });
}

// abs: out = min(255, round(|d| * scale)), halves up.
template <class T>
void DrawAbs(const T* x, const T* y, Span s, double scale, uint8_t* o) {
    // An 8-bit |d| is at most 255, so a 256-entry table replaces a floor per sample.
    if constexpr (sizeof(T) == 1) {
        uint8_t table[256];
        // With scale 2.0, d = 100 gives floor(200.5) = 200 and d = 128 gives 256.5, capped to 255.
        // The output holds cc samples a pixel, the input c.
        for (int d = 0; d < 256; ++d) table[d] = static_cast<uint8_t>(std::min(255.0, std::floor(d * scale + 0.5)));
        for (size_t p = 0; p < s.pixels; ++p)
            for (size_t ch = 0; ch < s.cc; ++ch) {
                const int d = static_cast<int>(x[p * s.c + ch]) - static_cast<int>(y[p * s.c + ch]);
                o[p * s.cc + ch] = table[d < 0 ? -d : d];
            }
    } else {
        // 16-bit differences reach 65535, so each is computed rather than tabled.
        for (size_t p = 0; p < s.pixels; ++p)
            for (size_t ch = 0; ch < s.cc; ++ch) {
                const int d = static_cast<int>(x[p * s.c + ch]) - static_cast<int>(y[p * s.c + ch]);
                o[p * s.cc + ch] = static_cast<uint8_t>(std::min(255.0, std::floor((d < 0 ? -d : d) * scale + 0.5)));
            }
    }
}

// heat: colour index min(255, round(sqrt(sum of d^2) * scale)), halves up.
uint8_t HeatIndex(uint64_t sum, double scale) {
    // With scale 10, a sum of 25 gives sqrt 5, then 50.5, and index 50.
    return sum == 0 ? 0
                    : static_cast<uint8_t>(std::min(255.0, std::floor(std::sqrt(static_cast<double>(sum)) * scale + 0.5)));
}

// `table`, when given, holds HeatIndex of every sum the samples can make.
template <class T>
void DrawHeat(const T* x, const T* y, Span s, double scale, const std::vector<uint8_t>& table, uint8_t* o) {
    // The output always has three bytes a pixel, the viridis colour, whatever the input layout.
    WithChannels(s, [&](auto c, auto cc) {
        for (size_t p = 0; p < s.pixels; ++p) {
            SquareSum<T> sum = 0;
            for (size_t ch = 0; ch < cc; ++ch) {
                const int32_t d = static_cast<int32_t>(x[p * c + ch]) - static_cast<int32_t>(y[p * c + ch]);
                // Widened to int64_t before squaring, so 65535 squared cannot overflow int32_t; an
                // 8-bit sum stays at most 3 * 255 * 255, the last index of the table.
                sum += static_cast<SquareSum<T>>(static_cast<int64_t>(d) * d);
            }
            // Fix builds the table only for 8-bit samples, so 16-bit pixels take HeatIndex each
            // time.
            const uint8_t index = table.empty() ? HeatIndex(sum, scale) : table[sum];
            const auto& colour = kViridis[index];
            o[p * 3] = colour[0];
            o[p * 3 + 1] = colour[1];
            o[p * 3 + 2] = colour[2];
        }
    });
}

// lsb: three panels side by side, each sample's bit as 0 or 255.
template <class T>
void DrawPlanes(const T* x, const T* y, size_t width, size_t rows, size_t c, size_t cc, int plane, uint8_t* out) {
    // An output row is three panels of width pixels with cc samples each: width 10 in rgb gives 90
    // bytes.
    const size_t outRow = 3 * width * cc;
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* o = out + r * outRow;
        for (size_t px = 0; px < width; ++px)
            for (size_t ch = 0; ch < cc; ++ch) {
                // Panels run original, manipulated, then where the bits differ.
                const size_t i = (r * width + px) * c + ch;
                const unsigned bitA = (static_cast<unsigned>(x[i]) >> plane) & 1u;
                const unsigned bitB = (static_cast<unsigned>(y[i]) >> plane) & 1u;
                o[px * cc + ch] = bitA ? 255 : 0;
                o[(width + px) * cc + ch] = bitB ? 255 : 0;
                o[(2 * width + px) * cc + ch] = bitA != bitB ? 255 : 0;
            }
    }
}

// resize value-initialises the 8-bit samples, so the picture starts all zero.
Image OutputImage(int32_t width, int32_t height, ChannelLayout layout) {
    Image out;
    out.width = width;
    out.height = height;
    out.layout = layout;
    out.samples8.resize(out.SampleCount());
    return out;
}

// The drawer serves only for Fix's description and scaleMax; the picture comes from SsimMap's
// per-pixel floats turned into grey bytes.
DiffMap SsimPicture(const ImageView& a, const ImageView& b, const DiffOptions& options) {
    DiffDrawer drawer(a, options);
    drawer.Fix();
    DiffMap map = drawer.Map();
    const std::vector<float> ssim = SsimMap(a, b, options.threads);
    map.image = OutputImage(a.width, a.height, ChannelLayout::Grey);
    for (size_t i = 0; i < ssim.size(); ++i) map.image.samples8[i] = SsimByte(ssim[i]);
    return map;
}

}  // namespace

// Only the shape is kept, not the sample pointer, so a drawer can be copied per thread and outlive
// its inputs; the description starts with Software and Title.
DiffDrawer::DiffDrawer(const ImageView& shape, const DiffOptions& options) : options_(options) {
    shape_.width = shape.width;
    shape_.height = shape.height;
    shape_.layout = shape.layout;
    shape_.bitDepth = shape.bitDepth;
    shape_.peak = shape.peak;
    map_.description = {{"Software", "citra"}, {"Title", std::string("citra diff ") + DiffModeName(options.mode)}};
}

// Lsb and ssim draw without scaling, so they skip the pass over the largest difference.
bool DiffDrawer::NeedsLargest() const {
    return options_.mode == DiffMode::Abs || options_.mode == DiffMode::Heat;
}

// Adds `rows` whole rows starting at the given pointers to this drawer's maxima; calls on
// successive bands accumulate.
void DiffDrawer::AddToLargest(const void* original, const void* manipulated, size_t rows) {
    const Span s{rows * static_cast<size_t>(shape_.width), static_cast<size_t>(shape_.Channels()),
                 static_cast<size_t>(ColourChannels(shape_.layout))};
    // abs needs only the largest sample difference.
    if (options_.mode == DiffMode::Abs && s.c == s.cc) {
        // Without an extra sample (c == cc) the band is one flat run of samples; largestSquares_
        // is left alone, as abs never reads it.
        const uint32_t largest =
            shape_.bitDepth == 16
                ? LargestSample(static_cast<const uint16_t*>(original), static_cast<const uint16_t*>(manipulated),
                                s.pixels * s.c)
                : LargestSample(static_cast<const uint8_t*>(original), static_cast<const uint8_t*>(manipulated),
                                s.pixels * s.c);
        largestSample_ = std::max(largestSample_, largest);
        return;
    }
    // Otherwise each pixel is visited, updating both maxima.
    if (shape_.bitDepth == 16)
        Largest(static_cast<const uint16_t*>(original), static_cast<const uint16_t*>(manipulated), s, largestSample_,
                largestSquares_);
    else
        Largest(static_cast<const uint8_t*>(original), static_cast<const uint8_t*>(manipulated), s, largestSample_,
                largestSquares_);
}

// Taking the maximum makes merging independent of which thread drew which band.
void DiffDrawer::TakeLargest(const DiffDrawer& other) {
    largestSample_ = std::max(largestSample_, other.largestSample_);
    largestSquares_ = std::max(largestSquares_, other.largestSquares_);
}

// Clamps to 0 to 1 and rounds: 0.5 gives 127.5, rounded to 128; negative values give 0.
uint8_t SsimByte(float ssim) { return static_cast<uint8_t>(std::lround(std::clamp(ssim, 0.0f, 1.0f) * 255.0f)); }

// Must run after every AddToLargest and before DrawRows: it sets scale_ and heatIndex_ and appends
// the description entries.
void DiffDrawer::Fix() {
    if (options_.mode == DiffMode::Ssim) {
        map_.scaleMax = 1;
        map_.description.emplace_back("Description", "Local SSIM (Gaussian window, sigma 1.5): 0 or below black, "
                                                     "1 white; the 5-pixel border repeats its nearest pixel");
        return;
    }
    if (options_.mode == DiffMode::Lsb) {
        map_.description.emplace_back("Description", "Bit plane " + std::to_string(options_.plane) +
                                                         " of the original, of the manipulated image and where they "
                                                         "differ, side by side: bit 0 black, bit 1 white");
        return;
    }
    const bool heat = options_.mode == DiffMode::Heat;
    const double peak = static_cast<double>(shape_.peak);
    // Heat measures the largest pixel magnitude, sqrt of the largest sum of squares; abs the
    // largest single sample difference.
    map_.largest = heat ? std::sqrt(static_cast<double>(largestSquares_)) : largestSample_;
    // A given gain wins; otherwise the largest difference is stretched to peak, and with no
    // difference at all the gain is 1. Example: peak 255, largest 51 gives gain 5, scaleMax 51 and
    // scale_ 5, so a difference of 51 draws 255.
    map_.gain = options_.gain ? *options_.gain : map_.largest > 0 ? peak / map_.largest : 1.0;
    map_.scaleMax = peak / map_.gain;
    scale_ = 255.0 / map_.scaleMax;
    // 8-bit rgb sums run 0 to 195075, so the table has 195076 entries; grey has 65026.
    if (heat && shape_.bitDepth == 8) {
        const uint64_t sums = static_cast<uint64_t>(ColourChannels(shape_.layout)) * 255 * 255 + 1;
        // HeatIndex never falls as the sum grows: each index's run of sums is
        // found by bisection and filled, rather than a square root per sum.
        heatIndex_.resize(sums);
        uint64_t from = 0;
        for (unsigned index = 0; from < sums; ++index) {
            // Bisection over [from, sums) finds the first sum whose index exceeds `index`; [from,
            // low) then gets `index`, and an index that HeatIndex skips leaves an empty run.
            uint64_t low = from, high = sums;  // the first sum past this index
            while (low < high) {
                const uint64_t middle = low + (high - low) / 2;
                if (HeatIndex(middle, scale_) > index) high = middle; else low = middle + 1;
            }
            std::fill(heatIndex_.begin() + static_cast<ptrdiff_t>(from), heatIndex_.begin() + static_cast<ptrdiff_t>(low),
                      static_cast<uint8_t>(index));
            from = low;
        }
    }
    if (heat)
        map_.description.emplace_back(
            "Description", "Difference magnitude sqrt(sum of squared colour-sample differences) through the viridis "
                           "colour map: 0 dark purple, " + Shortest(map_.scaleMax) + " and above yellow; largest " +
                               Shortest(map_.largest));
    else
        map_.description.emplace_back("Description", "Absolute difference of each colour sample: 0 black, " +
                                                         Shortest(map_.scaleMax) + " and above white; largest " +
                                                         Shortest(map_.largest));
    // The same numbers as separate keys, for reading without parsing the description.
    map_.description.emplace_back("citra.gain", Shortest(map_.gain));
    map_.description.emplace_back("citra.scale_max", Shortest(map_.scaleMax));
    map_.description.emplace_back("citra.largest", Shortest(map_.largest));
}

// Draws `rows` consecutive input rows into packed output rows; it is const, so worker threads can
// share one drawer after Fix.
void DiffDrawer::DrawRows(const void* original, const void* manipulated, size_t rows, uint8_t* out) const {
    const size_t width = static_cast<size_t>(shape_.width);
    const size_t c = static_cast<size_t>(shape_.Channels());
    const size_t cc = static_cast<size_t>(ColourChannels(shape_.layout));
    const Span s{rows * width, c, cc};
    const bool wide = shape_.bitDepth == 16;
    const auto* a8 = static_cast<const uint8_t*>(original);
    const auto* b8 = static_cast<const uint8_t*>(manipulated);
    const auto* a16 = static_cast<const uint16_t*>(original);
    const auto* b16 = static_cast<const uint16_t*>(manipulated);
    switch (options_.mode) {
    case DiffMode::Abs:
        if (wide) DrawAbs(a16, b16, s, scale_, out);
        else DrawAbs(a8, b8, s, scale_, out);
        break;
    case DiffMode::Heat:
        if (wide) DrawHeat(a16, b16, s, scale_, heatIndex_, out);
        else DrawHeat(a8, b8, s, scale_, heatIndex_, out);
        break;
    case DiffMode::Lsb:
        if (wide) DrawPlanes(a16, b16, width, rows, c, cc, options_.plane, out);
        else DrawPlanes(a8, b8, width, rows, c, cc, options_.plane, out);
        break;
    // Ssim needs whole-image windows, so nothing is drawn here.
    case DiffMode::Ssim:
        break;  // drawn from the whole images by MakeDiffMap
    }
}

void DiffDrawer::DrawWhole(const ImageView& original, const ImageView& manipulated, unsigned threads, uint8_t* out,
                           size_t stride) {
    // A band of rows is read at inputRowBytes per row, with two bytes a sample above 8 bits.
    const size_t height = static_cast<size_t>(original.height);
    const size_t inputRowBytes = static_cast<size_t>(original.width) * static_cast<size_t>(original.Channels()) *
                                 (original.bitDepth > 8 ? 2u : 1u);
    // Bands of about 4 MiB of one input, at least eight of them, so that two
    // threads share even a small picture and the last band is never long.
    const size_t bandRows = std::min(std::max<size_t>(1, (size_t{4} << 20) / std::max<size_t>(inputRowBytes, 1)),
                                     std::max<size_t>(1, (height + 7) / 8));
    // Example: 1000 x 1000 rgb 8-bit rows of 3000 bytes allow 1398 rows in 4 MiB, but (1000 + 7) /
    // 8 = 125 is smaller, giving 8 bands of 125; a height of 5 gives 5 bands of one row.
    const size_t bands = (height + bandRows - 1) / bandRows;
    const unsigned workers = ThreadsToUse(threads);
    const auto* a = static_cast<const uint8_t*>(original.samples);
    const auto* b = static_cast<const uint8_t*>(manipulated.samples);
    // Each task gets its worker number and band; the last band takes only the rows left, height -
    // first.
    const auto eachBand = [&](const auto& use) {
        RunTasks(bands, workers, [&](unsigned worker, size_t band) {
            const size_t first = band * bandRows;
            use(worker, first, std::min(bandRows, height - first));
        });
    };
    if (NeedsLargest()) {
        // One drawer a thread, their largest differences taken together.
        std::vector<DiffDrawer> measured(std::min<size_t>(workers, bands), *this);
        eachBand([&](unsigned worker, size_t first, size_t count) {
            measured[worker].AddToLargest(a + first * inputRowBytes, b + first * inputRowBytes, count);
        });
        for (const DiffDrawer& drawer : measured) TakeLargest(drawer);
    }
    // Scaling depends on the whole image, so Fix waits until every band has been measured.
    Fix();
    eachBand([&](unsigned, size_t first, size_t count) {
        // Rows are drawn one at a time so that output rows can sit `stride` bytes apart, wider
        // than OutputRowBytes.
        for (size_t y = first; y < first + count; ++y)
            DrawRows(a + y * inputRowBytes, b + y * inputRowBytes, 1, out + y * stride);
    });
}

// Lsb puts three panels side by side, so its picture is three times as wide.
int32_t DiffDrawer::OutputWidth() const { return options_.mode == DiffMode::Lsb ? 3 * shape_.width : shape_.width; }

// Heat is always colour and ssim always grey; abs and lsb follow the input's colour channels and
// drop any extra sample.
ChannelLayout DiffDrawer::OutputLayout() const {
    if (options_.mode == DiffMode::Heat) return ChannelLayout::Rgb;
    if (options_.mode == DiffMode::Ssim) return ChannelLayout::Grey;
    return ColourChannels(shape_.layout) == 3 ? ChannelLayout::Rgb : ChannelLayout::Grey;
}

size_t DiffDrawer::OutputRowBytes() const {
    return static_cast<size_t>(OutputWidth()) * static_cast<size_t>(ChannelCount(OutputLayout()));
}

const char* DiffModeName(DiffMode mode) {
    switch (mode) {
    case DiffMode::Abs: return "abs";
    case DiffMode::Heat: return "heat";
    case DiffMode::Lsb: return "lsb";
    case DiffMode::Ssim: return "ssim";
    }
    // A value outside the four modes falls back to "abs".
    return "abs";
}

// Only an exact match of one of the four names gives a mode; anything else gives nullopt.
std::optional<DiffMode> DiffModeFromName(const std::string& name) {
    for (const DiffMode mode : {DiffMode::Abs, DiffMode::Heat, DiffMode::Lsb, DiffMode::Ssim})
        if (name == DiffModeName(mode)) return mode;
    return std::nullopt;
}

// Checks run in order: the pair itself, then for lsb the plane, which must lie in 0 to bitDepth -
// 1 (0 to 7 for 8 bits), then ssim's own check.
std::optional<std::string> DiffRefusal(const ImageView& original, const ImageView& manipulated, const DiffOptions& options) {
    if (auto refusal = StandardPairRefusal(original, manipulated)) return refusal;
    if (options.mode == DiffMode::Lsb && (options.plane < 0 || options.plane >= original.bitDepth))
        return "Bit plane " + std::to_string(options.plane) + " does not exist in " +
               std::to_string(original.bitDepth) + "-bit samples (planes 0 to " +
               std::to_string(original.bitDepth - 1) + ")";
    if (options.mode == DiffMode::Ssim) return SsimRefusal(original);
    return std::nullopt;
}

DiffMap MakeDiffMap(const ImageView& original, const ImageView& manipulated, const DiffOptions& options) {
    if (auto refusal = DiffRefusal(original, manipulated, options)) throw CitraError(*refusal, ErrorKind::Refused);
    try {
        if (options.mode == DiffMode::Ssim) return SsimPicture(original, manipulated, options);
        DiffDrawer drawer(original, options);
        Image image = OutputImage(drawer.OutputWidth(), original.height, drawer.OutputLayout());
        // The whole picture is held in memory with tightly packed rows, at OutputRowBytes apart.
        drawer.DrawWhole(original, manipulated, options.threads, image.samples8.data(), drawer.OutputRowBytes());
        DiffMap map = drawer.Map();
        map.image = std::move(image);
        return map;
    } catch (const std::bad_alloc&) {
        throw CitraError("out of memory", ErrorKind::OutOfMemory);
    }
}
