#pragma once

// What the desktop program's loader makes of a file: a Bitmap, or a graphic
// of another kind of which only the size is kept.
enum class PictureKind { Empty, Bitmap, Icon, Metafile, Jpeg };
