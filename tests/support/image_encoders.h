/*
 * Builds small image files in memory with libspng, libtiff and libjpeg, and builds PNM files by
 * joining a header and samples. Png and Jpeg let their library allocate the output and copy it
 * into a vector before freeing it. Both TIFF writers open libtiff over a TiffSink on their own
 * stack: a byte vector and a cursor that the callbacks share while libtiff writes, seeks back and
 * rereads. The sink's bytes become the result only after TIFFClose. Ramp, Ramp16 and HostBytes
 * make sample data for these writers.
 */
#pragma once
// Small image files written with the libraries' own encoders (libspng,
// libtiff, libjpeg) and by hand for PNM, for the reader tests and the fuzz
// seeds. Each returns the file's bytes, or throws std::runtime_error.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <spng.h>
#include <tiffio.h>

namespace image_encoders {

// PNG: rows packed as PNG stores them (sub-byte samples most significant
// first, 16-bit samples in host order). palette: RGB triples; trns: alpha
// of the first entries.
inline std::vector<uint8_t> Png(uint32_t width, uint32_t height, uint8_t colourType, uint8_t bitDepth,
                                const std::vector<uint8_t>& rows, const std::vector<uint8_t>& palette = {},
                                const std::vector<uint8_t>& trns = {}) {
    // Each step after a failure is skipped because err carries the first error. The context is
    // freed before any throw, so a failed encode does not leak it.
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (ctx == nullptr) throw std::runtime_error("spng_ctx_new");
    // The encoder keeps the whole file in its own buffer, and spng_get_png_buffer fetches it
    // below.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = bitDepth;
    ihdr.color_type = colourType;
    int err = spng_set_ihdr(ctx, &ihdr);
    if (err == 0 && !palette.empty()) {
        spng_plte plte{};
        // Trailing bytes that do not make a whole triple are dropped: 7 palette bytes give 2
        // entries. The fourth field of each entry is left 0.
        plte.n_entries = static_cast<uint32_t>(palette.size() / 3);
        for (uint32_t i = 0; i < plte.n_entries; ++i) {
            plte.entries[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 0};
        }
        err = spng_set_plte(ctx, &plte);
    }
    if (err == 0 && !trns.empty()) {
        spng_trns t{};
        t.n_type3_entries = static_cast<uint32_t>(trns.size());
        // All trns bytes are copied, so trns must not be longer than the type3_alpha array.
        std::memcpy(t.type3_alpha, trns.data(), trns.size());
        err = spng_set_trns(ctx, &t);
    }
    // SPNG_FMT_PNG takes the rows already in the PNG's packed layout. SPNG_ENCODE_FINALIZE ends
    // the stream, so the buffer is a complete file.
    if (err == 0) err = spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t length = 0;
    // The returned buffer belongs to the caller, which is why std::free follows the copy.
    void* buffer = err == 0 ? spng_get_png_buffer(ctx, &length, &err) : nullptr;
    spng_ctx_free(ctx);
    if (err != 0 || buffer == nullptr) throw std::runtime_error(std::string("spng: ") + spng_strerror(err));
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    std::free(buffer);
    return bytes;
}

// With tile 0, rowsPerStrip must be at least 1 so that the strip loop advances. Each pixel must
// fill whole bytes, because pixelBytes divides by 8.
struct TiffShape {
    uint32_t width = 1;
    uint32_t height = 1;
    uint16_t samplesPerPixel = 1;
    uint16_t bits = 8;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t compression = COMPRESSION_NONE;
    uint32_t rowsPerStrip = 1;  // strips of this many rows
    uint32_t tile = 0;          // tiles of tile x tile pixels instead (a multiple of 16)
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t extraSample = EXTRASAMPLE_UNASSALPHA;
    int pages = 1;  // the same picture on each page
};

namespace detail {
// libtiff writes through this sink and seeks back to patch earlier bytes, so a write can overwrite
// data as well as append.
struct TiffSink {
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
};
inline tmsize_t SinkRead(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<TiffSink*>(h);
    // If a seek has put position past the end, nothing is available and the read returns 0.
    const uint64_t avail = s->position < s->bytes.size() ? s->bytes.size() - s->position : 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(avail, static_cast<uint64_t>(n)));
    std::memcpy(buf, s->bytes.data() + s->position, count);
    s->position += count;
    return static_cast<tmsize_t>(count);
}
inline tmsize_t SinkWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<TiffSink*>(h);
    // Writing past the end grows the vector and zero-fills any gap: position 10, size 8, n 4 gives
    // size 14, with bytes 8 and 9 zero.
    if (s->bytes.size() < s->position + n) s->bytes.resize(s->position + n);
    std::memcpy(s->bytes.data() + s->position, buf, static_cast<size_t>(n));
    s->position += n;
    return n;
}
inline toff_t SinkSeek(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<TiffSink*>(h);
    // Any whence other than SEEK_CUR or SEEK_END counts from 0, as SEEK_SET does.
    s->position = (whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->bytes.size() : 0) + off;
    return s->position;
}
// Closing keeps the bytes, so the sink can still be returned after TIFFClose.
inline int SinkClose(thandle_t) { return 0; }
inline toff_t SinkSize(thandle_t h) { return static_cast<TiffSink*>(h)->bytes.size(); }
}  // namespace detail

