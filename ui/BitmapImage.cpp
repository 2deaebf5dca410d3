/*
 * Turns a Bitmap's raster into a Qt RGB32 image, either a clipped region at full size or the whole
 * bitmap resampled to a given size. PixelReader is built once per call from the bitmap's depth,
 * colour masks and colour table. It then decodes pixel x of any row span, whether the pixel is
 * packed with masks, indexed through the palette or stored as plain blue-green-red bytes. Both
 * entry points return a null QImage when there is nothing to read, and otherwise fill the image
 * one scanline at a time from PixelRow.
 */
#include "BitmapImage.h"

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "desktop/bitmap.h"

namespace {

// One colour channel packed into a 16- or 32-bit pixel.
struct MaskChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    MaskChannel() = default;
    // shift is the mask's count of trailing zero bits and max is the channel's largest raw value,
    // so 0x7C00 gives shift 10 and max 31; a zero mask keeps max 0, and Value then yields 0.
    explicit MaskChannel(uint32_t m) : mask(m) {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    int Value(uint32_t pixel) const {
        if (max == 0) {
            return 0;
        }
        // Scales the raw value to 0..255 with rounding, so with max 31 and raw 16 it gives (4080 +
        // 15) / 31 = 132. The 64-bit product keeps a 32-bit mask times 255 from overflowing.
        return static_cast<int>((static_cast<uint64_t>((pixel & mask) >> shift) * 255 + max / 2) / max);
    }
};

// Reads pixel x of one row, whatever the bitmap's depth.
class PixelReader {
public:
    explicit PixelReader(const Bitmap& bitmap) : bits_(bitmap.BitsPerPixel()) {
        const auto& masks = bitmap.ColourMasks();
        // All-zero masks count as none given, and the usual 5-5-5 or 8-8-8 layout is used instead.
        const bool hasMasks = masks[0] != 0 || masks[1] != 0 || masks[2] != 0;
        if (bits_ == 16) {
            channels_ = hasMasks ? Channels(masks) : Channels({0x7C00, 0x03E0, 0x001F});
        } else if (bits_ == 32) {
            channels_ = hasMasks ? Channels(masks) : Channels({0xFF0000, 0x00FF00, 0x0000FF});
        }
        // Each table entry is read as 0x00RRGGBB; the top byte is ignored.
        for (uint32_t entry : bitmap.ColourTable()) {
            palette_.push_back(qRgb((entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF));
        }
    }

    // False for rasters without pixels to show.
    bool CanRead() const {
        // 0: decoded run-length data, blue, green, red, 255 per pixel.
        return bits_ == 0 || Bitmap::IsRasterDepth(bits_);
    }

    QRgb At(std::span<const uint8_t> row, int x) const {
        switch (bits_) {
            case 24: {
                const uint8_t* p = row.data() + static_cast<size_t>(x) * 3;
                return qRgb(p[2], p[1], p[0]);
            }
            case 0: {
                const uint8_t* p = row.data() + static_cast<size_t>(x) * 4;
                return qRgb(p[2], p[1], p[0]);
            }
            case 32: {
                const uint8_t* p = row.data() + static_cast<size_t>(x) * 4;
                // The four bytes form a little-endian word before the masks are applied.
                return Masked(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
            }
            case 16: {
                const uint8_t* p = row.data() + static_cast<size_t>(x) * 2;
                return Masked(uint32_t(p[0]) | uint32_t(p[1]) << 8);
            }
            case 8:
                return Indexed(row[static_cast<size_t>(x)]);
            case 4: {
                const uint8_t byte = row[static_cast<size_t>(x) / 2];
                // An even x takes the high nibble, so x = 3 reads the low nibble of byte 1.
                return Indexed(x % 2 == 0 ? byte >> 4 : byte & 0x0F);
            }
            case 1: {
                const uint8_t byte = row[static_cast<size_t>(x) / 8];
                // The leftmost pixel is the most significant bit, so x = 10 reads bit 5 of byte 1.
                return Indexed((byte >> (7 - x % 8)) & 1);
            }
            default:
                return qRgb(0, 0, 0);
        }
    }

private:
    using ChannelSet = std::array<MaskChannel, 3>;
    static ChannelSet Channels(const std::array<uint32_t, 3>& masks) {
        return {MaskChannel(masks[0]), MaskChannel(masks[1]), MaskChannel(masks[2])};
    }
    QRgb Masked(uint32_t pixel) const {
        return qRgb(channels_[0].Value(pixel), channels_[1].Value(pixel), channels_[2].Value(pixel));
    }
    QRgb Indexed(unsigned index) const {
        // An index past the end of the table, or any index with an empty table, paints black.
        return index < palette_.size() ? palette_[index] : qRgb(0, 0, 0);
    }

    int bits_;
    ChannelSet channels_{};
    std::vector<QRgb> palette_;
};

// Source index sampled for target index i of n, over a source of length m:
// the source pixel under the target pixel's centre.
int SampleIndex(int i, int n, int m) {
    // For i in 0..n-1 the result stays in 0..m-1, since (2n-1)m/(2n) < m. For n = 2 and m = 5, i =
    // 0 gives 5/4 = 1 and i = 1 gives 15/4 = 3. The 64-bit arithmetic keeps large sizes from
    // overflowing.
    return static_cast<int>((2 * static_cast<int64_t>(i) + 1) * m / (2 * static_cast<int64_t>(n)));
}

}  // namespace

QImage BitmapRegionImage(const Bitmap& bitmap, QRect source) {
    // The request is clipped to the bitmap, so a rectangle wholly outside it gives an empty area
    // and a null image.
    const QRect area = source.intersected(QRect(0, 0, bitmap.Width(), bitmap.Height()));
    const PixelReader reader(bitmap);
    if (area.isEmpty() || !reader.CanRead()) {
        return {};
    }
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        const std::span<const uint8_t> row = bitmap.PixelRow(area.top() + y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // 24-bit rows take a pointer-walking loop with the same byte order as PixelReader::At,
        // which skips the per-pixel switch.
        if (bitmap.BitsPerPixel() == 24) {
            const uint8_t* p = row.data() + static_cast<size_t>(area.left()) * 3;
            for (int x = 0; x < area.width(); ++x, p += 3) {
                out[x] = qRgb(p[2], p[1], p[0]);
            }
        } else {
            for (int x = 0; x < area.width(); ++x) {
                out[x] = reader.At(row, area.left() + x);
            }
        }
    }
    return image;
}

QImage BitmapScaledImage(const Bitmap& bitmap, QSize size) {
    const PixelReader reader(bitmap);
    if (size.isEmpty() || bitmap.Empty() || !reader.CanRead()) {
        return {};
    }
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    // The source column for each target column is the same on every row, so it is worked out once.
    std::vector<int> columns(static_cast<size_t>(size.width()));
    for (int x = 0; x < size.width(); ++x) {
        columns[static_cast<size_t>(x)] =
            SampleIndex(x, size.width(), width);
    }
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const int sourceRow = SampleIndex(y, size.height(), height);
        const std::span<const uint8_t> row = bitmap.PixelRow(sourceRow);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            out[x] = reader.At(row, columns[static_cast<size_t>(x)]);
        }
    }
    return image;
}
