#include "report_command.h"

#include <ctime>

#include "batch_command.h"
#include "measure_summary.h"
#include "system/worker_count.h"
#include "report_html.h"
#include "report_pair.h"
#include "texts.h"
#include "whole_file.h"

namespace {

// Collects the pairs and writes the HTML file whole at the end: a stopped
// run leaves nothing under its name.
class ReportWriter {
public:
    using Result = ReportPair;
    static constexpr bool kStreams = false;
    static constexpr bool kSummaryFileFirst = false;
    static constexpr bool kWholeOrNothing = true;

    ReportWriter(const Options& options, std::span<const std::string> arguments)
        : output_(options.output), file_(options.output) {
        run_.detect = options.detect;
        run_.threads = options.jobs != 0 ? options.jobs : DefaultWorkerCount();
        run_.arguments.assign(arguments.begin(), arguments.end());
    }

    bool Open(std::ostream& err) {
        if (const auto reason = file_.Open()) {
            err << text::CannotWriteFile(output_, *reason) << std::flush;
            return false;
        }
        run_.version = VersionText();
        while (!run_.version.empty() && run_.version.back() == '\n') run_.version.pop_back();
        run_.created = IsoUtc(std::time(nullptr));
        return true;
    }
    bool Write(const ReportPair& pair) {
        if (pair.measure.error) ++failed_;
        summary_.Add(pair.measure);
        run_.pairs.push_back(pair);
        return !pair.measure.error;
    }
    bool Commit(std::ostream& out, std::ostream& err) {
        run_.summary = summary_.Build();
        if (const auto reason = file_.Commit(ReportHtml(run_))) {
            err << text::CannotWriteFile(output_, *reason) << std::flush;
            return false;
        }
        out << text::ReportWritten(output_, run_.pairs.size(), failed_) << '\n';
        return true;
    }

private:
    std::string output_;
    PendingFile file_;
    ReportRun run_;
    MeasureSummaryBuilder summary_;
    size_t failed_ = 0;
};

}  // namespace

int RunReport(const Options& options, std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
              Terminals terminals) {
    const bool detect = options.detect;
    const ItemJob<ListedPair, ReportPair> job{[detect](const ListedPair& pair, unsigned threads, StreamBuffers& buffers) {
        return ReportOnePair(pair, buffers, threads, detect);
    }};
    ReportWriter writer(options, arguments);
    return RunBatchCommand(options, job, writer, out, err, terminals);
}
