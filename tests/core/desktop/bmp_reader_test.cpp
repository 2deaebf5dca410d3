// The bitmap reader, on files built by bmp_builder.h.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "support/load_helpers.h"
#include "system/messages.h"
#include "support/scratch_dir.h"

namespace {

using bmp_builder::BmpSpec;
using bmp_builder::BuildBmp;
using bmp_builder::PatternBytes;
using bmp_builder::RasterBytes;
using bmp_builder::Stride;

class BmpReaderTest : public testing::Test {
protected:
    // Loads the bytes as a .bmp file; fails the test on a load error.
    const Bitmap& Load(const std::vector<uint8_t>& file) {
        // Each load overwrites test.bmp in this test's own scratch folder and loads it into the
        // same Picture.
        const std::string error = LoadError(picture_, dir_.Write("test.bmp", file));
        EXPECT_EQ(error, "");
        static const Bitmap kNone;
        // When nothing was loaded, a static empty Bitmap is returned. The test then fails on its
        // values rather than on a null dereference.
        return picture_.BitmapIfAny() != nullptr ? *picture_.BitmapIfAny() : kNone;
    }
    std::string Error(const std::vector<uint8_t>& file) {
        // Returns the loader's message, which is empty when the file loads.
        return LoadError(picture_, dir_.Write("test.bmp", file));
    }

    ScratchDir dir_;
    Picture picture_;
};

// Row r of the file's pixel data (file order), stride bytes.
std::vector<uint8_t> FileRow(const std::vector<uint8_t>& pixels, size_t stride, size_t r) {
    // Row r in the order stored, so for a bottom-up file r = 0 is the picture's bottom row.
    return {pixels.begin() + static_cast<ptrdiff_t>(r * stride),
            pixels.begin() + static_cast<ptrdiff_t>((r + 1) * stride)};
}

TEST_F(BmpReaderTest, TwoByTwoBottomUpGivesTheLastRowOfTheFileFirst) {
    const std::vector<uint8_t> file = BuildBmp(TwoByTwoSpec());
    // 70 bytes is 14 (file header) + 40 (info header) + 2 rows x 8. Each row's 6 pixel bytes are
    // padded to a multiple of 4.
    ASSERT_EQ(file.size(), 70u);
    const Bitmap& bitmap = Load(file);
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.BitsPerPixel(), 24);
    EXPECT_EQ(bitmap.Stride(), 8u);
    // Row 0 is the top of the picture, which a bottom-up file stores last.
    EXPECT_EQ(Bytes(bitmap.PixelRow(0)), std::vector<uint8_t>(file.end() - 8, file.end()));
    EXPECT_EQ(Bytes(bitmap.PixelRow(1)), std::vector<uint8_t>(file.begin() + 54, file.begin() + 62));
    EXPECT_EQ(picture_.Kind(), PictureKind::Bitmap);
    EXPECT_EQ(picture_.Width(), 2);
    EXPECT_EQ(picture_.Height(), 2);
}

TEST_F(BmpReaderTest, NegativeHeightMeansTopRowFirst) {
    // Height -2 gives a 2-row picture stored top row first, so row 0 is now bytes 54 to 61.
    const std::vector<uint8_t> file = BuildBmp(TwoByTwoSpec(-2));
    const Bitmap& bitmap = Load(file);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_TRUE(bitmap.TopDown());
    EXPECT_EQ(Bytes(bitmap.PixelRow(0)), std::vector<uint8_t>(file.begin() + 54, file.begin() + 62));
    EXPECT_EQ(Bytes(bitmap.PixelRow(1)), std::vector<uint8_t>(file.end() - 8, file.end()));
}

// Every depth the raster store takes, under every header size: the whole
// raster comes out as in the file, row 0 being the file's last row.
struct DepthCase {
    uint16_t bitsPerPixel;
    uint32_t headerSize;
};

