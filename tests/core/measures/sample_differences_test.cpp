// The difference pass against a plain loop, for both of its builds, over
// lengths around its block (48 samples) and group (255 blocks) edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "system/cpu_features.h"
#include "measures/kernels/sample_differences_builds.h"
#include "measures/sample_differences.h"


namespace {

// The reference tally: one AddSample per sample, where sample i belongs to channel i mod channels,
// the interleaved order the builds are given.
template <class T>
SampleDifferences Plain(const std::vector<T>& a, const std::vector<T>& b, int channels) {
    SampleDifferences out;
    for (size_t i = 0; i < a.size(); ++i)
        out.AddSample(static_cast<int>(i % static_cast<size_t>(channels)), a[i], b[i]);
    return out;
}

// All four channel slots are compared even with fewer channels, so a build that writes an unused
// slot fails too.
void ExpectEqual(const SampleDifferences& got, const SampleDifferences& want) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(got.squares[c], want.squares[c]) << "channel " << c;
    EXPECT_EQ(got.changed, want.changed);
    EXPECT_EQ(got.maxAbs, want.maxAbs);
}

// Samples mostly near each other, some at the extremes, some equal.
template <class T>
void Fill(std::vector<T>& a, std::vector<T>& b, std::mt19937& random) {
    // The largest sample of the type: 255 for 8 bits and 65535 for 16.
    const uint32_t top = sizeof(T) == 1 ? 255 : 65535;
    for (size_t i = 0; i < a.size(); ++i) {
        // Of eight kinds, one makes the pair equal, two put it at opposite extremes in either
        // direction, and five leave both independent and random.
        const uint32_t kind = random() % 8;
        a[i] = static_cast<T>(random() % (top + 1));
        if (kind == 0) b[i] = a[i];
        else if (kind == 1) { a[i] = 0; b[i] = static_cast<T>(top); }
        else if (kind == 2) { a[i] = static_cast<T>(top); b[i] = 0; }
        else b[i] = static_cast<T>(random() % (top + 1));
    }
}

template <class T>
void CheckEveryBuild() {
    // A fixed seed makes every failure reproducible; the one generator runs on through all cases,
    // so each case gets new data.
    std::mt19937 random(7);
    // With 3 channels, 16 pixels fill one 48-sample block and 255·16 pixels one group of 255
    // blocks; the counts sit on both sides of those edges, and the last spans three groups plus a
    // tail.
    const std::vector<size_t> pixelCounts{0, 1, 15, 16, 17, 47, 48, 255 * 16 - 1, 255 * 16, 255 * 16 + 5, 3 * 255 * 48 + 11};
    for (int channels = 1; channels <= 4; ++channels) {
        for (size_t pixels : pixelCounts) {
            SCOPED_TRACE(std::to_string(sizeof(T) * 8) + " bits, " + std::to_string(channels) + " channels, " +
                         std::to_string(pixels) + " pixels");
            std::vector<T> a(pixels * static_cast<size_t>(channels)), b(a.size());
            Fill(a, b, random);
            const SampleDifferences want = Plain(a, b, channels);
            // Each build adds to what the tally already holds.
            SampleDifferences start;
            // A nonzero starting tally: channel 0, difference 2, square 4, one changed sample.
            start.AddSample(0, 3, 5);
            SampleDifferences wantAfterStart = start;
            wantAfterStart.Add(want);

            SampleDifferences chosen = start;
            // The dispatched build must add to the starting tally, giving start plus the plain
            // result, not overwrite it.
            TallyDifferences(a.data(), b.data(), a.size(), channels, chosen);
            ExpectEqual(chosen, wantAfterStart);
            SampleDifferences generic;
            // The generic and AVX2 builds start from an empty tally and must equal the plain loop
            // alone.
            difference_detail::TallyGeneric(a.data(), b.data(), a.size(), channels, generic);
            ExpectEqual(generic, want);
#if defined(CITRA_AVX2_KERNELS)
            // The AVX2 build runs only when it was compiled in and the CPU reports both AVX2 and
            // FMA.
            if (CpuHasAvx2Fma()) {
                SampleDifferences avx2;
                difference_detail::TallyAvx2(a.data(), b.data(), a.size(), channels, avx2);
                ExpectEqual(avx2, want);
            }
#endif
        }
    }
}

TEST(TallyDifferences, EveryBuildMatchesThePlainLoop8Bit) { CheckEveryBuild<uint8_t>(); }
TEST(TallyDifferences, EveryBuildMatchesThePlainLoop16Bit) { CheckEveryBuild<uint16_t>(); }

// The 32-bit lanes of a group of 255 blocks at their largest: every sample
// differing by 255 for more than a group.
TEST(TallyDifferences, LargestSquaresOverManyGroupsStayExact) {
    // 48·255·5 + 3 = 61203 samples, more than five groups, each differing by 255, so each square
    // is 65025.
    const size_t n = 48 * 255 * 5 + 3;
    const std::vector<uint8_t> a(n, 0), b(n, 255);
    SampleDifferences got;
    TallyDifferences(a.data(), b.data(), n, 3, got);
    EXPECT_EQ(got.squares[0] + got.squares[1] + got.squares[2], uint64_t{n} * 65025);
    // With 3 channels, channel 0 takes samples 0, 3, 6 and on: (61203 + 2) / 3 = 20401 of them.
    EXPECT_EQ(got.squares[0], uint64_t{(n + 2) / 3} * 65025);
    EXPECT_EQ(got.changed, n);
    EXPECT_EQ(got.maxAbs, 255u);
}

}  // namespace
