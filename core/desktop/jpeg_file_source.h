#pragma once
// A libjpeg data source that reads an InputFile a block at a time from its
// first byte, and shows the library the same bytes jpeg_mem_src shows it of
// the whole file, its end included (a warning, then an end-of-image
// marker): every verdict of jpeg_read_header is the one it gives the file
// in memory, after reading no further than the first scan's header.
#include <cstdint>
#include <cstdio>  // jpeglib.h needs size_t and FILE first
#include <optional>

#include <jpeglib.h>

#include "system/error.h"

class InputFile;

struct JpegFileSource {
    jpeg_source_mgr base{};  // first, so the library's pointer is one to this
    InputFile* file = nullptr;
    // A read of the file failed: the library was stopped with
    // JERR_FILE_READ, and this failure is the caller's to report.
    std::optional<CitraError> readFailure;
    JOCTET buffer[16384];

    // Bytes of the file the library has not taken yet.
    uint64_t Remaining() const;
};

// Makes `source` the data source of `info`, reading `file` from its first
// byte. `source` and `file` must outlive the library's use of them.
void UseJpegFileSource(j_decompress_ptr info, JpegFileSource& source, InputFile& file);
