#pragma once
// The one driver of the batch commands (compare, measure, detect, report):
// the inputs (operands, folders, --pairs, --shard), the output guard, -j,
// the progress bar, Ctrl+C/SIGTERM/SIGHUP, results written in input order
// (a failed item is a row), the lost output, the summary (on standard
// output, on standard error beside CSV, or in --summary=FILE) and the exit
// status. A command brings a job (engine/batch.h: item -> result on the
// workers) and a writer of its results:
//
//   struct Writer {
//       using Result = ...;                      // the job's
//       static constexpr bool kStreams;          // writes rows to `out` as they come
//                                                // (progress kept off them, a lost
//                                                // output stops the run)
//       static constexpr bool kSummaryFileFirst; // --summary=FILE opened before any work
//       static constexpr bool kWholeOrNothing;   // a stopped run writes nothing
//       bool Open(std::ostream& err);            // before the first item (a CSV header,
//                                                // an output file): false ends with 1
//       bool Write(const Result&);               // one result, in order; true: it succeeded
//       // kWholeOrNothing false:
//       bool Finish();                           // the text table; true: a summary follows a table
//       std::optional<std::string> Summary();    // the rendered summary, none without one
//       // kWholeOrNothing true:
//       bool Commit(std::ostream& out, std::ostream& err);  // the whole output; false: not written
//   };
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "batch.h"
#include "detect_images.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "options.h"
#include "output_guard.h"
#include "pair_runner.h"
#include "progress.h"
#include "run.h"
#include "texts.h"
#include "whole_file.h"

// The usage error said on `err` with the usage; returns kExitUsage.
int UsageError(std::ostream& err, const std::string& message);

// Outcome of a run: the command's exit code unless the output was lost.
// A reader that went away (EPIPE) ends the run quietly, as for any pipeline
// whose reader has seen enough; any other loss is said on standard error.
int Finished(int exitCode, std::ostream& out, std::ostream& err);

// Keeps the items of the shard's share.
template <typename T>
void KeepShare(std::vector<T>& items, const std::optional<Shard>& shard) {
    if (shard) KeepShareOf(items, shard->index, shard->count);
}

// The pairs the output guard checks: images stand as pairs of one file.
inline std::span<const ListedPair> GuardedPairs(const std::vector<ListedPair>& pairs) { return pairs; }
std::vector<ListedPair> GuardedPairs(const std::vector<ListedImage>& images);

// What is counted per second on the progress bar.
inline const char* ProgressUnit(const ListedPair*) { return text::kPairsPerSecond; }
inline const char* ProgressUnit(const ListedImage*) { return text::kImagesPerSecond; }

// One run of a batch command's items. Create it once anything written
// before the first item (a CSV header) is out: from then on Ctrl+C only
// raises a flag (until it is destroyed), and, for output streamed to `out`,
// a failed write stops the run.
class BatchRun {
public:
    BatchRun(const Options& options, size_t itemCount, std::ostream& out, std::ostream& err, Terminals terminals,
             bool streams, const char* unit);
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // The runner's settings: -j (default: DefaultWorkerCount), Ctrl+C, the
    // lost output.
    PairRunSettings Settings() const;
    // -j, or DefaultWorkerCount without it.
    unsigned Jobs() const { return jobs_; }
    // The threads each item may use: one when there are several items (the
    // workers share them out, -j 1 included: no thread is started per
    // item), else the run's -j (every CPU by default).
    unsigned ThreadsPerItem() const;

    // Callbacks handing each result, in order, to `write`, which writes it
    // and says whether the item succeeded; the progress bar is drawn
    // between results and, for streamed output, kept off the output lines.
    template <class Result>
    PairRunCallbacksOf<Result> Callbacks(std::function<bool(const Result&)> write) {
        PairRunCallbacksOf<Result> callbacks;
        callbacks.deliver = [this, write = std::move(write)](const Result& result) {
            if (streams_) progress_.BeforeOutput();
            allOk_ = write(result) && allOk_;
            if (streams_ && !out_) outputLost_.store(true);
        };
        callbacks.tick = [this](size_t finished) { progress_.Update(finished); };
        return callbacks;
    }

