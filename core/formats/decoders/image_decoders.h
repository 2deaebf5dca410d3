#pragma once
// The decoders behind ReadImage, one per file kind. Each takes the whole
// file in memory and throws CitraError with the text that follows
// "<file>: " in ReadImage's message. Beside each, the reader of the same
// file's headers (ImageHeaderReader in formats.h), which reads the file
// from the start and only as far as its headers need.
#include <cstdint>
#include <span>

#include "formats/image.h"

class InputFile;

Image DecodeBmp(std::span<const uint8_t> bytes, const ImageLimits& limits);
Image DecodePng(std::span<const uint8_t> bytes, const ImageLimits& limits);
// The same, in bytes the caller owns and no longer needs as they are: the
// image data chunks are moved together there rather than into a copy.
Image DecodePngOwned(std::span<uint8_t> bytes, const ImageLimits& limits);
Image DecodePnm(std::span<const uint8_t> bytes, const ImageLimits& limits);
Image DecodeTiff(std::span<const uint8_t> bytes, const ImageLimits& limits);
Image DecodeJpeg(std::span<const uint8_t> bytes, const ImageLimits& limits);

ImageHeader ReadBmpImageHeader(InputFile& file, const ImageLimits& limits);
// Walks every chunk and checks the image data's CRCs, which reads the whole
// file once through a small buffer; nothing is inflated unless a chunk is
// damaged, when the file is decoded for the decoder's own verdict.
ImageHeader ReadPngImageHeader(InputFile& file, const ImageLimits& limits);
ImageHeader ReadPnmImageHeader(InputFile& file, const ImageLimits& limits);
ImageHeader ReadTiffImageHeader(InputFile& file, const ImageLimits& limits);
// A file that does not end with an end-of-image marker (cut short, or
// followed by other data) is decoded for the decoder's own verdict.
ImageHeader ReadJpegImageHeader(InputFile& file, const ImageLimits& limits);

// The facts of the whole file decoded: what a header reader gives where the
// file's verdict needs the decoder (a damage only decoding words the way
// the decoder words it). Reads the file whole, as ReadImage does.
ImageHeader HeaderOfDecodedFile(InputFile& file, Image (*decode)(std::span<const uint8_t>, const ImageLimits&),
                                const ImageLimits& limits);

// Refuses a size beyond the limits, before anything is allocated.
void CheckImageLimits(uint64_t width, uint64_t height, int channels, int bitDepth, const ImageLimits& limits);

// An image of this size and kind, after the limit check, its samples not
// yet written (the decoder writes every one); running out of memory throws
// "out of memory".
Image AllocateImage(uint64_t width, uint64_t height, ChannelLayout layout, int bitDepth, uint32_t peak,
                    const ImageLimits& limits);
