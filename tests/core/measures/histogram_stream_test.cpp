// The histogram counted from a bitmap file band by band gives the counts
// of the loaded picture: on the corpus and on made files of both row
// orders, cut short, with rows longer than the buffer, for every buffer
// size and number of bands.
#include "measures/histogram_stream.h"

#include <gtest/gtest.h>

#include "support/bmp_builder.h"
#include "support/corpus_files.h"
#include "system/error.h"
#include "support/load_helpers.h"
#include "desktop/metrics.h"
#include "support/scratch_dir.h"

#ifndef CITRA_BMPSUITE_DIR
// Left empty when the build gives no corpus folder; the path then appears only in the skip
// message.
#define CITRA_BMPSUITE_DIR ""
#endif

namespace {

using bmp_builder::BmpSpec;
using bmp_builder::BuildBmp;
using bmp_builder::PatternBytes;
using bmp_builder::RasterBytes;

// The counts of the loaded picture, when the loader takes it as a 24-bit
// bitmap a histogram is computed for.
std::optional<ChannelHistogram> LoadedCounts(const std::string& path) {
    // Gives nullopt when the loader reports an error or PairRefusal refuses the picture's shape as
    // an original, so the tests compare only pictures the loader accepts.
    Picture picture;
    if (!LoadError(picture, path).empty() || PairRefusal(PairStep::Original, ShapeOf(picture), {})) return std::nullopt;
    return ComputeChannelHistogram(picture);
}

// The three channel counts and the peak must all match; a difference in any one fails the case.
void ExpectSameCounts(const ChannelHistogram& got, const ChannelHistogram& want) {
    EXPECT_EQ(got.Red, want.Red);
    EXPECT_EQ(got.Green, want.Green);
    EXPECT_EQ(got.Blue, want.Blue);
    EXPECT_EQ(got.Peak, want.Peak);
}

// A new stream for each call, so every combination of band size and band count reads the file from
// its start.
ChannelHistogram Streamed(const std::string& path, size_t bandBytes, unsigned bands) {
    BitmapFileStream stream(path);
    return ComputeChannelHistogramStreamed(path, stream, bandBytes, bands);
}

TEST(StreamedHistogram, CountsOfTheLoadedPictureOnTheCorpus) {
    const std::vector<std::string> files = CorpusBmpFiles();
    if (files.empty()) GTEST_SKIP() << "BMP corpus not found in " << CITRA_BMPSUITE_DIR;
    int counted = 0;
    for (const std::string& file : files) {
        const auto want = LoadedCounts(file);
        if (!want) continue;
        // Band sizes of one byte, 7 bytes that do not divide a 3-byte pixel, 4096 and the default;
        // band counts run from 0, so zero bands is checked too.
        for (const size_t bandBytes : {size_t{1}, size_t{7}, size_t{4096}, StreamBuffers::kDefaultBandBytes}) {
            for (unsigned bands = 0; bands <= 3; ++bands) {
                SCOPED_TRACE(file + ", band bytes " + std::to_string(bandBytes) + ", bands " + std::to_string(bands));
                ExpectSameCounts(Streamed(file, bandBytes, bands), *want);
            }
        }
        ++counted;
    }
    // At least three corpus files must be counted, so a corpus whose files are all refused does
    // not pass quietly.
    EXPECT_GE(counted, 3);
}

TEST(StreamedHistogram, EveryBufferAndBandSplitOnMadeFiles) {
    const ScratchDir dir;
    // A negative height gives the top-down row order, a positive one bottom-up.
    const auto spec = [](int32_t width, int32_t height, uint8_t seed) {
        BmpSpec s{.width = width, .height = height, .bitsPerPixel = 24};
        s.pixels = PatternBytes(RasterBytes(s), seed);
        return s;
    };
    const std::vector<std::string> files{
        dir.Write("bottom_up.bmp", BuildBmp(spec(5, 7, 1))),
        dir.Write("top_down.bmp", BuildBmp(spec(5, -7, 2))),
        dir.Write("one_column.bmp", BuildBmp(spec(1, 9, 3))),
        dir.Write("wide.bmp", BuildBmp(spec(37, 3, 4))),  // rows longer than most buffers
        dir.Write("cut_mid_row.bmp", BuildBmp([&] { auto s = spec(5, -7, 5); s.truncateTo = 54 + 37; return s; }())),
        dir.Write("image_size_short.bmp", BuildBmp([&] { auto s = spec(6, 4, 6); s.imageSizeField = 29; return s; }())),
    };
    for (const std::string& file : files) {
        const auto want = LoadedCounts(file);
        ASSERT_TRUE(want) << file;
        // Every band size from 1 to 70 bytes, below and above the 16-byte rows, and all below the
        // 112-byte padded row of wide.bmp.
        for (size_t bandBytes = 1; bandBytes <= 70; ++bandBytes) {
            for (unsigned bands = 1; bands <= 4; ++bands) {
                SCOPED_TRACE(file + ", band bytes " + std::to_string(bandBytes) + ", bands " + std::to_string(bands));
                ExpectSameCounts(Streamed(file, bandBytes, bands), *want);
            }
        }
    }
}

// An 8-bit palette bitmap is not counted: the streamed histogram must equal a default
// ChannelHistogram.
TEST(StreamedHistogram, AnotherDepthGivesNoCounts) {
    const ScratchDir dir;
    BmpSpec s{.width = 4, .height = 2, .bitsPerPixel = 8};
    s.colourTable.assign(256, 0x102030);
    s.pixels = PatternBytes(RasterBytes(s));
    const std::string path = dir.Write("palette.bmp", BuildBmp(s));
    ExpectSameCounts(Streamed(path, 64, 2), ChannelHistogram{});
}

}  // namespace