    // After the runner: erases the progress bar.
    void Done() { progress_.Erase(); }
    bool OutputLost() const { return outputLost_.load(); }
    bool AllOk() const { return allOk_; }
    bool Stopped() const { return interrupt_.Raised().load(); }
    // 128 + the stop signal (130 Ctrl+C).
    int StopCode() const { return interrupt_.ExitCode(); }
    // StopCode() when stopped; else 0 when every item succeeded and the
    // summary (if any) was written, 1 otherwise.
    int ExitCode(bool summaryWritten) const;

private:
    std::ostream& out_;
    size_t itemCount_;
    unsigned jobs_;
    bool streams_;
    ProgressBar progress_;
    const InterruptFlag interrupt_;
    std::atomic<bool> outputLost_;
    bool allOk_ = true;
};

// The decimal separator of a summary: the user's for text, else a full stop.
std::string SummarySeparator(const Options& options);

// --summary=FILE's temporary file, created before any work; nothing
// without one. False, said on `err`, when it cannot be.
bool OpenSummaryFile(const Options& options, std::optional<PendingFile>& file, std::ostream& err);

// Puts a summary rendered in the output's format where the options say:
// with --summary=FILE into `file` when one was opened before the first item,
// else into a new file written whole; without a file on standard error
// beside CSV, else on `out` (after an empty line when it follows a text
// table). False, said on `err`, when the file could not be written.
bool PutSummary(const Options& options, const std::string& rendered, bool afterTable, PendingFile* file,
                std::ostream& out, std::ostream& err);

namespace batch_detail {

// The items of the share, from the writer's Open to the exit status.
template <class Job, class Writer>
int RunShare(const Options& options, const BatchInputs<typename Job::Item>& inputs, const Job& job, Writer& writer,
             std::ostream& out, std::ostream& err, Terminals terminals) {
    using Result = typename Job::Result;
    std::optional<PendingFile> summaryFile;
    if (Writer::kSummaryFileFirst && !OpenSummaryFile(options, summaryFile, err)) return kExitFailure;
    if (!writer.Open(err)) return kExitFailure;
    BatchRun batch(options, inputs.items.size(), out, err, terminals, Writer::kStreams,
                   ProgressUnit(static_cast<const typename Job::Item*>(nullptr)));
    const PairRunEnd end =
        job.Run(inputs, batch.ThreadsPerItem(), batch.Settings(),
                batch.template Callbacks<Result>([&](const Result& result) { return writer.Write(result); }));
    batch.Done();
    if constexpr (Writer::kWholeOrNothing) {
        // Stopped: nothing is written (no file with part of the items).
        if (end == PairRunEnd::Stopped || batch.Stopped()) return batch.StopCode();
        const bool committed = writer.Commit(out, err);
        return committed && batch.AllOk() ? kExitSuccess : kExitFailure;
    } else {
        const bool afterTable = writer.Finish();
        bool summaryWritten = true;
        if (!batch.OutputLost())
            if (const std::optional<std::string> rendered = writer.Summary())
                summaryWritten = PutSummary(options, *rendered, afterTable, summaryFile ? &*summaryFile : nullptr,
                                            out, err);
        return batch.ExitCode(summaryWritten);
    }
}

}  // namespace batch_detail

// Runs listed inputs: the guard (an output that is one of the inputs of any
// share is refused before any work), the share of --shard, then the items.
template <class Job, class Writer>
int RunListedBatch(const Options& options, BatchInputs<typename Job::Item> inputs, const Job& job, Writer& writer,
                   std::ostream& out, std::ostream& err, Terminals terminals) {
    // Every share's inputs: the shares of a job array run side by side.
    if (RefuseOutputAmongInputs(options, GuardedPairs(inputs.items), err)) return kExitFailure;
    KeepShare(inputs.items, options.shard);
    return Finished(batch_detail::RunShare(options, inputs, job, writer, out, err, terminals), out, err);
}

// A batch command from its operands or --pairs file to its exit status.
template <class Job, class Writer>
int RunBatchCommand(const Options& options, const Job& job, Writer& writer, std::ostream& out, std::ostream& err,
                    Terminals terminals) {
    using Item = typename Job::Item;
    BatchInputs<Item> inputs = ListBatchInputs<Item>(options.files, options.pairsFile);
    if (inputs.usageError) return UsageError(err, *inputs.usageError);
    if (inputs.readError) {
        err << text::kMessagePrefix << *inputs.readError << '\n' << std::flush;
        return Finished(kExitFailure, out, err);
    }
    return RunListedBatch(options, std::move(inputs), job, writer, out, err, terminals);
}
