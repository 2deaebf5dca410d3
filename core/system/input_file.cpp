/*
 * Opens picture files read-only and reads them by position, or reads a block in memory the same
 * way. OpenForReading opens and checks the file; the path constructor keeps its descriptor, size
 * and identity, and ReadUpTo, ReadExact and ReadBlock then advance position_ over either source.
 * ThrowIfChanged compares the saved identity with the open file and with what the path names now.
 * Failures become CitraError of kind InputOutput, CutShort or OutOfMemory.
 */
#include "system/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "system/error.h"
#include "system/messages.h"
#include "system/platform_error.h"

namespace {

// Device, inode, size and modification time to the nanosecond, so a rewrite in place that keeps
// the size still counts as a different version.
FileIdentity IdentityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, static_cast<int64_t>(info.st_mtim.tv_sec),
            static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

// The message carries the absolute path and the system's text, and the errno travels with it for
// callers that test the number.
[[noreturn]] void ThrowCannotOpen(const std::string& path, int err) {
    throw CitraError(msg::CannotOpenFile(AbsolutePath(path), PlatformErrorText(err)), ErrorKind::InputOutput, err);
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // When no absolute form can be made, the path is given back as passed.
    if (ec) {
        return path;
    }
    return absolute.lexically_normal().string();
}

OpenedFile OpenForReading(const std::string& path, bool regularOnly) {
    OpenedFile opened;
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer; O_CLOEXEC keeps the descriptor
    // out of child processes.
    opened.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (opened.fd < 0) {
        opened.error = errno;
        opened.openFailed = true;
        return opened;
    }
    struct stat info {};
    if (::fstat(opened.fd, &info) != 0) {
        opened.error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        opened.error = EISDIR;
    } else if (regularOnly && !S_ISREG(info.st_mode)) {
        opened.error = ENXIO;
    }
    // Any failed check closes the descriptor here, so a returned error never leaves one open.
    if (opened.error != 0) {
        ::close(opened.fd);
        opened.fd = -1;
        return opened;
    }
    opened.size = info.st_size;
    opened.identity = IdentityOf(info);
    return opened;
}

InputFile::InputFile(const std::string& path, uint64_t maxBlockBytes)
    : path_(path), maxBlockBytes_(std::min(maxBlockBytes, kMaxInMemoryBytes)) {
    // A FIFO or device is refused: the readers need a length.
    const OpenedFile opened = OpenForReading(path, true);
    if (opened.error != 0) {
        ThrowCannotOpen(path, opened.error);
    }
    fd_ = opened.fd;
    size_ = static_cast<uint64_t>(opened.size);
    identity_ = opened.identity;
}

void InputFile::ThrowIfChanged() const {
    // Bytes in memory and a closed file have no identity to compare.
    if (inMemory_ || fd_ < 0) return;
    struct stat info {};
    // The open descriptor keeps reading the version it opened even when the
    // name now leads to another file; a new file at the name is a change too.
    struct stat named {};
    const bool same = ::fstat(fd_, &info) == 0 && IdentityOf(info) == identity_ &&
                      ::stat(path_.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
                      named.st_ino == info.st_ino;
    if (!same) throw CitraError(path_ + ": file changed while it was read", ErrorKind::InputOutput);
}

InputFile::InputFile(std::span<const uint8_t> bytes, uint64_t maxBlockBytes)
    : memory_(bytes.data()),
      inMemory_(true),
      size_(bytes.size()),
      maxBlockBytes_(std::min(maxBlockBytes, kMaxInMemoryBytes)) {}

InputFile::~InputFile() { Close(); }

void InputFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    memory_ = nullptr;
    inMemory_ = false;
}

size_t InputFile::ReadUpTo(void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    if (inMemory_) {
        // Clamped to what remains, so a read at or past the end copies nothing and returns 0.
        const size_t got = static_cast<size_t>(std::min<uint64_t>(count, Remaining()));
        if (got != 0) {
            std::memcpy(out, memory_ + position_, got);
        }
        position_ += got;
        return got;
    }
    size_t done = 0;
    // Normally one call; the loop only resumes a partial or interrupted read.
    while (done < count) {
        const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(position_));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The file is there but cannot be read (EIO): not a short file.
            throw CitraError(msg::kStreamRead, ErrorKind::InputOutput, errno);
        }
        // pread returns 0 at end of file; the short count goes back to the caller, and ReadExact
        // turns it into CutShort.
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
        position_ += static_cast<uint64_t>(got);
    }
    return done;
}

void InputFile::ReadExact(void* buffer, size_t count) {
    if (ReadUpTo(buffer, count) != count) {
        throw CitraError(msg::kStreamRead, ErrorKind::CutShort);
    }
}

SampleBytes InputFile::ReadBlock(uint64_t count) {
    // The length is checked before the limit, so a block longer than the rest of the file is
    // reported as cut short, not as out of memory.
    if (count > Remaining()) {
        throw CitraError(msg::kStreamRead, ErrorKind::CutShort);
    }
    if (count > maxBlockBytes_) {
        throw CitraError(SystemErrorMessage(ENOMEM), ErrorKind::OutOfMemory);
    }
    SampleBytes block;  // read into whole: never zero-filled first
    try {
        block.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        throw CitraError(SystemErrorMessage(ENOMEM), ErrorKind::OutOfMemory);
    }
    ReadExact(block.data(), block.size());
    return block;
}
