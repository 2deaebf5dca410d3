// The option table decides which command takes which option: an option a
// command would ignore is a usage error (the messages of old kept), and the
// shell completions made from the table offer what the parser accepts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "help_completions.h"
#include "help_table.h"
#include "options.h"
#include "run.h"
#include "run_process.h"
#include "texts.h"

namespace {

// One refused command line: the arguments as typed, the exit status wanted and the exact first
// line of standard error. An empty firstErrLine means standard error must stay empty, and standard
// output is then left unchecked.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* firstErrLine;  // "" for none
};

// GoogleTest finds this overload by argument-dependent lookup and prints only the case name.
// Failure messages then name the case instead of dumping the argument vector.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Each instance runs one RefusalCase through RunCitra, with the output and error streams captured
// in memory.
class OptionOfCommand : public testing::TestWithParam<RefusalCase> {};

// A usage error is its line, then the synopsis, as every usage error.
TEST_P(OptionOfCommand, ExitsWithItsFirstLine) {
    const RefusalCase& c = GetParam();
    // File names go to a scratch folder, should a faulty parser let one run.
    const ScratchDir dir;
    // A copy is needed because GetParam() is const and file operands are rewritten below.
    std::vector<std::string> args = c.args;
    // An argument counts as a file name when it does not start with '-' and holds a dot. So
    // "a.png", "d.png" and "x.png" become scratch paths, while "2", "1/2", "abs", "frobnicate" and
    // "a" stay as typed. The expected messages never contain these words, so the rewrite does not
    // change them.
    for (std::string& arg : args)
        if (arg[0] != '-' && arg.find('.') != std::string::npos) arg = dir.Path(arg);
    std::ostringstream out, err;
    EXPECT_EQ(RunCitra(args, out, err, {false, false}), c.exitCode);
    // This branch is for the --help and --version cases, whose text goes to standard output. Only
    // the absence of an error is checked.
    if (*c.firstErrLine == '\0') {
        EXPECT_EQ(err.str(), "");
        return;
    }
    // Standard error must be exactly the expected line, a newline, the usage text and the try-help
    // text. Any second message, or a different order, fails the comparison.
    EXPECT_EQ(err.str(), std::string(c.firstErrLine) + "\n" + UsageText() + text::kTryHelp);
    EXPECT_EQ(out.str(), "");
}

