#pragma once
// The PNG file of a whole 8-bit image written unfiltered, its image data
// compressed in one call to libdeflate: 3 to 4 times faster than zlib at
// level 1 on difference maps, and smaller. EncodePng takes this way for
// unfiltered pictures; rows encoded one by one stay with libspng.
#include <string>
#include <utility>
#include <vector>

#include "formats/image.h"
#include "system/sample_allocator.h"

// An 8-bit picture laid out as a PNG's image data before compression: each
// row behind its filter byte 0 (none), so that a picture drawn here is
// compressed without a copy.
struct PngRows {
    int32_t width = 0;
    int32_t height = 0;
    ChannelLayout layout = ChannelLayout::Grey;
    SampleBytes bytes;  // height x (1 + RowBytes())

    size_t RowBytes() const { return static_cast<size_t>(width) * static_cast<size_t>(ChannelCount(layout)); }
    uint8_t* Row(size_t y) { return bytes.data() + y * (RowBytes() + 1) + 1; }
};

// Rows of this size with their filter bytes set, the samples left to the
// caller to write (never zero-filled). Throws CitraError when memory runs out.
PngRows AllocatePngRows(int32_t width, int32_t height, ChannelLayout layout);

// An 8-bit image's rows copied behind their filter bytes.
PngRows PngRowsOf(const Image& image);

// The PNG file of these rows, their image data compressed in one call.
// Throws as EncodeUnfilteredPng.
std::string EncodePngRows(const PngRows& rows, const std::vector<std::pair<std::string, std::string>>& text,
                          int level);

// Throws CitraError for an empty image or keyword outside 1 to 79
// characters, and "out of memory" when memory runs out.
std::string EncodeUnfilteredPng(const Image& image, const std::vector<std::pair<std::string, std::string>>& text,
                                int level);
