// The batch driver every batch command runs on: results in input order
// under uneven work, failed items as rows, and a stop that hands on only
// the finished prefix (and, for a command written whole, nothing).
#include "batch_command.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Row {
    size_t index = 0;
    std::optional<std::string> error;
};

std::vector<ListedPair> Pairs(size_t count) {
    std::vector<ListedPair> pairs;
    for (size_t i = 0; i < count; ++i)
        pairs.push_back({"asli" + std::to_string(i) + ".bmp", "ubah" + std::to_string(i) + ".bmp", std::nullopt});
    return pairs;
}

size_t IndexOf(const ListedPair& pair) { return std::stoul(pair.original.substr(4)); }

// Early items take longest, so later ones finish first on the other workers;
// every third item fails.
Row UnevenWork(const ListedPair& pair) {
    const size_t i = IndexOf(pair);
    std::this_thread::sleep_for(std::chrono::milliseconds((40 - i) % 9));
    Row row{i, std::nullopt};
    if (i % 3 == 0) row.error = pair.original + ": rusak";
    return row;
}

TEST(RunBatch, KeepsInputOrderUnderUnevenWorkWithFailuresInPlace) {
    const std::vector<ListedPair> pairs = Pairs(40);
    PairRunSettings settings;
    settings.jobs = 4;
    std::vector<Row> delivered;
    const PairRunEnd end = RunBatch<ListedPair, Row>(
        pairs, [](const ListedPair& pair, StreamBuffers&) { return UnevenWork(pair); }, settings,
        {[&](const Row& row) { delivered.push_back(row); }, nullptr});
    EXPECT_EQ(end, PairRunEnd::Completed);
    ASSERT_EQ(delivered.size(), pairs.size());
    for (size_t i = 0; i < delivered.size(); ++i) {
        EXPECT_EQ(delivered[i].index, i);
        EXPECT_EQ(delivered[i].error.has_value(), i % 3 == 0) << i;
    }
}

// Item 3 is still running when item 8 raises the stop, items 4 to 7 are
// done: only 0, 1 and 2 go out, nothing after the gap.
TEST(RunBatch, AStopDeliversOnlyTheFinishedPrefix) {
    const std::vector<ListedPair> pairs = Pairs(20);
    std::atomic<bool> stop{false};
    std::atomic<int> finishedBeforeStop{0};
    PairRunSettings settings;
    settings.jobs = 4;
    settings.stop = &stop;
    std::vector<size_t> delivered;
    const PairRunEnd end = RunBatch<ListedPair, Row>(
        pairs,
        [&](const ListedPair& pair, StreamBuffers&) {
            const size_t i = IndexOf(pair);
            if (i == 3) {
                while (!stop.load()) std::this_thread::sleep_for(1ms);
                std::this_thread::sleep_for(200ms);
            } else if (i == 8) {
                // Every item before it but 3 is done.
                while (finishedBeforeStop.load() < 7) std::this_thread::sleep_for(1ms);
                std::this_thread::sleep_for(50ms);  // their results are in the buffer
                stop.store(true);
            } else if (i < 8) {
                ++finishedBeforeStop;
            }
            return Row{i, std::nullopt};
        },
        settings, {[&](const Row& row) { delivered.push_back(row.index); }, nullptr});
    EXPECT_EQ(end, PairRunEnd::Stopped);
    EXPECT_EQ(delivered, (std::vector<size_t>{0, 1, 2}));
}

TEST(BatchShare, SharesTileTheItemsInOrder) {
    for (const size_t count : {0u, 1u, 7u, 10u, 101u}) {
        for (const size_t n : {1u, 2u, 3u, 8u}) {
            std::vector<size_t> joined;
            for (size_t k = 1; k <= n; ++k) {
                std::vector<size_t> items(count);
                for (size_t i = 0; i < count; ++i) items[i] = i;
                KeepShareOf(items, k, n);
                EXPECT_LE(items.size(), count / n + 1);
                EXPECT_GE(items.size(), count / n);
                joined.insert(joined.end(), items.begin(), items.end());
            }
            ASSERT_EQ(joined.size(), count) << count << " in " << n;
            for (size_t i = 0; i < count; ++i) EXPECT_EQ(joined[i], i);
        }
    }
}