// The lambda names each instance from RefusalCase::name, so the names must be unique and usable as
// test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionOfCommand,
    testing::Values(
        // Refused only now: one line naming the option as typed and the command.
        RefusalCase{"ProgressInfo", {"--progress", "info", "a.png"}, 2, "citra: --progress is not an option of info"},
        RefusalCase{"NoProgressHistogram", {"histogram", "a.png", "--no-progress"}, 2,
                    "citra: --no-progress is not an option of histogram"},
        RefusalCase{"ProgressDiff", {"diff", "a.png", "b.png", "-o", "d.png", "--progress"}, 2,
                    "citra: --progress is not an option of diff"},
        RefusalCase{"JobsInfo", {"-j", "2", "info", "a.png"}, 2, "citra: -j is not an option of info"},
        RefusalCase{"JobsAttachedHistogramPlot", {"-j4", "histogram", "a.png", "--plot", "p.svg"}, 2,
                    "citra: -j is not an option of histogram"},
        RefusalCase{"LongJobsHistogram", {"--jobs=2", "--csv", "histogram", "a.png"}, 2,
                    "citra: --jobs is not an option of histogram"},
        RefusalCase{"FirstTypedWins", {"info", "a.png", "--no-progress", "-j", "3"}, 2,
                    "citra: --no-progress is not an option of info"},
        // --mode abs was let through before; refused now with --mode's message.
        RefusalCase{"ModeAbsInfo", {"--mode", "abs", "info", "a.png"}, 2, "citra: --mode is only for diff"},
        // Refused before: the same message.
        RefusalCase{"ShardDiff", {"--shard", "1/2", "diff", "a.png", "b.png", "-o", "d.png"}, 2,
                    "citra: --shard is only for compare, measure and detect"},
        RefusalCase{"ShardReport", {"--shard=1/2", "report", "a", "b", "-o", "r.html"}, 2,
                    "citra: --shard is only for compare, measure and detect"},
        RefusalCase{"SummaryInfo", {"--summary", "info", "a.png"}, 2,
                    "citra: --summary is only for compare, measure and detect"},
        RefusalCase{"SsimMeasure", {"--ssim", "measure", "a", "b"}, 2, "citra: --ssim is only for compare"},
        RefusalCase{"NoSsimCompare", {"--no-ssim", "compare", "a", "b"}, 2, "citra: --no-ssim is only for measure"},
        RefusalCase{"DetectCompare", {"--detect", "compare", "a", "b"}, 2,
                    "citra: --detect is only for measure and report"},
        RefusalCase{"PairsCompare", {"--pairs", "p.csv", "compare", "a", "b"}, 2,
                    "citra: --pairs is only for measure and detect"},
        RefusalCase{"LongOutputInfo", {"--output", "x.png", "info", "a"}, 2, "citra: -o is only for diff and report"},
        RefusalCase{"ModeCompare", {"--mode=heat", "compare", "a", "b"}, 2, "citra: --mode is only for diff"},
        RefusalCase{"GainHistogram", {"--gain", "2", "histogram", "a"}, 2, "citra: --gain is only for diff"},
        RefusalCase{"PlaneMeasure", {"--plane", "1", "measure", "a", "b"}, 2, "citra: --plane is only for diff"},
        RefusalCase{"PlotDetect", {"--plot", "p.svg", "detect", "a"}, 2, "citra: --plot is only for histogram"},
        RefusalCase{"BinsCompare", {"--bins", "4", "--csv", "compare", "a", "b"}, 2,
                    "citra: --bins is only for histogram"},
        RefusalCase{"JsonReport", {"--json", "report", "a", "b", "-o", "r.html"}, 2,
                    "citra: report writes HTML: --json and --csv do not apply"},
        RefusalCase{"CsvReport", {"--csv", "report", "a", "b", "-o", "r.html"}, 2,
                    "citra: report writes HTML: --json and --csv do not apply"},
        RefusalCase{"CsvDiff", {"--csv", "diff", "a", "b", "-o", "d.png"}, 2,
                    "citra: --csv is only for compare, measure, detect and histogram"},
        // Several errors: the one reported before still comes first.
        RefusalCase{"OldRefusalBeforeNew", {"--progress", "--ssim", "info", "a.png"}, 2,
                    "citra: --ssim is only for compare"},
        RefusalCase{"OperandCountBeforeNew", {"-j", "2", "info"}, 2, "citra: info needs at least one FILE"},
        RefusalCase{"BadValueBeforeNew", {"--progress", "-j", "0", "info", "a"}, 2,
                    "citra: invalid number of jobs '0' (1 to 1024)"},
        RefusalCase{"BinsWithoutCsvBeforeShard", {"histogram", "a", "--bins", "4", "--shard", "1/2"}, 2,
                    "citra: --bins is only for histogram --csv or --plot"},
        RefusalCase{"ModeBeforeDiffChecks", {"info", "a", "--plane", "3", "--mode", "abs"}, 2,
                    "citra: --plane is only for diff"},
        RefusalCase{"UnknownCommandBeforeOptions", {"--progress", "frobnicate"}, 2,
                    "citra: unknown command 'frobnicate'"},
        RefusalCase{"NoCommand", {"--progress", "-j", "2"}, 2, "citra: no command given"},
        // --help and --version still win.
        RefusalCase{"HelpWins", {"--progress", "info", "a.png", "--help"}, 0, ""},
        RefusalCase{"VersionWins", {"--version", "-j", "2", "histogram", "a.png"}, 0, ""}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Each parameter is a complete command line whose options the command takes.
class OptionTaken : public testing::TestWithParam<std::vector<std::string>> {};

// What the commands use: threads for diff and report, the progress bar for
// the batches and report.
TEST_P(OptionTaken, IsNoUsageError) {
    // The arguments are only parsed, never run, so no file is read or written and the operands
    // need not exist.
    const ParsedArguments parsed = ParseArguments(GetParam());
    // GoogleTest evaluates the streamed message only on failure. usageError is dereferenced only
    // when it is set.
    EXPECT_FALSE(parsed.usageError) << *parsed.usageError;
}

// Together these lines give every command at least one taken option, in the separate, attached
// (-j2) and = (--jobs=2) forms, and with a trailing --.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionTaken,
    testing::Values(std::vector<std::string>{"-j", "2", "diff", "a", "b", "-o", "d.png", "--mode", "abs"},
                    std::vector<std::string>{"--jobs=2", "--progress", "report", "a", "b", "-o", "r.html"},
                    std::vector<std::string>{"-j2", "--no-progress", "--shard", "1/2", "detect", "a"},
                    std::vector<std::string>{"--progress", "--summary", "measure", "a", "b"},
                    std::vector<std::string>{"--no-progress", "-j", "1", "--ssim", "compare", "a", "b"},
                    std::vector<std::string>{"--json", "info", "a", "--"},
                    std::vector<std::string>{"--csv", "histogram", "a", "--bins", "4"}));

