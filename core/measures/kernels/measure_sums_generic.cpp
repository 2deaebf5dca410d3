// measure's sums for any processor.
#include "measures/kernels/measure_sums_kernel.h"

namespace measure_detail {

// This is the build for any processor; it forwards the 8-bit range [begin, end) to the shared
// TallyRange loop.
void TallyGeneric(const uint8_t* a, const uint8_t* b, size_t begin, size_t end, int channels, uint32_t peak, Sums& out) {
    TallyRange(a, b, begin, end, channels, peak, out);
}

// It does the same for 16-bit samples.
void TallyGeneric(const uint16_t* a, const uint16_t* b, size_t begin, size_t end, int channels, uint32_t peak,
          Sums& out) {
    TallyRange(a, b, begin, end, channels, peak, out);
}

}  // namespace measure_detail
