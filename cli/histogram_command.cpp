/*
 * Runs the histogram command when its result is a CSV table or a plot file. IsHistogramTable picks
 * that case. RunHistogramTable opens the plot file, builds the histogram of one or two files with
 * the requested bins, renders and commits the plot, and only then writes CSV rows, a JSON line or
 * a text message to the output. A CitraError or an allocation failure before the commit goes to
 * the error stream as one prefixed line with exit failure, and nothing reaches the output.
 */
#include "histogram_command.h"

#include <new>

#include "analysis.h"
#include "csv_output.h"
#include "file_histogram.h"
#include "histogram_plot_file.h"
#include "system/error.h"
#include "exit_codes.h"
#include "json.h"
#include "texts.h"
#include "whole_file.h"

namespace {

// A header of the value column plus one column per channel name, then one row per bin: the bin's
// start, then the count at that bin from each list in counts, in turn. Two channels with 4 bins
// give 5 lines of 3 cells.
std::string CsvRows(const SampleHistogram& h) {
    std::string text = text::kColumnValue;
    for (const std::string& channel : h.channels) {
        text += ',';
        text += channel;
    }
    text += '\n';
    for (size_t i = 0; i < h.Bins(); ++i) {
        text += std::to_string(h.binStarts[i]);
        for (const auto& counts : h.counts) {
            text += ',';
            text += std::to_string(counts[i]);
        }
        text += '\n';
    }
    return text;
}

}  // namespace

// Only the histogram command qualifies, and only with --csv or a --plot file.
bool IsHistogramTable(const Options& options) {
    return options.command == Command::Histogram && (options.format == OutputFormat::Csv || !options.plot.empty());
}

int RunHistogramTable(const Options& options, std::ostream& out, std::ostream& err) {
    std::optional<PendingFile> plot;
    // The plot file is opened before any input is read, so an unwritable plot path fails without
    // decoding the files.
    if (!options.plot.empty()) {
        plot.emplace(options.plot);
        if (const auto reason = plot->Open()) {
            err << text::CannotWriteFile(options.plot, *reason) << std::flush;
            return kExitFailure;
        }
    }
    std::string content;
    std::optional<PlotSeries> first, second;
    try {
        first = PlotSeries{options.files[0], FileHistogram(options.files[0], options.bins)};
        // A second file comes only with --plot and without --csv; CheckOperandCount refuses every
        // other two-file histogram.
        if (options.files.size() == 2) {
            second = PlotSeries{options.files[1], FileHistogram(options.files[1], options.bins)};
            // Two histograms that cannot be drawn together become a Refused error, reported like
            // any other CitraError.
            if (auto refusal = OverlayRefusal(*first, *second)) throw CitraError(*refusal, ErrorKind::Refused);
        }
        if (plot) content = HistogramPlotFile(text::IsSvgFile(options.plot), *first, second);
    } catch (const CitraError& error) {
        err << text::kMessagePrefix << error.what() << '\n' << std::flush;
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        err << text::kMessagePrefix << text::kOutOfMemory << '\n' << std::flush;
        return kExitFailure;
    }
    // Commit is reached only after the plot content was built; every earlier failure returns
    // before it.
    if (plot) {
        if (const auto reason = plot->Commit(content)) {
            err << text::CannotWriteFile(options.plot, *reason) << std::flush;
            return kExitFailure;
        }
    }
    if (options.format == OutputFormat::Csv) {
        // Only the first file's histogram is written, since CSV never comes with a second file.
        out << CsvRows(first->histogram);
    } else if (options.format == OutputFormat::Json) {
        JsonObject line;
        line.String(text::kKeyPath, options.files[0]);
        if (second) line.String(text::kKeySecond, options.files[1]);
        line.String(text::kKeyPlot, options.plot).Integer(text::kKeyBins, static_cast<int64_t>(first->histogram.Bins()));
        out << line.Close() << '\n';
    } else {
        out << text::PlotWritten(options.plot, options.files) << '\n';
    }
    return kExitSuccess;
}
