// Every command reads every format the tool decodes, and report lists its
// pairs as compare does: through the built executable.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/graphic_files.h"
#include "support/image_encoders.h"
#include "support/scratch_dir.h"
#include "run_process.h"
#include "small_bmp.h"

namespace {

namespace fs = std::filesystem;

// Channel values are x*20+y, y*30 and x+100; on the 5 x 4 grid they peak at 83, 90 and 104, so
// each fits a byte without wrapping. For example, (4, 3) gives 83, 90 and 104.
Bgr Pixel(int32_t x, int32_t y) {
    return {static_cast<uint8_t>(x * 20 + y), static_cast<uint8_t>(y * 30), static_cast<uint8_t>(x + 100)};
}

// P1 (plain PBM) of 4 x 3: pixel (x, y) black where the bit is set.
std::vector<uint8_t> Pbm(uint32_t bits) {
    // Bit i is pixel (i % 4, i / 4) in row order. With 0x0F3 (binary 11110011), bits 0, 1 and 4 to
    // 7 are set, so 6 of the 12 pixels are black.
    std::string text = "P1\n4 3\n";
    for (int i = 0; i < 12; ++i) text += ((bits >> i) & 1) ? "1 " : "0 ";
    return std::vector<uint8_t>(text.begin(), text.end());
}

class EveryFormat : public testing::Test {
protected:
    void SetUp() override {
        // 0x0F1 differs from 0x0F3 only in bit 1, so the two PBMs differ at pixel (1, 0) alone.
        WriteFileBytes(dir_.Path("a.pbm"), Pbm(0x0F3));
        WriteFileBytes(dir_.Path("b.pbm"), Pbm(0x0F1));
        std::vector<uint8_t> rows;
        // 5 x 4 pixels, three samples each in Pixel's r, g, b order, make the 60 bytes the PNG
        // encoder is given.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x) rows.insert(rows.end(), {Pixel(x, y).r, Pixel(x, y).g, Pixel(x, y).b});
        WriteFileBytes(dir_.Path("cover.png"), image_encoders::Png(5, 4, 2, 8, rows));
        // Flipping the low bit of the very first sample gives a stego copy that differs from
        // cover.png in one sample.
        rows[0] ^= 1;
        fs::create_directory(dir_.Path("stego"));
        WriteFileBytes(dir_.Path("stego/cover_lsb.png"), image_encoders::Png(5, 4, 2, 8, rows));
        // The BMP is drawn from the same Pixel function, so the folder holds two candidates of the
        // cover's size in two formats.
        WriteBmp(dir_.Path("stego/cover_bmp.bmp"), 5, 4, 24, Pixel);
        WriteFileBytes(dir_.Path("photo.jpg"), graphic_files::JpegFile(6, 2));
    }
    std::string Path(const std::string& name) const { return dir_.Path(name); }
    ScratchDir dir_;
};

TEST_F(EveryFormat, ComparesPbmFiles) {
    const ProcessOutput run = CitraExe({"--csv", "compare", Path("a.pbm"), Path("b.pbm")});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // A PBM must not be refused for its extension; a per-file refusal would appear in the CSV
    // text, not the exit code.
    EXPECT_EQ(run.out.find("Unknown picture file extension"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(Path("b.pbm")), std::string::npos) << run.out;
}

// One run mixes PNG, JPEG and PBM, so each format's fields are checked in the same output.
TEST_F(EveryFormat, InfoGivesTheSizeChannelsAndDepthOfEveryFile) {
    const ProcessOutput run = CitraExe({"--json", "info", Path("cover.png"), Path("photo.jpg"), Path("a.pbm")});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string p = "\"path\":\"" + Path("cover.png") + "\",\"kind\":\"png\",\"width\":5,\"height\":4,"
                          "\"bits_per_pixel\":24,";
    EXPECT_NE(run.out.find(p), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"format\":\"png\",\"channels\":3,\"bits_per_sample\":8,\"peak\":255"), std::string::npos)
        << run.out;
    // The desktop program's kind for a JPEG, now with its size.
    EXPECT_NE(run.out.find("\"kind\":\"jpeg\",\"width\":6,\"height\":2,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"format\":\"pnm\",\"channels\":1,\"bits_per_sample\":8"), std::string::npos) << run.out;
}

TEST_F(EveryFormat, HistogramOfAPngInTextAndJson) {
    const ProcessOutput text = CitraExe({"histogram", Path("cover.png")});
    EXPECT_EQ(text.exitCode, 0) << text.out << text.err;
    EXPECT_NE(text.out.find("value  red  green  blue"), std::string::npos) << text.out;
    const ProcessOutput json = CitraExe({"--json", "histogram", Path("a.pbm")});
    EXPECT_EQ(json.exitCode, 0) << json.out << json.err;
    // 12 pixels, 6 of them black (the bits set in 0x0F3), 6 white.
    EXPECT_NE(json.out.find("\"grey\":[6,"), std::string::npos) << json.out;
    // The last bin is value 255, where the PBM's six white pixels land; black lands in the first
    // bin.
    EXPECT_NE(json.out.find(",6],\"max_value\":255}"), std::string::npos) << json.out;
}

TEST_F(EveryFormat, AFolderBesideOneOriginalStandsForEveryImageFile) {
    // Only one original is given, so every image file in the folder is paired with it, whatever
    // its extension.
    const ProcessOutput run = CitraExe({"--csv", "compare", Path("cover.png"), Path("stego")});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(Path("stego/cover_bmp.bmp")), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(Path("stego/cover_lsb.png")), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("No .bmp file"), std::string::npos) << run.out;
}

TEST_F(EveryFormat, ReportRefusesTheOperandsCompareRefuses) {
    fs::create_directory(Path("covers"));
    const ProcessOutput compare = CitraExe({"compare", Path("covers"), Path("cover.png")});
    // report must refuse the same operands with the same message and exit code, and write nothing
    // to r.html.
    const ProcessOutput report = CitraExe({"report", Path("covers"), Path("cover.png"), "-o", Path("r.html")});
    EXPECT_EQ(compare.exitCode, 2);
    EXPECT_EQ(report.exitCode, 2);
    EXPECT_EQ(report.err, compare.err);
    EXPECT_FALSE(fs::exists(Path("r.html")));
}

}  // namespace