// A command line each command accepts, and a value each option accepts;
// files named in the scratch folder, should a faulty parser let one run.
std::vector<std::string> ValidArgs(Command command, const ScratchDir& dir) {
    // Only names are built here. The files are not created.
    const std::string a = dir.Path("a.png"), b = dir.Path("b.png");
    switch (command) {
    case Command::Info: return {"info", a};
    case Command::Histogram: return {"histogram", a};
    case Command::Compare: return {"compare", a, b};
    case Command::Diff: return {"diff", a, b, "-o", dir.Path("d.png")};
    case Command::Report: return {"report", a, b, "-o", dir.Path("r.html")};
    case Command::Measure: return {"measure", a, b};
    case Command::Detect: return {"detect", a};
    // Command::None has no command line; the empty result after the switch covers it.
    case Command::None: break;
    }
    return {};
}

// Returns the option spelled by the last of its names plus a value valid for its kind. For Jobs
// the names are {"-j", "--jobs"}, so this gives {"--jobs", "2"}. Any refusal that follows can then
// come only from the command, never from a bad value.
std::vector<std::string> Typed(const help::OptionHelp& option, const ScratchDir& dir) {
    const std::string name(help::OptionNames(option).back());
    switch (option.value) {
    case help::OptionValue::None:
    // These kinds are typed as the bare name, with no separate value word.
    case help::OptionValue::Summary: return {name};
    case help::OptionValue::Jobs:
    case help::OptionValue::Bins:
    case help::OptionValue::Gain: return {name, "2"};
    case help::OptionValue::Plane: return {name, "1"};
    case help::OptionValue::Shard: return {name, "1/2"};
    case help::OptionValue::Mode: return {name, "heat"};
    case help::OptionValue::PlotFile: return {name, dir.Path("p.svg")};
    case help::OptionValue::Path: return {name, dir.Path("x.csv")};
    }
    // Reached only when option.value holds no listed enumerator. The option then contributes no
    // words.
    return {};
}

// Every option of the table against every command that does not take it:
// a usage error naming the option. Nothing else decides it: a command the
// table lets take an option gets no such error.
TEST(OptionTable, EveryOptionRefusedByEveryCommandThatDoesNotTakeIt) {
    // These are the seven real commands; Command::None is left out.
    const std::vector<Command> commands{Command::Info,   Command::Histogram, Command::Compare, Command::Diff,
                                        Command::Report, Command::Measure,   Command::Detect};
    const ScratchDir dir;
    size_t refused = 0;
    for (const help::OptionHelp& option : help::Options()) {
        // Help and Version win over every refusal, as the HelpWins and VersionWins cases show.
        // "--" only ends the options. None of these three can be refused, so they are skipped.
        if (option.id == help::OptionId::Help || option.id == help::OptionId::Version ||
            option.id == help::OptionId::EndOfOptions)
            continue;
        for (Command command : commands) {
            // The option comes first, then a command line the command accepts. For example:
            // {"--jobs", "2", "info", "<dir>/a.png"}.
            std::vector<std::string> args = Typed(option, dir);
            const std::vector<std::string> valid = ValidArgs(command, dir);
            args.insert(args.end(), valid.begin(), valid.end());
            if (help::Takes(option, command)) {
                // Only parsed: a run would write the command's files.
                const ParsedArguments parsed = ParseArguments(args);
                // An option the command takes may still meet another usage error. For instance,
                // histogram with --bins but without --csv or --plot is refused with "--bins is
                // only for histogram --csv or --plot". So this only rules out the "is not an
                // option of" message.
                EXPECT_TRUE(!parsed.usageError || parsed.usageError->find(" is not an option of ") == std::string::npos)
                    << *parsed.usageError;
                continue;
            }
            // Counts every (option, command) pair the table refuses. The total is compared with
            // the per-option counts summed in the comment at the end.
            ++refused;
            std::ostringstream out, err;
            const int status = RunCitra(args, out, err, {false, false});
            // This is the text up to the first newline. With no newline, find gives npos and the
            // whole text is kept.
            const std::string first = err.str().substr(0, err.str().find('\n'));
            EXPECT_EQ(status, 2) << option.flags << " " << help::CommandName(command);
            // Named as typed, or by the name its message always had (-o).
            const bool named = first.find(args.front()) != std::string::npos ||
                               first.find(help::OptionNames(option).front()) != std::string::npos;
            EXPECT_TRUE(named) << first;
            // Skips the first line and its newline. The rest must be the usage text and try-help
            // text, and nothing more.
            EXPECT_EQ(err.str().substr(first.size() + 1), UsageText() + text::kTryHelp);
        }
    }
    // The table's refusals: --json 1, --csv 3, -j 2, --progress and
    // --no-progress 3 each, --shard and --summary 4 each, --detect, --pairs
    // and -o 5 each, --ssim, --no-ssim, --mode, --gain, --plane, --plot and
    // --bins 6 each.
    EXPECT_EQ(refused, 77u);
}