// A writer of rows "index ok|error" as they come, a table line and a summary.
struct StreamWriter {
    using Result = Row;
    static constexpr bool kStreams = true;
    static constexpr bool kSummaryFileFirst = true;
    static constexpr bool kWholeOrNothing = false;
    std::ostream& out;
    size_t rows = 0;
    bool Open(std::ostream&) {
        out << "header\n";
        return true;
    }
    bool Write(const Row& row) {
        out << row.index << (row.error ? " error\n" : " ok\n");
        ++rows;
        return !row.error;
    }
    bool Finish() { return true; }
    std::optional<std::string> Summary() const { return "rows " + std::to_string(rows) + "\n"; }
};

// A writer of the whole output at the end, as report writes its page.
struct WholeWriter {
    using Result = Row;
    static constexpr bool kStreams = false;
    static constexpr bool kSummaryFileFirst = false;
    static constexpr bool kWholeOrNothing = true;
    size_t rows = 0;
    bool committed = false;
    bool Open(std::ostream&) { return true; }
    bool Write(const Row& row) {
        ++rows;
        return !row.error;
    }
    bool Commit(std::ostream& out, std::ostream&) {
        committed = true;
        out << "written " << rows << "\n";
        return true;
    }
};

Options BatchOptions() {
    Options options;
    options.command = Command::Measure;
    options.jobs = 4;
    options.progress = ProgressMode::Off;
    options.summary = true;
    return options;
}

ItemJob<ListedPair, Row> UnevenJob() {
    return {[](const ListedPair& pair, unsigned, StreamBuffers&) { return UnevenWork(pair); }};
}

TEST(RunListedBatch, WritesEveryRowInOrderFailuresIncludedAndFailsTheRun) {
    std::ostringstream out, err;
    StreamWriter writer{out};
    BatchInputs<ListedPair> inputs;
    inputs.items = Pairs(12);
    const int code = RunListedBatch(BatchOptions(), inputs, UnevenJob(), writer, out, err, Terminals{});
    std::string expected = "header\n";
    for (size_t i = 0; i < 12; ++i) expected += std::to_string(i) + (i % 3 == 0 ? " error\n" : " ok\n");
    expected += "\nrows 12\n";  // a summary after a text table follows an empty line
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(code, kExitFailure);
}

TEST(RunListedBatch, TheShareOfAShardOnly) {
    std::ostringstream out, err;
    StreamWriter writer{out};
    Options options = BatchOptions();
    options.shard = Shard{2, 3};
    BatchInputs<ListedPair> inputs;
    inputs.items = Pairs(9);
    RunListedBatch(options, inputs, UnevenJob(), writer, out, err, Terminals{});
    EXPECT_EQ(out.str(), "header\n3 error\n4 ok\n5 ok\n\nrows 3\n");
}

// In a child process, so that the signal reaches no other test: Ctrl+C at
// item 6 of a run written whole gives 130 and writes nothing; a streamed
// run gives 130 after the rows finished in order before it, and its summary
// of those rows.
int StopAtItemSix(bool whole) {
    std::atomic<bool> raised{false};
    const ItemJob<ListedPair, Row> job{[&](const ListedPair& pair, unsigned, StreamBuffers&) {
        const size_t i = IndexOf(pair);
        if (i == 6 && !raised.exchange(true)) raise(SIGINT);
        if (i >= 6) std::this_thread::sleep_for(100ms);
        return Row{i, std::nullopt};
    }};
    BatchInputs<ListedPair> inputs;
    inputs.items = Pairs(30);
    Options options = BatchOptions();
    options.jobs = 1;
    std::ostringstream out, err;
    if (whole) {
        WholeWriter writer;
        const int code = RunListedBatch(options, inputs, job, writer, out, err, Terminals{});
        return writer.committed || !out.str().empty() || writer.rows == 0 ? 20 : code;
    }
    StreamWriter writer{out};
    const int code = RunListedBatch(options, inputs, job, writer, out, err, Terminals{});
    std::string prefix = "header\n";
    for (size_t i = 0; i < writer.rows; ++i) prefix += std::to_string(i) + " ok\n";
    prefix += "\nrows " + std::to_string(writer.rows) + "\n";
    return writer.rows < 6 || writer.rows > 7 || out.str() != prefix ? 21 : code;
}

TEST(RunListedBatch, AStopWritesTheFinishedPrefixOrNothing) {
    for (const bool whole : {false, true}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) _exit(StopAtItemSix(whole));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), kExitInterrupted) << (whole ? "whole" : "streamed");
    }
}

}  // namespace