// TIFF from interleaved samples (16-bit ones in host order).
inline std::vector<uint8_t> Tiff(const TiffShape& shape, const std::vector<uint8_t>& samples) {
    detail::TiffSink sink;
    TIFF* tif = TIFFClientOpen("seed", "w", &sink, detail::SinkRead, detail::SinkWrite, detail::SinkSeek,
                               detail::SinkClose, detail::SinkSize, nullptr, nullptr);
    if (tif == nullptr) throw std::runtime_error("TIFFClientOpen");
    bool ok = true;
    // For each page after the first, TIFFWriteDirectory closes the previous page's directory
    // before the new tags are set. TIFFClose writes the last directory.
    for (int page = 0; page < shape.pages && ok; ++page) {
        if (page > 0) ok = TIFFWriteDirectory(tif) == 1;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, shape.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, shape.height);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, shape.samplesPerPixel);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, shape.bits);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, shape.photometric);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, shape.compression);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, shape.sampleFormat);
        // Only the RGBA (4 samples) and grey-plus-alpha (2 samples) cases declare their extra
        // sample, with the kind given in shape.extraSample.
        const bool hasExtra = (shape.photometric == PHOTOMETRIC_RGB && shape.samplesPerPixel == 4) ||
                              (shape.photometric != PHOTOMETRIC_RGB && shape.samplesPerPixel == 2);
        if (hasExtra) {
            uint16_t extra[1] = {shape.extraSample};
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        // 3 samples of 16 bits give 6 bytes per pixel.
        const size_t pixelBytes = static_cast<size_t>(shape.samplesPerPixel) * shape.bits / 8;
        const size_t rowBytes = shape.width * pixelBytes;
        if (shape.tile != 0) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, shape.tile);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, shape.tile);
            // The buffer is reused and zeroed for each tile, so the parts of edge tiles that lie
            // outside the picture are 0.
            std::vector<uint8_t> tile(shape.tile * shape.tile * pixelBytes);
            for (uint32_t ty = 0; ty < shape.height && ok; ty += shape.tile) {
                for (uint32_t tx = 0; tx < shape.width && ok; tx += shape.tile) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (uint32_t r = 0; r < shape.tile && ty + r < shape.height; ++r) {
                        // This counts only the columns that lie inside the picture: width 40, tile
                        // 16, tx 32 gives 8 columns.
                        const size_t count = std::min(shape.tile, shape.width - tx) * pixelBytes;
                        std::memcpy(tile.data() + r * shape.tile * pixelBytes,
                                    samples.data() + (ty + r) * rowBytes + tx * pixelBytes, count);
                    }
                    ok = TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, 0), tile.data(),
                                              static_cast<tmsize_t>(tile.size())) >= 0;
                }
            }
        } else {
            // The last strip may be shorter: height 5 with 2 rows per strip gives strips of 2, 2
            // and 1 rows.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, shape.rowsPerStrip);
            for (uint32_t y = 0; y < shape.height && ok; y += shape.rowsPerStrip) {
                const uint32_t rows = std::min(shape.rowsPerStrip, shape.height - y);
                ok = TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, y, 0),
                                           const_cast<uint8_t*>(samples.data()) + y * rowBytes,
                                           static_cast<tmsize_t>(rows * rowBytes)) >= 0;
            }
        }
    }
    // The file is closed before any throw, so the handle is released on failure too.
    TIFFClose(tif);
    if (!ok) throw std::runtime_error("TIFF write failed");
    return sink.bytes;
}