class BmpDepthTest : public BmpReaderTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(BmpDepthTest, LoadsWithTheFileBitCountAndItsRows) {
    const auto [bpp, headerSize] = GetParam();
    // Thirteen pixels make the row padding differ by depth. Rounding 13 x bpp bits up to 32 gives
    // 4, 8, 16, 28, 40 and 52 bytes for 1, 4, 8, 16, 24 and 32 bits.
    BmpSpec spec{.width = 13, .height = 5, .bitsPerPixel = bpp, .headerSize = headerSize};
    if (bpp <= 8) {
        // Depths up to 8 get a full table of 2^bpp entries with the top byte of each cleared.
        spec.colourTable = std::vector<uint32_t>(size_t{1} << bpp);
        for (size_t i = 0; i < spec.colourTable.size(); ++i) {
            spec.colourTable[i] = static_cast<uint32_t>(i * 0x010203u) & 0xFFFFFF;
        }
    }
    spec.pixels = PatternBytes(RasterBytes(spec), static_cast<uint8_t>(bpp));
    const Bitmap& bitmap = Load(BuildBmp(spec));
    ASSERT_EQ(bitmap.BitsPerPixel(), bpp);
    ASSERT_EQ(bitmap.Width(), 13);
    ASSERT_EQ(bitmap.Height(), 5);
    const size_t stride = Stride(13, bpp);
    ASSERT_EQ(bitmap.Stride(), stride);
    for (int32_t row = 0; row < 5; ++row) {
        // A bottom-up picture of 5 rows: picture row r is file row 4 - r.
        EXPECT_EQ(Bytes(bitmap.PixelRow(row)), FileRow(spec.pixels, stride, 4 - row)) << row;
    }
    // Above 8 bits no table is written, so the reader must report an empty one.
    EXPECT_EQ(bitmap.ColourTable(), spec.colourTable);
}

INSTANTIATE_TEST_SUITE_P(DepthsAndHeaders, BmpDepthTest,
                         testing::Values(DepthCase{1, 40}, DepthCase{4, 40}, DepthCase{8, 40}, DepthCase{16, 40},
                                         DepthCase{24, 40}, DepthCase{32, 40}, DepthCase{1, 12}, DepthCase{4, 12},
                                         DepthCase{8, 12}, DepthCase{24, 12}, DepthCase{8, 108}, DepthCase{24, 108},
                                         DepthCase{32, 124}, DepthCase{24, 124}, DepthCase{24, 64}),
                         [](const testing::TestParamInfo<DepthCase>& info) {
                             // Gives test names such as Bpp24Header124.
                             return "Bpp" + std::to_string(info.param.bitsPerPixel) + "Header" +
                                    std::to_string(info.param.headerSize);
                         });

TEST_F(BmpReaderTest, CoreHeaderSizesAreUnsignedAndRowsBottomUp) {
    // The 12-byte core header holds width and height in 16 bits. 0xFFFF must be read as 65535
    // rows, not as -1, which would mean one top-down row.
    BmpSpec spec{.width = 1, .height = 0xFFFF, .bitsPerPixel = 24, .headerSize = 12};
    spec.pixels = PatternBytes(RasterBytes(spec));
    const Bitmap& bitmap = Load(BuildBmp(spec));
    ASSERT_EQ(bitmap.Height(), 65535);
    EXPECT_FALSE(bitmap.TopDown());
    // Width 1 at 24 bits is 3 bytes padded to a 4-byte stride.
    EXPECT_EQ(Bytes(bitmap.PixelRow(0)), FileRow(spec.pixels, 4, 65534));
    EXPECT_EQ(Bytes(bitmap.PixelRow(65534)), FileRow(spec.pixels, 4, 0));
}

TEST_F(BmpReaderTest, BitFieldMasksAreKeptFromAfterOrInsideTheHeader) {
    const std::array<uint32_t, 3> masks{0xF800, 0x07E0, 0x001F};
    for (uint32_t headerSize : {40u, 108u, 124u}) {
        // Compression 3 takes the colour masks from the file: from the 12 bytes after a 40-byte
        // header, or from inside a 108- or 124-byte header.
        BmpSpec spec{.width = 3, .height = 2, .bitsPerPixel = 16, .headerSize = headerSize, .compression = 3};
        spec.masks = masks;
        spec.pixels = PatternBytes(RasterBytes(spec));
        const Bitmap& bitmap = Load(BuildBmp(spec));
        EXPECT_EQ(bitmap.BitsPerPixel(), 16) << headerSize;
        EXPECT_EQ(bitmap.ColourMasks(), masks) << headerSize;
        // Three 16-bit pixels are 6 bytes, padded to an 8-byte stride.
        EXPECT_EQ(Bytes(bitmap.PixelRow(0)), FileRow(spec.pixels, 8, 1)) << headerSize;
    }
}

