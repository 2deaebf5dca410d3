#pragma once
// What every batch command (compare, measure, detect, report) does with its
// items, whoever drives it (the citra tool, Python, Dask): the inputs listed
// from operands or a pairs file, the share of a run split in N, and a job
// (item -> result) computed on worker threads with the results handed on in
// input order. The terminal's part (progress bar, signals, output streams)
// is cli/batch_command.h.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pair_list.h"
#include "pair_runner.h"
#include "pair_runner_list.h"

struct ListedImage;  // detect_images.h

// The items of a run: pairs (ListedPair) or single images (ListedImage).
template <class Item>
struct BatchInputs {
    std::vector<Item> items;
    bool study = false;                     // pairs of COVERS/ STEGO/... (each its own original)
    std::optional<std::string> usageError;  // the operands make no run
    std::optional<std::string> readError;   // a pairs file that cannot be read or holds no pair
    ErrorKind readErrorKind = ErrorKind::Listing;  // InputOutput (and its number) when it cannot be read
    int readErrorNumber = 0;
};

// The inputs from the operands, or from the pairs file when one is named
// (lines original,manipulated[,group]): for pairs ListPairs or
// ListPairsFromFile, for images ListImageOperands or ListImagesOfPairsFile.
template <class Item>
BatchInputs<Item> ListBatchInputs(std::span<const std::string> operands, const std::string& pairsFile);
template <>
BatchInputs<ListedPair> ListBatchInputs<ListedPair>(std::span<const std::string> operands,
                                                    const std::string& pairsFile);
template <>
BatchInputs<ListedImage> ListBatchInputs<ListedImage>(std::span<const std::string> operands,
                                                      const std::string& pairsFile);

struct ItemRange {
    size_t begin = 0;
    size_t end = 0;  // one past the last
};

// The k-th (from 1) of n consecutive shares of `count` items:
// [count*(k-1)/n, count*k/n). The shares follow one another without gap or
// overlap and differ in size by at most one, so their outputs one after the
// other are the whole run's. n at most a million.
ItemRange ShareOf(size_t count, size_t k, size_t n);

// Keeps the items of the k-th of n shares.
template <typename T>
void KeepShareOf(std::vector<T>& items, size_t k, size_t n) {
    const ItemRange range = ShareOf(items.size(), k, n);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(range.end), items.end());
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(range.begin));
}

// Runs `compute` on every item on settings.jobs workers and hands each result
// to callbacks.deliver in the items' order; a failed item is a result like any
// other (its error is the job's to set). A stop delivers the finished results
// that follow the delivered ones without a gap, and nothing after them.
template <class Item, class Result>
PairRunEnd RunBatch(const std::vector<Item>& items,
                    const std::function<Result(const Item& item, StreamBuffers& buffers)>& compute,
                    const PairRunSettings& settings, const PairRunCallbacksOf<Result>& callbacks) {
    return RunPairList<Result>(
        items.size(), [&](size_t index, StreamBuffers& buffers) { return compute(items[index], buffers); }, settings,
        callbacks);
}

// A job of a batch command: each item computed on its own, with the threads
// the run gives each item (all of -j for a single item, one when there are
// several: the workers share the CPUs out).
template <class ItemT, class ResultT>
struct ItemJob {
    using Item = ItemT;
    using Result = ResultT;
    std::function<Result(const Item& item, unsigned threads, StreamBuffers& buffers)> compute;

    PairRunEnd Run(const BatchInputs<Item>& inputs, unsigned threadsPerItem, const PairRunSettings& settings,
                   const PairRunCallbacksOf<Result>& callbacks) const {
        return RunBatch<Item, Result>(
            inputs.items,
            [&](const Item& item, StreamBuffers& buffers) { return compute(item, threadsPerItem, buffers); },
            settings, callbacks);
    }
};

// compare's job: each pair on its route (ComparePlannedPair), an original of
// several desktop pairs loaded once (RunPairs).
struct CompareJob {
    using Item = ListedPair;
    using Result = PairResult;
    bool ssim = false;  // --ssim: SSIM with the field's metrics

    PairRunEnd Run(const BatchInputs<ListedPair>& inputs, unsigned threadsPerItem, const PairRunSettings& settings,
                   const PairRunCallbacksOf<PairResult>& callbacks) const;
};
