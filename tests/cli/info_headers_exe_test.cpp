// citra info reads headers, never the samples, through the built
// executable: an 8000 x 8000 picture costs it no more memory than a small
// one, whether its image data are a few kilobytes or tens of megabytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/address_sanitizer.h"
#include "support/png_builder.h"
#include "support/scratch_dir.h"
#include "run_process.h"

namespace {

namespace pb = png_builder;

// Decoding an 8000 x 8000 RGB picture takes 192 MB of samples; reading its
// headers takes the program and a window of the file.
constexpr long kPeakKiB = 16 * 1024;

ProcessOutput InfoWithPeak(const std::string& path) {
    return RunProcess({.program = CITRA_EXE, .args = {"--json", "info", path}, .env = kPlainEnv, .ownPeakMemory = true});
}

class InfoOfALargePicture : public testing::Test {
protected:
    void SetUp() override {
#ifdef CITRA_ADDRESS_SANITIZER
        GTEST_SKIP() << "AddressSanitizer's own memory hides the program's";
#endif
    }
    ScratchDir dir_;
};

// 8000 x 8000 RGB over valid image data (every sample 0, the densest
// stream deflate has): the header is printed, nothing is decoded.
TEST_F(InfoOfALargePicture, IsReadFromItsHeaders) {
    const uint64_t filtered = uint64_t{8000} * (1 + 8000 * 3);
    const std::string path = dir_.Write("besar.png", pb::File(pb::Ihdr(8000, 8000, 8, 2), pb::DenseZeros(filtered)));
    const ProcessOutput run = InfoWithPeak(path);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, R"({"path":")" + path +
                           R"(","kind":"png","width":8000,"height":8000,"bits_per_pixel":24,"file_size":)" +
                           std::to_string(std::filesystem::file_size(path)) +
                           R"(,"format":"png","channels":3,"bits_per_sample":8,"peak":255})"
                           "\n");
    EXPECT_GT(run.maxResidentKiB, 0);
    EXPECT_LT(run.maxResidentKiB, kPeakKiB);
}

// 6000 x 4000 grey stored uncompressed: 24 MB of image data in 8 kB
// chunks, each CRC read through the window, the file never held whole; one
// damaged chunk near the end gets the decoder's message.
TEST_F(InfoOfALargePicture, ImageDataReadForTheirCrcsAreNeverHeldWhole) {
    const uint32_t width = 6000, height = 4000;
    pb::Bytes rows;
    rows.reserve(size_t{height} * (width + 1));
    for (uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        for (uint32_t x = 0; x < width; ++x) rows.push_back(static_cast<uint8_t>(x ^ y));
    }
    const pb::Bytes stream = pb::Stored(rows);
    pb::Bytes file = pb::Join({pb::Signature(), pb::Ihdr(width, height, 8, 0)});
    for (size_t at = 0; at < stream.size(); at += 8192) {
        const pb::Bytes chunk = pb::Chunk(
            "IDAT", pb::Bytes(stream.begin() + static_cast<long>(at),
                              stream.begin() + static_cast<long>(std::min(stream.size(), at + 8192))));
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    const pb::Bytes end = pb::Iend();
    file.insert(file.end(), end.begin(), end.end());
    const std::string good = dir_.Write("abu.png", file);
    file[file.size() - 100] ^= 1;  // inside the last IDAT chunk
    const std::string damaged = dir_.Write("rusak.png", file);

    const ProcessOutput run = InfoWithPeak(good);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(R"("width":6000,"height":4000,"bits_per_pixel":8,)"), std::string::npos) << run.out;
    EXPECT_GT(run.maxResidentKiB, 0);
    EXPECT_LT(run.maxResidentKiB, kPeakKiB);

    // The damaged file is decoded for the decoder's own words: histogram's.
    const ProcessOutput refused = InfoWithPeak(damaged);
    const ProcessOutput decoded = CitraExe({"--json", "histogram", damaged});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(decoded.exitCode, 1);
    EXPECT_EQ(refused.out, decoded.out);
    EXPECT_NE(refused.out.find(R"(","error":")" + damaged + ": PNG error: "), std::string::npos) << refused.out;
}

}  // namespace