TEST_F(BmpReaderTest, ColourTableLongerThan256EntriesIsCutDown) {
    // The file's table has 300 entries, and the reader must still find the pixels after them.
    BmpSpec spec{.width = 4, .height = 2, .bitsPerPixel = 8, .coloursUsedField = 300};
    spec.colourTable.resize(300);
    for (size_t i = 0; i < 300; ++i) {
        spec.colourTable[i] = static_cast<uint32_t>(i);
    }
    spec.pixels = PatternBytes(RasterBytes(spec));
    const Bitmap& bitmap = Load(BuildBmp(spec));
    ASSERT_EQ(bitmap.ColourTable().size(), 256u);
    EXPECT_EQ(bitmap.ColourTable()[255], 255u);
    EXPECT_EQ(Bytes(bitmap.PixelRow(1)), FileRow(spec.pixels, 4, 0));
}

TEST_F(BmpReaderTest, ColoursUsedSetsTheTableLengthAtEveryDepth) {
    // A 24-bit file may carry a table; the pixels start after it.
    BmpSpec spec = TwoByTwoSpec();
    // A table on a 24-bit file is kept as read, and the pixel rows are still taken from the last
    // 16 bytes.
    spec.coloursUsedField = 3;
    spec.colourTable = {0x112233, 0x445566, 0x778899};
    const std::vector<uint8_t> file = BuildBmp(spec);
    const Bitmap& bitmap = Load(file);
    EXPECT_EQ(bitmap.ColourTable(), spec.colourTable);
    EXPECT_EQ(Bytes(bitmap.PixelRow(0)), std::vector<uint8_t>(file.end() - 8, file.end()));
}

TEST_F(BmpReaderTest, BytesBetweenTableAndOffsetAreSkipped) {
    BmpSpec spec = TwoByTwoSpec();
    spec.gap = 10;
    const std::vector<uint8_t> file = BuildBmp(spec);
    // The 10 gap bytes make the file 80 bytes. The rows are found by the offset field, not right
    // after the headers.
    ASSERT_EQ(file.size(), 80u);
    const Bitmap& bitmap = Load(file);
    EXPECT_EQ(Bytes(bitmap.PixelRow(1)), FileRow(spec.pixels, 8, 0));
    EXPECT_EQ(Bytes(bitmap.PixelRow(0)), FileRow(spec.pixels, 8, 1));
}

TEST_F(BmpReaderTest, FileEndingAtTheOffsetGivesAFullSizeZeroPicture) {
    // No pixel bytes follow the headers. The picture still gets all 100 rows of 300 bytes, all
    // zero.
    BmpSpec spec{.width = 100, .height = 100, .bitsPerPixel = 24};
    const Bitmap& bitmap = Load(BuildBmp(spec));
    ASSERT_EQ(bitmap.Width(), 100);
    ASSERT_EQ(bitmap.Height(), 100);
    for (int32_t row = 0; row < 100; ++row) {
        const auto bytes = bitmap.PixelRow(row);
        ASSERT_EQ(bytes.size(), 300u);
        ASSERT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; })) << row;
    }
}

