/*
 * Compares an original with manipulated pictures, reading .bmp files band by band through the
 * plan's streams and handing any other file to ComparePair or CompareLoaded. CompareFilesStreamed
 * serves a single pair: it opens the original stream and refuses a shape that cannot be compared.
 * It then either loads a manipulated file of another format or streams both .bmp files side by
 * side. BatchOriginal serves many pairs from one original: Load fills image_ and missing_ and then
 * sets loaded_, and Compare streams until it sees that flag. Both mark a bitmap lacking pixels
 * with a warning and drop the field's metrics.
 */
#include "streamed_pairs.h"

#include <utility>

#include "attempt.h"
#include "system/error.h"
#include "desktop/metrics.h"
#include "pair_plan.h"
#include "formats/picture_loader.h"

namespace {

// A result holding only the two paths; every other field keeps PairResult's default until a step
// sets it.
PairResult Named(const std::string& originalPath, const std::string& manipulatedPath) {
    PairResult result;
    result.original = originalPath;
    result.manipulated = manipulatedPath;
    return result;
}

// The desktop numbers of a bitmap that lacks pixels stand, as the desktop
// program computes them; the field's do not, and the line says why.
void MarkMissingPixels(PairResult& result, const std::string& path, const std::optional<std::string>& missing) {
    // Skipped for a whole bitmap, for a failed pair, and once a warning is set: it is called on
    // the original first, so when both files lack pixels only the original's line is kept.
    if (!missing || result.error || result.warning) return;
    result.standard.reset();
    result.warning = path + ": " + *missing;
}

}  // namespace

PairResult CompareFilesStreamed(const std::string& originalPath, const std::string& manipulatedPath,
                                StreamBuffers& buffers, PairPlan& plan) {
    // Not a .bmp original: it is loaded whole and left to ComparePair, and the plan's streams are
    // not touched.
    if (!IsBitmapFilePath(originalPath)) {
        const OriginalImage original(originalPath);
        return ComparePair(original, manipulatedPath);
    }
    PairResult result = Named(originalPath, manipulatedPath);
    std::unique_ptr<BitmapFileStream>& original = plan.original;
    // A stream the plan already opened is reused. When the open throws or the original's shape is
    // refused, SetFailure records it and the pair ends here.
    if (SetFailure(result, AttemptStep([&] {
            if (!original) original = std::make_unique<BitmapFileStream>(originalPath);
            ThrowIfRefused(PairRefusal(PairStep::Original, ShapeOf(*original), {}));
        })))
        return result;
    const BitmapShape originalShape = ShapeOf(*original);

    // A manipulated file of another format: the streamed original serves only for the shape check,
    // and the original is then loaded whole for CompareLoaded.
    if (!IsBitmapFilePath(manipulatedPath)) {
        Picture picture;
        if (SetFailure(result, LoadManipulated(picture, manipulatedPath))) return result;
        if (SetFailure(result, AttemptStep([&] {
                ThrowIfRefused(PairRefusal(PairStep::Manipulated, originalShape, ShapeOf(picture)));
            })))
            return result;
        // A comparable bitmap from another reader: compare it as loaded.
        const OriginalImage loaded(originalPath);
        return CompareLoaded(loaded, manipulatedPath, picture, std::nullopt);
    }
    // No early return: a failure still reaches MarkMissingPixels, which leaves an errored result
    // alone. standard is set only after CompareStreams returns, so a throw leaves it absent.
    SetFailure(result, AttemptStep([&] {
        if (!plan.manipulated) plan.manipulated = std::make_unique<BitmapFileStream>(manipulatedPath);
        BitmapFileStream& manipulated = *plan.manipulated;
        ThrowIfRefused(PairRefusal(PairStep::Manipulated, originalShape, ShapeOf(manipulated)));
        StandardMetrics standard;
        result.metrics = CompareStreams(*original, manipulated, buffers, &standard);
        result.standard = std::move(standard);
    }));
    MarkMissingPixels(result, originalPath, MissingPixelData(original->Layout()));
    // The manipulated stream is absent when its open failed.
    if (plan.manipulated) MarkMissingPixels(result, manipulatedPath, MissingPixelData(plan.manipulated->Layout()));
    return result;
}

BatchOriginal::BatchOriginal(std::string path) : path_(std::move(path)) {}

// For a .bmp, the file is opened once more as a stream only to read its layout; a CitraError from
// that read becomes the missing text, so each pair still carries a warning.
void BatchOriginal::Load() {
    image_ = std::make_unique<OriginalImage>(path_);
    if (!image_->Error() && IsBitmapFilePath(path_)) {
        // The loaded raster does not say whether the file held it whole.
        try {
            missing_ = MissingPixelData(BitmapFileStream(path_).Layout());
        } catch (const CitraError& e) {
            missing_ = std::string(e.what());
        }
    }
    // Release after image_ and missing_ are written: a Compare whose acquire load sees true also
    // sees both.
    loaded_.store(true, std::memory_order_release);
}

PairResult BatchOriginal::Compare(const std::string& manipulatedPath, StreamBuffers& buffers, PairPlan& plan) const {
    // Until the original is in memory, or when it cannot be held there,
    // each pair reads it from its file as a single pair does.
    if (!loaded_.load(std::memory_order_acquire) || image_->OutOfMemory())
        return CompareFilesStreamed(path_, manipulatedPath, buffers, plan);
    // An original that failed to load, or a manipulated file that is not .bmp, takes ComparePair
    // on the loaded original.
    if (image_->Error() || !IsBitmapFilePath(manipulatedPath)) return ComparePair(*image_, manipulatedPath);
    const Bitmap& original = *image_->Pixels();
    PairResult result = Named(path_, manipulatedPath);
    SetFailure(result, AttemptStep([&] {
        if (!plan.manipulated) plan.manipulated = std::make_unique<BitmapFileStream>(manipulatedPath);
        BitmapFileStream& manipulated = *plan.manipulated;
        ThrowIfRefused(PairRefusal(PairStep::Manipulated, ShapeOf(original), ShapeOf(manipulated)));
        StandardMetrics standard;
        result.metrics = CompareWithStream(original, manipulated, buffers, &standard);
        result.standard = std::move(standard);
    }));
    // missing_ was found once by Load; only the manipulated file's layout is read for each pair.
    MarkMissingPixels(result, path_, missing_);
    if (plan.manipulated) MarkMissingPixels(result, manipulatedPath, MissingPixelData(plan.manipulated->Layout()));
    return result;
}
