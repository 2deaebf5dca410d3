// citra diff's engine job on its own: two 24-bit bitmaps (drawn band by
// band from the files) and the same pixels as PNG files (decoded whole)
// give one picture and one set of numbers, in every mode; a sink that
// cannot write and a stop request end the job as citra diff relies on.
#include "diff_pair.h"

#include <gtest/gtest.h>

#include "support/bmp_builder.h"
#include "support/image_encoders.h"
#include "support/scratch_dir.h"
#include "system/error.h"
#include "formats/image_reader.h"
#include "pair_plan.h"

namespace {

// Wide and tall enough for three bands of about 1 MiB (one cut short).
constexpr int32_t kWidth = 700, kHeight = 1100;

struct PairFiles {
    std::string bmpA, bmpB, pngA, pngB;
};

// The manipulated raster: the original with every seventh sample moved,
// so that the differences are small and scattered as after embedding.
PairFiles WritePair(const ScratchDir& dir) {
    bmp_builder::BmpSpec spec{.width = kWidth, .height = kHeight, .bitsPerPixel = 24};
    spec.pixels = bmp_builder::PatternBytes(bmp_builder::RasterBytes(spec));
    PairFiles files;
    files.bmpA = dir.Write("a.bmp", bmp_builder::BuildBmp(spec));
    for (size_t i = 0; i < spec.pixels.size(); i += 7) spec.pixels[i] = static_cast<uint8_t>(spec.pixels[i] + 3);
    files.bmpB = dir.Write("b.bmp", bmp_builder::BuildBmp(spec));
    const auto asPng = [&](const std::string& bmp, const std::string& name) {
        const Image image = ReadImage(bmp);
        const std::vector<uint8_t> rgb(image.samples8.begin(), image.samples8.end());
        return dir.Write(name, image_encoders::Png(kWidth, kHeight, 2, 8, rgb));
    };
    files.pngA = asPng(files.bmpA, "a.png");
    files.pngB = asPng(files.bmpB, "b.png");
    return files;
}

struct Drawn {
    DiffMap map;
    std::vector<uint8_t> bytes;
};

Drawn Draw(const std::string& a, const std::string& b, const DiffOptions& options) {
    Drawn drawn;
    const std::optional<DiffMap> map = DiffFilePair(a, b, options, [&](const uint8_t* bytes, size_t count) {
        drawn.bytes.insert(drawn.bytes.end(), bytes, bytes + count);
        return true;
    });
    EXPECT_TRUE(map.has_value());
    if (map) drawn.map = *map;
    return drawn;
}

struct ModeCase {
    DiffMode mode;
    std::optional<double> gain;
    int plane;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << DiffModeName(c.mode) << " gain " << c.gain.value_or(0) << " plane " << c.plane;
}

class DiffFilePairRoutes : public testing::TestWithParam<ModeCase> {};

TEST_P(DiffFilePairRoutes, BitmapsDrawnInBandsGiveTheDecodedPicture) {
    const ScratchDir dir;
    const PairFiles files = WritePair(dir);
    // Both routes are taken, else the comparison proves nothing.
    ASSERT_TRUE(StreamsAsDesktop(PlanPair(files.bmpA, files.bmpB)));
    ASSERT_FALSE(StreamsAsDesktop(PlanPair(files.pngA, files.pngB)));

    const DiffOptions options{GetParam().mode, GetParam().gain, GetParam().plane, 2};
    const Drawn streamed = Draw(files.bmpA, files.bmpB, options);
    const Drawn decoded = Draw(files.pngA, files.pngB, options);
    EXPECT_EQ(streamed.map.image.width, decoded.map.image.width);
    EXPECT_EQ(streamed.map.image.height, decoded.map.image.height);
    EXPECT_EQ(streamed.map.gain, decoded.map.gain);
    EXPECT_EQ(streamed.map.largest, decoded.map.largest);
    EXPECT_EQ(streamed.map.scaleMax, decoded.map.scaleMax);
    EXPECT_EQ(streamed.map.description, decoded.map.description);

    // The pictures, sample for sample, as a reader of the written files sees them.
    const Image fromBands = ReadImage(dir.Write("streamed.png", streamed.bytes));
    const Image fromDecoded = ReadImage(dir.Write("decoded.png", decoded.bytes));
    EXPECT_EQ(fromBands.width, streamed.map.image.width);
    EXPECT_EQ(fromBands.height, kHeight);
    EXPECT_EQ(fromBands.layout, fromDecoded.layout);
    ASSERT_EQ(fromBands.SampleCount(), fromDecoded.SampleCount());
    EXPECT_TRUE(std::equal(fromBands.samples8.begin(), fromBands.samples8.end(), fromDecoded.samples8.begin()));
}

const ModeCase kModes[] = {
    {DiffMode::Abs, std::nullopt, 0}, {DiffMode::Abs, 7.5, 0},  {DiffMode::Heat, std::nullopt, 0},
    {DiffMode::Heat, 3.0, 0},         {DiffMode::Lsb, std::nullopt, 0}, {DiffMode::Lsb, std::nullopt, 1},
    {DiffMode::Ssim, std::nullopt, 0},
};
INSTANTIATE_TEST_SUITE_P(Modes, DiffFilePairRoutes, testing::ValuesIn(kModes));

// A sink that cannot write stops the job on either route: citra diff then
// names the write's failure, not the pair.
TEST(DiffFilePairSink, AFailedWriteStopsTheJob) {
    const ScratchDir dir;
    const PairFiles files = WritePair(dir);
    for (const auto& [a, b] : {std::pair{files.bmpA, files.bmpB}, std::pair{files.pngA, files.pngB}}) {
        SCOPED_TRACE(a);
        size_t calls = 0;
        const auto refuse = [&](const uint8_t*, size_t) {
            ++calls;
            return false;
        };
        EXPECT_THROW(DiffFilePair(a, b, DiffOptions{}, refuse), CitraError);
        EXPECT_EQ(calls, 1u);
    }
}

// A decoded pair stopped between its steps hands nothing on: citra diff
// then ends with the signal's exit code, never with a partial picture.
TEST(DiffFilePairStop, ARaisedStopHandsNothingOn) {
    const ScratchDir dir;
    const PairFiles files = WritePair(dir);
    const std::atomic<bool> stop{true};
    size_t bytes = 0;
    const std::optional<DiffMap> map = DiffFilePair(
        files.pngA, files.pngB, DiffOptions{},
        [&](const uint8_t*, size_t count) {
            bytes += count;
            return true;
        },
        &stop);
    EXPECT_FALSE(map.has_value());
    EXPECT_EQ(bytes, 0u);
}

}  // namespace
