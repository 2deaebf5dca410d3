/*
 * Fills BatchInputs for pairs or single images, from the operands or, when its name is not empty,
 * from the pairs file. It also splits a run's item count into consecutive shares and runs
 * compare's job through RunPairs.
 */
#include "batch.h"

#include "detect_images.h"

template <>
BatchInputs<ListedPair> ListBatchInputs<ListedPair>(std::span<const std::string> operands,
                                                    const std::string& pairsFile) {
    PairListing listing = pairsFile.empty() ? ListPairs(operands) : ListPairsFromFile(pairsFile);
    return {std::move(listing.pairs), listing.study, std::move(listing.usageError), std::move(listing.readError),
            listing.readErrorKind, listing.readErrorNumber};
}

template <>
BatchInputs<ListedImage> ListBatchInputs<ListedImage>(std::span<const std::string> operands,
                                                      const std::string& pairsFile) {
    ImageListing listing = pairsFile.empty() ? ListImageOperands(operands) : ListImagesOfPairsFile(pairsFile);
    return {std::move(listing.images), false, std::nullopt, std::move(listing.readError), listing.readErrorKind,
            listing.readErrorNumber};
}

namespace {

// floor(count * k / n) without overflow for any count (k <= n <= a million).
size_t ShareStart(size_t count, size_t k, size_t n) { return count / n * k + count % n * k / n; }

}  // namespace

// For count 10 and n 3, ShareStart gives 3, 6 and 10 for k 1 to 3 (for k 3: 10/3*3 + 10%3*3/3 = 9
// + 1), so the shares are [0,3), [3,6) and [6,10).
ItemRange ShareOf(size_t count, size_t k, size_t n) {
    return {ShareStart(count, k - 1, n), ShareStart(count, k, n)};
}

PairRunEnd CompareJob::Run(const BatchInputs<ListedPair>& inputs, unsigned threadsPerItem,
                           const PairRunSettings& settings, const PairRunCallbacksOf<PairResult>& callbacks) const {
    PairRunSettings run = settings;
    // The copy takes --ssim and the per-item threads, so the caller's settings stay as given.
    run.standard = StandardOptions{ssim, threadsPerItem};
    return RunPairs(inputs.items, inputs.study, run, callbacks);
}
