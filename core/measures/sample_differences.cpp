/*
 * Tallies the per-channel squared differences, the count of changed samples and the largest
 * absolute difference between two sample arrays. An AVX2 build of the kernel runs when one is
 * compiled in and the processor has AVX2 and FMA; otherwise the generic kernel runs. Add merges
 * the tallies of separate ranges.
 */
#include "measures/sample_differences.h"

#include <algorithm>

#include "system/cpu_features.h"
#include "measures/kernels/sample_differences_builds.h"


// Sums add and the maximum keeps the larger value, so tallies of disjoint ranges merge in any
// order to the same total.
void SampleDifferences::Add(const SampleDifferences& other) {
    for (int c = 0; c < 4; ++c) squares[c] += other.squares[c];
    changed += other.changed;
    maxAbs = std::max(maxAbs, other.maxAbs);
}

namespace {

template <class T>
void Tally(const T* a, const T* b, size_t n, int channels, SampleDifferences& out) {
#if defined(CITRA_AVX2_KERNELS)
    if (CpuHasAvx2Fma()) return difference_detail::TallyAvx2(a, b, n, channels, out);
#endif
    difference_detail::TallyGeneric(a, b, n, channels, out);
}

}  // namespace

void TallyDifferences(const uint8_t* a, const uint8_t* b, size_t n, int channels, SampleDifferences& out) {
    Tally(a, b, n, channels, out);
}

void TallyDifferences(const uint16_t* a, const uint16_t* b, size_t n, int channels, SampleDifferences& out) {
    Tally(a, b, n, channels, out);
}
