// MeasureFileSize: true lengths, also beyond 2 GiB, and its I/O errors.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>

#include "desktop/io_error.h"
#include "support/load_helpers.h"
#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace {

// Calls MeasureFileSize only for its error. It returns the caught error's what() text, or an empty
// string when the call succeeds; exceptions of any other type escape and fail the test.
std::string SizeError(const std::string& path) {
    try {
        (void)MeasureFileSize(path);
    } catch (const CitraError& error) {
        return error.what();
    }
    return "";
}

TEST(FileSizeTest, MeasuresTheTwoByTwoBitmapAndAReadOnlyFile) {
    ScratchDir dir;
    const std::string path = dir.Write("two.bmp", bmp_builder::BuildBmp(TwoByTwoSpec()));
    EXPECT_EQ(MeasureFileSize(path), 70);
    // After chmod 0444 the same length must come back, so measuring needs only read access. An
    // empty file measures 0 and is not an error.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(MeasureFileSize(path), 70);
    EXPECT_EQ(MeasureFileSize(dir.Write("empty.bmp", {})), 0);
}

TEST(FileSizeTest, LengthBeyondTwoGibibytesIsExact) {
    ScratchDir dir;
    const std::string path = dir.Path("sparse.bmp");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 3 GiB plus 7 bytes lies past the signed 32-bit range. The extra 7 keeps the length off any
    // power-of-two boundary.
    const int64_t length = (int64_t{3} << 30) + 7;
    // ftruncate extends the file without writing data. If the file system refuses that size, the
    // test is skipped rather than failed.
    const int truncated = ::ftruncate(fd, length);
    ::close(fd);
    if (truncated != 0) {
        GTEST_SKIP() << "the file system cannot hold a sparse 3 GiB file";
    }
    EXPECT_EQ(MeasureFileSize(path), length);
}

TEST(FileSizeTest, MissingFileAndMissingPathAreTold) {
    ScratchDir dir;
    const std::string file = dir.Write("file.bmp", {1, 2, 3});
    // A missing file inside an existing folder must give a different message from a path that
    // cannot be reached at all. Opening the scratch root, which is a directory, gives the generic
    // text with EISDIR's number.
    EXPECT_EQ(SizeError(dir.Path("missing.bmp")), "File not found");
    EXPECT_EQ(SizeError(dir.Path("no-folder/missing.bmp")), "Invalid filename");
    EXPECT_EQ(SizeError(file + "/inside.bmp"), "Invalid filename");
    EXPECT_EQ(SizeError(dir.Root()), "I/O error " + std::to_string(EISDIR));
}

TEST(FileSizeTest, RunningOutOfFileHandlesIsTold) {
    ScratchDir dir;
    const std::string file = dir.Write("file.bmp", {1, 2, 3});
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // The soft limit is lowered to 64 so that the loop, which opens /dev/null until open fails,
    // uses up every descriptor quickly. The descriptors are closed and the old limit restored
    // before any check.
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
        held.push_back(fd);
    }
    // The error is only kept here: its text is read once handles are free
    // again (sanitizer runtimes need a handle to check a virtual call).
    std::exception_ptr failure;
    try {
        (void)MeasureFileSize(file);
    } catch (...) {
        failure = std::current_exception();
    }
    for (int fd : held) {
        ::close(fd);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    std::string error;
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const CitraError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "Too many open files");
    // Once handles are free again, the same file measures its 3 bytes. This shows the earlier
    // failure came from the handle limit.
    EXPECT_EQ(MeasureFileSize(file), 3);
}

TEST(FileSizeTest, UnreadableFileIsAccessDenied) {
    ScratchDir dir;
    // The scratch root is made searchable by others so the unprivileged run can reach the file.
    // Mode 0 then leaves read permission as the only obstacle. A privileged process would not be
    // stopped by mode 0, which is why the measurement runs through unprivileged::Run. An empty
    // outcome.problem means that run took place.
    ASSERT_EQ(chmod(dir.Root().c_str(), 0755), 0);
    const std::string file = dir.Write("locked.bmp", {1, 2, 3});
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    const unprivileged::Outcome outcome = unprivileged::Run(file, [&] { return SizeError(file); });
    ASSERT_EQ(outcome.problem, "");
    EXPECT_EQ(outcome.value, "File access denied");
}

// Holds one errno value and the exact text IoErrorMessage must return for it.
struct IoErrorCase {
    int err;
    const char* message;
};

class IoErrorMessageTest : public testing::TestWithParam<IoErrorCase> {};

TEST_P(IoErrorMessageTest, MapsTheErrorNumber) {
    EXPECT_EQ(IoErrorMessage(GetParam().err), GetParam().message);
}

// Several numbers share one text: name-too-long and not-a-directory give "Invalid filename", and
// both descriptor limits give "Too many open files". Other numbers fall back to "I/O error"
// followed by the number, as 5 for EIO.
INSTANTIATE_TEST_SUITE_P(
    Numbers, IoErrorMessageTest,
    testing::Values(IoErrorCase{ENOENT, "File not found"}, IoErrorCase{ENOTDIR, "Invalid filename"},
                    IoErrorCase{ENAMETOOLONG, "Invalid filename"}, IoErrorCase{EMFILE, "Too many open files"},
                    IoErrorCase{ENFILE, "Too many open files"}, IoErrorCase{EACCES, "File access denied"},
                    IoErrorCase{EPERM, "File access denied"}, IoErrorCase{EIO, "I/O error 5"},
                    IoErrorCase{EISDIR, "I/O error 21"}));

}  // namespace
