/*
 * Reads only a JPEG header, up to the first scan, to learn the width and height, from bytes in
 * memory or streamed from an InputFile. ReadHeaderFrom runs the library with an error manager that
 * jumps back instead of exiting. It returns the library's message code, or 0 once the header is
 * read. Both file readers turn a non-zero code into the same CitraError, and ReadJpegFileHeader
 * first refuses whatever ReadJpegFile could not read whole.
 */
#include "desktop/jpeg_reader.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "system/error.h"
#include "system/input_file.h"
#include "system/messages.h"
#include "desktop/jpeg_file_source.h"
#include "system/platform_error.h"

namespace {

// base must be the first member: the library keeps a pointer to it, and ErrorExit casts that
// pointer back to the whole manager to reach jump.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// The library's default would print and exit; return to ReadJpegHeader instead.
[[noreturn]] void ErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

// Warnings are not reported.
void OutputMessage(j_common_ptr) {}

// The header read with `setSource` giving the data; only trivially
// destructible objects live in this frame, so leaving it with longjmp skips
// no destructor.
template <typename SetSource>
int ReadHeaderFrom(const SetSource& setSource, int32_t& width, int32_t& height) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.output_message = OutputMessage;

    // A non-zero return means ErrorExit jumped back here. A zero msg_code becomes -1, so the
    // caller still sees a failure.
    if (setjmp(errors.jump) != 0) {
        const int code = errors.base.msg_code;
        jpeg_destroy_decompress(&info);
        return code != 0 ? code : -1;
    }
    jpeg_create_decompress(&info);
    setSource(&info);
    // TRUE makes a stream with no image an error.
    jpeg_read_header(&info, TRUE);
    width = static_cast<int32_t>(info.image_width);
    height = static_cast<int32_t>(info.image_height);
    jpeg_destroy_decompress(&info);
    return 0;
}

}  // namespace

int ReadJpegHeader(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
    return ReadHeaderFrom([&](j_decompress_ptr info) { jpeg_mem_src(info, data, static_cast<unsigned long>(size)); },
                          width, height);
}

OtherGraphic ReadJpegFileHeader(InputFile& file) {
    // ReadJpegFile reads the whole file as one block first.
    if (file.Size() > file.MaxBlockBytes()) throw CitraError(SystemErrorMessage(ENOMEM), ErrorKind::OutOfMemory);
    OtherGraphic graphic{PictureKind::Jpeg, 0, 0};
    // An empty file gives the empty graphic without calling the library, as ReadJpegFile does for
    // an empty block.
    if (file.Size() == 0) {
        return graphic;
    }
    JpegFileSource source;
    const int code = ReadHeaderFrom([&](j_decompress_ptr info) { UseJpegFileSource(info, source, file); },
                                    graphic.width, graphic.height);
    // This is checked before the code: after a failed read the library reports JERR_FILE_READ, and
    // the read's own error is the one to throw.
    if (source.readFailure) throw *source.readFailure;
    if (code != 0) {
        throw CitraError(msg::JpegError(code));
    }
    return graphic;
}

OtherGraphic ReadJpegFile(InputFile& file) {
    const SampleBytes data = file.ReadBlock(file.Size());
    OtherGraphic graphic{PictureKind::Jpeg, 0, 0};
    if (data.empty()) {
        return graphic;
    }
    const int code = ReadJpegHeader(data.data(), data.size(), graphic.width, graphic.height);
    if (code != 0) {
        throw CitraError(msg::JpegError(code));
    }
    return graphic;
}
