// TIFF through libtiff, read from memory (or, for the header alone, from the
// file, which libtiff reads no further than its tags and strip tables): grey, grey + alpha, RGB and RGBA
// (the extra sample as alpha, kept as stored whether associated or not), 8
// or 16 bits, strips or tiles, interleaved samples, any compression libtiff
// has. Min-is-white grey is inverted to min-is-black (peak - value), so a
// sample always grows with brightness; its alpha is left alone. YCbCr
// stored as JPEG (what JPEG compression of an RGB TIFF usually gives) is
// read as RGB, converted by the JPEG library as for a JPEG file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <tiffio.h>

#include "system/error.h"
#include "formats/decoders/image_decoders.h"
#include "system/input_file.h"

namespace {

// The name libtiff knows the input by; some of its texts start with it.
constexpr const char* kInputName = "image";

// The file as libtiff reads it: in memory or on disk alike, through
// positioned reads of InputFile.
struct MemoryStream {
    InputFile* file = nullptr;
    std::string error;  // the first error libtiff reported
    std::optional<CitraError> readFailure;  // a read of the file that failed
};

MemoryStream& StreamOf(thandle_t handle) {
    return *static_cast<MemoryStream*>(handle);
}

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryStream& s = StreamOf(handle);
    // Past the end there is nothing to read, whatever the offset.
    if (size <= 0 || s.file->Position() >= s.file->Size()) return 0;
    try {
        return static_cast<tmsize_t>(s.file->ReadUpTo(buffer, static_cast<size_t>(size)));
    } catch (const CitraError& e) {
        // No exception may cross libtiff; the failure is the caller's to raise.
        if (!s.readFailure) s.readFailure = e;
        return -1;
    }
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    MemoryStream& s = StreamOf(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = s.file->Position();
    if (whence == SEEK_END) base = s.file->Size();
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    s.file->SeekTo(base + offset);
    return s.file->Position();
}

int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return StreamOf(handle).file->Size();
}

// libtiff's errors end up in the exception; nothing is printed.
int ErrorHandler(TIFF*, void* userData, const char*, const char* format, va_list args) {
    auto* stream = static_cast<MemoryStream*>(userData);
    if (stream->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        stream->error = text;
        // The message names the file already.
        const std::string prefix = std::string(kInputName) + ": ";
        if (stream->error.rfind(prefix, 0) == 0) stream->error.erase(0, prefix.size());
    }
    return 1;
}

int WarningHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

[[noreturn]] void ThrowTiff(const MemoryStream& stream, const std::string& what) {
    if (stream.readFailure) throw *stream.readFailure;
    throw CitraError("TIFF error: " + (stream.error.empty() ? what : stream.error));
}

// How many times its stored size a strip or tile of this compression can
// decode to at most, or 0 where no bound is known.
uint64_t MaxExpansion(uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;  // stored as they are
        case COMPRESSION_PACKBITS:
            return 64;  // the best run is 2 bytes (a count and the byte) for 128
        case COMPRESSION_LZW:
            // A code takes at least 9 bits and stands for one string of the
            // table, never longer than libtiff's 5119 entries (4095 and
            // 1024 more for old writers): 5119 * 8 / 9 < 4551.
            return 4551;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return 1032;  // a 258-byte match takes at least 2 bits
        case COMPRESSION_JPEG:
            // Every 8 x 8 block takes at least one bit (its DC code) and
            // gives at most 64 pixels of 3 bytes; subsampled colour adds
            // blocks, never pixels: 64 * 3 * 8.
            return 1536;
        default:
            return 0;
    }
}

