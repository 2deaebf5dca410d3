#include "desktop/jpeg_file_source.h"

#include <jerror.h>

#include "system/error.h"
#include "system/input_file.h"

namespace {

JpegFileSource& SourceOf(j_decompress_ptr info) { return *reinterpret_cast<JpegFileSource*>(info->src); }

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
    JpegFileSource& source = SourceOf(info);
    size_t got = 0;
    try {
        got = source.file->ReadUpTo(source.buffer, sizeof source.buffer);
    } catch (const CitraError& e) {
        source.readFailure = e;
    }
    // No exception may cross the library: it is left by its error exit.
    if (source.readFailure) ERREXIT(info, JERR_FILE_READ);
    if (got == 0) {
        // What jpeg_mem_src gives past the end of the memory.
        static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
        WARNMS(info, JWRN_JPEG_EOF);
        source.base.next_input_byte = kEndOfImage;
        source.base.bytes_in_buffer = 2;
        return TRUE;
    }
    source.base.next_input_byte = source.buffer;
    source.base.bytes_in_buffer = got;
    return TRUE;
}

// The library's own skipping, so a skip past the end meets the same
// warnings and end marker as in memory.
void SkipInputData(j_decompress_ptr info, long count) {
    jpeg_source_mgr& source = *info->src;
    if (count <= 0) return;
    while (count > static_cast<long>(source.bytes_in_buffer)) {
        count -= static_cast<long>(source.bytes_in_buffer);
        (void)(*source.fill_input_buffer)(info);
    }
    source.next_input_byte += static_cast<size_t>(count);
    source.bytes_in_buffer -= static_cast<size_t>(count);
}

}  // namespace

uint64_t JpegFileSource::Remaining() const { return file->Remaining() + base.bytes_in_buffer; }

void UseJpegFileSource(j_decompress_ptr info, JpegFileSource& source, InputFile& file) {
    source.file = &file;
    source.readFailure.reset();
    file.SeekTo(0);
    source.base.init_source = InitSource;
    source.base.fill_input_buffer = FillInputBuffer;
    source.base.skip_input_data = SkipInputData;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = TermSource;
    source.base.next_input_byte = nullptr;
    source.base.bytes_in_buffer = 0;
    info->src = &source.base;
}
