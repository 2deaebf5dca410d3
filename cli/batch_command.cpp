/*
 * Holds the non-template parts of the batch driver: usage errors, the final status once a lost
 * output is known, the guard's view of single images, BatchRun's setup and exit code, and where a
 * summary goes. The templates in the header call these around each run.
 */
#include "batch_command.h"

#include <cerrno>

#include "checked_output.h"
#include "decimal_separator.h"
#include "exit_codes.h"
#include "texts.h"
#include "system/worker_count.h"
#include "help.h"

int UsageError(std::ostream& err, const std::string& message) {
    err << text::kMessagePrefix << message << "\n" << UsageText() << text::kTryHelp << std::flush;
    return kExitUsage;
}

int Finished(int exitCode, std::ostream& out, std::ostream& err) {
    out.flush();
    // `lost` is the error code of the failed write, and zero when none was lost.
    const int lost = OutputError(out);
    if (lost == 0) return exitCode;
    if (lost != EPIPE) err << text::CannotWriteOutput(lost) << std::flush;
    return kExitFailure;
}

std::vector<ListedPair> GuardedPairs(const std::vector<ListedImage>& images) {
    std::vector<ListedPair> pairs;
    pairs.reserve(images.size());
    // An image is guarded as a pair of itself, so an output path equal to it is refused like one
    // equal to either side of a pair.
    for (const ListedImage& image : images) pairs.push_back({image.path, image.path, std::nullopt});
    return pairs;
}

BatchRun::BatchRun(const Options& options, size_t itemCount, std::ostream& out, std::ostream& err,
                   Terminals terminals, bool streams, const char* unit)
    : out_(out),
      itemCount_(itemCount),
      jobs_(options.jobs != 0 ? options.jobs : DefaultWorkerCount()),
      streams_(streams),
      progress_(err,
                options.progress == ProgressMode::On || (options.progress == ProgressMode::Auto && terminals.err),
                itemCount, terminals.out && terminals.err, unit),
      outputLost_(streams && !out) {}

PairRunSettings BatchRun::Settings() const {
    PairRunSettings settings;
    settings.jobs = jobs_;
    settings.stop = &interrupt_.Raised();
    settings.abandon = &outputLost_;
    return settings;
}

// With -j 8, a single item gets 8 threads, while each of 5 items gets 1.
unsigned BatchRun::ThreadsPerItem() const { return itemCount_ > 1 ? 1u : jobs_; }

int BatchRun::ExitCode(bool summaryWritten) const {
    // A stop decides the code even when items failed.
    if (interrupt_.Raised().load()) return interrupt_.ExitCode();
    return allOk_ && summaryWritten ? kExitSuccess : kExitFailure;
}

std::string SummarySeparator(const Options& options) {
    return options.format == OutputFormat::Text ? UserDecimalSeparator() : ".";
}

bool PutSummary(const Options& options, const std::string& rendered, bool afterTable, PendingFile* file,
                std::ostream& out, std::ostream& err) {
    if (!options.summaryFile.empty()) {
        // A file opened before the work is committed now; otherwise the whole file is written at
        // once.
        const auto reason = file ? file->Commit(rendered) : WriteWholeFile(options.summaryFile, rendered);
        if (reason) {
            err << text::CannotWriteSummary(options.summaryFile, *reason) << std::flush;
            return false;
        }
        return true;
    }
    if (options.format == OutputFormat::Csv) {
        // Beside CSV, the summary goes to standard error so standard output stays one CSV table.
        err << rendered << std::flush;
    } else {
        if (options.format == OutputFormat::Text && afterTable) out << '\n';
        out << rendered;
    }
    return true;
}

bool OpenSummaryFile(const Options& options, std::optional<PendingFile>& file, std::ostream& err) {
    if (!options.summary || options.summaryFile.empty()) return true;
    file.emplace(options.summaryFile);
    if (const auto reason = file->Open()) {
        err << text::CannotWriteSummary(options.summaryFile, *reason) << std::flush;
        return false;
    }
    return true;
}
