/*
 * Runs measure through the shared batch runner. RunMeasure hands RunBatchCommand a MeasureJob,
 * with SSIM unless --no-ssim and detection with --detect, together with a MeasureWriter. The
 * writer writes the CSV header in Open and streams each JSON or CSV line as Write receives it. For
 * text it keeps the results until Finish renders one table. With --summary, every result also goes
 * to a MeasureSummaryBuilder, and Summary renders the groups in the output's format.
 */
#include "measure_command.h"

#include <optional>
#include <string>
#include <vector>

#include "batch_command.h"
#include "decimal_separator.h"
#include "measure_output.h"
#include "measure_pairs.h"
#include "measure_summary.h"
#include "measure_summary_output.h"

namespace {

// Writes each result as it comes: a JSON or CSV line at once (CSV: the
// header first), or the text table once every row is known; with --summary
// the summary per group.
class MeasureWriter {
public:
    using Result = MeasureResult;
    static constexpr bool kStreams = true;
    static constexpr bool kSummaryFileFirst = true;
    static constexpr bool kWholeOrNothing = false;

    MeasureWriter(const Options& options, std::ostream& out) : options_(options), out_(out) {}

    bool Open(std::ostream&) {
        // Only CSV has a header; JSON lines and the text table need nothing before the first
        // result.
        if (options_.format == OutputFormat::Csv) Line(MeasureCsvHeader(options_.detect));
        return true;
    }
    bool Write(const MeasureResult& result) {
        // Every result, a failed one too, is added to the summary before it is written.
        if (options_.summary) summary_.Add(result);
        switch (options_.format) {
        case OutputFormat::Json: Line(MeasureJson(result, options_.detect)); break;
        case OutputFormat::Csv: Line(MeasureCsv(result, options_.detect)); break;
        // Text rows are held back because the table's column widths depend on every row.
        case OutputFormat::Text: rows_.push_back(result); break;
        }
        // False for a failed pair, so the caller can tell that the run did not fully succeed.
        return !result.error;
    }
    // Writes the text table; true when there was one.
    bool Finish() {
        const bool table = !rows_.empty();
        if (table) out_ << MeasureText(rows_, UserDecimalSeparator(), options_.detect) << std::flush;
        // Clearing the rows makes a second call to Finish write no table again.
        rows_.clear();
        return table;
    }
    std::optional<std::string> Summary() const {
        if (!options_.summary) return std::nullopt;
        const std::vector<GroupSummary> groups = summary_.Build();
        switch (options_.format) {
        // JSON gets its line end here; the CSV summary is returned as MeasureSummaryCsv makes it.
        case OutputFormat::Json: return MeasureSummaryJson(groups) + "\n";
        case OutputFormat::Csv: return MeasureSummaryCsv(groups);
        case OutputFormat::Text: break;
        }
        // Text is the fall-through case, with the separator SummarySeparator takes from the
        // options.
        return MeasureSummaryText(groups, SummarySeparator(options_));
    }

private:
    void Line(const std::string& text) { out_ << text << '\n' << std::flush; }
    const Options& options_;
    std::ostream& out_;
    std::vector<MeasureResult> rows_;
    MeasureSummaryBuilder summary_;
};

}  // namespace

int RunMeasure(const Options& options, std::ostream& out, std::ostream& err, Terminals terminals) {
    MeasureWriter writer(options, out);
    return RunBatchCommand(options, MeasureJob(!options.noSsim, options.detect), writer, out, err, terminals);
}
