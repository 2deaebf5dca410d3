/*
 * Counts a 24-bit bitmap file's channel histogram straight from the file rather than from a loaded
 * raster. The rows are cut into contiguous bands, and each band gets its own opening of the file,
 * its own read buffer and its own PixelCounter; RunBands then counts the bands side by side. Every
 * extra opening is checked against the caller's layout before any band starts, and every opening
 * is asked about changes after all bands finish. HistogramOfBands merges the per-band counters.
 */
#include "measures/histogram_stream.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "system/error.h"
#include "desktop/histogram_counting.h"

using namespace histogram_detail;

namespace {

// Counts storage rows [first, last) of the raster, read through `buffer`
// (at least one pixel, a whole number of pixels) a band of rows at a time;
// a row longer than the buffer is read in pieces.
void CountStreamedRows(BitmapFileStream& stream, uint64_t first, uint64_t last, std::vector<uint8_t>& buffer,
                       PixelCounter& counter) {
    // The stride is a row's length in the file and can exceed rowBytes, so only the first 3 *
    // width bytes of each row are counted.
    const uint64_t stride = stream.Layout().stride;
    const size_t rowBytes = 3 * static_cast<size_t>(stream.Width());
    // When a whole row fits, as many rows as fit are read in one call; e.g. a 300000-byte buffer
    // with stride 3000 reads 100 rows at a time, and the band's last read may be shorter.
    if (stride <= buffer.size()) {
        const uint64_t rowsPerBand = buffer.size() / stride;
        for (uint64_t row = first; row < last; row += rowsPerBand) {
            const uint64_t rows = std::min(rowsPerBand, last - row);
            stream.ReadRaster(row * stride, static_cast<size_t>(rows * stride), buffer.data());
            for (uint64_t r = 0; r < rows; ++r) counter.Count(buffer.data() + r * stride, rowBytes / 3);
        }
    } else {
        // Otherwise each row is read in buffer-sized pieces; the buffer and rowBytes are both
        // multiples of 3, so no piece splits a pixel.
        for (uint64_t row = first; row < last; ++row) {
            for (size_t done = 0; done < rowBytes;) {
                const size_t piece = std::min(buffer.size(), rowBytes - done);
                stream.ReadRaster(row * stride + done, piece, buffer.data());
                counter.Count(buffer.data(), piece / 3);
                done += piece;
            }
        }
    }
    counter.Flush();
}

}  // namespace

ChannelHistogram ComputeChannelHistogramStreamed(const std::string& path, BitmapFileStream& stream, size_t bandBytes,
                                                 unsigned bands) {
    const int32_t width = stream.Width(), height = stream.Height();
    if (stream.BitsPerPixel() != 24 || width <= 0 || height <= 0) return ChannelHistogram{};
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // With bands 0, BandsFor chooses a count; the clamp then keeps at least one band and no more
    // bands than rows, so every band gets at least one row.
    if (bands == 0) bands = BandsFor(pixels, height);
    bands = std::clamp(bands, 1u, static_cast<unsigned>(height));
    // bandBytes rounded down to whole pixels but never below one pixel: 1000 gives 999, and 2
    // gives 3.
    const size_t bufferBytes = std::max<size_t>(3, bandBytes / 3 * 3);

    // Everything that can fail but the reading is done here, before any
    // thread starts: the other bands' openings of the file and the buffers.
    std::vector<std::optional<BitmapFileStream>> others(bands);
    const BitmapFileLayout& layout = stream.Layout();
    // Band 0 reads through the caller's stream, so others[0] stays empty.
    for (unsigned b = 1; b < bands; ++b) {
        others[b].emplace(path);
        const BitmapFileLayout& other = others[b]->Layout();
        // Every band's file offsets are computed from the caller's layout, so any opening that
        // differs in size, stride, depth or pixel offset is raised as a changed file.
        if (other.width != layout.width || other.height != layout.height || other.stride != layout.stride ||
            other.BitsPerPixel() != layout.BitsPerPixel() || other.pixelOffset != layout.pixelOffset)
            throw CitraError(path + ": file changed while it was read", ErrorKind::InputOutput);
    }
    std::vector<std::vector<uint8_t>> buffers(bands, std::vector<uint8_t>(bufferBytes));
    std::unique_ptr<PixelCounter[]> counters(new PixelCounter[bands]());
    // Each band keeps its own exception instead of letting it leave its thread; after all bands
    // finish, the lowest failing band's exception is rethrown.
    std::vector<std::exception_ptr> failures(bands);

    // Band b covers rows [height*b/bands, height*(b+1)/bands), computed in 64 bits; e.g. 10 rows
    // in 3 bands give [0,3), [3,6) and [6,10).
    auto bandStart = [&](unsigned b) { return static_cast<uint64_t>(height) * b / bands; };
    RunBands(bands, [&](unsigned b) {
        try {
            CountStreamedRows(b == 0 ? stream : *others[b], bandStart(b), bandStart(b + 1), buffers[b], counters[b]);
        } catch (...) {
            failures[b] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    // Called only after all reading is done, so a change seen by any opening raises an error
    // instead of returning the counts.
    stream.ThrowIfChanged();
    for (unsigned b = 1; b < bands; ++b) others[b]->ThrowIfChanged();
    return HistogramOfBands(counters.get(), bands);
}
