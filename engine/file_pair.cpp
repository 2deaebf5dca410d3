/*
 * Compares a listed pair by the route PlanPair picks. A pair with a listing error becomes a failed
 * result, and a decoded-route pair goes wholly to CompareDecodedPair. A desktop-route pair is
 * streamed, through the batch's preloaded original when one is given, and then gets SSIM in a
 * second pass when asked for and standard metrics exist. The plan's streams carry over from the
 * first pass into AddSsim.
 */
#include "file_pair.h"

#include "attempt.h"
#include "measures/bitmap_ssim.h"
#include "pair_plan.h"

namespace {

// Both paths are kept, so the output still names the pair beside its error.
PairResult Failed(const ListedPair& pair, Failure failure) {
    PairResult result;
    result.original = pair.original;
    result.manipulated = pair.manipulated;
    SetFailure(result, std::move(failure));
    return result;
}

// SSIM of two 24-bit bitmaps already compared band by band: both files
// read band by band once more, the window's rows held, never the pictures.
void AddSsim(PairResult& result, PairPlan& plan, const StandardOptions& options) {
    StandardMetrics& standard = *result.standard;
    // Attempt turns a thrown failure into text. A refusal or failure of SSIM only fills
    // ssimUnavailable and never fails the pair, whose other metrics stand.
    const std::optional<std::string> failure = Attempt([&] {
        // A stream is opened only when the plan holds none; one left by the first pass is reused.
        if (!plan.original) plan.original = std::make_unique<BitmapFileStream>(result.original);
        if (!plan.manipulated) plan.manipulated = std::make_unique<BitmapFileStream>(result.manipulated);
        if (auto refusal = SsimRefusal(plan.original->Width(), plan.original->Height())) {
            standard.ssimUnavailable = *refusal;
            return;
        }
        SetSsim(standard, BitmapPairSsim(*plan.original, *plan.manipulated, options.threads));
    });
    if (failure) standard.ssimUnavailable = *failure;
}

}  // namespace

PairResult ComparePlannedPair(const ListedPair& pair, const BatchOriginal* batch, StreamBuffers& buffers,
                              const StandardOptions& options) {
    if (pair.error) return Failed(pair, *FailureOf(pair));
    PairPlan plan = PlanPair(pair.original, pair.manipulated);
    switch (plan.route) {
    case Route::Decoded:
        return CompareDecodedPair(pair.original, pair.manipulated, options);
    case Route::Desktop:
        break;
    }
    PairResult result = batch ? batch->Compare(pair.manipulated, buffers, plan)
                              : CompareFilesStreamed(pair.original, pair.manipulated, buffers, plan);
    if (options.ssim && result.standard) AddSsim(result, plan, options);
    return result;
}

PairResult CompareFilePair(const std::string& originalPath, const std::string& manipulatedPath,
                           const BatchOriginal* batch, StreamBuffers& buffers, const StandardOptions& options) {
    // Built with no error, so ComparePlannedPair goes straight to planning.
    return ComparePlannedPair(ListedPair{originalPath, manipulatedPath, std::nullopt}, batch, buffers, options);
}
