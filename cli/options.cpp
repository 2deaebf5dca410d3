/*
 * Turns the command line into Options, driven by the help table. FindOption matches each argument
 * against the names of help::Options; the value is checked by a small parser and stored, and flags
 * are set. After all arguments are read, CommandChecks tests how the options combine. Then either
 * the help or version request wins over every error, or operand counts and options the command
 * does not take are checked. Fail keeps only the first message, so the order of the checks decides
 * which error is reported.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "drawing/difference_maps.h"
#include "help_table.h"
#include "texts.h"

namespace {

using help::OptionHelp;
using help::OptionId;
using help::OptionValue;

// The help table's entry for "help" has Command::None and is skipped, so "help" never names a
// command here; Operand handles it first.
std::optional<Command> CommandNamed(const std::string& name) {
    for (const help::CommandHelp& entry : help::Commands())
        if (entry.command != Command::None && entry.name == name) return entry.command;
    return std::nullopt;
}

// The operand rule of each command, or none when the count fits. For example, "histogram a b
// --plot p.svg" passes, the same with --csv is refused, and measure or detect with --pairs takes
// no operand at all.
std::optional<std::string> CheckOperandCount(const Options& options) {
    const size_t count = options.files.size();
    switch (options.command) {
    case Command::None:
        return text::kNoCommand;
    case Command::Info:
        if (count < 1) return text::kInfoNeedsFile;
        break;
    case Command::Histogram:
        if (count == 2 && !options.plot.empty()) {
            if (options.format == OutputFormat::Csv) return text::kCsvTakesOneFile;
            break;
        }
        if (count != 1) return options.plot.empty() ? text::kHistogramNeedsFile : text::kPlotNeedsOneOrTwo;
        break;
    case Command::Compare:
        if (count < 2) return text::kCompareNeedsTwo;
        break;
    case Command::Diff:
        if (count != 2) return text::kDiffNeedsTwo;
        if (options.output.empty()) return text::kDiffNeedsOutput;
        break;
    case Command::Report:
        if (count < 2) return text::kReportNeedsTwo;
        if (options.output.empty()) return text::kReportNeedsOutput;
        break;
    case Command::Measure:
        if (!options.pairsFile.empty()) {
            if (count != 0) return text::kPairsTakeNoOperand;
        } else if (count < 2) {
            return text::kMeasureNeedsTwo;
        }
        break;
    case Command::Detect:
        if (!options.pairsFile.empty()) {
            if (count != 0) return text::kDetectPairsTakeNoOperand;
        } else if (count < 1) {
            return text::kDetectNeedsFile;
        }
        break;
    }
    return std::nullopt;
}

// A decimal number of 1 to `digits` digits without sign.
std::optional<unsigned> SmallNumber(std::string_view text, size_t digits = 7) {
    // No sign, no spaces and at most `digits` digits, so the value cannot overflow an unsigned;
    // "042" gives 42, and "" or "+4" give none.
    if (text.empty() || text.size() > digits) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// A --jobs value: a decimal number from 1 to kMaxJobs.
std::optional<unsigned> JobCount(const std::string& text) {
    // At most four digits, and "0" is rejected by the lower bound.
    const auto value = SmallNumber(text, 4);
    if (!value || *value < 1 || *value > kMaxJobs) return std::nullopt;
    return value;
}

// A --shard value K/N with 1 <= K <= N <= kMaxShards.
std::optional<Shard> ShardNamed(const std::string& text) {
    // Split at the first slash: "3/8" gives shard 3 of 8; "2/1" and "0/4" are refused, and "1/2/3"
    // fails because "2/3" is not all digits.
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const auto index = SmallNumber(std::string_view(text).substr(0, slash));
    const auto count = SmallNumber(std::string_view(text).substr(slash + 1));
    if (!index || !count || *index < 1 || *index > *count || *count > kMaxShards) return std::nullopt;
    return Shard{*index, *count};
}

// A --gain value: a positive finite decimal number.
std::optional<double> Gain(const std::string& text) {
    // The character filter keeps out words such as "inf" and "nan" that from_chars would otherwise
    // read. "1e3" gives 1000; "0", "-1" and "1e400", which is out of range, are refused.
    if (text.empty() || text.size() > 32) return std::nullopt;
    for (char c : text)
        if ((c < '0' || c > '9') && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !(value > 0) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A --bins value: 1 to 65536 (what a file allows is checked against it).
std::optional<uint32_t> Bins(const std::string& text) {
    const auto value = SmallNumber(text);
    // "0" and "65537" are refused; whether a file allows that many bins is decided elsewhere.
    if (!value || *value < 1 || *value > 65536) return std::nullopt;
    return *value;
}

// A --plane value: 0 to 15.
std::optional<int> Plane(const std::string& text) {
    // Two digits at most, so "015" is refused even though its value is in range.
    const auto value = SmallNumber(text, 2);
    if (!value || *value > 15) return std::nullopt;
    return static_cast<int>(*value);
}

// An option as found on the command line: the table's entry, the name it
// was typed as, and its value when one came with it ("--jobs=4", "-j4").
struct Typed {
    const OptionHelp* option = nullptr;
    std::string_view name;
    std::optional<std::string> value;
};

// The option `arg` names, or none.
Typed FindOption(const std::string& arg) {
    // The first entry in table order wins. An exact name takes its value from the next argument.
    // An option that takes a value also matches "--name=VALUE", and -j also matches with its
    // digits attached: "--jobs=4" and "-j4" both give "4", and "-jx" matches nothing.
    for (const OptionHelp& option : help::Options()) {
        for (std::string_view name : help::OptionNames(option)) {
            if (arg == name) return {&option, name, std::nullopt};
            // A flag never takes an attached value, so "--json=1" is an unknown option.
            if (option.value == OptionValue::None || !arg.starts_with(name) || arg.size() == name.size()) continue;
            const char next = arg[name.size()];
            if (name.starts_with("--") && next == '=') return {&option, name, arg.substr(name.size() + 1)};
            // -jN: the short form of a count, its digits attached.
            if (option.value == OptionValue::Jobs && !name.starts_with("--") && next >= '0' && next <= '9')
                return {&option, name, arg.substr(name.size())};
        }
    }
    return {};
}

// The message for an option given without its value.
std::string MissingValue(OptionValue value, const std::string& arg) {
    // Numeric options, the shard and --summary have their own messages; every other option gets
    // the generic one.
    switch (value) {
    case OptionValue::Jobs:
    case OptionValue::Gain:
    case OptionValue::Plane:
    case OptionValue::Bins: return text::NeedsNumber(arg);
    case OptionValue::Shard: return text::NeedsShard(arg);
    case OptionValue::Summary: return text::kSummaryNeedsFile;
    case OptionValue::None:
    case OptionValue::Path:
    case OptionValue::PlotFile:
    case OptionValue::Mode: break;
    }
    return text::NeedsValue(arg);
}

// A value checked against its option's range and stored; the message when
// it is out of it.
std::optional<std::string> StoreValue(OptionId id, const std::string& value, Options& options) {
    // An option that fails its check still overwrites the earlier value of that option with none,
    // for shard, gain, plane and bins; a valid --mode value is kept as typed.
    switch (id) {
    case OptionId::Jobs: {
        const auto jobs = JobCount(value);
        if (!jobs) return text::BadJobCount(value, kMaxJobs);
        options.jobs = *jobs;
        break;
    }
    case OptionId::Shard:
        options.shard = ShardNamed(value);
        if (!options.shard) return text::BadShard(value);
        break;
    case OptionId::Gain:
        options.gain = Gain(value);
        if (!options.gain) return text::BadGain(value);
        break;
    case OptionId::Plane:
        options.plane = Plane(value);
        if (!options.plane) return text::BadPlane(value);
        break;
    case OptionId::Bins:
        options.bins = Bins(value);
        if (!options.bins) return text::BadBins(value);
        break;
    case OptionId::Mode:
        if (!DiffModeFromName(value)) return text::BadMode(value);
        options.mode = value;
        break;
    case OptionId::Plot:
        if (!text::IsPlotFile(value)) return text::BadPlotFile(value);
        options.plot = value;
        break;
    case OptionId::Output: options.output = value; break;
    case OptionId::Pairs: options.pairsFile = value; break;
    case OptionId::Summary:
        // Reached only with "--summary=FILE"; a bare --summary goes to StoreFlag.
        options.summary = true;
        options.summaryFile = value;
        break;
    default: break;  // a flag: StoreFlag
    }
    return std::nullopt;
}

// A flag: what it turns on.
void StoreFlag(OptionId id, Options& options) {
    switch (id) {
    case OptionId::Help: options.help = true; break;
    case OptionId::Version: options.version = true; break;
    case OptionId::Progress: options.progress = ProgressMode::On; break;
    case OptionId::NoProgress: options.progress = ProgressMode::Off; break;
    case OptionId::Summary: options.summary = true; break;
    case OptionId::Ssim: options.ssim = true; break;
    case OptionId::NoSsim: options.noSsim = true; break;
    case OptionId::Detect: options.detect = true; break;
    default: break;  // --json and --csv make the format once all are read
    }
}

// Built for a single Parse: Parse moves its result out.
class Parser {
public:
    explicit Parser(std::span<const std::string> args) : args_(args) {}
    ParsedArguments Parse();

private:
    void Fail(std::string message) {
        // Only the first message is kept; later failures are ignored.
        if (!result_.usageError) result_.usageError = std::move(message);
    }
    bool Given(OptionId id) const {
        for (const Typed& typed : given_)
            if (typed.option->id == id) return true;
        return false;
    }
    void Argument(size_t& i);
    void Option(size_t& i);
    void Operand(const std::string& arg);
    void Refuse(OptionId id, const std::string& message);
    void CommandChecks();
    void DiffChecks();
    void RefuseUntaken();
    void HelpCommand();

    std::span<const std::string> args_;
    ParsedArguments result_;
    // Declared after result_, so it refers to a member that is already constructed.
    Options& options_ = result_.options;
    std::vector<Typed> given_;  // in the order typed
    bool operandsOnly_ = false;
    bool commandSeen_ = false;
    bool helpCommand_ = false;  // "help [COMMAND]"
};

void Parser::Argument(size_t& i) {
    const std::string& arg = args_[i];
    // A lone "-" is an operand, and after "--" every argument is one.
    if (!operandsOnly_ && arg.size() > 1 && arg[0] == '-') Option(i);
    else Operand(arg);
}

void Parser::Option(size_t& i) {
    const std::string& arg = args_[i];
    Typed typed = FindOption(arg);
    // An unknown option is recorded as the error, but parsing goes on so that a later --help can
    // still win.
    if (!typed.option) return Fail(text::UnknownOption(arg));
    const OptionHelp& option = *typed.option;
    if (option.id == OptionId::EndOfOptions) {
        operandsOnly_ = true;
        return;
    }
    // Recorded before its value is checked, so Refuse and RefuseUntaken still see an option whose
    // value was bad.
    given_.push_back(typed);
    // --summary without "=FILE" is a flag and never takes the next argument as its file.
    if (option.value == OptionValue::None || (option.value == OptionValue::Summary && !typed.value))
        return StoreFlag(option.id, options_);
    // The next argument is taken even when it starts with '-': "-o -x" writes to "-x".
    if (!typed.value && option.value != OptionValue::Summary && i + 1 < args_.size()) typed.value = args_[++i];
    // An empty name or mode counts as missing; an empty number already fails in its own parser.
    const bool emptyIsMissing = option.value == OptionValue::Path || option.value == OptionValue::PlotFile ||
                                option.value == OptionValue::Mode || option.value == OptionValue::Summary;
    if (!typed.value || (emptyIsMissing && typed.value->empty())) {
        // A "--summary=" with an empty file still turns the summary on, as well as reporting the
        // missing file.
        if (option.value == OptionValue::Summary) options_.summary = true;
        return Fail(MissingValue(option.value, arg));
    }
    if (auto error = StoreValue(option.id, *typed.value, options_)) Fail(std::move(*error));
}

void Parser::Operand(const std::string& arg) {
    // The first operand names the command, and every later one is a file; options may come before
    // or between them.
    if (commandSeen_) {
        options_.files.push_back(arg);
        return;
    }
    commandSeen_ = true;
    if (arg == text::kHelpCommand) helpCommand_ = true;
    else if (const auto command = CommandNamed(arg)) options_.command = *command;
    else Fail(text::UnknownCommand(arg));
}

// An option the command does not take, with the message it has always had.
void Parser::Refuse(OptionId id, const std::string& message) {
    // Refused only when the option was typed and the command does not take it.
    if (Given(id) && !help::Takes(help::OptionOf(id), options_.command)) Fail(message);
}

// What the options say together, in the order these errors were always
// checked: the first one found is the one reported.
void Parser::CommandChecks() {
    // Both --json and --csv is an error; the format is then left as JSON.
    const bool json = Given(OptionId::Json), csv = Given(OptionId::Csv);
    if (json && csv) Fail(text::kJsonAndCsv);
    options_.format = json ? OutputFormat::Json : csv ? OutputFormat::Csv : OutputFormat::Text;
    if (options_.command == Command::Report && (json || csv)) Fail(text::kReportIsHtml);
    Refuse(OptionId::Csv, text::kCsvOnlyForCompareAndHistogram);
    Refuse(OptionId::Plot, text::OnlyForHistogram("--plot"));
    Refuse(OptionId::Bins, text::OnlyForHistogram("--bins"));
    // --bins has no effect on the histogram's plain output, so it needs --csv or --plot.
    if (options_.command == Command::Histogram && options_.bins && options_.plot.empty() && !csv)
        Fail(text::kBinsNeedCsvOrPlot);
    Refuse(OptionId::Shard, text::kShardOnlyForCompare);
    Refuse(OptionId::Summary, text::kSummaryOnlyForCompare);
    Refuse(OptionId::Ssim, text::kSsimOnlyForCompare);
    Refuse(OptionId::NoSsim, text::kNoSsimOnlyForMeasure);
    Refuse(OptionId::Detect, text::kDetectOnlyForMeasure);
    Refuse(OptionId::Pairs, text::kPairsOnlyForMeasure);
    Refuse(OptionId::Output, text::OnlyForDiffAndReport("-o"));
    Refuse(OptionId::Gain, text::OnlyForDiff("--gain"));
    Refuse(OptionId::Plane, text::OnlyForDiff("--plane"));
    Refuse(OptionId::Mode, text::OnlyForDiff("--mode"));
    DiffChecks();
}

void Parser::DiffChecks() {
    if (options_.command != Command::Diff) return;
    // --gain goes only with the abs or heat modes and --plane only with lsb, compared against the
    // mode as typed.
    if (options_.gain && options_.mode != "abs" && options_.mode != "heat") Fail(text::kGainOnlyForAbsHeat);
    if (options_.plane && options_.mode != "lsb") Fail(text::kPlaneOnlyForLsb);
}

// Every other option the command does not take (-j, --progress and
// --no-progress of a command that would ignore them), in the order typed,
// after every error found before the table said which command takes what.
void Parser::RefuseUntaken() {
    // With no command, Takes is true for every option, so nothing is refused here.
    for (const Typed& typed : given_)
        if (!help::Takes(*typed.option, options_.command))
            Fail(text::NotAnOptionOf(std::string(typed.name), std::string(help::CommandName(options_.command))));
}

// "citra help [COMMAND]": the help asked for, whatever the options say;
// an operand that names no command is a usage error.
void Parser::HelpCommand() {
    // "help" discards every error found so far, unknown options included.
    result_.usageError.reset();
    options_.help = true;
    options_.command = Command::None;
    if (options_.files.size() > 1) {
        result_.usageError = text::kHelpTakesOneCommand;
    } else if (options_.files.size() == 1) {
        const std::string& name = options_.files.front();
        // "citra help help" is accepted and names the help command's own page.
        if (CommandNamed(name) || name == text::kHelpCommand) options_.helpTopic = name;
        else result_.usageError = text::UnknownCommand(name);
    }
    // An error turns the help back off, so the caller reports the error instead.
    if (result_.usageError) options_.help = false;
    options_.files.clear();
}

ParsedArguments Parser::Parse() {
    for (size_t i = 0; i < args_.size(); ++i) Argument(i);
    CommandChecks();
    // The help command comes first. Otherwise --help or --version drop any error. Otherwise the
    // operand count is checked and stored directly, and since Fail keeps the first message, an
    // operand error is reported ahead of any untaken option.
    if (helpCommand_) {
        HelpCommand();
    } else if (options_.help || options_.version) {
        result_.usageError.reset();
        // "citra info --help" shows the help of info, as if "citra help info" had been typed.
        if (options_.help && options_.command != Command::None)
            options_.helpTopic = help::CommandName(options_.command);
    } else if (!result_.usageError) {
        result_.usageError = CheckOperandCount(options_);
        RefuseUntaken();
    }
    return std::move(result_);
}

}  // namespace

// A new Parser for each call, since Parse moves its result out.
ParsedArguments ParseArguments(std::span<const std::string> args) { return Parser(args).Parse(); }