TEST_F(BmpReaderTest, OffsetBeyondTheEndGivesAFullSizeZeroPicture) {
    BmpSpec spec = TwoByTwoSpec();
    // The offset field points past the end of the 70-byte file, and the rows are again all zero.
    spec.offsetField = 5000;
    const Bitmap& bitmap = Load(BuildBmp(spec));
    EXPECT_EQ(Bytes(bitmap.PixelRow(0)), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(Bytes(bitmap.PixelRow(1)), std::vector<uint8_t>(8, 0));
}

TEST_F(BmpReaderTest, FileEndingInsideTheRowsFillsWhatItHas) {
    BmpSpec spec{.width = 2, .height = 3, .bitsPerPixel = 24};
    spec.pixels = PatternBytes(RasterBytes(spec));
    // The file stops 5 bytes into the second stored row. Picture row 2 is the complete bottom row
    // and row 1 keeps just its first 5 bytes.
    spec.truncateTo = 54 + 8 + 5;  // the bottom row and 5 bytes of the next
    const Bitmap& bitmap = Load(BuildBmp(spec));
    EXPECT_EQ(Bytes(bitmap.PixelRow(2)), FileRow(spec.pixels, 8, 0));
    std::vector<uint8_t> middle = FileRow(spec.pixels, 8, 1);
    std::fill(middle.begin() + 5, middle.end(), 0);
    EXPECT_EQ(Bytes(bitmap.PixelRow(1)), middle);
    EXPECT_EQ(Bytes(bitmap.PixelRow(0)), std::vector<uint8_t>(8, 0));
}

TEST_F(BmpReaderTest, ImageSizeFieldLimitsTheBytesTaken) {
    BmpSpec spec = TwoByTwoSpec();
    // The file holds all 16 pixel bytes, but a size field of 4 lets only the first 4 in.
    spec.imageSizeField = 4;
    const Bitmap& bitmap = Load(BuildBmp(spec));
    std::vector<uint8_t> bottom = FileRow(spec.pixels, 8, 0);
    std::fill(bottom.begin() + 4, bottom.end(), 0);
    EXPECT_EQ(Bytes(bitmap.PixelRow(1)), bottom);
    EXPECT_EQ(Bytes(bitmap.PixelRow(0)), std::vector<uint8_t>(8, 0));
}

TEST_F(BmpReaderTest, ImageSizeFieldBeyondTheRasterTakesOnlyTheRaster) {
    BmpSpec spec = TwoByTwoSpec();
    spec.imageSizeField = 4096;
    // The size field is larger than 2 rows x 8, and DataSize stays at the 16 bytes the raster
    // needs.
    spec.pixels = PatternBytes(4096);  // the file does hold that many bytes
    const Bitmap& bitmap = Load(BuildBmp(spec));
    EXPECT_EQ(bitmap.DataSize(), 16u);
    EXPECT_EQ(Bytes(bitmap.PixelRow(0)), FileRow(spec.pixels, 8, 1));
}

TEST_F(BmpReaderTest, EmptyFileIsAnEmptyBitmap) {
    // An empty file is not an error: it gives a Bitmap picture with every dimension zero.
    const Bitmap& bitmap = Load({});
    EXPECT_EQ(picture_.Kind(), PictureKind::Bitmap);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.BitsPerPixel(), 0);
    EXPECT_EQ(bitmap.DataSize(), 0u);
}

// RLE8: a 4 x 2 picture. Bottom row: a run of 3 pixels of index 1 and one
// of index 2; top row: an absolute run of 3 indices (0, 2, 1, padded) and
// then the end of the bitmap, so its last pixel is never written.
std::vector<uint8_t> Rle8Pixels() {
    // Each absolute run of odd length gets one pad byte so the next code starts on an even offset.
    // Here that is the 0 after the indices 0, 2, 1.
    return {3, 1, 1, 2, 0, 0, 0, 3, 0, 2, 1, 0, 0, 1};
}

void ExpectPixel(std::span<const uint8_t> row, int x, uint32_t rgb, uint8_t alpha = 0xFF) {
    // A decoded run-length picture has 4 bytes per pixel: blue, green, red, alpha. Colour-table
    // values are given as 0xRRGGBB and split into those bytes.
    const uint8_t* p = row.data() + 4 * x;
    EXPECT_EQ(p[0], rgb & 0xFF) << "x " << x;
    EXPECT_EQ(p[1], (rgb >> 8) & 0xFF) << "x " << x;
    EXPECT_EQ(p[2], (rgb >> 16) & 0xFF) << "x " << x;
    EXPECT_EQ(p[3], alpha) << "x " << x;
}

TEST_F(BmpReaderTest, RunLength8IsDecodedWithBitsPerPixelZero) {
    BmpSpec spec{.width = 4, .height = 2, .bitsPerPixel = 8, .compression = 1, .coloursUsedField = 3};
    spec.colourTable = {0x000000, 0xFF0000, 0x00FF00};
    spec.pixels = Rle8Pixels();
    // The 14 data bytes exceed stride x height (4 x 2 = 8), so the size field must announce them.
    spec.imageSizeField = static_cast<uint32_t>(spec.pixels.size());
    const Bitmap& bitmap = Load(BuildBmp(spec));
    ASSERT_EQ(bitmap.BitsPerPixel(), 0);
    ASSERT_EQ(bitmap.Width(), 4);
    ASSERT_EQ(bitmap.Height(), 2);
    const auto bottom = bitmap.PixelRow(1);
    ExpectPixel(bottom, 0, 0xFF0000);
    ExpectPixel(bottom, 2, 0xFF0000);
    ExpectPixel(bottom, 3, 0x00FF00);
    const auto top = bitmap.PixelRow(0);
    ExpectPixel(top, 0, 0x000000);
    ExpectPixel(top, 1, 0x00FF00);
    ExpectPixel(top, 2, 0xFF0000);
    // The pixel never reached by the data stays all zero, alpha included. Written pixels get alpha
    // 0xFF.
    ExpectPixel(top, 3, 0, 0);
}

