/*
 * Checks for fuzz targets on arbitrary bytes, each returning the first failed check as words, or
 * nothing. CheckLoad hands the bytes to the desktop loader as five extensions and checks its
 * messages, what a failed load leaves, and a loaded bitmap's rows, histogram and comparison with
 * itself. CheckStreamedCompare takes six control bytes for a band size and a mode, makes a pair
 * from the rest, and requires the streamed comparison to match the loaded one bit for bit. It then
 * checks the banded histogram and the field's metrics. CheckReadImage checks ReadImage's images as
 * five extensions against its owned decoder.
 */
#include "fuzz_checks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <span>
#include <vector>

#include "measures/bitmap_ssim.h"
#include "system/error.h"
#include "formats/formats.h"
#include "desktop/histogram.h"
#include "measures/histogram_stream.h"
#include "formats/image_reader.h"
#include "system/input_file.h"
#include "system/little_endian.h"
#include "desktop/metrics.h"
#include "desktop/picture.h"
#include "formats/picture_loader.h"
#include "measures/standard_metrics.h"
#include "measures/stream_compare.h"

namespace fuzz_checks {
namespace {

constexpr std::array<const char*, 5> kExtensions = {"bmp", "ico", "wmf", "emf", "jpg"};

// Rows are walked up to this many bytes; the histogram and the metrics only
// run on bitmaps no larger. Larger rasters take the same code paths.
constexpr size_t kMaxWalkedBytes = size_t{64} << 10;

// The only words a failed desktop load may give: four exact messages and two prefixes (rfind at 0
// tests a prefix). CheckLoad reports any other message.
bool IsLoaderMessage(const std::string& m) {
    return m == "Stream read error" || m == "Bitmap image is not valid" || m == "Icon image is not valid" ||
           m == "Metafile is not valid" || m.rfind("JPEG error #", 0) == 0 ||
           m.rfind("System Error.  Code: ", 0) == 0;
}

// Called only for a loaded Bitmap, so BitmapIfAny is not null here.
std::optional<std::string> CheckBitmap(Picture& picture) {
    const Bitmap& bitmap = *picture.BitmapIfAny();
    size_t walked = 0;
    unsigned sum = 0;
    // The limit is tested before each row, so the last row walked may pass it by up to one stride.
    for (int32_t row = 0; row < bitmap.Height() && walked <= kMaxWalkedBytes; ++row) {
        const auto bytes = bitmap.PixelRow(row);
        if (bytes.size() != bitmap.Stride()) {
            return "row of the wrong length";
        }
        // Touch the first and last byte: ASan sees a row outside the raster.
        if (!bytes.empty()) {
            sum += bytes.front() + bytes.back();
        }
        walked += bytes.size();
    }
    // The volatile store keeps the reads of the row ends from being optimised away.
    volatile unsigned sink = sum;
    (void)sink;

    // The histogram and the self-comparison run only on 24-bit rasters of at most 64 KiB.
    if (bitmap.BitsPerPixel() != 24 || bitmap.DataSize() > kMaxWalkedBytes) {
        return std::nullopt;
    }
    const ChannelHistogram histogram = ComputeChannelHistogram(picture);
    const int64_t pixels = int64_t{bitmap.Width()} * bitmap.Height();
    if (std::accumulate(histogram.Red.begin(), histogram.Red.end(), int64_t{0}) != pixels ||
        std::accumulate(histogram.Blue.begin(), histogram.Blue.end(), int64_t{0}) != pixels) {
        return "histogram does not count every pixel";
    }
    try {
        // A bitmap against itself must give an MSE of exactly 0; a CitraError is the pair's
        // refusal and passes.
        const QualityMetrics metrics = ComputeQualityMetrics(bitmap, bitmap);
        if (metrics.MSE != 0) {
            return "a bitmap differs from itself";
        }
    } catch (const CitraError&) {
        // A refusal of the pair is a message, not a fault.
    }
    return std::nullopt;
}

// What a comparison gave: its message, or its numbers.
struct Outcome {
    // Empty when the comparison succeeded; metrics then hold its numbers.
    std::string error;
    QualityMetrics metrics;
    StandardMetrics standard;  // of a streamed comparison that succeeded
};

bool Same(const Outcome& a, const Outcome& b) {
    // Compared as bit patterns, so two NaNs match while 0 and -0 do not. standard is left to
    // CheckStandard.
    return a.error == b.error && std::bit_cast<uint64_t>(a.metrics.MSE) == std::bit_cast<uint64_t>(b.metrics.MSE) &&
           std::bit_cast<uint64_t>(a.metrics.PSNR) == std::bit_cast<uint64_t>(b.metrics.PSNR);
}

std::string Describe(const Outcome& o) {
    if (!o.error.empty()) {
        return "\"" + o.error + "\"";
    }
    return "MSE " + std::to_string(o.metrics.MSE) + " PSNR " + std::to_string(o.metrics.PSNR);
}

void LoadBitmapBytes(Picture& picture, std::span<const uint8_t> bytes) {
    // Always as .bmp, read with the stream's block size.
    InputFile input(bytes, kStreamMaxBlockBytes);
    LoadPicture(picture, input, "bmp");
}

// The reference: both pictures loaded whole and compared by the desktop metrics. A throw from
// either load or from the metrics becomes the message.
Outcome Loaded(std::span<const uint8_t> original, std::span<const uint8_t> manipulated) {
    Outcome out;
    try {
        Picture a;
        Picture b;
        LoadBitmapBytes(a, original);
        LoadBitmapBytes(b, manipulated);
        out.metrics = ComputeQualityMetrics(*a.BitmapIfAny(), *b.BitmapIfAny());
    } catch (const CitraError& e) {
        out.error = e.what();
    }
    return out;
}

Outcome Streamed(std::span<const uint8_t> original, std::span<const uint8_t> manipulated, bool loadOriginal,
                 StreamBuffers& buffers) {
    Outcome out;
    try {
        // The two streamed routes: an original in memory against a manipulated stream, as
        // BatchOriginal::Compare does once loaded, or both as streams, as CompareFilesStreamed
        // does.
        if (loadOriginal) {
            Picture a;
            LoadBitmapBytes(a, original);
            BitmapFileStream b(manipulated, kStreamMaxBlockBytes);
            out.metrics = CompareWithStream(*a.BitmapIfAny(), b, buffers, &out.standard);
        } else {
            BitmapFileStream a(original, kStreamMaxBlockBytes);
            BitmapFileStream b(manipulated, kStreamMaxBlockBytes);
            out.metrics = CompareStreams(a, b, buffers, &out.standard);
        }
    } catch (const CitraError& e) {
        out.error = e.what();
    }
    return out;
}

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The field's metrics of a streamed pair against those of the two files
// decoded whole, and SSIM from rows read band by band against SSIM of the
// decoded images. Files ReadImage refuses (its limits are smaller) are left
// out.
std::optional<std::string> CheckStandard(std::span<const uint8_t> original, std::span<const uint8_t> manipulated,
                                         const StandardMetrics& streamed) {
    constexpr ImageLimits kLimits{.maxWidth = 1 << 12, .maxHeight = 1 << 12, .maxSampleBytes = kMaxWalkedBytes};
    Image a, b;
    try {
        a = ReadImage(original, "bmp", "fuzz", kLimits);
        b = ReadImage(manipulated, "bmp", "fuzz", kLimits);
    } catch (const CitraError&) {
        return std::nullopt;
    }
    const StandardMetrics whole = ComputeStandardMetrics(a, b, {.ssim = true, .threads = 1});
    // Totals first, bit for bit for the doubles and exact for the counts. A different channel
    // count stops the check before the loop indexes streamed.channels.
    if (!SameBits(whole.mse, streamed.mse) || !SameBits(whole.psnr, streamed.psnr) ||
        whole.changedSamples != streamed.changedSamples || whole.maxAbsDiff != streamed.maxAbsDiff ||
        whole.channels.size() != streamed.channels.size())
        return "the streamed field's metrics differ from those of the decoded pictures";
    for (size_t c = 0; c < whole.channels.size(); ++c)
        if (!SameBits(whole.channels[c].mse, streamed.channels[c].mse))
            return "the streamed MSE of channel " + whole.channels[c].name + " differs";
    if (!whole.ssim) return std::nullopt;
    BitmapFileStream first(original, kStreamMaxBlockBytes);
    BitmapFileStream second(manipulated, kStreamMaxBlockBytes);
    const std::vector<double> rows = BitmapPairSsim(first, second, 1);
    for (size_t c = 0; c < rows.size(); ++c)
        if (!SameBits(rows[c], *whole.channels[c].ssim))
            return "SSIM from rows differs in channel " + whole.channels[c].name;
    return std::nullopt;
}

// The histogram counted from the bytes band by band against the loaded
// picture's, for a picture that loads as a 24-bit bitmap.
std::optional<std::string> CheckStreamedHistogram(std::span<const uint8_t> bytes, size_t bandBytes) {
    ChannelHistogram loaded;
    try {
        Picture picture;
        LoadBitmapBytes(picture, bytes);
        // A picture the pair would refuse as an original is skipped, as is one that fails to load:
        // only what the load accepts is compared.
        if (PairRefusal(PairStep::Original, ShapeOf(picture), {})) return std::nullopt;
        loaded = ComputeChannelHistogram(picture);
    } catch (const CitraError&) {
        return std::nullopt;
    }
    try {
        BitmapFileStream stream(bytes, kStreamMaxBlockBytes);
        const ChannelHistogram streamed = ComputeChannelHistogramStreamed("fuzz", stream, bandBytes, 1);
        // Every channel and the peak must match exactly.
        if (streamed.Red != loaded.Red || streamed.Green != loaded.Green || streamed.Blue != loaded.Blue ||
            streamed.Peak != loaded.Peak)
            return "the histogram counted band by band differs from the loaded picture's";
    } catch (const CitraError& e) {
        // A throw where the load succeeded is reported with its words.
        return std::string("the histogram counted band by band failed where the load did not: ") + e.what();
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckLoad(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    for (const char* extension : kExtensions) {
        Picture picture;
        try {
            // Read with the load's block size, unlike the stream's in LoadBitmapBytes.
            InputFile input(bytes, kLoadMaxBlockBytes);
            LoadPicture(picture, input, extension);
        } catch (const CitraError& error) {
            // A failure must give a loader message and leave the picture Empty; the next extension
            // is then tried.
            if (!IsLoaderMessage(error.what())) {
                return std::string("unexpected message as .") + extension + ": " + error.what();
            }
            if (picture.Kind() != PictureKind::Empty) {
                return std::string("a failed load as .") + extension + " changed the picture";
            }
            continue;
        }
        if (picture.Kind() == PictureKind::Bitmap) {
            if (auto fault = CheckBitmap(picture)) {
                return fault;
            }
        }
        // For every kind that loads, AsBitmap must agree with the picture on the width.
        if (AsBitmap(picture).Width() != picture.Width()) {
            return "AsBitmap and the picture disagree on the width";
        }
        ClearPicture(picture);
    }
    return std::nullopt;
}

std::optional<std::string> CheckStreamedCompare(const uint8_t* data, size_t size) {
    // The first six bytes steer the check: bytes 0 and 1 give the band, 2 the mode, 3 the key, 4
    // and 5 the cut, the pairs little-endian. Shorter inputs check nothing.
    constexpr size_t kControlBytes = 6;
    if (size < kControlBytes) {
        return std::nullopt;
    }
    const uint16_t bandField = Le16(data);
    const uint8_t mode = data[2];
    const uint8_t key = data[3];
    const uint16_t cutField = Le16(data + 4);
    const std::span<const uint8_t> rest(data + kControlBytes, size - kControlBytes);

    // Bands from one byte up, or the program's default.
    const size_t bandBytes = (bandField & 0x8000) != 0 ? StreamBuffers::kDefaultBandBytes : 1 + (bandField & 0x0FFF);
    // Mode bits: 1 swaps the pair, 2 splits the rest, 4 loads the original, 8 cuts the copy's end,
    // and the high four set the step.
    const bool swap = (mode & 1) != 0;
    const bool split = (mode & 2) != 0;
    const bool loadOriginal = (mode & 4) != 0;

    std::vector<uint8_t> derived;
    std::span<const uint8_t> first = rest;
    std::span<const uint8_t> second;
    if (split) {
        // The cut is clamped to the rest: 100 of 40 bytes gives all 40 to the first file and none
        // to the second.
        const size_t cut = std::min<size_t>(cutField, rest.size());
        first = rest.first(cut);
        second = rest.subspan(cut);
    } else {
        // A copy with pixel bytes changed (every step-th one from the stored
        // pixel offset on) and, on request, its last bytes cut off.
        derived.assign(rest.begin(), rest.end());
        // The start is the little-endian offset at byte 10, at least 14, so the first fourteen
        // bytes never change; a copy shorter than 14 is left as it is.
        const size_t from = derived.size() >= 14 ? std::max<size_t>(14, Le32(derived.data() + 10)) : derived.size();
        // Step 1 to 16: mode 0x30 gives 4.
        const size_t step = 1 + (mode >> 4);
        for (size_t i = from; i < derived.size(); i += step) {
            // A key of 0 changes nothing and cuts nothing, so the pair is two equal files.
            derived[i] ^= key;
        }
        if ((mode & 8) != 0) {
            // key & 31 bytes, 0 to 31, never more than the copy holds: key 0x25 cuts 5.
            derived.resize(derived.size() - std::min<size_t>(derived.size(), key & 31));
        }
        second = derived;
    }
    if (swap) {
        std::swap(first, second);
    }

    // The default band's buffers are kept across calls; a band of another size gets buffers of its
    // own for this call.
    static StreamBuffers defaultBuffers;
    StreamBuffers smallBuffers(bandBytes);
    StreamBuffers& buffers = bandBytes == StreamBuffers::kDefaultBandBytes ? defaultBuffers : smallBuffers;

    // Loaded and streamed must agree on the message, or on MSE and PSNR bit for bit.
    const Outcome loaded = Loaded(first, second);
    const Outcome streamed = Streamed(first, second, loadOriginal, buffers);
    if (!Same(loaded, streamed)) {
        return "band " + std::to_string(bandBytes) + (loadOriginal ? ", original loaded" : ", both streamed") +
               ": loaded gives " + Describe(loaded) + ", streamed gives " + Describe(streamed);
    }
    // The histogram is checked on the first file alone. The field's metrics are checked only when
    // the streamed comparison succeeded.
    if (auto fault = CheckStreamedHistogram(first, bandBytes)) return fault;
    if (streamed.error.empty()) return CheckStandard(first, second, streamed.standard);
    return std::nullopt;
}

}  // namespace fuzz_checks

namespace fuzz_checks {
namespace {

constexpr std::array<const char*, 5> kImageExtensions = {"bmp", "png", "pnm", "tif", "jpg"};
constexpr const char* kFuzzName = "fuzz";

// Every sample must be at most the peak; the first one above it is reported with its index.
template <typename Samples>
std::optional<std::string> CheckSamples(const Samples& samples, uint32_t peak) {
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] > peak) {
            return "sample " + std::to_string(i) + " is " + std::to_string(samples[i]) + ", above the peak " +
                   std::to_string(peak);
        }
    }
    return std::nullopt;
}

// A decoded image must have a positive size within the limits and 1 to 4 channels. Its samples
// must be 8-bit or 16-bit and sit in the vector of its depth, with the other vector empty and a
// peak that fits the depth.
std::optional<std::string> CheckImage(const Image& image, const ImageLimits& limits) {
    if (image.width <= 0 || image.height <= 0 || image.width > limits.maxWidth || image.height > limits.maxHeight) {
        return "size " + std::to_string(image.width) + " x " + std::to_string(image.height) + " outside the limits";
    }
    if (image.Channels() < 1 || image.Channels() > 4) return "bad channel layout";
    const size_t count = image.SampleCount();
    if (image.bitDepth == 8) {
        if (image.samples8.size() != count || !image.samples16.empty()) return "8-bit samples of the wrong count";
        if (image.peak == 0 || image.peak > 255) return "8-bit peak " + std::to_string(image.peak);
        if (count > limits.maxSampleBytes) return "samples above the limit";
        return CheckSamples(image.samples8, image.peak);
    }
    if (image.bitDepth == 16) {
        if (image.samples16.size() != count || !image.samples8.empty()) return "16-bit samples of the wrong count";
        // A 16-bit image's peak exceeds 255, so one whose peak fits 8 bits must come as 8-bit.
        if (image.peak <= 255 || image.peak > 65535) return "16-bit peak " + std::to_string(image.peak);
        if (count * 2 > limits.maxSampleBytes) return "samples above the limit";
        return CheckSamples(image.samples16, image.peak);
    }
    return "bit depth " + std::to_string(image.bitDepth);
}

}  // namespace

namespace {

// A decoder that may rearrange bytes it owns (a file read whole) must give
// what it gives bytes it cannot touch: the same picture or the same words.
std::optional<std::string> CheckOwnedDecode(std::span<const uint8_t> bytes, const char* extension,
                                            const ImageLimits& limits, const Image& image,
                                            const std::string& message) {
    const Format* format = FormatOfExtension(extension);
    // Skipped for an extension without a format or without an owned decoder, and for no bytes.
    if (format == nullptr || format->decodeOwned == nullptr || bytes.empty()) return std::nullopt;
    // A copy the decoder may rearrange; the bytes ReadImage read stay as they were.
    std::vector<uint8_t> owned(bytes.begin(), bytes.end());
    Image again;
    std::string words;
    try {
        again = format->decodeOwned(owned, limits);
    } catch (const CitraError& error) {
        // Prefixed the way ReadImage's messages start with the name, so equal words mean the same
        // refusal.
        words = std::string(kFuzzName) + ": " + error.what();
    } catch (const std::exception& error) {
        return std::string("unexpected exception from the owned decoder: ") + error.what();
    }
    // Both are empty when both succeeded; a success on one side and a refusal on the other differ
    // here.
    if (words != message) return "the owned decoder says '" + words + "', the other '" + message + "'";
    // The pictures are compared only when both decoders succeeded.
    if (message.empty() && (again.width != image.width || again.height != image.height ||
                            again.layout != image.layout || again.bitDepth != image.bitDepth ||
                            again.samples8 != image.samples8 || again.samples16 != image.samples16))
        return std::string("the owned decoder gives another picture");
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckReadImage(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    ImageLimits limits;
    limits.maxWidth = kReadMaxSide;
    limits.maxHeight = kReadMaxSide;
    limits.maxSampleBytes = kReadMaxSampleBytes;
    const std::string prefix = std::string(kFuzzName) + ": ";
    for (const char* extension : kImageExtensions) {
        Image image;
        std::string message;
        try {
            image = ReadImage(bytes, extension, kFuzzName, limits);
            if (auto fault = CheckImage(image, limits)) return std::string("as .") + extension + ": " + *fault;
        } catch (const CitraError& error) {
            message = error.what();
            // ReadImage's messages must start with the name given to it and say something after
            // it.
            if (message.rfind(prefix, 0) != 0 || message.size() == prefix.size()) {
                return std::string("message without the file's name as .") + extension + ": " + message;
            }
        } catch (const std::exception& error) {
            return std::string("unexpected exception as .") + extension + ": " + error.what();
        }
        // Run after a refusal too: image is then default-built and message holds the refusal,
        // which the owned decoder must repeat.
        if (auto fault = CheckOwnedDecode(bytes, extension, limits, image, message))
            return std::string("as .") + extension + ": " + *fault;
    }
    return std::nullopt;
}

}  // namespace fuzz_checks
