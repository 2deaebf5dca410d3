// A file that changes between its opening and the end of a pass over it
// fails the pass: no result mixes two versions of a picture.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "measures/bitmap_ssim.h"
#include "support/bmp_builder.h"
#include "system/error.h"
#include "measures/histogram_stream.h"
#include "formats/image_reader.h"
#include "support/scratch_dir.h"
#include "measures/stream_compare.h"

namespace {

namespace fs = std::filesystem;
using bmp_builder::BmpSpec;
using bmp_builder::BuildBmp;

// Builds a 16 by 16, 24-bit bitmap whose pixel bytes come from PatternBytes with the given seed,
// so two calls with one seed give byte-identical files and every seed gives a file of one size.
std::vector<uint8_t> Square(uint8_t seed) {
    BmpSpec s{.width = 16, .height = 16, .bitsPerPixel = 24};
    s.pixels = bmp_builder::PatternBytes(bmp_builder::RasterBytes(s), seed);
    return BuildBmp(s);
}

// Truncates and rewrites the file at the same path, so it stays the same file while its bytes
// change; ASSERT_TRUE here returns only from this helper, so the failure is recorded but the
// caller goes on.
void Overwrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

// Sets the modification time a second after the one the file has.
void Touch(const std::string& path) {
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // times[0] is the access time, kept as it was; times[1] is the modification time, the only one
    // moved.
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec += 1;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// One way of changing a file after its stream was opened: name becomes the test's suffix and apply
// acts on the given path, with the scratch folder at hand for making other files.
struct Change {
    const char* name;
    std::function<void(const ScratchDir&, const std::string&)> apply;
};

// The three changes leave the path shorter, the same size with other bytes and a later
// modification time, or naming a different file, so a check on size alone or on content alone
// would miss at least one.
const Change kChanges[] = {
    {"cut_to_half", [](const ScratchDir&, const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
    {"same_size_rewritten",
     [](const ScratchDir&, const std::string& p) {
         Overwrite(p, Square(9));
         Touch(p);  // a coarse clock could give the same time
     }},
    {"replaced_by_rename",
     [](const ScratchDir& dir, const std::string& p) {
         // Square(1) is also what a.bmp holds, so in the SSIM test a is replaced by identical
         // bytes and only the file's identity differs.
         const std::string other = dir.Write("next.bmp", Square(1));  // the same bytes, another file
         fs::rename(other, p);
     }},
};

class FileChange : public ::testing::TestWithParam<Change> {
protected:
    ScratchDir dir_;
};

// Passes only when the pass throws a CitraError with exactly "<path>: file changed while it was
// read" and kind InputOutput; a normal return is a failure, and an exception of any other type
// leaves the test and fails it.
void ExpectChanged(const std::function<void()>& pass, const std::string& path) {
    try {
        pass();
        ADD_FAILURE() << "the pass ended without a word";
    } catch (const CitraError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": file changed while it was read");
        EXPECT_EQ(e.Kind(), ErrorKind::InputOutput);
    }
}

TEST_P(FileChange, FailsTheComparisonPass) {
    const std::string a = dir_.Write("a.bmp", Square(1)), b = dir_.Write("b.bmp", Square(2));
    // The streams are opened before the change, so they belong to the first version of each file.
    BitmapFileStream first(a), second(b);
    StreamBuffers buffers(64);
    // Only b changes, so the error must name b and not a.
    GetParam().apply(dir_, b);
    ExpectChanged([&] { CompareStreams(first, second, buffers); }, b);
}

// The first pass saw one version, the SSIM pass would see another.
TEST_P(FileChange, FailsTheSsimPassAfterAGoodFirstPass) {
    const std::string a = dir_.Write("a.bmp", Square(1)), b = dir_.Write("b.bmp", Square(2));
    BitmapFileStream first(a), second(b);
    StreamBuffers buffers(64);
    // This pass runs on unchanged files and must succeed; only then is a changed, so the SSIM pass
    // is the first to meet the new version.
    CompareStreams(first, second, buffers);
    GetParam().apply(dir_, a);
    ExpectChanged([&] { BitmapPairSsim(first, second, 1); }, a);
}

TEST_P(FileChange, FailsTheStreamedHistogram) {
    const std::string a = dir_.Write("a.bmp", Square(1));
    BitmapFileStream stream(a);
    GetParam().apply(dir_, a);
    // The histogram takes the path as well as the stream, and its error is expected to name that
    // path.
    ExpectChanged([&] { ComputeChannelHistogramStreamed(a, stream, 64, 1); }, a);
}

// The name generator turns each Change's name into the case name, for example
// Table/FileChange.FailsTheStreamedHistogram/cut_to_half.
INSTANTIATE_TEST_SUITE_P(Table, FileChange, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The control case: the same opening, passes and load succeed with no change applied, so the
// errors above come from the changes alone.
TEST(FileChange, AnUnchangedFileReadsAsBefore) {
    const ScratchDir dir;
    const std::string a = dir.Write("a.bmp", Square(1)), b = dir.Write("b.bmp", Square(2));
    BitmapFileStream first(a), second(b);
    StreamBuffers buffers(64);
    EXPECT_NO_THROW(CompareStreams(first, second, buffers));
    EXPECT_NO_THROW(BitmapPairSsim(first, second, 1));
    EXPECT_NO_THROW(ReadImage(a));
}

}  // namespace
