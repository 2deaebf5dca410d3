#include "report_command.h"

#include <ctime>

#include "exit_codes.h"
#include "interrupt.h"
#include "measure_summary.h"
#include "pair_runner_list.h"
#include "worker_count.h"
#include "progress.h"
#include "report_html.h"
#include "report_pair.h"
#include "texts.h"
#include "whole_file.h"

int RunReport(const Options& options, const PairListing& listing, std::span<const std::string> arguments,
              std::ostream& out, std::ostream& err, bool showProgress, bool sharesTerminal) {
    const std::vector<ListedPair>& pairs = listing.pairs;
    PendingFile file(options.output);
    if (const auto reason = file.Open()) {
        err << text::CannotWriteFile(options.output, *reason) << std::flush;
        return kExitFailure;
    }
    const unsigned jobs = options.jobs != 0 ? options.jobs : DefaultWorkerCount();
    // Several pairs: one thread each, on the workers; a single one: all of them.
    const unsigned threads = pairs.size() > 1 ? 1u : jobs;
    ProgressBar progress(err, showProgress, pairs.size(), sharesTerminal);
    const InterruptFlag interrupt;
    ReportRun run;
    run.detect = options.detect;
    run.threads = jobs;
    run.arguments.assign(arguments.begin(), arguments.end());
    run.version = VersionText();
    while (!run.version.empty() && run.version.back() == '\n') run.version.pop_back();
    run.created = IsoUtc(std::time(nullptr));
    MeasureSummaryBuilder summary;
    size_t failed = 0;
    PairRunSettings settings;
    settings.jobs = jobs;
    settings.stop = &interrupt.Raised();
    const PairRunCallbacksOf<ReportPair> callbacks{
        [&](const ReportPair& pair) {
            if (pair.measure.error) ++failed;
            summary.Add(pair.measure);
            run.pairs.push_back(pair);
        },
        [&](size_t finished) { progress.Update(finished); }};
    const PairRunEnd end = RunPairList<ReportPair>(
        pairs.size(),
        [&](size_t index, StreamBuffers& buffers) {
            return ReportOnePair(pairs[index], buffers, threads, options.detect);
        },
        settings, callbacks);
    if (end == PairRunEnd::Stopped || interrupt.Raised().load()) {
        progress.Erase();
        return interrupt.ExitCode();
    }
    progress.Erase();
    run.summary = summary.Build();
    if (interrupt.Raised().load()) return interrupt.ExitCode();
    if (const auto reason = file.Commit(ReportHtml(run))) {
        err << text::CannotWriteFile(options.output, *reason) << std::flush;
        return kExitFailure;
    }
    out << text::ReportWritten(options.output, run.pairs.size(), failed) << '\n';
    return failed == 0 ? kExitSuccess : kExitFailure;
}
