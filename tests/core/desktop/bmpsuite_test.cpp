// Every file of the BMP corpus loads or fails with one of the bitmap
// reader's messages; the good ones load with their own geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "system/little_endian.h"
#include "support/load_helpers.h"

#ifndef CITRA_BMPSUITE_DIR
#define CITRA_BMPSUITE_DIR ""
#endif

namespace {

namespace fs = std::filesystem;

// Accepts exactly the reader's three kinds of error text: two fixed messages, and any system error
// that starts with the given prefix and has its code appended. A failure whose text is anything
// else fails the test.
bool IsReaderMessage(const std::string& message) {
    return message == "Stream read error" || message == "Bitmap image is not valid" ||
           message.rfind("System Error.  Code: ", 0) == 0;
}

// Lists the regular files of one corpus folder, sorted because directory_iterator gives no fixed
// order, so failures are reported in the same order on each run. A missing or unreadable folder
// leaves its error in ec and returns an empty list instead of throwing, and each caller decides
// what an empty list means.
std::vector<fs::path> CorpusFiles(const std::string& folder) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(CITRA_BMPSUITE_DIR) / folder;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Reads every row, so a sanitizer build sees any row outside the storage.
void TouchAllRows(const Bitmap& bitmap) {
    unsigned sum = 0;
    for (int32_t row = 0; row < bitmap.Height(); ++row) {
        for (uint8_t byte : bitmap.PixelRow(row)) {
            sum += byte;
        }
    }
    // The sum is written to a volatile so the compiler cannot drop the row reads as unused.
    volatile unsigned sink = sum;
    (void)sink;
}

// Parameterised on the corpus folder name. Each instance skips, rather than fails, when its folder
// is absent.
class BmpSuiteTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!fs::is_directory(fs::path(CITRA_BMPSUITE_DIR) / GetParam())) {
            GTEST_SKIP() << "BMP corpus folder not found: " << CITRA_BMPSUITE_DIR << "/" << GetParam()
                         << " (set CITRA_SHARED_DIR when configuring to point at a copy)";
        }
    }
};

TEST_P(BmpSuiteTest, EveryFileLoadsOrFailsWithAReaderMessage) {
    const std::vector<fs::path> files = CorpusFiles(GetParam());
    // SetUp has already shown that the folder exists, so an empty list here means a corpus folder
    // with no files, and the test stops.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        Picture picture;
        const std::string error = LoadError(picture, file.string());
        // On success the picture must hold a bitmap with every row readable. On failure it must
        // carry a reader message and be left Empty, so no half-loaded bitmap survives an error.
        if (error.empty()) {
            ASSERT_EQ(picture.Kind(), PictureKind::Bitmap);
            TouchAllRows(*picture.BitmapIfAny());
        } else {
            EXPECT_TRUE(IsReaderMessage(error)) << error;
            EXPECT_EQ(picture.Kind(), PictureKind::Empty);
        }
    }
}

// Runs one instance for each corpus folder; every file in every folder must meet the same
// load-or-message rule.
INSTANTIATE_TEST_SUITE_P(Folders, BmpSuiteTest, testing::Values("g", "q", "b"));

// Good files: loaded with the width, |height| and depth of their header
// (run-length files with depth 0).
TEST(BmpSuiteGoodTest, GoodFilesLoadWithTheirHeaderGeometry) {
    const std::vector<fs::path> files = CorpusFiles("g");
    if (files.empty()) {
        GTEST_SKIP() << "BMP corpus folder not found: " << CITRA_BMPSUITE_DIR << "/g";
    }
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        // The buffer is zero-filled first, so any bytes past the end of a short file read as 0.
        std::vector<uint8_t> head(54, 0);
        in.read(reinterpret_cast<char*>(head.data()), 54);
        // A 12-byte info header is the core form, with unsigned 16-bit width, height and bit count
        // at offsets 18, 20 and 24. Longer headers hold signed 32-bit width and height at 18 and
        // 22, the bit count at 28 and the compression at 30. The core form has no compression
        // field, so compression counts as 0.
        const bool core = Le32(head.data() + 14) == 12;
        const int32_t width = core ? Le16(head.data() + 18) : LeI32(head.data() + 18);
        const int32_t height = core ? Le16(head.data() + 20) : LeI32(head.data() + 22);
        const int bpp = core ? Le16(head.data() + 24) : Le16(head.data() + 28);
        const uint32_t compression = core ? 0 : Le32(head.data() + 30);

        Picture picture;
        ASSERT_EQ(LoadError(picture, file.string()), "");
        const Bitmap& bitmap = *picture.BitmapIfAny();
        EXPECT_EQ(bitmap.Width(), width);
        EXPECT_EQ(bitmap.Height(), std::abs(height));
        // A negative header height marks top-down rows. For example, a height of -8 expects
        // Height() 8 and TopDown() true.
        EXPECT_EQ(bitmap.TopDown(), height < 0);
        // Compression 1 and 2 are the 8- and 4-bit run-length encodings of the BMP format.
        EXPECT_EQ(bitmap.BitsPerPixel(), compression == 1 || compression == 2 ? 0 : bpp);
    }
}

// Bad files whose outcome the reader's rules fix.
TEST(BmpSuiteBadTest, KnownBadFilesGetTheirOutcome) {
    const fs::path dir = fs::path(CITRA_BMPSUITE_DIR) / "b";
    if (!fs::is_directory(dir)) {
        GTEST_SKIP() << "BMP corpus folder not found: " << dir.string();
    }
    // Names missing from the folder are skipped, so a partial corpus still passes. An empty
    // expected message means the load must succeed.
    const std::map<std::string, std::string> expected = {
        {"badbitcount.bmp", "Bitmap image is not valid"},
        {"badplanes.bmp", "Bitmap image is not valid"},
        {"badwidth.bmp", "Bitmap image is not valid"},
        {"reallybig.bmp", "Bitmap image is not valid"},
        {"rletopdown.bmp", "Bitmap image is not valid"},
        {"badpalettesize.bmp", "Stream read error"},
        {"shortfile.bmp", ""},  // pixel data cut short: full size
    };
    for (const auto& [name, message] : expected) {
        if (!fs::exists(dir / name)) {
            continue;
        }
        Picture picture;
        EXPECT_EQ(LoadError(picture, (dir / name).string()), message) << name;
    }
}

}  // namespace
