/*
 * Counts one file's samples by one of two routes: a bitmap the desktop counter accepts is counted
 * by that counter and then binned, and any other file is decoded and counted. Each failure is
 * raised again with the path in front.
 */
#include "file_histogram.h"

#include <new>

#include "analysis.h"
#include "engine_texts.h"
#include "system/error.h"
#include "formats/image_reader.h"
#include "pair_plan.h"
#include "desktop/picture.h"
#include "formats/picture_loader.h"

SampleHistogram FileHistogram(const std::string& path, const std::optional<uint32_t>& bins) {
    if (CountsAsDesktopBitmap(path)) {
        ChannelHistogram counts;
        try {
            counts = CountDesktopChannels(path);
        } catch (const CitraError& e) {
            // The kind and the error number are kept, so an input/output failure keeps its system
            // number.
            throw CitraError(path + ": " + e.what(), e.Kind(), e.ErrorNumber());
        } catch (const std::bad_alloc&) {
            throw CitraError(path + ": " + text::kOutOfMemory, ErrorKind::OutOfMemory);
        }
        // The desktop counts default to 256 bins and are checked against a peak of 255. The
        // decoded route's default and check follow the image's own peak.
        const uint32_t chosen = bins.value_or(256);
        if (auto refusal = BinsRefusal(chosen, 255)) throw CitraError(path + ": " + *refusal, ErrorKind::Refused);
        return FromChannelHistogram(counts, chosen);
    }
    const Image image = ReadImage(path);
    const uint32_t chosen = bins.value_or(DefaultBins(image.peak));
    if (auto refusal = BinsRefusal(chosen, image.peak)) throw CitraError(path + ": " + *refusal, ErrorKind::Refused);
    return CountSamples(image, chosen);
}