// OptionNames lists the short name before the long one, and "--" has a single name. OptionOf must
// return the table's own entry, which is checked by address, so two entries sharing an id would
// fail the loop.
TEST(OptionTable, NamesComeFromTheFlagsAsShown) {
    using help::OptionId;
    using Names = std::vector<std::string_view>;
    EXPECT_EQ(help::OptionNames(help::OptionOf(OptionId::Jobs)), (Names{"-j", "--jobs"}));
    EXPECT_EQ(help::OptionNames(help::OptionOf(OptionId::Output)), (Names{"-o", "--output"}));
    EXPECT_EQ(help::OptionNames(help::OptionOf(OptionId::Summary)), (Names{"--summary"}));
    EXPECT_EQ(help::OptionNames(help::OptionOf(OptionId::Help)), (Names{"-h", "--help"}));
    EXPECT_EQ(help::OptionNames(help::OptionOf(OptionId::EndOfOptions)), (Names{"--"}));
    for (const help::OptionHelp& option : help::Options()) EXPECT_EQ(&help::OptionOf(option.id), &option);
}

// The completion scripts written into a scratch folder, run by the shells.
class Completion : public testing::Test {
protected:
    // Searches three fixed folders for an executable of that name and returns the first one found.
    // An empty string means the shell is not installed there.
    static std::string Shell(const char* name) {
        for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
            const std::string path = std::string(folder) + name;
            if (access(path.c_str(), X_OK) == 0) return path;
        }
        return "";
    }

    // The candidates bash offers for the words typed, the last one being
    // completed.
    std::vector<std::string> Bash(const std::string& words) {
        const std::string bash = Shell("bash");
        // A single "no bash" candidate makes every comparison fail visibly rather than pass on an
        // empty list.
        if (bash.empty()) return {"no bash"};
        const std::string script = dir_.Path("citra.bash");
        // The temporary stream is closed at the end of this statement. The script is therefore
        // complete on disk before bash sources it.
        std::ofstream(script) << help::BashCompletion();
        // COMP_WORDS is built as a bash array from the words, so bash's own quoting rules apply
        // ('' is one empty word). COMP_CWORD is set to the last index. For "citra -j 2 c" that
        // gives four words and COMP_CWORD=3. After _citra runs, each COMPREPLY entry is printed on
        // its own line, sorted.
        const std::string line = "source '" + script + "'; COMP_WORDS=(" + words +
                                 "); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); _citra; "
                                 "printf '%s\\n' \"${COMPREPLY[@]}\" | sort";
        const ProcessOutput run = RunProcess({.program = bash, .args = {"-c", line}, .env = kPlainEnv});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // A completion must not print diagnostics, so standard error has to stay empty.
        EXPECT_EQ(run.err, "");
        std::vector<std::string> lines = AllLines(run.out);
        // With COMPREPLY empty, printf still prints its format once, giving a single empty line.
        // Removing empty lines turns that into no candidates.
        lines.erase(std::remove(lines.begin(), lines.end(), ""), lines.end());
        return lines;
    }

    // The fixture is created afresh for each test, so every test writes its scripts into its own
    // folder.
    ScratchDir dir_;
};

using Candidates = std::vector<std::string>;

// 'text, as a shell word starts; with `end` after it.
std::string Quoted(std::string_view text, std::string_view end) {
    // Only the opening quote is added, and quotes inside text are not escaped; the caller supplies
    // the end. Quoted("<dir>/pa", "'") gives "'<dir>/pa'", and Quoted("info", ":") gives "'info:".
    std::string out(1, '\'');
    out += text;
    out += end;
    return out;
}

TEST_F(Completion, BashOffersTheCommands) {
    EXPECT_EQ(Bash("citra ''"), (Candidates{"compare", "detect", "diff", "help", "histogram", "info", "measure",
                                            "report"}));
    // --json takes no value, so the next word is in command position. -j takes one, so the "2"
    // after it is skipped.
    EXPECT_EQ(Bash("citra --json d"), (Candidates{"detect", "diff"}));
    EXPECT_EQ(Bash("citra -j 2 c"), (Candidates{"compare"})) << "the value of -j is not the command";
    EXPECT_EQ(Bash("citra help m"), (Candidates{"measure"}));
}

