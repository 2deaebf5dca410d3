// ReadImageHeader against ReadImage over the corpus (the PNG suite, the BMP
// suite, files of every format and depth written here, and each of those
// cut short, damaged and read under narrow limits): the same facts where
// the decode takes the file, the same message where it refuses it before
// decoding, and the header alone where only the coded samples are damaged.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <spng.h>

#include "support/bmp_builder.h"
#include "support/corpus_files.h"
#include "system/error.h"
#include "formats/formats.h"
#include "support/image_encoders.h"
#include "formats/image_reader.h"
#include "formats/decoders/image_png.h"
#include "system/input_file.h"
#include "desktop/jpeg_reader.h"
#include "support/png_builder.h"
#include "formats/decoders/png_chunks.h"
#include "support/scratch_dir.h"

#ifndef CITRA_BMPSUITE_DIR
#define CITRA_BMPSUITE_DIR ""
#endif

namespace {

namespace enc = image_encoders;
namespace pb = png_builder;

struct Outcome {
    std::optional<ImageHeader> facts;
    std::string error;
};

Outcome Decoded(const std::string& path, const ImageLimits& limits) {
    try {
        const Image image = ReadImage(path, limits);
        return {ImageHeader{image.width, image.height, image.layout, image.bitDepth, image.peak}, ""};
    } catch (const CitraError& e) {
        return {std::nullopt, e.what()};
    }
}

Outcome FromHeaders(const std::string& path, const ImageLimits& limits) {
    try {
        return {ReadImageHeader(path, limits), ""};
    } catch (const CitraError& e) {
        return {std::nullopt, e.what()};
    }
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Messages a decoder gives only once it decodes the samples: damage the
// headers cannot show.
bool SampleDamage(const std::string& formatName, const std::string& message) {
    if (formatName == "png") {
        for (int code : {SPNG_EIDAT_TOO_SHORT, SPNG_EIDAT_STREAM, SPNG_EZLIB, SPNG_EFILTER})
            if (Contains(message, std::string(": PNG error: ") + spng_strerror(code))) return true;
        return false;
    }
    if (formatName == "pnm") {
        return Contains(message, ", above maxval ") || Contains(message, ": bad PBM pixel at byte ") ||
               Contains(message, ": bad number for the sample at byte ") ||
               // a plain file whose bytes were enough, its digits not
               (Contains(message, " samples present") && !Contains(message, "(holds "));
    }
    if (formatName == "bmp") return Contains(message, " bytes of run-length data end before the picture does");
    // libtiff's and libjpeg's messages on the coded data; their header
    // stages are the same calls on the same bytes either way.
    if (formatName == "tiff") return Contains(message, ": TIFF error: ");
    if (formatName == "jpeg") return Contains(message, ": JPEG error: ");
    return false;
}

struct Tally {
    size_t taken = 0, refusedAlike = 0, sampleDamage = 0;
};

void Compare(const std::string& path, const ImageLimits& limits, Tally& tally) {
    const Outcome decoded = Decoded(path, limits);
    const Outcome header = FromHeaders(path, limits);
    if (decoded.facts) {
        ASSERT_TRUE(header.facts.has_value()) << path << ": " << header.error;
        EXPECT_EQ(header.facts->width, decoded.facts->width) << path;
        EXPECT_EQ(header.facts->height, decoded.facts->height) << path;
        EXPECT_EQ(header.facts->layout, decoded.facts->layout) << path;
        EXPECT_EQ(header.facts->bitDepth, decoded.facts->bitDepth) << path;
        EXPECT_EQ(header.facts->peak, decoded.facts->peak) << path;
        ++tally.taken;
    } else if (!header.facts) {
        EXPECT_EQ(header.error, decoded.error) << path;
        ++tally.refusedAlike;
    } else {
        const Format* format = FormatOfPath(path);
        EXPECT_TRUE(SampleDamage(std::string(format->name), decoded.error))
            << path << ": the headers pass a file the decoder refuses with " << decoded.error;
        ++tally.sampleDamage;
    }
}

// Limits just below what a file of this size and kind needs, each on its own.
std::vector<ImageLimits> NarrowLimits(const ImageHeader& facts) {
    ImageLimits narrow, low, small;
    narrow.maxWidth = facts.width - 1;
    low.maxHeight = facts.height - 1;
    small.maxSampleBytes = uint64_t(facts.width) * facts.height * facts.Channels() * (facts.bitDepth / 8) - 1;
    return {narrow, low, small};
}

TEST(ImageHeaders, SameAsTheDecodeOnThePngSuite) {
    Tally tally;
    for (bool broken : {false, true}) {
        for (const std::string& path : PngSuiteFiles(broken)) {
            Compare(path, {}, tally);
            // A broken file of the suite is refused by its headers alone.
            if (broken) {
                EXPECT_FALSE(FromHeaders(path, {}).facts.has_value()) << path;
            }
        }
    }
    ASSERT_GT(tally.taken, 100u) << "no PNG suite in " << CITRA_PNGSUITE_DIR;
    EXPECT_GT(tally.refusedAlike, 10u);
}

TEST(ImageHeaders, SameAsTheDecodeOnTheBmpSuite) {
    const std::vector<std::string> files = CorpusBmpFiles();
    if (files.empty()) GTEST_SKIP() << "BMP corpus not found in " << CITRA_BMPSUITE_DIR;
    Tally tally;
    for (const std::string& path : files) Compare(path, {}, tally);
    EXPECT_GT(tally.taken, 0u);
    EXPECT_GT(tally.refusedAlike, 0u);
}

struct Sample {
    std::string name;  // with the extension
    std::vector<uint8_t> bytes;
};

std::vector<Sample> SampleFiles() {
    std::vector<Sample> files;
    const auto ramp = enc::Ramp(40 * 24 * 4);
    const auto ramp16 = enc::HostBytes(enc::Ramp16(40 * 24 * 4));
    // PNG: every colour type and depth libspng writes, palettes with and
    // without alpha, a file whose image data span two chunks, colour keys.
    const auto png = [&](uint32_t width, uint32_t height, uint8_t colourType, uint8_t bitDepth) {
        const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
        const size_t rowBytes = (size_t{width} * channels * bitDepth + 7) / 8;
        const auto& source = bitDepth == 16 ? ramp16 : ramp;
        return enc::Png(width, height, colourType, bitDepth,
                        std::vector<uint8_t>(source.begin(), source.begin() + static_cast<long>(rowBytes * height)));
    };
    files.push_back({"grey1.png", png(17, 5, 0, 1)});
    files.push_back({"grey4.png", png(9, 4, 0, 4)});
    files.push_back({"grey8.png", png(40, 24, 0, 8)});
    files.push_back({"grey16.png", png(7, 3, 0, 16)});
    files.push_back({"greyalpha8.png", png(6, 5, 4, 8)});
    files.push_back({"rgb8.png", png(40, 24, 2, 8)});
    files.push_back({"rgb16.png", png(5, 4, 2, 16)});
    files.push_back({"rgba8.png", png(8, 3, 6, 8)});
    files.push_back({"palette.png", enc::Png(4, 2, 3, 8, {0, 1, 2, 1, 0, 2, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9})});
    files.push_back({"palettealpha.png", enc::Png(4, 2, 3, 8, {0, 1, 2, 1, 0, 2, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9},
                                                  {0, 128})});
    {
        const pb::Bytes rows = pb::Unfiltered(pb::Bytes(ramp.begin(), ramp.begin() + 6 * 4), 6);
        const pb::Bytes stream = pb::Stored(rows);
        const pb::Bytes half1(stream.begin(), stream.begin() + 9), half2(stream.begin() + 9, stream.end());
        pb::Bytes twoChunks = pb::Join({pb::Signature(), pb::Ihdr(6, 4, 8, 0), pb::Chunk("tEXt", {'a', 0, 'b'}),
                                        pb::Chunk("IDAT", half1), pb::Chunk("IDAT", half2), pb::Iend()});
        files.push_back({"twochunks.png", twoChunks});
        // Colour keys: grey and RGB tRNS give alpha.
        files.push_back({"greykey.png", pb::File(pb::Ihdr(6, 4, 8, 0), stream, pb::Chunk("tRNS", {0, 7}))});
    }
    // TIFF: layouts, depths, codecs, strips and tiles.
    const struct {
        uint16_t spp, photometric;
    } kinds[] = {{1, PHOTOMETRIC_MINISBLACK}, {2, PHOTOMETRIC_MINISBLACK}, {3, PHOTOMETRIC_RGB},
                 {4, PHOTOMETRIC_RGB}, {1, PHOTOMETRIC_MINISWHITE}};
    int n = 0;
    for (const auto& kind : kinds) {
        for (uint16_t bits : {8, 16}) {
            for (uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
                for (bool tiled : {false, true}) {
                    enc::TiffShape shape;
                    shape.width = tiled ? 21 : 5;
                    shape.height = tiled ? 18 : 3;
                    shape.samplesPerPixel = kind.spp;
                    shape.bits = bits;
                    shape.photometric = kind.photometric;
                    shape.compression = compression;
                    shape.rowsPerStrip = 2;
                    shape.tile = tiled ? 16 : 0;
                    std::string name = "t";
                    name += std::to_string(n++);
                    name += ".tif";
                    files.push_back({name, enc::Tiff(shape, bits == 16 ? ramp16 : ramp)});
                }
            }
        }
    }
    files.push_back({"ycbcr.tif", enc::TiffYCbCrJpeg(32, 32, ramp, 16)});
    {
        enc::TiffShape pages;
        pages.pages = 2;
        files.push_back({"pages.tif", enc::Tiff(pages, ramp)});
        enc::TiffShape floats;
        floats.bits = 16;
        floats.sampleFormat = SAMPLEFORMAT_IEEEFP;
        files.push_back({"float.tif", enc::Tiff(floats, ramp16)});
        enc::TiffShape four;
        four.bits = 8;
        four.samplesPerPixel = 3;
        four.photometric = PHOTOMETRIC_SEPARATED;
        files.push_back({"separated.tif", enc::Tiff(four, ramp)});
    }
    // JPEG: grey and colour, baseline, progressive and arithmetic; CMYK.
    for (int components : {1, 3}) {
        for (bool progressive : {false, true}) {
            files.push_back({"c" + std::to_string(components) + (progressive ? "p" : "b") + ".jpg",
                             enc::Jpeg(40, 24, components, ramp, 90, progressive)});
        }
    }
    files.push_back({"arith.jpg", enc::Jpeg(40, 24, 3, ramp, 90, false, true)});
    files.push_back({"cmyk.jpg", enc::Jpeg(8, 8, 4, ramp)});
    // PNM: each kind, plain and raw, 8 and 16 bits, comments.
    const std::vector<uint8_t> r(ramp.begin(), ramp.begin() + 6 * 4 * 3);
    files.push_back({"p1.pbm", enc::Pnm("P1\n# a comment\n3 2\n1 0 1\n010")});
    files.push_back({"p2.pgm", enc::Pnm("P2 3 1 9 0 4 9")});
    files.push_back({"p3.ppm", enc::Pnm("P3 1 2 1000 1 2 3\n4 5 999\n")});
    files.push_back({"p4.pbm", enc::Pnm("P4 10 2\n", {0x80, 0x40, 0xFF, 0xC0})});
    files.push_back({"p5.pgm", enc::Pnm("P5\n#c\n6 4\n255\n", std::vector<uint8_t>(r.begin(), r.begin() + 24))});
    files.push_back({"p5x16.pgm", enc::Pnm("P5 3 2 65535\n", std::vector<uint8_t>(r.begin(), r.begin() + 12))});
    files.push_back({"p6.ppm", enc::Pnm("P6 6 4 255\n", r)});
    files.push_back({"p6max.ppm", enc::Pnm("P6 6 4 200\n", r)});  // samples above maxval: damage in the samples
    // A header longer than the first block read: a comment of 10000 bytes.
    files.push_back({"longcomment.pgm", enc::Pnm("P5 2 1 # " + std::string(10000, 'x') + "\n255\n", {1, 2})});
    // BMP: 24 bits, 32-bit bit fields in a 124-byte header with an alpha
    // mask, run-length data.
    files.push_back({"b24.bmp", bmp_builder::BuildBmp({.width = 5, .height = 3, .pixels = bmp_builder::PatternBytes(48)})});
    files.push_back({"rle.bmp", bmp_builder::BuildBmp({.width = 2, .height = 1, .bitsPerPixel = 8, .compression = 1,
                                                       .colourTable = {0, 0xFFFFFF}, .pixels = {2, 1, 0, 1}})});
    std::vector<uint8_t> alpha = bmp_builder::BuildBmp({.width = 3, .height = 2, .bitsPerPixel = 32, .headerSize = 124,
                                                        .compression = 3,
                                                        .masks = std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF},
                                                        .pixels = bmp_builder::PatternBytes(24)});
    bmp_builder::detail::Put32(alpha, 14 + 52, 0xFF000000u);
    files.push_back({"alpha.bmp", alpha});
    return files;
}

// Every file whole, under narrow limits, cut short at many lengths, and
// with a byte turned over at several places.
TEST(ImageHeaders, SameAsTheDecodeOnFilesOfEveryFormatWholeCutAndDamaged) {
    const ScratchDir dir;
    Tally tally;
    for (const Sample& file : SampleFiles()) {
        const std::string path = dir.Write(file.name, file.bytes);
        Compare(path, {}, tally);
        if (const Outcome whole = Decoded(path, {}); whole.facts)
            for (const ImageLimits& limits : NarrowLimits(*whole.facts)) Compare(path, limits, tally);
        for (size_t size = 1; size < file.bytes.size(); size += 1 + size / 4) {
            const std::vector<uint8_t> cut(file.bytes.begin(), file.bytes.begin() + static_cast<long>(size));
            Compare(dir.Write("cut_" + file.name, cut), {}, tally);
        }
        for (size_t at = 1; at < file.bytes.size(); at += 1 + file.bytes.size() / 7) {
            std::vector<uint8_t> damaged = file.bytes;
            damaged[at] ^= 0x5A;
            Compare(dir.Write("damaged_" + file.name, damaged), {}, tally);
        }
    }
    // Each outcome was met.
    EXPECT_GT(tally.taken, 100u);
    EXPECT_GT(tally.refusedAlike, 100u);
    EXPECT_GT(tally.sampleDamage, 10u);
}

// A PNG larger than the reader's window, its image data in chunks of
// every size: a CRC damaged anywhere, even far inside a chunk larger than
// the window, is found and the file decoded for the decoder's verdict; an
// intact file is never decoded.
TEST(ImageHeaders, PngImageDataCrcsAreCheckedAcrossTheReadersWindow) {
    const ScratchDir dir;
    const uint32_t width = 1000, height = 700;
    pb::Bytes rows;
    for (uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        for (uint32_t x = 0; x < width; ++x) rows.push_back(static_cast<uint8_t>(x * 7 + y * 13));
    }
    const pb::Bytes stream = pb::Stored(rows);
    // Chunks of 100 bytes, then 300 kB, then the rest.
    const pb::Bytes a(stream.begin(), stream.begin() + 100), b(stream.begin() + 100, stream.begin() + 300100),
        c(stream.begin() + 300100, stream.end());
    const pb::Bytes file = pb::Join({pb::Signature(), pb::Ihdr(width, height, 8, 0), pb::Chunk("IDAT", a),
                                     pb::Chunk("IDAT", b), pb::Chunk("IDAT", c), pb::Iend()});
    ASSERT_GT(file.size(), 2 * PngBytes::kWindow);
    const auto traced = [](const std::vector<uint8_t>& bytes, bool& decoded) {
        InputFile input(bytes);
        return ReadPngImageHeaderTraced(input, {}, decoded);
    };
    bool decoded = true;
    const ImageHeader whole = traced(file, decoded);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(whole.width, 1000);
    EXPECT_EQ(whole.height, 700);
    // Chunk a's data [41, 141) and CRC; b's data [153, 300153) and CRC;
    // c's data from 300165; IEND's CRC, the last 4 bytes.
    for (size_t at : {size_t{91}, size_t{142}, size_t{1153}, size_t{290153}, size_t{300155}, size_t{300175},
                      file.size() - 30, file.size() - 14, file.size() - 2}) {
        pb::Bytes damaged = file;
        damaged[at] ^= 1;
        decoded = false;
        try {
            traced(damaged, decoded);
        } catch (const CitraError&) {
        }
        EXPECT_TRUE(decoded) << at;
        const std::string path = dir.Write("damaged.png", damaged);
        const Outcome header = FromHeaders(path, {});
        EXPECT_FALSE(header.error.empty()) << at;
        EXPECT_EQ(header.error, Decoded(path, {}).error) << at;
    }
}

// The decision the header stands on: image data whose chunks are whole but
// whose zlib stream is garbage is not inflated, so the headers take the
// file that the decode refuses.
TEST(ImageHeaders, GarbageImageDataBehindSoundChunksKeepsItsHeader) {
    const ScratchDir dir;
    const std::string path =
        dir.Write("sampah.png", pb::File(pb::Ihdr(300, 200, 8, 2), pb::Bytes(2000, 0xA5)));
    const Outcome header = FromHeaders(path, {});
    ASSERT_TRUE(header.facts.has_value()) << header.error;
    EXPECT_EQ(header.facts->width, 300);
    EXPECT_EQ(header.facts->height, 200);
    EXPECT_EQ(header.facts->layout, ChannelLayout::Rgb);
    EXPECT_FALSE(Decoded(path, {}).error.empty());
}

// The header reader reads bytes in memory as it reads files.
TEST(ImageHeaders, BytesInMemoryGiveWhatTheFileGives) {
    const ScratchDir dir;
    for (const Sample& file : SampleFiles()) {
        const std::string path = dir.Write(file.name, file.bytes);
        const Outcome fromFile = FromHeaders(path, {});
        Outcome inMemory;
        try {
            inMemory.facts = ReadImageHeader(file.bytes, FileExtension(file.name), path);
        } catch (const CitraError& e) {
            inMemory.error = e.what();
        }
        EXPECT_EQ(inMemory.error, fromFile.error) << path;
        EXPECT_EQ(inMemory.facts.has_value(), fromFile.facts.has_value()) << path;
        if (inMemory.facts && fromFile.facts) {
            EXPECT_EQ(inMemory.facts->width, fromFile.facts->width) << path;
        }
    }
}

// The desktop loader's verdict on a JPEG from its header alone is the one
// it gives reading the whole file: graphic, size or message, for files cut
// anywhere (the end met inside the header) and damaged anywhere.
TEST(ImageHeaders, TheDesktopJpegVerdictFromTheHeaderIsTheWholeFilesVerdict) {
    const ScratchDir dir;
    const auto verdict = [](const std::string& path, bool headerOnly) {
        try {
            InputFile file(path);
            const OtherGraphic graphic = headerOnly ? ReadJpegFileHeader(file) : ReadJpegFile(file);
            return std::to_string(graphic.width) + " x " + std::to_string(graphic.height);
        } catch (const CitraError& e) {
            return std::string(e.what());
        }
    };
    size_t taken = 0, refused = 0;
    for (const Sample& file : SampleFiles()) {
        if (FileExtension(file.name) != "jpg") continue;
        std::vector<std::vector<uint8_t>> variants{file.bytes};
        for (size_t size = 0; size < file.bytes.size(); size += 1 + size / 5)
            variants.emplace_back(file.bytes.begin(), file.bytes.begin() + static_cast<long>(size));
        for (size_t at = 0; at < file.bytes.size(); at += 1 + at / 3) {
            variants.push_back(file.bytes);
            variants.back()[at] ^= 0xFF;
        }
        for (const std::vector<uint8_t>& bytes : variants) {
            const std::string path = dir.Write(file.name, bytes);
            const std::string whole = verdict(path, false);
            EXPECT_EQ(verdict(path, true), whole) << file.name << " of " << bytes.size() << " bytes";
            (whole.find(" x ") != std::string::npos ? taken : refused) += 1;
        }
    }
    EXPECT_GT(taken, 20u);
    EXPECT_GT(refused, 20u);
}

}  // namespace
