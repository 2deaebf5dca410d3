#pragma once
// Reader of JPEG files: reads the header up to the first scan, decodes nothing.
#include <cstddef>
#include <cstdint>

#include "desktop/picture.h"

class InputFile;

// Reads the whole file. An empty file gives an empty JPEG graphic; a
// library error throws "JPEG error #<message code>".
OtherGraphic ReadJpegFile(InputFile& file);

// What ReadJpegFile gives the file, reading it only up to its first scan's
// header (a block past it): the same graphic, or the same message (a file
// too large to read whole refused as ReadJpegFile refuses it).
OtherGraphic ReadJpegFileHeader(InputFile& file);

// The header check on bytes in memory: the library's message code of the
// error, or 0 when the header was read (width and height then set).
int ReadJpegHeader(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