// TIFF of RGB samples stored as JPEG-compressed YCbCr, colour subsampled 2 x 2,
// in strips of rowsPerStrip rows or tiles of tile x tile pixels (a multiple
// of 16): what JPEG compression of an RGB TIFF usually gives.
inline std::vector<uint8_t> TiffYCbCrJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                                          uint32_t rowsPerStrip, uint32_t tile = 0, int quality = 90) {
    detail::TiffSink sink;
    TIFF* tif = TIFFClientOpen("seed", "w", &sink, detail::SinkRead, detail::SinkWrite, detail::SinkSeek,
                               detail::SinkClose, detail::SinkSize, nullptr, nullptr);
    if (tif == nullptr) throw std::runtime_error("TIFFClientOpen");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    // Chroma is kept for each 2 x 2 block of pixels.
    TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, quality);
    // libtiff takes RGB rows and converts them.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    const size_t rowBytes = size_t{width} * 3;
    bool ok = true;
    if (tile != 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
        std::vector<uint8_t> block(size_t{tile} * tile * 3);
        for (uint32_t ty = 0; ty < height && ok; ty += tile) {
            for (uint32_t tx = 0; tx < width && ok; tx += tile) {
                // Past the picture's edges the tile repeats its last pixels,
                // as an encoder pads blocks.
                for (uint32_t r = 0; r < tile; ++r) {
                    // Rows past the bottom are clamped: height 20, tile 16, ty 16, r 5 reads row
                    // 19.
                    const uint8_t* row = rgb.data() + std::min(ty + r, height - 1) * rowBytes;
                    for (uint32_t c = 0; c < tile; ++c) {
                        std::memcpy(block.data() + (size_t{r} * tile + c) * 3, row + std::min(tx + c, width - 1) * 3, 3);
                    }
                }
                ok = TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, 0), block.data(),
                                          static_cast<tmsize_t>(block.size())) >= 0;
            }
        }
    } else {
        // Strips are cut as in Tiff, with a shorter last strip.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        for (uint32_t y = 0; y < height && ok; y += rowsPerStrip) {
            const uint32_t rows = std::min(rowsPerStrip, height - y);
            ok = TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, y, 0), const_cast<uint8_t*>(rgb.data()) + y * rowBytes,
                                       static_cast<tmsize_t>(rows * rowBytes)) >= 0;
        }
    }
    TIFFClose(tif);
    if (!ok) throw std::runtime_error("TIFF write failed");
    return sink.bytes;
}

// Baseline JPEG of grey (1 component), RGB (3) or CMYK (4) samples;
// progressive, or arithmetic-coded instead of Huffman-coded, when asked.
inline std::vector<uint8_t> Jpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& samples,
                                 int quality = 90, bool progressive = false, bool arithmetic = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard error manager ends the process on a libjpeg error rather than returning or
    // throwing.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // libjpeg allocates the output buffer and sets length when compression finishes, and the
    // buffer is freed with std::free below.
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    // This must follow the in_color_space setting, because jpeg_set_defaults chooses its defaults
    // from the colour space.
    jpeg_set_defaults(&info);
    // With TRUE, quantisation values are limited to the baseline range.
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    if (arithmetic) info.arith_code = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        // Samples must be tightly packed, width x components bytes per row, with height rows in
        // all.
        JSAMPROW row = const_cast<uint8_t*>(samples.data()) + info.next_scanline * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // The buffer and length are complete only after the finish, which must come before destroy.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + length);
    std::free(buffer);
    return bytes;
}

// PNM with the header written as given (magic, sizes, maxval and any
// comments) and the samples after it.
inline std::vector<uint8_t> Pnm(const std::string& header, const std::vector<uint8_t>& samples = {}) {
    // Nothing is inserted between the header and the samples, so any whitespace the format needs
    // must end the header string.
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    return bytes;
}

// Samples counting up from seed, varied enough that a swapped channel or
// row shows.
inline std::vector<uint8_t> Ramp(size_t count, uint32_t seed = 7) {
    std::vector<uint8_t> out(count);
    // With seed 7: i 0 gives 7, i 1 gives 44, and i 5 gives 7 + 185 + 11 = 203.
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(seed + i * 37 + (i / 5) * 11);
    return out;
}

inline std::vector<uint16_t> Ramp16(size_t count, uint32_t seed = 7) {
    std::vector<uint16_t> out(count);
    // With seed 7, i 3 gives 7 + 12297 + 257 = 12561. Values wrap at 16 bits.
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(seed + i * 4099 + (i / 3) * 257);
    return out;
}

inline std::vector<uint8_t> HostBytes(const std::vector<uint16_t>& samples) {
    std::vector<uint8_t> out(samples.size() * 2);
    // The samples are copied in host byte order, which is the order Png and Tiff expect for 16-bit
    // samples.
    std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

}  // namespace image_encoders