// Refuses, before the image is allocated, a file whose strips or tiles
// cannot hold what they must decode to, so a few bytes never cost the
// memory of a large picture. A block's bytes are those its byte count
// names that the file has; a file has no more than 2^32 blocks.
void CheckBlockBytes(TIFF* tiff, const MemoryStream& stream, uint16_t compression, bool tiled, uint64_t blockCount,
                     const std::function<uint64_t(uint64_t)>& decodedSize) {
    const uint64_t expansion = MaxExpansion(compression);
    if (expansion == 0) return;
    const uint64_t fileSize = stream.file->Size();
    for (uint64_t block = 0; block < blockCount; ++block) {
        uint64_t held = 0;
        if (block <= UINT32_MAX) {
            int error = 0;
            const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, static_cast<uint32_t>(block), &error);
            const uint64_t count =
                error == 0 ? TIFFGetStrileByteCountWithErr(tiff, static_cast<uint32_t>(block), &error) : 0;
            if (error != 0) {
                ThrowTiff(stream, std::string("cannot read the ") + (tiled ? "tile" : "strip") + " table");
            }
            held = offset < fileSize ? std::min(count, fileSize - offset) : 0;
        }
        const uint64_t decoded = decodedSize(block);
        const uint64_t needed = (decoded + expansion - 1) / expansion;
        if (held < needed) {
            throw CitraError("file cut short: " + std::string(tiled ? "tile " : "strip ") + std::to_string(block) +
                                 " holds " + std::to_string(held) + " bytes, needs at least " +
                                 std::to_string(needed) + " for its " + std::to_string(decoded) +
                                 " bytes of samples",
                             ErrorKind::CutShort);
        }
    }
}

template <typename T>
void InvertGrey(T& samples, int channels, uint32_t peak) {
    for (size_t i = 0; i < samples.size(); i += static_cast<size_t>(channels)) {
        samples[i] = static_cast<typename T::value_type>(peak - samples[i]);
    }
}

// An open TIFF file with its header read and checked as far as the
// samples: everything DecodeTiff refuses before it decodes.
class TiffHeaderReader {
public:
    TiffHeaderReader(InputFile& file, const ImageLimits& limits) {
        stream_.file = &file;
        file.SeekTo(0);
        std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
        if (!options) throw CitraError("out of memory", ErrorKind::OutOfMemory);
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ErrorHandler, &stream_);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), WarningHandler, &stream_);
        // No single allocation inside libtiff beyond the samples' limit, with
        // room for the codecs' own state.
        TIFFOpenOptionsSetMaxSingleMemAlloc(
            options.get(),
            static_cast<tmsize_t>(std::min<uint64_t>(limits.maxSampleBytes, INT64_MAX / 2) + (4u << 20)));
        tiff_.reset(TIFFClientOpenExt(kInputName, "rm", &stream_, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                      nullptr, nullptr, options.get()));
        if (!tiff_) ThrowTiff(stream_, "cannot read the header");
        ReadFields(limits);
    }
    // libtiff holds the stream's address.
    TiffHeaderReader(const TiffHeaderReader&) = delete;
    TiffHeaderReader& operator=(const TiffHeaderReader&) = delete;

    TIFF* Tiff() const { return tiff_.get(); }
    const MemoryStream& Stream() const { return stream_; }
    const ImageHeader& Header() const { return header_; }
    uint16_t Photometric() const { return photometric_; }
    bool Tiled() const { return tiled_; }
    uint32_t TileWidth() const { return tileWidth_; }
    uint32_t TileHeight() const { return tileHeight_; }
    tmsize_t TileSize() const { return tileSize_; }
    uint32_t RowsPerStrip() const { return rowsPerStrip_; }
    size_t PixelBytes() const { return pixelBytes_; }

