/*
 * Parses the command line and sends each command to its runner. Help and version print and finish
 * first, a usage error ends the run, and compare, measure, detect and report go to runners of
 * their own. Diff and the histogram table first refuse an output file that is also an input. Info
 * and histogram write through a result writer chosen by the output format. Compare runs through
 * RunBatchCommand with CompareWriter, which feeds each result both to the format's writer and to a
 * SummaryBuilder; Finish must come before Summary, because Summary reads the totals that Finish
 * builds.
 */
#include "run.h"

#include <memory>
#include <optional>
#include <string>

#include "analysis.h"
#include "detect_command.h"
#include "diff_command.h"
#include "exit_codes.h"
#include "histogram_command.h"
#include "measure_command.h"
#include "report_command.h"
#include "checked_output.h"
#include "decimal_separator.h"
#include "pair_list.h"
#include "options.h"
#include "output_guard.h"
#include "batch_command.h"
#include "result_writer.h"
#include "summary.h"
#include "texts.h"

namespace {

// Each command reports whether every file or pair succeeded. Once the output
// is lost no further file is read.
bool RunInfo(const std::vector<std::string>& files, ResultWriter& writer, const std::ostream& out) {
    bool allOk = true;
    for (const std::string& path : files) {
        // A failed stream ends the loop, so allOk only reflects the files read before it.
        if (!out) break;
        const InfoResult result = InspectFile(path);
        // One failed file keeps allOk false, but the files after it are still read and written.
        allOk = allOk && !result.error;
        writer.Write(result);
    }
    return allOk;
}

bool RunHistogram(const std::string& path, ResultWriter& writer) {
    const HistogramResult result = CountChannels(path);
    writer.Write(result);
    return !result.error;
}

// compare's writer: the results as text, JSON or CSV (result_writer.h)
// and the run's summary, after the text table (always), as the last JSON
// line, on standard error beside CSV, or in a file of its own (written
// after the run: its name is not taken before any work).
class CompareWriter {
public:
    using Result = PairResult;
    static constexpr bool kStreams = true;
    static constexpr bool kSummaryFileFirst = false;
    static constexpr bool kWholeOrNothing = false;

    CompareWriter(const Options& options, std::ostream& out) : options_(options), out_(out) {}

    // The stream passed in is ignored, because the writer targets out_ from construction; opening
    // never fails.
    bool Open(std::ostream&) {
        writer_ = MakeResultWriter(options_.format, out_, UserDecimalSeparator());  // CSV: the header
        return true;
    }
    // Every result, failed ones included, is counted in the summary before it is written; the
    // return is false only for a pair with an error.
    bool Write(const PairResult& result) {
        summary_.Add(result);
        writer_->Write(result);
        return !result.error;
    }
    // True when the summary follows a table (there were pairs).
    bool Finish() {
        writer_->Finish();
        // totals_ holds a default RunSummary until this line, so Summary is only meaningful after
        // Finish.
        totals_ = summary_.Build();
        return totals_.pairs > 0;
    }
    std::optional<std::string> Summary() const {
        // Without --summary, only text output gets a summary; JSON and CSV then get none.
        if (!options_.summary && options_.format != OutputFormat::Text) return std::nullopt;
        switch (options_.format) {
        case OutputFormat::Json: return SummaryJson(totals_) + "\n";
        case OutputFormat::Csv: return SummaryCsv(totals_);
        // Text falls through to the text table below the switch.
        case OutputFormat::Text: break;
        }
        return SummaryText(totals_, SummarySeparator(options_));
    }

private:
    const Options& options_;
    std::ostream& out_;
    std::unique_ptr<ResultWriter> writer_;
    SummaryBuilder summary_;
    RunSummary totals_;
};

int RunCompare(const Options& options, std::ostream& out, std::ostream& err, Terminals terminals) {
    CompareWriter writer(options, out);
    return RunBatchCommand(options, CompareJob{options.ssim}, writer, out, err, terminals);
}

}  // namespace

int RunCitra(std::span<const std::string> args, std::ostream& out, std::ostream& err, Terminals terminals) {
    const ParsedArguments parsed = ParseArguments(args);
    // Help and version are checked before the usage error, so they win even on an otherwise bad
    // command line.
    if (parsed.options.help || parsed.options.version) {
        out << (parsed.options.help ? HelpText(parsed.options) : VersionText());
        return Finished(kExitSuccess, out, err);
    }
    if (parsed.usageError) return UsageError(err, *parsed.usageError);

    const Options& options = parsed.options;
    if (options.command == Command::Compare) return RunCompare(options, out, err, terminals);
    if (options.command == Command::Measure) return RunMeasure(options, out, err, terminals);
    if (options.command == Command::Detect) return RunDetect(options, out, err, terminals);
    if (options.command == Command::Report) return RunReport(options, args, out, err, terminals);
    // Only diff and the histogram table are checked here, before any work; a clash exits with
    // failure.
    if ((options.command == Command::Diff || IsHistogramTable(options)) &&
        RefuseOutputAmongInputs(options, nullptr, err))
        return kExitFailure;
    if (options.command == Command::Diff) return Finished(RunDiff(options, out, err), out, err);
    if (IsHistogramTable(options)) return Finished(RunHistogramTable(options, out, err), out, err);
    // Only info and histogram get past this point, since every other command returned above; their
    // cases below do nothing.
    const auto writer = MakeResultWriter(options.format, out, UserDecimalSeparator());
    bool allOk = false;
    switch (options.command) {
    case Command::Info: allOk = RunInfo(options.files, *writer, out); break;
    case Command::Histogram: allOk = RunHistogram(options.files.front(), *writer); break;
    case Command::Compare:
    case Command::Diff:
    case Command::Report:
    case Command::Measure:
    case Command::Detect:
    case Command::None: break;
    }
    // Finish runs whatever the outcome, before Finished settles the exit code.
    writer->Finish();
    return Finished(allOk ? kExitSuccess : kExitFailure, out, err);
}
