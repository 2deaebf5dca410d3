// Difference pictures drawn straight into PNG rows, in bands on several
// threads, are the pictures MakeDiffMap draws whole: every mode, every
// layout and depth, pictures of one row and of many bands, and the file
// they compress to is the file of MakeDiffMap's image.
#include "drawing/diff_png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "system/error.h"
#include "drawing/png_writer.h"

namespace {

struct Case {
    const char* name;
    ChannelLayout layout;
    int bitDepth;
    int32_t width, height;
};

// The one-row case and the 2000-row case cover pictures of a single row and of many bands.
const Case kCases[] = {
    {"rgb8", ChannelLayout::Rgb, 8, 37, 301},       {"grey8_one_row", ChannelLayout::Grey, 8, 50, 1},
    {"rgba8", ChannelLayout::Rgba, 8, 12, 19},      {"grey_alpha16", ChannelLayout::GreyAlpha, 16, 23, 40},
    {"rgb16", ChannelLayout::Rgb, 16, 16, 64},      {"grey8_tall", ChannelLayout::Grey, 8, 11, 2000},
};

// Lets gtest print a case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Samples with flat stretches, small changes and a few large ones, so that
// the largest difference lies in one band only.
std::pair<Image, Image> Pair(const Case& c, unsigned seed) {
    Image a;
    a.width = c.width;
    a.height = c.height;
    a.layout = c.layout;
    a.bitDepth = c.bitDepth;
    // The peak is the full range of the depth: 65535 for 16 bits, 255 otherwise.
    a.peak = c.bitDepth == 16 ? 65535 : 255;
    std::mt19937 rng(seed);
    if (c.bitDepth == 16) a.samples16.resize(a.SampleCount()); else a.samples8.resize(a.SampleCount());
    // b is copied before any sample is set, so it shares a's shape and buffer size.
    Image b = a;
    for (size_t i = 0; i < a.SampleCount(); ++i) {
        const uint32_t v = rng() % (a.peak + 1);
        // About one sample in ten is raised by 0 to 4.
        const uint32_t change = rng() % 10 == 0 ? rng() % 5 : 0;
        // Only the sample at two thirds of the count is set to peak minus v, the single large
        // difference; elsewhere min keeps w at or below the peak, so v = 253 with a change of 4
        // gives 255 at 8 bits.
        const uint32_t w = i == a.SampleCount() * 2 / 3 ? a.peak - v : std::min(a.peak, v + change);
        if (c.bitDepth == 16) {
            a.samples16[i] = static_cast<uint16_t>(v);
            b.samples16[i] = static_cast<uint16_t>(w);
        } else {
            a.samples8[i] = static_cast<uint8_t>(v);
            b.samples8[i] = static_cast<uint8_t>(w);
        }
    }
    return {a, b};
}

class DiffRows : public testing::TestWithParam<Case> {};

TEST_P(DiffRows, AreMakeDiffMapsPictureOnAnyNumberOfThreads) {
    const Case& c = GetParam();
    const auto [a, b] = Pair(c, 7);
    std::vector<DiffOptions> modes(5);
    modes[0].mode = DiffMode::Abs;
    modes[1].mode = DiffMode::Abs;
    modes[1].gain = 3.5;
    modes[2].mode = DiffMode::Heat;
    modes[3].mode = DiffMode::Lsb;
    // The top bit plane: 7 for 8 bits, 15 for 16.
    modes[3].plane = c.bitDepth - 1;
    modes[4].mode = DiffMode::Ssim;
    for (DiffOptions options : modes) {
        // SSIM is skipped where DiffRefusal refuses the pair, as it does for pictures too small
        // for it.
        if (options.mode == DiffMode::Ssim && DiffRefusal(a, b, options)) continue;  // too small
        SCOPED_TRACE(DiffModeName(options.mode));
        // The reference picture is drawn whole on one thread; 1, 2 and 3 threads are then compared
        // against it.
        options.threads = 1;
        const DiffMap whole = MakeDiffMap(a, b, options);
        const std::string file = EncodePng(whole.image, whole.description, kDifferencePng);
        for (const unsigned threads : {1u, 2u, 3u}) {
            SCOPED_TRACE(threads);
            options.threads = threads;
            DiffMap map;
            const PngRows rows = DrawDiffRows(a, b, options, map);
            ASSERT_EQ(rows.width, whole.image.width);
            ASSERT_EQ(rows.height, whole.image.height);
            ASSERT_EQ(rows.layout, whole.image.layout);
            const size_t rowBytes = rows.RowBytes();
            size_t differing = 0;
            for (size_t y = 0; y < static_cast<size_t>(rows.height); ++y) {
                // Each PNG row is one filter byte followed by rowBytes of samples, hence the
                // stride of rowBytes + 1; the filter byte must be 0 and the samples must equal the
                // same row of the whole picture.
                differing += rows.bytes[y * (rowBytes + 1)] != 0;
                differing += std::memcmp(&rows.bytes[y * (rowBytes + 1) + 1], &whole.image.samples8[y * rowBytes],
                                         rowBytes) != 0;
            }
            EXPECT_EQ(differing, 0u);
            EXPECT_EQ(map.gain, whole.gain);
            EXPECT_EQ(map.largest, whole.largest);
            EXPECT_EQ(map.scaleMax, whole.scaleMax);
            EXPECT_EQ(map.description, whole.description);
            // Compressing the rows must give the very bytes of the whole picture's file.
            EXPECT_EQ(EncodePngRows(rows, map.description, kDifferencePng.level), file);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DiffRows, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiffRowsRefusal, IsMakeDiffMapsRefusal) {
    const auto [a, b] = Pair(kCases[0], 3);
    Image narrower = b;
    narrower.width -= 1;
    // The samples are resized so that only the width disagrees with a.
    narrower.samples8.resize(narrower.SampleCount());
    DiffOptions lsb;
    lsb.mode = DiffMode::Lsb;
    // One above the plane bitDepth - 1 that the mode test uses for 8 bits.
    lsb.plane = 8;
    for (const auto& [other, options] : {std::pair{narrower, DiffOptions{}}, std::pair{b, lsb}}) {
        DiffMap map;
        std::string drawn, whole;
        try {
            DrawDiffRows(a, other, options, map);
        } catch (const CitraError& e) {
            drawn = e.what();
        }
        try {
            MakeDiffMap(a, other, options);
        } catch (const CitraError& e) {
            whole = e.what();
        }
        EXPECT_FALSE(drawn.empty());
        // If MakeDiffMap does not throw, whole stays empty and this comparison fails.
        EXPECT_EQ(drawn, whole);
    }
}

}  // namespace
