/*
 * Recognises icon files by their type field and returns an icon graphic with zero width and
 * height, without reading any images.
 */
#include "desktop/icon_reader.h"

#include "system/error.h"
#include "system/input_file.h"
#include "system/little_endian.h"
#include "system/messages.h"

OtherGraphic ReadIconFile(InputFile& file) {
    // Reads the whole file as one block.
    const SampleBytes data = file.ReadBlock(file.Size());
    if (data.size() < 6) {
        throw CitraError(msg::kStreamRead, ErrorKind::CutShort);
    }
    // reserved (0), type (2), count (4)
    const uint16_t type = Le16(data.data() + 2);
    // Only type values 0 and 1 are accepted here.
    if (type != 0 && type != 1) {
        throw CitraError(msg::kIconInvalid);
    }
    return OtherGraphic{PictureKind::Icon, 0, 0};
}