private:
    // What the tags say a sample is, checked as the decoder takes it.
    struct SampleFields {
        uint32_t width = 0, height = 0;
        uint16_t bits = 0, samplesPerPixel = 1, photometric = 0, compression = COMPRESSION_NONE;
        ChannelLayout layout = ChannelLayout::Grey;
    };

    void ReadFields(const ImageLimits& limits) {
        TIFF* tiff = tiff_.get();
        // Every page would be a picture of its own: comparing the first alone
        // would call two files that differ on a later page identical.
        if (const tdir_t pages = TIFFNumberOfDirectories(tiff); pages > 1) {
            throw CitraError("TIFF with " + std::to_string(pages) + " pages: only single-page files are read",
                             ErrorKind::Refused);
        }

        const SampleFields fields = ReadSampleFields(limits);
        ReadBlockLayout(fields, limits);
        photometric_ = fields.photometric;
        header_ = {static_cast<int32_t>(fields.width), static_cast<int32_t>(fields.height), fields.layout,
                   fields.bits, fields.bits == 16 ? 65535u : 255u};
    }

    SampleFields ReadSampleFields(const ImageLimits& limits) {
        TIFF* tiff = tiff_.get();
        uint32_t width = 0, height = 0;
        uint16_t bits = 0, samplesPerPixel = 1, photometric = 0, sampleFormat = SAMPLEFORMAT_UINT,
                 planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
        if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
            ThrowTiff(stream_, "image size missing");
        }
        if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) ThrowTiff(stream_, "photometric missing");
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);

        if (sampleFormat != SAMPLEFORMAT_UINT) {
            throw CitraError("TIFF sample format " + std::to_string(sampleFormat) +
                             " is not supported (unsigned only)",
                             ErrorKind::Refused);
        }
        if (bits != 8 && bits != 16) {
            throw CitraError("TIFF with " + std::to_string(bits) + " bits per sample is not supported (8 or 16 only)",
                             ErrorKind::Refused);
        }
        ChannelLayout layout;
        if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && samplesPerPixel <= 2) {
            layout = samplesPerPixel == 1 ? ChannelLayout::Grey : ChannelLayout::GreyAlpha;
        } else if (photometric == PHOTOMETRIC_RGB && (samplesPerPixel == 3 || samplesPerPixel == 4)) {
            layout = samplesPerPixel == 3 ? ChannelLayout::Rgb : ChannelLayout::Rgba;
        } else if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG && samplesPerPixel == 3 &&
                   bits == 8) {
            // The JPEG library converts to RGB and fills in subsampled colour;
            // strip and tile sizes are then those of RGB rows.
            if (TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) != 1) {
                ThrowTiff(stream_, "cannot convert YCbCr to RGB");
            }
            layout = ChannelLayout::Rgb;
        } else {
            throw CitraError("TIFF photometric " + std::to_string(photometric) + " with " +
                             std::to_string(samplesPerPixel) + " samples per pixel is not supported",
                             ErrorKind::Refused);
        }
        if (planar != PLANARCONFIG_CONTIG && samplesPerPixel > 1) {
            throw CitraError("TIFF with separate sample planes is not supported", ErrorKind::Refused);
        }
        CheckImageLimits(width, height, samplesPerPixel, bits, limits);

        return {width, height, bits, samplesPerPixel, photometric, compression, layout};
    }

    // The strips or tiles: their sizes, and their bytes against what the
    // samples need.
    void ReadBlockLayout(const SampleFields& fields, const ImageLimits& limits) {
        TIFF* tiff = tiff_.get();
        const uint32_t width = fields.width, height = fields.height;
        const uint16_t compression = fields.compression;
        pixelBytes_ = static_cast<size_t>(fields.bits / 8) * fields.samplesPerPixel;
        const size_t imageRowBytes = static_cast<size_t>(width) * pixelBytes_;
        tiled_ = TIFFIsTiled(tiff) != 0;
        rowsPerStrip_ = height;
        if (tiled_) {
            if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth_) ||
                !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight_) || tileWidth_ == 0 || tileHeight_ == 0) {
                ThrowTiff(stream_, "bad tile size");
            }
            tileSize_ = TIFFTileSize(tiff);
            if (tileSize_ <= 0) ThrowTiff(stream_, "bad tile size");
        } else {
            TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip_);
            rowsPerStrip_ = std::clamp<uint32_t>(rowsPerStrip_, 1, height);
        }

        // The tile buffer is the one allocation besides the samples.
        if (tiled_ && static_cast<uint64_t>(tileSize_) > limits.maxSampleBytes) {
            throw CitraError("TIFF tile of " + std::to_string(tileSize_) + " bytes is above the limit of " +
                             std::to_string(limits.maxSampleBytes),
                             ErrorKind::Refused);
        }
        const uint64_t tilesAcross = tiled_ ? (uint64_t{width} + tileWidth_ - 1) / tileWidth_ : 1;
        const uint64_t tilesDown = tiled_ ? (uint64_t{height} + tileHeight_ - 1) / tileHeight_ : 1;
        const uint64_t strips = (uint64_t{height} + rowsPerStrip_ - 1) / rowsPerStrip_;
        const uint32_t rowsPerStrip = rowsPerStrip_;
        const tmsize_t tileSize = tileSize_;
        const bool tiled = tiled_;
        CheckBlockBytes(tiff, stream_, compression, tiled, tiled ? tilesAcross * tilesDown : strips,
                        [&](uint64_t block) -> uint64_t {
                            if (tiled) return static_cast<uint64_t>(tileSize);
                            const uint64_t first = block * rowsPerStrip;
                            return std::min<uint64_t>(rowsPerStrip, height - first) * imageRowBytes;
                        });
    }

    MemoryStream stream_;
    std::unique_ptr<TIFF, TiffClose> tiff_;
    ImageHeader header_;
    uint16_t photometric_ = 0;
    bool tiled_ = false;
    uint32_t tileWidth_ = 0, tileHeight_ = 0, rowsPerStrip_ = 0;
    tmsize_t tileSize_ = 0;
    size_t pixelBytes_ = 0;
};

}  // namespace