TEST_F(BmpReaderTest, RunLength4IsDecodedWithBitsPerPixelZero) {
    // 8 x 2. Bottom row: an encoded run of 3 (indices 1, 2, 1), then an
    // absolute run of 5 (2, 1, 2, 1, 2) padded to a 16-bit boundary, end of
    // line. Top row: a run of 2 of index 2, a delta of one pixel, a run of
    // 255 of index 1 cut at the right edge, end of bitmap.
    BmpSpec spec{.width = 8, .height = 2, .bitsPerPixel = 4, .compression = 2, .coloursUsedField = 3};
    spec.colourTable = {0x000000, 0x0000FF, 0xFFFFFF};
    // The bytes pair up as (3, 0x12), the absolute run 0, 5 with its 3 data bytes and a pad, end
    // of line (0, 0), (2, 0x22), the delta 0, 2, 1, 0, the run (255, 0x11), and end of bitmap (0,
    // 1).
    spec.pixels = {3, 0x12, 0, 5, 0x21, 0x21, 0x20, 0, 0, 0, 2, 0x22, 0, 2, 1, 0, 255, 0x11, 0, 1};
    // Longer than stride x height (8): the image-size field must say so.
    spec.imageSizeField = static_cast<uint32_t>(spec.pixels.size());
    const Bitmap& bitmap = Load(BuildBmp(spec));
    ASSERT_EQ(bitmap.BitsPerPixel(), 0);
    const auto bottom = bitmap.PixelRow(1);
    for (int x = 0; x < 8; ++x) {
        // Index 1 is 0x0000FF and index 2 is 0xFFFFFF, so the alternating 1, 2, ... bottom row
        // shows blue at even x.
        ExpectPixel(bottom, x, x % 2 == 0 ? 0x0000FF : 0xFFFFFF);
    }
    const auto top = bitmap.PixelRow(0);
    ExpectPixel(top, 0, 0xFFFFFF);
    ExpectPixel(top, 1, 0xFFFFFF);
    ExpectPixel(top, 2, 0, 0);
    for (int x = 3; x < 8; ++x) {
        ExpectPixel(top, x, 0x0000FF);
    }
}

TEST_F(BmpReaderTest, RunLengthDataThatOverrunTheRasterAreClipped) {
    // Bottom row: a run of 255 on an 8-pixel row. Top row: a delta to x 1,
    // then an absolute run of 200 whose data stop after 2 indices, the first
    // beyond the colour table. Nothing is written outside the raster
    // (checked by the sanitizer builds); unreached pixels stay zero.
    BmpSpec spec{.width = 8, .height = 2, .bitsPerPixel = 8, .compression = 1, .coloursUsedField = 1};
    spec.colourTable = {0xABCDEF};
    // Codes: (255, 0) run; (0, 0) end of line; 0, 2, 1, 0 delta; then 0, 200 absolute with only
    // the indices 5 and 0 before the file ends.
    spec.pixels = {255, 0, 0, 0, 0, 2, 1, 0, 0, 200, 5, 0};
    const Bitmap& bitmap = Load(BuildBmp(spec));
    ASSERT_EQ(bitmap.BitsPerPixel(), 0);
    for (int x = 0; x < 8; ++x) {
        ExpectPixel(bitmap.PixelRow(1), x, 0xABCDEF);
    }
    const auto top = bitmap.PixelRow(0);
    ExpectPixel(top, 0, 0, 0);
    // Index 5 lies beyond the one-entry table and is written as opaque black.
    ExpectPixel(top, 1, 0x000000);
    ExpectPixel(top, 2, 0xABCDEF);
    for (int x = 3; x < 8; ++x) {
        ExpectPixel(top, x, 0, 0);
    }
}

