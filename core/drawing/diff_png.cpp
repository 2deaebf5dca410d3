/*
 * Turns two images into PNG rows of their difference picture. Ssim is drawn whole by MakeDiffMap
 * and then copied into rows, the other modes are drawn by a DiffDrawer straight into the rows, and
 * a failed allocation becomes an out-of-memory error.
 */
#include "drawing/diff_png.h"

#include <new>

#include "system/error.h"

PngRows DrawDiffRows(const ImageView& original, const ImageView& manipulated, const DiffOptions& options,
                     DiffMap& map) {
    if (auto refusal = DiffRefusal(original, manipulated, options)) throw CitraError(*refusal, ErrorKind::Refused);
    if (options.mode == DiffMode::Ssim) {
        map = MakeDiffMap(original, manipulated, options);
        PngRows rows = PngRowsOf(map.image);
        // Only the copy in rows is returned, so the map's samples are emptied.
        map.image.samples8 = {};
        return rows;
    }
    try {
        DiffDrawer drawer(original, options);
        PngRows rows = AllocatePngRows(drawer.OutputWidth(), original.height, drawer.OutputLayout());
        drawer.DrawWhole(original, manipulated, options.threads, rows.Row(0), rows.RowBytes() + 1);
        map = drawer.Map();
        map.image.width = rows.width;
        map.image.height = rows.height;
        map.image.layout = rows.layout;
        return rows;
    } catch (const std::bad_alloc&) {
        throw CitraError("out of memory", ErrorKind::OutOfMemory);
    }
}
