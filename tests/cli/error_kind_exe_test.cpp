// What failed travels with the message: every failed JSON object has
// "error_kind" right after "error", and the CSV of compare, measure and
// detect ends each row with the kind (empty for a success). One case per
// way a file or pair fails, each run through every command that meets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/image_encoders.h"
#include "support/scratch_dir.h"
#include "run_process.h"

namespace {

using bmp_builder::BmpSpec;
using bmp_builder::BuildBmp;

std::vector<uint8_t> Bmp24(int32_t width, int32_t height, uint8_t seed, std::optional<size_t> truncateTo = {}) {
    BmpSpec s{.width = width, .height = height, .bitsPerPixel = 24};
    s.pixels = bmp_builder::PatternBytes(bmp_builder::RasterBytes(s), seed);
    s.truncateTo = truncateTo;
    return BuildBmp(s);
}

std::vector<uint8_t> Png8(uint32_t width, uint32_t height, uint32_t seed) {
    return image_encoders::Png(width, height, 2, 8, image_encoders::Ramp(size_t{width} * height * 3, seed));
}

// The files the cases name, in one scratch folder.
class Fixture {
public:
    Fixture() {
        dir_.Write("a.bmp", Bmp24(16, 12, 1));
        dir_.Write("b.bmp", Bmp24(16, 12, 2));
        dir_.Write("narrow.bmp", Bmp24(15, 12, 3));
        dir_.Write("a.png", Png8(16, 12, 1));
        dir_.Write("b.png", Png8(16, 12, 2));
        dir_.Write("narrow.png", Png8(15, 12, 3));
        // 16-bit grey: the LSB estimators take 8-bit samples only.
        dir_.Write("deep.png",
                   image_encoders::Png(16, 12, 0, 16, image_encoders::HostBytes(image_encoders::Ramp16(16 * 12))));
        const std::vector<uint8_t> png = Png8(64, 64, 4);
        dir_.Write("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + 60));  // in the image data
        // Header whole, half the rows missing: the decoders refuse it.
        dir_.Write("cut.bmp", Bmp24(64, 64, 5, 54 + 64 * 64 * 3 / 2));
        // Pixel offset but no further header: the desktop loader's own word.
        dir_.Write("stub.bmp", Bmp24(16, 12, 6, 20));
        dir_.Write("garbage.png", std::vector<uint8_t>(200, 'x'));
        dir_.Write("garbage.bmp", std::vector<uint8_t>(200, 'x'));
        std::filesystem::create_directory(dir_.Path("covers"));
        std::filesystem::create_directory(dir_.Path("stego"));
        dir_.Write("covers/1.png", Png8(8, 8, 7));
        dir_.Write("covers/2.png", Png8(8, 8, 8));
        dir_.Write("stego/1.png", Png8(8, 8, 9));
        std::filesystem::create_directory(dir_.Path("empty"));
        std::filesystem::create_directory(dir_.Path("folder.png"));
    }
    std::string Path(const std::string& name) const { return dir_.Path(name); }

private:
    ScratchDir dir_;
};

const Fixture& Files() {
    static const Fixture fixture;
    return fixture;
}

struct KindCase {
    const char* name;
    std::vector<std::string> args;  // the command and its operands; names of the scratch folder
    const char* kind;
    bool csv;  // the command writes CSV rows
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// The operands as paths in the scratch folder (the command word and
// options as they are).
std::vector<std::string> Arguments(const std::string& format, const KindCase& c) {
    std::vector<std::string> args{format, c.args[0]};
    for (size_t i = 1; i < c.args.size(); ++i)
        args.push_back(c.args[i].starts_with("-") ? c.args[i] : Files().Path(c.args[i]));
    return args;
}

// The fields of one CSV line (RFC 4180 quotes; no field spans lines here).
std::vector<std::string> SplitCsvLine(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
        else if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

// The failed object: the only line with an error text.
std::string FailedLine(const std::string& out) {
    std::string found;
    for (const std::string& line : AllLines(out)) {
        if (line.find("\"error\":\"") == std::string::npos) continue;
        EXPECT_TRUE(found.empty()) << "more than one failed line:\n" << out;
        found = line;
    }
    return found;
}

class ErrorKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ErrorKinds, JsonHasTheKindRightAfterTheError) {
    const ProcessOutput run = CitraExe(Arguments("--json", GetParam()));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string line = FailedLine(run.out);
    ASSERT_FALSE(line.empty()) << run.out << run.err;
    const size_t kind = line.find(",\"error_kind\":");
    ASSERT_NE(kind, std::string::npos) << line;
    EXPECT_EQ(line.substr(kind), std::string(",\"error_kind\":\"") + GetParam().kind + "\"}") << line;
    // Right after the error's text, which ends at the first quote that is
    // not escaped.
    const size_t error = line.find("\"error\":\"");
    EXPECT_EQ(line.find("\",\"", error + 9) + 1, kind) << line;
    // A line that succeeded has no kind.
    for (const std::string& other : AllLines(run.out)) {
        if (other == line) continue;
        EXPECT_EQ(other.find("error_kind"), std::string::npos) << other;
    }
}

class CsvErrorKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(CsvErrorKinds, EndEveryRow) {
    const ProcessOutput run = CitraExe(Arguments("--csv", GetParam()));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::vector<std::string> lines = AllLines(run.out);
    ASSERT_GE(lines.size(), 2u) << run.out << run.err;
    const std::vector<std::string> header = SplitCsvLine(lines[0]);
    ASSERT_FALSE(header.empty());
    EXPECT_EQ(header.back(), "error_kind");
    const auto errorColumn = std::find(header.begin(), header.end(), "error") - header.begin();
    size_t failed = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = SplitCsvLine(lines[i]);
        ASSERT_EQ(fields.size(), header.size()) << lines[i];
        const bool isFailed = !fields[static_cast<size_t>(errorColumn)].empty();
        EXPECT_EQ(fields.back(), isFailed ? GetParam().kind : "") << lines[i];
        failed += isFailed;
    }
    EXPECT_EQ(failed, 1u) << run.out;
}

const std::vector<KindCase> kCases{
    // A file that is not there.
    KindCase{"info_missing", {"info", "a.png", "missing.png"}, "input_output", false},
    KindCase{"histogram_missing", {"histogram", "missing.bmp"}, "input_output", false},
    KindCase{"compare_missing_bmp", {"compare", "a.bmp", "b.bmp", "missing.bmp"}, "input_output", true},
    KindCase{"compare_missing_png", {"compare", "a.png", "missing.png"}, "input_output", true},
    KindCase{"measure_missing", {"measure", "a.png", "b.png", "missing.png"}, "input_output", true},
    KindCase{"detect_missing", {"detect", "a.png", "missing.png"}, "input_output", true},
    KindCase{"diff_missing", {"diff", "a.png", "missing.png", "-o", "d.png"}, "input_output", false},
    // A folder where a file is needed: opened, not read.
    KindCase{"info_folder", {"info", "folder.png"}, "input_output", false},
    // Bytes that are no picture.
    KindCase{"info_garbage", {"info", "garbage.png"}, "decode", false},
    KindCase{"compare_garbage_png", {"compare", "a.png", "garbage.png"}, "decode", true},
    KindCase{"compare_garbage_bmp", {"compare", "a.bmp", "garbage.bmp"}, "decode", true},
    KindCase{"measure_garbage", {"measure", "a.png", "garbage.png"}, "decode", true},
    KindCase{"detect_garbage", {"detect", "garbage.png"}, "decode", true},
    KindCase{"histogram_garbage", {"histogram", "garbage.png"}, "decode", false},
    // A file that ends before its data.
    KindCase{"measure_cut_png", {"measure", "a.png", "cut.png"}, "cut_short", true},
    KindCase{"detect_cut_png", {"detect", "cut.png"}, "cut_short", true},
    KindCase{"measure_cut_bmp", {"measure", "a.bmp", "cut.bmp"}, "cut_short", true},
    KindCase{"compare_stub_bmp", {"compare", "a.bmp", "stub.bmp"}, "cut_short", true},
    KindCase{"info_stub_bmp", {"info", "stub.bmp"}, "cut_short", false},
    // A pair or file refused for what it is.
    KindCase{"compare_sizes_bmp", {"compare", "a.bmp", "b.bmp", "narrow.bmp"}, "refused", true},
    KindCase{"compare_sizes_png", {"compare", "a.png", "narrow.png"}, "refused", true},
    KindCase{"measure_sizes", {"measure", "a.png", "b.png", "narrow.png"}, "refused", true},
    KindCase{"diff_sizes", {"diff", "a.bmp", "narrow.bmp", "-o", "d.png"}, "refused", false},
    KindCase{"detect_deep", {"detect", "a.png", "deep.png"}, "refused", true},
    KindCase{"compare_unknown_kind", {"compare", "a.bmp", "notes.txt"}, "refused", true},
    // The operands give no single file.
    KindCase{"compare_no_partner", {"compare", "covers", "stego"}, "listing", true},
    KindCase{"measure_no_partner", {"measure", "covers", "stego"}, "listing", true},
    KindCase{"detect_empty_folder", {"detect", "a.png", "empty"}, "listing", true}};

std::vector<KindCase> CsvCases() {
    std::vector<KindCase> cases;
    std::copy_if(kCases.begin(), kCases.end(), std::back_inserter(cases), [](const KindCase& c) { return c.csv; });
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(EveryCommand, ErrorKinds, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(EveryCsvCommand, CsvErrorKinds, ::testing::ValuesIn(CsvCases()), CaseName);

}  // namespace