TEST_F(BmpReaderTest, OutOfMemoryIsReportedWithTheSystemError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#endif
#endif
    // 16000 x 16000 x 3 bytes is below the raster store's limit, but not
    // available under a 256 MiB address-space cap above what is in use now.
    BmpSpec spec{.width = 16000, .height = 16000, .bitsPerPixel = 24};
    // The file holds only headers, so the whole 768,000,000-byte zero raster must be allocated.
    const std::string path = dir_.Write("big.bmp", BuildBmp(spec));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    size_t inUse = 0;
    {
        // The first field of statm is the process size in pages, turned into bytes with the page
        // size.
        std::ifstream statm("/proc/self/statm");
        statm >> inUse;
        inUse *= static_cast<size_t>(sysconf(_SC_PAGESIZE));
    }
    rlimit capped = old;
    capped.rlim_cur = inUse + (size_t{256} << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    const std::string error = LoadError(picture_, path);
    // The old limit is restored before any check that could end the test, so a failing expectation
    // cannot leave the process capped.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
    EXPECT_EQ(error, std::string("System Error.  Code: ") + std::to_string(ENOMEM) + ".\r\n" + std::strerror(ENOMEM));
    // After the failure no bitmap remains in the picture.
    EXPECT_EQ(picture_.Kind(), PictureKind::Empty);
}

// Refused files: each row breaks one thing in an otherwise good 2 x 2 file.
struct RefusalCase {
    const char* name;
    // Changes one field of the good 2 x 2 spec, so that only that change can cause the refusal.
    void (*change)(BmpSpec&);
    const char* message;
};

class BmpRefusalTest : public BmpReaderTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(BmpRefusalTest, FailsWithItsMessageAndKeepsThePicture) {
    BmpSpec spec = TwoByTwoSpec();
    GetParam().change(spec);
    EXPECT_EQ(Error(BuildBmp(spec)), GetParam().message);
    EXPECT_EQ(picture_.Kind(), PictureKind::Empty);
}

// The stream message is expected when the file ends before something its headers say is there. The
// other message is expected for values the reader refuses.
const char* const kInvalid = "Bitmap image is not valid";
const char* const kStream = "Stream read error";

INSTANTIATE_TEST_SUITE_P(
    Files, BmpRefusalTest,
    testing::Values(
        RefusalCase{"TenBytes", [](BmpSpec& s) { s.truncateTo = 10; }, kStream},
        RefusalCase{"FileHeaderOnly", [](BmpSpec& s) { s.truncateTo = 14; }, kStream},
        RefusalCase{"NotBM", [](BmpSpec& s) { s.magic = {'M', 'B'}; }, kInvalid},
        RefusalCase{"EndsInsideInfoHeader", [](BmpSpec& s) { s.truncateTo = 40; }, kStream},
        RefusalCase{"EndsInsideCoreHeader", [](BmpSpec& s) { s.headerSize = 12; s.truncateTo = 22; }, kStream},
        RefusalCase{"EndsInsideV5Header", [](BmpSpec& s) { s.headerSize = 124; s.truncateTo = 100; }, kStream},
        RefusalCase{"HeaderSize13", [](BmpSpec& s) { s.headerSize = 13; }, kInvalid},
        RefusalCase{"HeaderSize39", [](BmpSpec& s) { s.headerSize = 39; }, kInvalid},
        RefusalCase{"HeaderSize11", [](BmpSpec& s) { s.headerSize = 11; }, kInvalid},
        RefusalCase{"TwoPlanes", [](BmpSpec& s) { s.planes = 2; }, kInvalid},
        RefusalCase{"MasksCutShort",
                    [](BmpSpec& s) {
                        s.bitsPerPixel = 32;
                        s.compression = 3;
                        s.masks = std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
                        s.pixels.clear();
                        // 62 bytes end 8 bytes into the 12 bytes of masks that follow the 54-byte
                        // headers.
                        s.truncateTo = 54 + 8;
                    },
                    kStream},
        RefusalCase{"ColourTableCutShort",
                    [](BmpSpec& s) {
                        s.bitsPerPixel = 8;
                        s.colourTable.resize(256);
                        s.pixels.clear();
                        // 256 entries need 1024 bytes, but only 1000 follow the headers.
                        s.truncateTo = 54 + 1000;
                    },
                    kStream},
        RefusalCase{"HugeColoursUsed", [](BmpSpec& s) { s.coloursUsedField = 0xFFFFFFFF; }, kStream},
        RefusalCase{"OffsetIntoHeader", [](BmpSpec& s) { s.offsetField = 30; }, kInvalid},
        RefusalCase{"OffsetIntoTable",
                    [](BmpSpec& s) {
                        s.bitsPerPixel = 1;
                        s.colourTable = {0, 0xFFFFFF};
                        // A 2-entry table ends at 54 + 8 = 62, so an offset of 58 lands inside it.
                        s.offsetField = 58;
                    },
                    kInvalid},
        RefusalCase{"OffsetIntoMasks",
                    [](BmpSpec& s) {
                        s.bitsPerPixel = 32;
                        s.compression = 3;
                        s.masks = std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
                        // The masks end at 54 + 12 = 66, so 60 lands inside them.
                        s.offsetField = 60;
                    },
                    kInvalid},
        RefusalCase{"Compression4", [](BmpSpec& s) { s.compression = 4; }, kInvalid},
        RefusalCase{"Compression6", [](BmpSpec& s) { s.compression = 6; }, kInvalid},
        RefusalCase{"BitFieldsAt24Bits", [](BmpSpec& s) { s.compression = 3; }, kInvalid},
        RefusalCase{"Rle8At24Bits", [](BmpSpec& s) { s.compression = 1; }, kInvalid},
        RefusalCase{"Rle4At8Bits",
                    [](BmpSpec& s) {
                        s.bitsPerPixel = 8;
                        s.compression = 2;
                        s.colourTable.resize(256);
                    },
                    kInvalid},
        RefusalCase{"RleTopDown",
                    [](BmpSpec& s) {
                        s.bitsPerPixel = 8;
                        s.compression = 1;
                        s.height = -2;
                        s.colourTable.resize(256);
                        // A top-down height with run-length compression is refused, even with data
                        // present.
                        s.pixels = {0, 1};
                    },
                    kInvalid},
        RefusalCase{"TwoBitsPerPixel", [](BmpSpec& s) { s.bitsPerPixel = 2; s.colourTable.resize(4); }, kInvalid},
        RefusalCase{"ZeroBitsPerPixel", [](BmpSpec& s) { s.bitsPerPixel = 0; }, kInvalid},
        RefusalCase{"SixtyFourBitsPerPixel", [](BmpSpec& s) { s.bitsPerPixel = 64; }, kInvalid},
        RefusalCase{"ZeroWidth", [](BmpSpec& s) { s.width = 0; }, kInvalid},
        RefusalCase{"NegativeWidth", [](BmpSpec& s) { s.width = -2; }, kInvalid},
        RefusalCase{"ZeroHeight", [](BmpSpec& s) { s.height = 0; }, kInvalid},
        RefusalCase{"MostNegativeHeight", [](BmpSpec& s) { s.height = INT32_MIN; }, kInvalid},
        RefusalCase{"CoreHeaderZeroWidth", [](BmpSpec& s) { s.headerSize = 12; s.width = 0; }, kInvalid},
        RefusalCase{"HundredThousandSquared",
                    [](BmpSpec& s) {
                        s.width = 100000;
                        s.height = 100000;
                        // 100000 x 100000 x 3 bytes is refused as not valid rather than reported
                        // as out of memory.
                        s.pixels.clear();
                    },
                    kInvalid},
        RefusalCase{"WidestRowTimesHeight",
                    [](BmpSpec& s) {
                        s.width = INT32_MAX;
                        s.height = INT32_MAX;
                        // A 32-bit row of 2147483647 pixels is about 8 GiB, and there are
                        // 2147483647 such rows.
                        s.bitsPerPixel = 32;
                        s.pixels.clear();
                    },
                    kInvalid}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(BmpReaderTest, HeaderSizeFieldOutOfReason) {
    std::vector<uint8_t> file = BuildBmp(TwoByTwoSpec());
    for (uint32_t size : {0u, 41u, 4096u, 0xFFFFFFFFu}) {
        for (int i = 0; i < 4; ++i) {
            // Writes the header-size field, at bytes 14 to 17, in little-endian order.
            file[14 + i] = static_cast<uint8_t>(size >> (8 * i));
        }
        // 0 is no header; a 41-byte header fits the 70-byte file, but then
        // the offset (54) points into it; the others run past the end.
        EXPECT_EQ(Error(file), size <= 41u ? kInvalid : kStream) << size;
    }
}

TEST_F(BmpReaderTest, JpegBytesNamedBmpAreNotAValidBitmap) {
    // These 20 bytes cover the 14-byte file header, and they are refused as not valid because they
    // do not begin with "BM".
    EXPECT_EQ(Error({0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}), kInvalid);
}

}  // namespace
