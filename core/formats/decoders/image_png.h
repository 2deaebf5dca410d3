#pragma once
// DecodePng's two ways to the samples, for the tests and the benchmark:
// every file DecodePng reads gives what libspng alone gives.
#include <cstdint>
#include <optional>
#include <span>

#include "formats/image.h"
#include "formats/decoders/png_inflate.h"

class InputFile;

// libspng alone, every file: the reference the inflated rows must equal.
Image DecodePngWithLibspng(std::span<const uint8_t> bytes, const ImageLimits& limits);

// DecodePng, telling whether InflatePngRows was tried and what it gave
// (left empty when the file went to libspng straight).
Image DecodePngTraced(std::span<const uint8_t> bytes, const ImageLimits& limits,
                      std::optional<PngRowsStatus>& tried);

// DecodePngOwned, telling the same: `bytes` may be rearranged (left as they
// were when the file goes on to libspng).
Image DecodePngOwnedTraced(std::span<uint8_t> bytes, const ImageLimits& limits,
                           std::optional<PngRowsStatus>& tried);

// ReadPngImageHeader, telling whether the file had to be decoded (a
// damaged chunk found on the way).
ImageHeader ReadPngImageHeaderTraced(InputFile& file, const ImageLimits& limits, bool& decoded);
