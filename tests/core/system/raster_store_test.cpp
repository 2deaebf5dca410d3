// Raster memory: zero-filled at every size, large blocks on a 2 MiB
// boundary advised for huge pages, a refused size leaving the old block.
#include "system/raster_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>

#include "support/address_sanitizer.h"

namespace {

// Samples every 4093rd byte from the start and then the final byte, so it checks a spread of
// positions rather than every byte; a nonzero byte between two samples goes unseen, and an empty
// range counts as all zero.
bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i += 4093)
        if (p[i] != 0) return false;
    return n == 0 || p[n - 1] == 0;
}

// Gives the first line of the kernel's transparent huge page setting; when the file cannot be
// opened the stream fails, getline leaves the string empty, and the caller treats that as no
// support.
std::string HugePagesSetting() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(RasterStore, ZeroFilledAtEverySizeAndWritableToTheLastByte) {
    // The sizes sit one below, exactly at and above kHugeThreshold, plus one byte past three huge
    // pages, so both sides of the threshold and a partial last huge page are covered, each with
    // huge requested and not.
    for (const size_t bytes : {size_t{1}, size_t{4096}, RasterStore::kHugeThreshold - 1, RasterStore::kHugeThreshold,
                               RasterStore::kHugeThreshold + 12345, size_t{3} * RasterStore::kHugePageBytes + 1}) {
        for (const bool huge : {true, false}) {
            SCOPED_TRACE(std::to_string(bytes) + (huge ? " huge" : " plain"));
            RasterStore store;
            ASSERT_TRUE(store.Allocate(bytes, huge));
            ASSERT_NE(store.Data(), nullptr);
            EXPECT_TRUE(AllZero(store.Data(), bytes));
            // Writing the first and last byte checks that the block really spans the requested
            // size, not just that reading it gives zeros.
            store.Data()[0] = 1;
            store.Data()[bytes - 1] = 2;
            // Only a huge request at or above the threshold must land on a kHugePageBytes
            // boundary; a plain request, or a huge one below the threshold, must report no advice.
            const bool mapped = huge && bytes >= RasterStore::kHugeThreshold;
            if (mapped) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(store.Data()) % RasterStore::kHugePageBytes, 0u);
            } else {
                EXPECT_FALSE(store.Advised());
            }
        }
    }
}

TEST(RasterStore, LargeBlocksTakeTheHugePageAdviceWhereTheKernelHasIt) {
    const std::string setting = HugePagesSetting();
    if (setting.empty()) GTEST_SKIP() << "this kernel has no transparent huge pages";
    RasterStore store;
    // Twice the threshold with the default second argument; the expectation fails, printing the
    // kernel setting, if advice was not taken.
    ASSERT_TRUE(store.Allocate(RasterStore::kHugeThreshold * 2));
    EXPECT_TRUE(store.Advised()) << setting;
}

TEST(RasterStore, ARefusedSizeKeepsTheBlockItHad) {
    RasterStore store;
    ASSERT_TRUE(store.Allocate(RasterStore::kHugeThreshold));
    uint8_t* before = store.Data();
    before[7] = 42;
    errno = 0;
    // Half the address space is refused with ENOMEM, and the earlier block, with the byte written
    // at index 7, must survive the failed call.
    EXPECT_FALSE(store.Allocate(SIZE_MAX / 2));
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(store.Data(), before);
    EXPECT_EQ(store.Data()[7], 42);
#ifndef CITRA_ADDRESS_SANITIZER  // its calloc stops the process instead of failing
    // The same refusal through the plain, non-huge path.
    EXPECT_FALSE(store.Allocate(SIZE_MAX / 2, false));
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(store.Data(), before);
#endif
}

TEST(RasterStore, MovedBlocksChangeOwnerOnce) {
    RasterStore a;
    ASSERT_TRUE(a.Allocate(RasterStore::kHugeThreshold));
    a.Data()[1] = 9;
    // Moving out leaves the source holding no block, so only one store ever owns the memory.
    RasterStore b(std::move(a));
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(b.Data()[1], 9);
    RasterStore c;
    ASSERT_TRUE(c.Allocate(10));
    // Move assignment over a store that already holds its own 10-byte block; the moved block
    // replaces it and b is left empty.
    c = std::move(b);
    EXPECT_EQ(c.Data()[1], 9);
    EXPECT_EQ(b.Data(), nullptr);
}

}  // namespace