TEST_F(Completion, BashOffersTheModesOfDiff) {
    EXPECT_EQ(Bash("citra diff a.png b.png --mode ''"), (Candidates{"abs", "heat", "lsb", "ssim"}));
    EXPECT_EQ(Bash("citra diff --mode h"), (Candidates{"heat"}));
    // One word "--mode=l" yields the whole word "--mode=lsb". In the next check bash has already
    // split it into "--mode", "=" and "s".
    EXPECT_EQ(Bash("citra diff --mode=l"), (Candidates{"--mode=lsb"}));
    EXPECT_EQ(Bash("citra diff --mode = s"), (Candidates{"ssim"})) << "'=' split off as bash does";
}

TEST_F(Completion, BashOffersOnlyTheOptionsTheCommandTakes) {
    EXPECT_EQ(Bash("citra diff --m"), (Candidates{"--mode"}));
    // The options offered are filtered by the command typed. Options of any command are offered
    // only while no command has been typed yet.
    EXPECT_EQ(Bash("citra info --p"), (Candidates{})) << "info takes neither --progress nor --pairs nor --plot";
    EXPECT_EQ(Bash("citra compare --p"), (Candidates{"--progress"}));
    EXPECT_EQ(Bash("citra measure --p"), (Candidates{"--pairs", "--progress"}));
    // Options are still offered after a file operand, and "--" itself is a candidate.
    EXPECT_EQ(Bash("citra histogram a.png --"), (Candidates{"--", "--bins", "--csv", "--help", "--json", "--plot",
                                                            "--version"}));
    EXPECT_EQ(Bash("citra --p"), (Candidates{"--pairs", "--plane", "--plot", "--progress"})) << "no command yet";
    // After "--", a word starting with a dash is a file name, so no option is offered.
    EXPECT_EQ(Bash("citra info -- --j"), (Candidates{})) << "after -- only files";
}

TEST_F(Completion, BashOffersFilesForFileValues) {
    std::ofstream(dir_.Path("pairs.csv")) << "a,b\n";
    // The quoted prefix stays one word even if the scratch path holds spaces. Bash removes the
    // quotes when it fills COMP_WORDS.
    const std::string prefix = Quoted(dir_.Path("pa"), "'");
    EXPECT_EQ(Bash("citra measure --pairs " + prefix), (Candidates{dir_.Path("pairs.csv")}));
    EXPECT_EQ(Bash("citra measure a b --summary=" + prefix), (Candidates{"--summary=" + dir_.Path("pairs.csv")}));
    EXPECT_EQ(Bash("citra info " + prefix), (Candidates{dir_.Path("pairs.csv")}));
    // The value of -j is a count, so no file names are offered for it.
    EXPECT_EQ(Bash("citra compare -j " + prefix), (Candidates{})) << "a count, not a file";
}

// Every command and every option name of the table is in the zsh function,
// and zsh reads it when installed (it is not part of every machine).
TEST_F(Completion, ZshListsEveryCommandAndOption) {
    const std::string zsh = help::ZshCompletion();
    // rfind with position 0 can only match at the start, so this tests that the script begins with
    // the #compdef line.
    EXPECT_EQ(zsh.rfind("#compdef citra\n", 0), 0u);
    for (const help::CommandHelp& command : help::Commands())
        EXPECT_NE(zsh.find(std::string("\n  ") + Quoted(command.name, ":")), std::string::npos) << command.name;
    for (const help::OptionHelp& option : help::Options())
        for (std::string_view name : help::OptionNames(option))
            EXPECT_NE(zsh.find(Quoted(name, ":")), std::string::npos) << name;
    for (std::string_view mode : help::DiffModeNames())
        EXPECT_NE(zsh.find(std::string(" ").append(mode)), std::string::npos) << mode;
    const std::string shell = Shell("zsh");
    // The skip comes after the text checks, so those checks still count on machines without zsh.
    if (shell.empty()) GTEST_SKIP() << "zsh is not installed: its syntax check of _citra is left out";
    const std::string script = dir_.Path("_citra");
    std::ofstream(script) << zsh;
    // zsh -n only reads and parses the script without running it. A zero status means the syntax
    // is accepted.
    const ProcessOutput run = RunProcess({.program = shell, .args = {"-n", script}, .env = kPlainEnv});
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

}  // namespace