ImageHeader ReadTiffImageHeader(InputFile& file, const ImageLimits& limits) {
    return TiffHeaderReader(file, limits).Header();
}

Image DecodeTiff(std::span<const uint8_t> bytes, const ImageLimits& limits) {
    InputFile file(bytes);
    const TiffHeaderReader reader(file, limits);
    TIFF* tiff = reader.Tiff();
    const MemoryStream& stream = reader.Stream();
    const ImageHeader& header = reader.Header();
    const uint32_t width = static_cast<uint32_t>(header.width);
    const uint32_t height = static_cast<uint32_t>(header.height);
    const int bits = header.bitDepth;
    const uint32_t peak = header.peak;
    const size_t pixelBytes = reader.PixelBytes();
    const size_t imageRowBytes = static_cast<size_t>(width) * pixelBytes;
    const uint32_t tileWidth = reader.TileWidth(), tileHeight = reader.TileHeight(),
                   rowsPerStrip = reader.RowsPerStrip();
    const tmsize_t tileSize = reader.TileSize();

    Image image = AllocateImage(width, height, header.layout, bits, peak, limits);
    auto* out = bits == 16 ? reinterpret_cast<uint8_t*>(image.samples16.data()) : image.samples8.data();

    if (reader.Tiled()) {
        // A tile spans several rows of the image: decoded into one buffer,
        // then copied row by row, cut at the right and bottom edges.
        std::vector<uint8_t> block;
        try {
            block.resize(static_cast<size_t>(tileSize));
        } catch (const std::bad_alloc&) {
            throw CitraError("out of memory", ErrorKind::OutOfMemory);
        }
        const size_t tileRowBytes = static_cast<size_t>(tileWidth) * pixelBytes;
        for (uint32_t ty = 0; ty < height; ty += tileHeight) {
            for (uint32_t tx = 0; tx < width; tx += tileWidth) {
                const uint32_t tile = TIFFComputeTile(tiff, tx, ty, 0, 0);
                if (TIFFReadEncodedTile(tiff, tile, block.data(), tileSize) != tileSize) {
                    ThrowTiff(stream, "cannot decode tile " + std::to_string(tile));
                }
                const uint32_t rows = std::min(tileHeight, height - ty);
                const size_t copy = static_cast<size_t>(std::min(tileWidth, width - tx)) * pixelBytes;
                for (uint32_t r = 0; r < rows; ++r) {
                    std::memcpy(out + (static_cast<size_t>(ty) + r) * imageRowBytes + tx * pixelBytes,
                                block.data() + r * tileRowBytes, copy);
                }
            }
        }
    } else {
        // A strip is whole rows: decoded where they belong in the image.
        for (uint32_t y = 0; y < height; y += rowsPerStrip) {
            const uint32_t strip = TIFFComputeStrip(tiff, y, 0);
            const size_t need = static_cast<size_t>(std::min(rowsPerStrip, height - y)) * imageRowBytes;
            if (TIFFReadEncodedStrip(tiff, strip, out + static_cast<size_t>(y) * imageRowBytes,
                                     static_cast<tmsize_t>(need)) != static_cast<tmsize_t>(need)) {
                ThrowTiff(stream, "cannot decode strip " + std::to_string(strip));
            }
        }
    }

    if (reader.Photometric() == PHOTOMETRIC_MINISWHITE) {
        if (bits == 16) {
            InvertGrey(image.samples16, image.Channels(), peak);
        } else {
            InvertGrey(image.samples8, image.Channels(), peak);
        }
    }
    return image;
}
