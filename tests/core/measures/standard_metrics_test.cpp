/*
 * Tests the whole-image measures: StandardPairRefusal gives one message for a pair it won't
 * compare, and ComputeStandardMetrics throws that same text as a CitraError; for accepted pairs it
 * gives MSE, PSNR, changed-sample and largest-difference counts, overall and per named channel,
 * and SSIM only when asked for and only from 11 x 11 up. Make and Noise build the inputs, and the
 * hand-computed pairs pin exact values. ThreadedPair builds one large pair for its whole suite, so
 * that every thread count, and thread starts that fail, can be held to the single-thread bits. The
 * last test holds ChannelSsim's plain loops to the chosen ones within 1e-12.
 */
#include "measures/standard_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "system/error.h"
#include "support/failing_thread_starts.h"
#include "measures/ssim.h"

namespace {

// Builds a zero-filled image. A peak of 0 means the depth's own maximum: 255 for 8 bits and 65535
// for any other depth, so a 12-bit image gets 65535 unless a peak is passed. Samples go to
// samples8 only for 8 bits and to samples16 otherwise.
Image Make(int32_t width, int32_t height, ChannelLayout layout, int bits = 8, uint32_t peak = 0) {
    Image image;
    image.width = width;
    image.height = height;
    image.layout = layout;
    image.bitDepth = bits;
    image.peak = peak != 0 ? peak : (bits == 8 ? 255 : 65535);
    if (bits == 8)
        image.samples8.assign(image.SampleCount(), 0);
    else
        image.samples16.assign(image.SampleCount(), 0);
    return image;
}

// Only one of the two sample vectors is non-empty, so exactly one loop does work, keeping the low
// bits of each mt19937 output. The same seed gives the same image.
Image Noise(int32_t width, int32_t height, ChannelLayout layout, int bits, unsigned seed) {
    Image image = Make(width, height, layout, bits);
    std::mt19937 rng(seed);
    for (auto& s : image.samples8) s = static_cast<uint8_t>(rng());
    for (auto& s : image.samples16) s = static_cast<uint16_t>(rng());
    return image;
}

// ---- refusals --------------------------------------------------------------

struct RefusalCase {
    // Used as the name of each instantiated test.
    const char* label;
    Image a, b;
    // Expected both as StandardPairRefusal's text and as the what() of the exception
    // ComputeStandardMetrics throws.
    const char* message;
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, NamesWhatDiffersAndComputeThrowsIt) {
    const RefusalCase& c = GetParam();
    const std::optional<std::string> refusal = StandardPairRefusal(c.a, c.b);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, c.message);
    try {
        // SSIM is asked for so the refusal must come before any SSIM work; returning normally
        // reaches FAIL.
        ComputeStandardMetrics(c.a, c.b, {.ssim = true});
        FAIL() << "no exception";
    } catch (const CitraError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

// Only a, the original, is shortened after b is copied, so the message names the original. For 4 x
// 2 RGB, 4 * 2 * 3 = 24 samples are needed and 23 remain.
RefusalCase WithSamples(const char* label, Image a, size_t samples, const char* message) {
    Image b = a;
    a.samples8.resize(samples);
    return {label, a, b, message};
}

// The messages fix which check wins when several apply: EmptyManipulated also differs in size but
// reports emptiness, and OddDepth also differs in depth but reports the 12-bit original. The last
// argument names each case by its label.
INSTANTIATE_TEST_SUITE_P(
    Pairs, Refusal,
    testing::Values(
        RefusalCase{"Size", Make(640, 480, ChannelLayout::Rgb), Make(320, 240, ChannelLayout::Rgb),
                    "The images differ in size: 640 x 480 and 320 x 240"},
        RefusalCase{"WidthOnly", Make(5, 4, ChannelLayout::Grey), Make(4, 5, ChannelLayout::Grey),
                    "The images differ in size: 5 x 4 and 4 x 5"},
        RefusalCase{"RgbAgainstGrey", Make(8, 8, ChannelLayout::Rgb), Make(8, 8, ChannelLayout::Grey),
                    "The images differ in channels: RGB and grey"},
        RefusalCase{"AlphaOrNot", Make(8, 8, ChannelLayout::Rgba), Make(8, 8, ChannelLayout::Rgb),
                    "The images differ in channels: RGBA and RGB"},
        RefusalCase{"GreyAlpha", Make(8, 8, ChannelLayout::Grey), Make(8, 8, ChannelLayout::GreyAlpha),
                    "The images differ in channels: grey and grey with alpha"},
        RefusalCase{"Depth", Make(8, 8, ChannelLayout::Rgb, 8), Make(8, 8, ChannelLayout::Rgb, 16),
                    "The images differ in bit depth: 8 and 16 bits"},
        RefusalCase{"Peak", Make(8, 8, ChannelLayout::Grey, 16, 1023), Make(8, 8, ChannelLayout::Grey, 16, 4095),
                    "The images differ in peak value: 1023 and 4095"},
        RefusalCase{"EmptyOriginal", Make(0, 0, ChannelLayout::Rgb), Make(0, 0, ChannelLayout::Rgb),
                    "The original image is empty: 0 x 0"},
        RefusalCase{"EmptyManipulated", Make(3, 3, ChannelLayout::Rgb), Make(3, 0, ChannelLayout::Rgb),
                    "The manipulated image is empty: 3 x 0"},
        RefusalCase{"PeakAboveDepth", Make(2, 2, ChannelLayout::Grey, 8, 256), Make(2, 2, ChannelLayout::Grey, 8, 256),
                    "The original image has a peak value of 256, outside 1 to 255 for 8 bits"},
        RefusalCase{"OddDepth", Make(2, 2, ChannelLayout::Grey, 12, 4095), Make(2, 2, ChannelLayout::Grey, 16, 4095),
                    "The original image has 12-bit samples; only 8 and 16 bits are read"},
        WithSamples("TooFewSamples", Make(4, 2, ChannelLayout::Rgb), 23,
                    "The original image holds 23 samples where 4 x 2 RGB needs 24")),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.label; });

// A single 1 x 1 pixel is accepted, so the SSIM window's minimum size is no ground for refusal. A
// 16-bit image with peak 1023 is accepted as well.
TEST(StandardPairRefusal, AcceptsMatchingPairs) {
    const Image greyA = Make(1, 1, ChannelLayout::Grey), greyB = Make(1, 1, ChannelLayout::Grey);
    const Image rgbaA = Make(3, 2, ChannelLayout::Rgba, 16, 1023), rgbaB = Make(3, 2, ChannelLayout::Rgba, 16, 1023);
    EXPECT_EQ(StandardPairRefusal(greyA, greyB), std::nullopt);
    EXPECT_EQ(StandardPairRefusal(rgbaA, rgbaB), std::nullopt);
}

// ---- MSE, PSNR and counts ----------------------------------------------------

TEST(StandardMetrics, HandComputedRgbPair) {
    // Two pixels: differences R (3, 0), G (0, -4), B (1, 0).
    Image a = Make(2, 1, ChannelLayout::Rgb);
    Image b = a;
    a.samples8 = {10, 20, 30, 40, 50, 60};
    b.samples8 = {13, 20, 31, 40, 46, 60};
    // No options are passed, so SSIM is not computed. Squared differences are 9, 0, 1, 0, 16 and
    // 0, so 26 over 6 samples. Three samples changed (13, 31, 46) and the largest difference is
    // |46 - 50| = 4.
    const StandardMetrics m = ComputeStandardMetrics(a, b);
    // Exact equality: the MSE must be the single rounding of 26 / 6.
    EXPECT_EQ(m.mse, 26.0 / 6.0);
    EXPECT_DOUBLE_EQ(m.psnr, 10 * std::log10(65025.0 / (26.0 / 6.0)));
    EXPECT_EQ(m.changedSamples, 3u);
    EXPECT_EQ(m.maxAbsDiff, 4u);
    EXPECT_FALSE(m.identical);
    EXPECT_EQ(m.peak, 255u);
    ASSERT_EQ(m.channels.size(), 3u);
    EXPECT_EQ(m.channels[0].name, "R");
    EXPECT_EQ(m.channels[1].name, "G");
    EXPECT_EQ(m.channels[2].name, "B");
    // Per channel over two pixels: R (9 + 0) / 2 = 4.5, G (0 + 16) / 2 = 8, B (1 + 0) / 2 = 0.5.
    EXPECT_EQ(m.channels[0].mse, 4.5);
    EXPECT_EQ(m.channels[1].mse, 8.0);
    EXPECT_EQ(m.channels[2].mse, 0.5);
    EXPECT_DOUBLE_EQ(m.channels[1].psnr, 10 * std::log10(65025.0 / 8.0));
    EXPECT_FALSE(m.ssim.has_value());  // not asked for
    EXPECT_FALSE(m.ssimUnavailable.has_value());
}

struct NamesCase {
    ChannelLayout layout;
    std::vector<std::string> names;
};

class ChannelNamesTest : public testing::TestWithParam<NamesCase> {};

TEST_P(ChannelNamesTest, InStoredOrderEachWithItsOwnMse) {
    const NamesCase& c = GetParam();
    Image a = Make(3, 2, c.layout);
    Image b = a;
    // Channel k differs by k + 1 in every pixel.
    const size_t n = static_cast<size_t>(a.Channels());
    // a is all zero, so sample i differs by i % n + 1. For RGB the channels differ by 1, 2 and 3,
    // giving MSEs 1, 4 and 9, a largest difference of n = 3, and every sample changed.
    for (size_t i = 0; i < b.samples8.size(); ++i) b.samples8[i] = static_cast<uint8_t>(i % n + 1);
    const StandardMetrics m = ComputeStandardMetrics(a, b);
    ASSERT_EQ(m.channels.size(), c.names.size());
    for (size_t k = 0; k < n; ++k) {
        EXPECT_EQ(m.channels[k].name, c.names[k]);
        EXPECT_EQ(m.channels[k].mse, static_cast<double>((k + 1) * (k + 1)));
    }
    EXPECT_EQ(m.maxAbsDiff, n);
    EXPECT_EQ(m.changedSamples, a.SampleCount());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ChannelNamesTest,
                         testing::Values(NamesCase{ChannelLayout::Grey, {"Y"}},
                                         NamesCase{ChannelLayout::GreyAlpha, {"Y", "A"}},
                                         NamesCase{ChannelLayout::Rgb, {"R", "G", "B"}},
                                         NamesCase{ChannelLayout::Rgba, {"R", "G", "B", "A"}}));

TEST(StandardMetrics, IdenticalIsInfinityNotAFiniteStandIn) {
    const Image a = Noise(40, 30, ChannelLayout::Rgba, 16, 7);
    // Comparing an image with itself must give PSNR infinity and SSIM within 1e-12 of 1, not
    // exactly 1.
    const StandardMetrics m = ComputeStandardMetrics(a, a, {.ssim = true});
    EXPECT_TRUE(m.identical);
    EXPECT_EQ(m.mse, 0.0);
    EXPECT_EQ(m.psnr, std::numeric_limits<double>::infinity());
    EXPECT_EQ(m.changedSamples, 0u);
    EXPECT_EQ(m.maxAbsDiff, 0u);
    for (const ChannelMetrics& c : m.channels) {
        EXPECT_EQ(c.psnr, std::numeric_limits<double>::infinity());
        EXPECT_NEAR(*c.ssim, 1.0, 1e-12);
    }
    EXPECT_NEAR(*m.ssim, 1.0, 1e-12);
}

// Only the alpha channel differs: the colour PSNR stays infinite, and the
// overall SSIM counts alpha as scikit-image does: the mean of 1, 1, 1 and
// alpha's own.
TEST(StandardMetrics, AlphaOnlyDifferenceCountsInTheOverallSsim) {
    const Image a = Noise(20, 20, ChannelLayout::Rgba, 8, 3);
    Image b = a;
    // Starting at 3 and stepping by 4 reaches only the fourth sample of each RGBA pixel. 255 - v
    // equals v for no integer v, so every alpha sample changes and no colour sample does.
    for (size_t i = 3; i < b.samples8.size(); i += 4) b.samples8[i] = static_cast<uint8_t>(255 - b.samples8[i]);
    const StandardMetrics m = ComputeStandardMetrics(a, b, {.ssim = true});
    EXPECT_FALSE(m.identical);
    EXPECT_EQ(m.channels[0].psnr, std::numeric_limits<double>::infinity());
    EXPECT_LT(m.channels[3].psnr, 10.0);
    EXPECT_LT(*m.channels[3].ssim, 0.5);
    // The overall SSIM is the plain mean of the four channel values, three of which are 1.
    EXPECT_NEAR(*m.ssim, (3.0 + *m.channels[3].ssim) / 4.0, 1e-15);
}

TEST(StandardMetrics, SixteenBitExtremesAreExact) {
    // One pixel of each: 0 against 65535 gives MSE 65535^2, PSNR 0 exactly.
    Image a = Make(1, 1, ChannelLayout::Grey, 16);
    Image b = a;
    b.samples16 = {65535};
    const StandardMetrics m = ComputeStandardMetrics(a, b);
    // A single sample with difference 65535 gives MSE 65535 * 65535 = 4294836225. PSNR is 10
    // log10(65535^2 / 65535^2) = 0 exactly.
    EXPECT_EQ(m.mse, 4294836225.0);
    EXPECT_EQ(m.psnr, 0.0);
    EXPECT_EQ(m.maxAbsDiff, 65535u);
    EXPECT_EQ(m.changedSamples, 1u);
}

TEST(StandardMetrics, PnmPeakSetsPsnrScale) {
    // maxval 1023 stored in 16 bits: the same differences give PSNR on 1023.
    Image a = Make(2, 2, ChannelLayout::Grey, 16, 1023);
    Image b = a;
    b.samples16 = {1, 0, 0, 3};  // squares 1 + 9 over 4
    const StandardMetrics m = ComputeStandardMetrics(a, b);
    EXPECT_EQ(m.peak, 1023u);
    // (1 + 0 + 0 + 9) / 4 = 2.5. PSNR is scaled by 1023^2, not by the 16-bit maximum.
    EXPECT_EQ(m.mse, 2.5);
    EXPECT_DOUBLE_EQ(m.psnr, 10 * std::log10(1023.0 * 1023.0 / 2.5));
}

// A large 16-bit pair whose squared sum exceeds 2^53: the sum is exact, so
// the MSE is the one rounding of sum / count.
TEST(StandardMetrics, LargeSumsStayExact) {
    // 4096 * 1024 * 3 = 12582912 samples, each differing by 65535, 65534 or 65533 from zero. Their
    // squares, near 4.29e9 each, add up to about 5.4e16, past 2^53.
    Image a = Make(4096, 1024, ChannelLayout::Rgb, 16);
    Image b = a;
    for (size_t i = 0; i < b.samples16.size(); ++i) b.samples16[i] = static_cast<uint16_t>(65535 - (i % 3));
    unsigned __int128 sum = 0;
    // The reference sum is kept exactly in 128 bits and divided once in long double, then rounded
    // to double below.
    for (size_t i = 0; i < b.samples16.size(); ++i) sum += static_cast<uint64_t>(b.samples16[i]) * b.samples16[i];
    ASSERT_GT(sum, static_cast<unsigned __int128>(1) << 53);
    // Two threads split the sum, and the result must still match the single division.
    const StandardMetrics m = ComputeStandardMetrics(a, b, {.threads = 2});
    const long double expected = static_cast<long double>(sum) / static_cast<long double>(b.samples16.size());
    EXPECT_EQ(m.mse, static_cast<double>(expected));
    // Sample i belongs to channel i % 3, so channel 2 always has 65535 - 2 = 65533 and its MSE is
    // 65533^2 exactly.
    EXPECT_EQ(m.channels[2].mse, 65533.0 * 65533.0);
}

// ---- SSIM availability ---------------------------------------------------------

TEST(StandardMetrics, SsimRefusedBelowTheWindowWithAReason) {
    // Each size has at least one side below 11. The reason text quotes the actual width and
    // height.
    for (const auto& [w, h] : {std::pair{10, 40}, std::pair{40, 10}, std::pair{7, 7}, std::pair{1, 1000}}) {
        const Image a = Noise(w, h, ChannelLayout::Rgb, 8, 1);
        const Image b = Noise(w, h, ChannelLayout::Rgb, 8, 2);
        const StandardMetrics m = ComputeStandardMetrics(a, b, {.ssim = true});
        EXPECT_FALSE(m.ssim.has_value());
        ASSERT_TRUE(m.ssimUnavailable.has_value());
        EXPECT_EQ(*m.ssimUnavailable, "SSIM needs images of at least 11 x 11 pixels (the Gaussian window); these are " +
                                          std::to_string(w) + " x " + std::to_string(h));
        for (const ChannelMetrics& c : m.channels) EXPECT_FALSE(c.ssim.has_value());
        EXPECT_GT(m.mse, 0.0);  // the rest is still computed
    }
    // 11 x 11 is the smallest size that gets SSIM.
    const Image smallestA = Noise(11, 11, ChannelLayout::Grey, 8, 1);
    const Image smallestB = Noise(11, 11, ChannelLayout::Grey, 8, 2);
    const StandardMetrics m = ComputeStandardMetrics(smallestA, smallestB, {.ssim = true});
    EXPECT_TRUE(m.ssim.has_value());
    EXPECT_FALSE(m.ssimUnavailable.has_value());
}

// ---- threads -------------------------------------------------------------------

void ExpectSameBits(const StandardMetrics& x, const StandardMetrics& y) {
    // memcmp compares the stored bits, so even a difference of one unit in the last place fails.
    // Both SSIMs must be present.
    EXPECT_EQ(std::memcmp(&x.mse, &y.mse, sizeof x.mse), 0);
    EXPECT_EQ(std::memcmp(&x.psnr, &y.psnr, sizeof x.psnr), 0);
    ASSERT_TRUE(x.ssim && y.ssim);
    EXPECT_EQ(std::memcmp(&*x.ssim, &*y.ssim, sizeof(double)), 0) << *x.ssim << " vs " << *y.ssim;
    EXPECT_EQ(x.changedSamples, y.changedSamples);
    EXPECT_EQ(x.maxAbsDiff, y.maxAbsDiff);
    ASSERT_EQ(x.channels.size(), y.channels.size());
    for (size_t c = 0; c < x.channels.size(); ++c) {
        EXPECT_EQ(std::memcmp(&x.channels[c].mse, &y.channels[c].mse, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&*x.channels[c].ssim, &*y.channels[c].ssim, sizeof(double)), 0);
    }
}

// Large enough for several difference tasks, SSIM strips and column tiles.
class ThreadedPair : public testing::Test {
protected:
    // Built once for the suite. Roughly a quarter of b's samples get 0 to 8 added, wrapping in the
    // 8-bit cast; an addition of 0 leaves a sample as it was.
    static void SetUpTestSuite() {
        a_ = new Image(Noise(1200, 700, ChannelLayout::Rgb, 8, 11));
        b_ = new Image(*a_);
        std::mt19937 rng(5);
        for (auto& s : b_->samples8)
            if (rng() % 4 == 0) s = static_cast<uint8_t>(s + rng() % 9);
    }
    static void TearDownTestSuite() {
        delete a_;
        delete b_;
    }
    static Image* a_;
    static Image* b_;
};
// Null until SetUpTestSuite runs, and deleted again in TearDownTestSuite.
Image* ThreadedPair::a_ = nullptr;
Image* ThreadedPair::b_ = nullptr;

TEST_F(ThreadedPair, EveryThreadCountGivesTheSameBits) {
    const StandardMetrics one = ComputeStandardMetrics(*a_, *b_, {.ssim = true, .threads = 1});
    EXPECT_GT(one.changedSamples, 0u);
    // Thread count 0 is included, and it too must give the single-thread bits.
    for (unsigned threads : {2u, 3u, 8u, 0u}) {
        SCOPED_TRACE(threads);
        ExpectSameBits(ComputeStandardMetrics(*a_, *b_, {.ssim = true, .threads = threads}), one);
    }
}

TEST_F(ThreadedPair, FailedThreadStartsFallBackToTheCallingThread) {
    const StandardMetrics one = ComputeStandardMetrics(*a_, *b_, {.ssim = true, .threads = 1});
    for (const auto& [failAt, andLater] : {std::pair{1, true}, std::pair{2, true}, std::pair{2, false}}) {
        SCOPED_TRACE(failAt);
        // failing lives for one pass. The four-thread result must still equal the single-thread
        // bits, and at least failAt starts must have been made.
        FailingThreadStarts failing(failAt, andLater);
        const StandardMetrics m = ComputeStandardMetrics(*a_, *b_, {.ssim = true, .threads = 4});
        EXPECT_GE(failing.Starts(), failAt);
        ExpectSameBits(m, one);
    }
}

// The loops for any x86-64 and the AVX2 ones (where the processor has it)
// differ only in rounding; 8- and 16-bit, every layout.
TEST(ChannelSsim, PlainLoopsAgreeWithTheChosenOnes) {
    for (int bits : {8, 16}) {
        for (ChannelLayout layout :
             {ChannelLayout::Grey, ChannelLayout::GreyAlpha, ChannelLayout::Rgb, ChannelLayout::Rgba}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(ChannelCount(layout)) + " channels");
            const Image a = Noise(300, 50, layout, bits, 21);
            Image b = a;
            std::mt19937 rng(8);
            // Only the vector for the image's depth is non-empty. XOR with 0 to 7 (8-bit) or 0 to
            // 2047 (16-bit) sometimes leaves a sample unchanged.
            for (auto& s : b.samples8) s = static_cast<uint8_t>(s ^ (rng() % 8));
            for (auto& s : b.samples16) s = static_cast<uint16_t>(s ^ (rng() % 2048));
            const std::vector<double> chosen = ChannelSsim(a, b, 2);
            // The fourth argument true asks for the plain loops, compared with whichever loops
            // ChannelSsim chooses by default.
            const std::vector<double> plain = ChannelSsim(a, b, 2, true);
            ASSERT_EQ(chosen.size(), plain.size());
            for (size_t c = 0; c < chosen.size(); ++c) {
                EXPECT_NEAR(chosen[c], plain[c], 1e-12);
                // Each channel must still come out below 1, so the noise reaches every channel.
                EXPECT_LT(chosen[c], 1.0);
            }
        }
    }
}

}  // namespace
