#pragma once
// citra diff's work on a pair of files: the difference picture as a PNG
// file's bytes, handed to the caller's sink as they are made, and what the
// picture shows. Two 24-bit bitmaps the desktop program takes are read band
// by band and the picture compressed row by row, so neither image nor the
// picture is ever held whole (ssim: its map); any other pair is decoded
// whole and drawn straight into the rows to compress.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "drawing/difference_maps.h"

// Takes the next bytes of the file; false when they could not be written,
// which stops the job with CitraError (the caller keeps why).
using DiffSink = std::function<bool(const uint8_t* bytes, size_t count)>;

// The picture's numbers, description and size (its image holds no
// samples), once every byte went to the sink; nullopt when `stop` was
// raised between the steps of a decoded pair (the sink had nothing then;
// a pair drawn in bands is not stopped halfway). Throws
// CitraError for a file that cannot be read or a refused pair, with the
// message citra diff shows, and std::bad_alloc when memory runs out.
std::optional<DiffMap> DiffFilePair(const std::string& originalPath, const std::string& manipulatedPath,
                                    const DiffOptions& options, const DiffSink& sink,
                                    const std::atomic<bool>* stop = nullptr);
