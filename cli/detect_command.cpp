/*
 * Writes citra detect's results for RunBatchCommand. JSON lines and CSV rows are written and
 * flushed as each result arrives. Text rows are kept and written as one table by Finish. With
 * --summary, every result feeds a builder whose groups are rendered in the output's format after
 * the run.
 */
#include "detect_command.h"

#include <optional>
#include <string>
#include <vector>

#include "batch_command.h"
#include "decimal_separator.h"
#include "detect_images.h"
#include "detect_output.h"
#include "detect_summary.h"

namespace {

// JSON lines and CSV rows as they come (CSV: the header first), the text
// table once every row is known; with --summary the summary per group.
class DetectWriter {
public:
    using Result = DetectResult;
    static constexpr bool kStreams = true;
    // The summary file is opened before the CSV header, so an unwritable one fails before any
    // output.
    static constexpr bool kSummaryFileFirst = true;
    static constexpr bool kWholeOrNothing = false;

    DetectWriter(const Options& options, std::ostream& out) : options_(options), out_(out) {}

    bool Open(std::ostream&) {
        if (options_.format == OutputFormat::Csv) out_ << DetectCsvHeader() << '\n' << std::flush;
        return true;
    }
    bool Write(const DetectResult& result) {
        // Failed results are added to the summary too.
        if (options_.summary) summary_.Add(result);
        switch (options_.format) {
        case OutputFormat::Json: out_ << DetectJson(result) << '\n' << std::flush; break;
        case OutputFormat::Csv:
            // One image may give several CSV rows.
            for (const std::string& row : DetectCsvRows(result)) out_ << row << '\n';
            out_ << std::flush;
            break;
        case OutputFormat::Text: rows_.push_back(result); break;
        }
        // A failed image is still written, but makes the exit code 1.
        return !result.error;
    }
    bool Finish() {
        const bool table = !rows_.empty();
        if (table) out_ << DetectText(rows_, UserDecimalSeparator()) << std::flush;
        // True tells PutSummary to put an empty line between the table and a text summary.
        return table;
    }
    std::optional<std::string> Summary() const {
        if (!options_.summary) return std::nullopt;
        const std::vector<DetectGroupSummary> groups = summary_.Build();
        switch (options_.format) {
        // The JSON summary gets its line end here. The CSV one is returned as rendered.
        case OutputFormat::Json: return DetectSummaryJson(groups) + "\n";
        case OutputFormat::Csv: return DetectSummaryCsv(groups);
        case OutputFormat::Text: break;
        }
        return DetectSummaryText(groups, SummarySeparator(options_));
    }

private:
    const Options& options_;
    std::ostream& out_;
    std::vector<DetectResult> rows_;
    DetectSummaryBuilder summary_;
};

}  // namespace

int RunDetect(const Options& options, std::ostream& out, std::ostream& err, Terminals terminals) {
    DetectWriter writer(options, out);
    return RunBatchCommand(options, DetectJob(), writer, out, err, terminals);
}
