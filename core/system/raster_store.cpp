/*
 * Owns one zeroed raster block, taken from calloc or, for large sizes asked as huge, from an
 * anonymous mapping aligned to a huge page. mapped_ holds the mapping length, and Release uses it
 * to choose munmap or free. Moves hand the block over and leave the source empty. Allocate keeps
 * the old block until the new one exists, so a failure leaves it intact and sets errno.
 */
#include "system/raster_store.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

uint8_t* RasterStore::MapHugeAligned(size_t length, bool& advised) {
    // Map one huge page more than needed, then give back the unaligned head
    // and the tail beyond the last page.
    const size_t reserved = length + kHugePageBytes;
    void* mapping = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapping);
    // Rounds up to the next page boundary: with pages of 0x200000 bytes, a start of 0x7f0000100000
    // becomes 0x7f0000200000, and the head of 0x100000 bytes is unmapped.
    const uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (aligned > start) munmap(mapping, aligned - start);
    const uintptr_t end = start + reserved;
    // The extra page in reserved makes sure the aligned range of length bytes always lies inside
    // the mapping, so only the tail past it is returned.
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    auto* block = reinterpret_cast<uint8_t*>(aligned);
    // Refused (huge pages compiled out, or an old kernel): ordinary pages.
    advised = madvise(block, length, MADV_HUGEPAGE) == 0;
    return block;
}

RasterStore::RasterStore(RasterStore&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      advised_(std::exchange(other.advised_, false)) {}

RasterStore& RasterStore::operator=(RasterStore&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        advised_ = std::exchange(other.advised_, false);
    }
    return *this;
}

RasterStore::~RasterStore() { Release(); }

void RasterStore::Release() {
    if (mapped_ != 0) munmap(data_, mapped_);
    else std::free(data_);
    data_ = nullptr;
    mapped_ = 0;
    advised_ = false;
}

bool RasterStore::Allocate(size_t bytes, bool huge) {
    if (!huge || bytes < kHugeThreshold) {
        errno = 0;
        // Zero bytes still gets a one-byte block so that a success never leaves data_ null; errno
        // is cleared first so a failure that sets none reports ENOMEM.
        void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
        if (block == nullptr) {
            if (errno == 0) errno = ENOMEM;
            return false;
        }
        Release();
        data_ = static_cast<uint8_t*>(block);
        return true;
    }
    // Keeps the rounding to whole pages and the extra page reserved by MapHugeAligned from
    // overflowing size_t.
    if (bytes > SIZE_MAX - 2 * kHugePageBytes) {
        errno = ENOMEM;
        return false;
    }
    const size_t length = WholeHugePages(bytes);
    bool advised = false;
    uint8_t* block = MapHugeAligned(length, advised);
    if (block == nullptr) {
        errno = ENOMEM;
        return false;
    }
    Release();
    data_ = block;
    mapped_ = length;
    advised_ = advised;
    return true;
}
