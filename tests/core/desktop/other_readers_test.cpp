// The icon, metafile and JPEG readers: they only decide whether loading
// succeeds.
#include <gtest/gtest.h>

#include <cstdio>
#include <jerror.h>

#include "support/graphic_files.h"
#include "support/load_helpers.h"
#include "system/messages.h"
#include "support/scratch_dir.h"

namespace {

using graphic_files::Put16;
using graphic_files::Put32;

// One row: a file name, its bytes, and the expected message ("": loads).
struct ReaderCase {
    // Used as the test's name suffix by each suite's name generator, so it must form a valid gtest
    // name; the placeable suite strips spaces to make one.
    const char* name;
    const char* fileName;
    // Captureless lambdas convert to this pointer, so each row builds fresh bytes when the test
    // body calls it.
    std::vector<uint8_t> (*content)();
    std::string message;
};

// Three suites instantiate this one test, each row giving its own file bytes, file name and
// expected outcome.
class OtherReaderTest : public testing::TestWithParam<ReaderCase> {};

// Writes the row's bytes under its file name, loads them into a fresh Picture and compares the
// error text, where an empty string means success.
TEST_P(OtherReaderTest, LoadsOrFailsWithItsMessage) {
    const ReaderCase& c = GetParam();
    ScratchDir dir;
    Picture picture;
    EXPECT_EQ(LoadError(picture, dir.Write(c.fileName, c.content())), c.message);
    if (c.message.empty()) {
        EXPECT_NE(picture.Kind(), PictureKind::Empty);
        // These readers never produce a bitmap, so a successful load leaves a non-empty kind but
        // no bitmap pointer.
        EXPECT_EQ(picture.BitmapIfAny(), nullptr);
    } else {
        // A refused file must leave the fresh picture untouched, that is, still Empty.
        EXPECT_EQ(picture.Kind(), PictureKind::Empty);
    }
}

// Icon and enhanced-metafile rows expect this one when the file ends before the reader has what it
// asked for.
const std::string kStream = "Stream read error";
const std::string kIcon = "Icon image is not valid";
const std::string kMeta = "Metafile is not valid";

// Wraps the builder so it matches the row's content pointer type.
std::vector<uint8_t> Emf() { return graphic_files::EnhancedMetafile(); }
std::vector<uint8_t> Wmf() { return graphic_files::PlaceableMetafile(); }

// Six bytes load and five fail with the stream error, so the icon reader needs a full six-byte
// header and accepts one with nothing after it.
INSTANTIATE_TEST_SUITE_P(
    Icons, OtherReaderTest,
    testing::Values(
        ReaderCase{"TypeOne", "a.ico", [] { return graphic_files::IconFile(1); }, ""},
        ReaderCase{"TypeZero", "a.ico", [] { return graphic_files::IconFile(0); }, ""},
        ReaderCase{"HeaderOnly", "a.ico", [] { return std::vector<uint8_t>{0, 0, 1, 0, 0, 0}; }, ""},
        ReaderCase{"TypeTwo", "a.ico", [] { return graphic_files::IconFile(2); }, kIcon},
        ReaderCase{"BitmapBytes", "a.ico", [] { return bmp_builder::BuildBmp(TwoByTwoSpec()); }, kIcon},
        ReaderCase{"FiveBytes", "a.ico", [] { return std::vector<uint8_t>{0, 0, 1, 0, 1}; }, kStream},
        ReaderCase{"Empty", "a.ico", [] { return std::vector<uint8_t>{}; }, kStream}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    EnhancedMetafiles, OtherReaderTest,
    testing::Values(
        ReaderCase{"Good", "a.emf", Emf, ""},
        ReaderCase{"BytesAfterTheDeclaredLengthIgnored", "a.emf",
                   [] {
                       auto f = Emf();
                       // Appends 50 bytes of 0xEE past the declared length; the row expects them
                       // to be ignored.
                       f.resize(f.size() + 50, 0xEE);
                       return f;
                   },
                   ""},
        ReaderCase{"ShorterThanDeclared", "a.emf",
                   [] {
                       auto f = Emf();
                       // Put32 overwrites the 32-bit total length; with 400 declared the reader
                       // runs out of file and reports a stream error, not an invalid metafile.
                       Put32(f, graphic_files::kEmfTotalLengthAt, 400);
                       return f;
                   },
                   kStream},
        ReaderCase{"DeclaredLengthBelowHeader", "a.emf",
                   [] {
                       auto f = Emf();
                       // A declared total below the header's own size is rejected as invalid
                       // before any read past the file's end.
                       Put32(f, graphic_files::kEmfTotalLengthAt, 60);
                       return f;
                   },
                   kMeta},
        ReaderCase{"RecordSizeNotMultipleOf4", "a.emf",
                   [] {
                       auto f = Emf();
                       // Four bytes into the end-of-file record is its size field; 18 is not a
                       // multiple of 4.
                       Put32(f, graphic_files::kEmfEofRecordAt + 4, 18);
                       return f;
                   },
                   kMeta},
        ReaderCase{"RecordRunsPastTheEnd", "a.emf",
                   [] {
                       auto f = Emf();
                       // An end record size of 24 reaches past the data that is there.
                       Put32(f, graphic_files::kEmfEofRecordAt + 4, 24);
                       return f;
                   },
                   kMeta},
        ReaderCase{"RecordSizeZero", "a.emf",
                   [] {
                       auto f = Emf();
                       // Offset 4 is the size field of the first record, so this zeroes the header
                       // record's own size.
                       Put32(f, 4, 0);
                       return f;
                   },
                   kMeta},
        ReaderCase{"LastRecordNotEof", "a.emf",
                   [] {
                       auto f = Emf();
                       // Overwrites the end record's type, leaving the file with no end record
                       // last.
                       Put32(f, graphic_files::kEmfEofRecordAt, 9);
                       return f;
                   },
                   kMeta},
        ReaderCase{"EofBeforeTheEnd", "a.emf",
                   [] {
                       auto f = Emf();
                       // A 12-byte end record stops short, leaving bytes after it that belong to
                       // no record.
                       Put32(f, graphic_files::kEmfEofRecordAt + 4, 12);
                       return f;
                   },
                   kMeta},
        // Exactly 100 bytes is not "longer than 100": it is taken for a
        // placeable metafile and refused as such.
        ReaderCase{"HundredBytesIsNotEnhanced", "a.emf",
                   [] {
                       auto f = Emf();
                       f.resize(100);
                       return f;
                   },
                   kMeta}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// The same reader handles both forms, so a file with the enhanced extension but placeable bytes is
// also checked here.
INSTANTIATE_TEST_SUITE_P(
    PlaceableMetafiles, OtherReaderTest,
    testing::Values(
        ReaderCase{"Good", "a.wmf", Wmf, ""},
        ReaderCase{"WrongChecksum", "a.wmf",
                   [] {
                       auto f = Wmf();
                       // Flips the lowest bit of the stored checksum so only the checksum test
                       // fails.
                       f[graphic_files::kWmfChecksumAt] ^= 1;
                       return f;
                   },
                   kMeta},
        ReaderCase{"WrongKey", "a.wmf",
                   [] {
                       auto f = Wmf();
                       f[0] ^= 0x10;
                       // Recomputed after changing the key, so the checksum still matches and only
                       // the key check can fail.
                       graphic_files::SetPlaceableChecksum(f);
                       return f;
                   },
                   kMeta},
        ReaderCase{"Shorter than the placeable header", "a.wmf",
                   [] {
                       auto f = Wmf();
                       // One byte short of the 22-byte placeable header.
                       f.resize(21);
                       return f;
                   },
                   kMeta},
        ReaderCase{"NoEndRecord", "a.wmf",
                   [] {
                       auto f = Wmf();
                       // Cuts the file where the end record would begin, so the records run out
                       // without one.
                       f.resize(graphic_files::kWmfEofRecordAt);
                       return f;
                   },
                   kMeta},
        ReaderCase{"RecordShorterThanThreeWords", "a.wmf",
                   [] {
                       auto f = Wmf();
                       // A record size of 2 words is less than the three words the row requires of
                       // every record.
                       Put32(f, graphic_files::kWmfFirstRecordAt, 2);
                       return f;
                   },
                   kMeta},
        ReaderCase{"RecordRunsPastTheEnd", "a.wmf",
                   [] {
                       auto f = Wmf();
                       // A record size far beyond the file must be rejected rather than followed.
                       Put32(f, graphic_files::kWmfFirstRecordAt, 0x40000000);
                       return f;
                   },
                   kMeta},
        ReaderCase{"BadMetaHeader", "a.wmf",
                   [] {
                       auto f = Wmf();
                       // Offset 24 lies in the standard header that follows the 22-byte placeable
                       // header; 7 puts a value there that the reader refuses.
                       Put16(f, 24, 7);
                       return f;
                   },
                   kMeta},
        ReaderCase{"Empty", "a.wmf", [] { return std::vector<uint8_t>{}; }, kMeta},
        ReaderCase{"BitmapBytes", "a.emf", [] { return bmp_builder::BuildBmp(TwoByTwoSpec()); }, kMeta}),
    [](const testing::TestParamInfo<ReaderCase>& info) {
        std::string name = info.param.name;
        // gtest names may hold only letters, digits and underscores, so the spaced row name needs
        // this.
        std::erase(name, ' ');
        return name;
    });

// Library failures come back as this text with the library's numeric message code.
std::string JpegError(int code) {
    return "JPEG error #" + std::to_string(code);
}

TEST(JpegReaderTest, ReadsTheHeaderAndKeepsTheSize) {
    ScratchDir dir;
    Picture picture;
    // Stops here on a failed load, since the kind and size checks would mean nothing.
    ASSERT_EQ(LoadError(picture, dir.Write("a.jpeg", graphic_files::JpegFile(33, 17))), "");
    EXPECT_EQ(picture.Kind(), PictureKind::Jpeg);
    EXPECT_EQ(picture.Width(), 33);
    EXPECT_EQ(picture.Height(), 17);
}

TEST(JpegReaderTest, HeaderUpToTheFirstScanIsEnough) {
    // Everything after the start of scan is cut off: nothing is decoded.
    std::vector<uint8_t> file = graphic_files::JpegFile(8, 8);
    // Stops one byte early so reading i + 1 stays in range.
    for (size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xDA) {
            file.resize(i + 14);  // SOS marker and its 12-byte segment for 3 components
            break;
        }
    }
    ScratchDir dir;
    EXPECT_EQ(LoadError(dir.Write("cut.jpg", file)), "");
}

// An empty file is not an error for this reader: it loads as a Jpeg of 0 x 0.
TEST(JpegReaderTest, EmptyFileIsAnEmptyJpegImage) {
    ScratchDir dir;
    Picture picture;
    ASSERT_EQ(LoadError(picture, dir.Write("empty.jpg", {})), "");
    EXPECT_EQ(picture.Kind(), PictureKind::Jpeg);
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Height(), 0);
}

TEST(JpegReaderTest, LibraryErrorsCarryTheMessageCode) {
    ScratchDir dir;
    // A bitmap named .jpg: no start-of-image marker.
    EXPECT_EQ(LoadError(dir.Write("bitmap.jpg", bmp_builder::BuildBmp(TwoByTwoSpec()))), JpegError(JERR_NO_SOI));
    // The file ends before any frame: the library meets the end of data.
    const std::vector<uint8_t> full = graphic_files::JpegFile(8, 8);
    // Only the first 20 bytes survive, too few to reach a frame header.
    EXPECT_EQ(LoadError(dir.Write("cut.jpg", {full.begin(), full.begin() + 20})), JpegError(JERR_NO_IMAGE));
    // A frame of zero width.
    std::vector<uint8_t> zero = full;
    // The bound keeps the write at i + 8 inside the vector.
    for (size_t i = 0; i + 8 < zero.size(); ++i) {
        // After the two marker bytes come a two-byte length, one precision byte and a two-byte
        // height, so the width sits at i + 7 and i + 8.
        if (zero[i] == 0xFF && zero[i + 1] == 0xC0) {
            zero[i + 7] = 0;  // width, high byte
            zero[i + 8] = 0;  // width, low byte
            break;
        }
    }
    EXPECT_EQ(LoadError(dir.Write("zero.jpg", zero)), JpegError(JERR_EMPTY_IMAGE));
}

// Converting a Jpeg to a bitmap does not decode it: the result is an empty bitmap.
TEST(JpegReaderTest, AsBitmapDiscardsTheJpegImage) {
    ScratchDir dir;
    Picture picture;
    ASSERT_EQ(LoadError(picture, dir.Write("a.jpg", graphic_files::JpegFile(4, 4))), "");
    const Bitmap& bitmap = AsBitmap(picture);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.BitsPerPixel(), 0);
    // The picture's own width follows the replacement, dropping from 4 to 0.
    EXPECT_EQ(picture.Width(), 0);
}

}  // namespace
