#pragma once
// The one table of citra's commands and options: each command and each
// option written once, with its forms, summary, description and examples,
// and for an option its names, its value and the commands that take it.
// The parser (options.cpp) reads its options from it; the short help
// (citra --help), each command's help (citra help COMMAND) and the manual
// page citra(1) are rendered from it (help.h), the shell completions too
// (help_completions.h).
//
// Texts are paragraphs separated by an empty line ("\n\n"). A paragraph
// whose lines all start with two spaces is shown as written (JSON keys,
// CSV headers); a paragraph starting with "- " is a list item; any other
// paragraph is filled to the width of the output. "{extensions}" stands
// for the extensions of the decoded formats of the format table.
#include <string_view>
#include <vector>


#include "options.h"

namespace help {

// An example: the command line as typed in a shell (from "citra "), what
// it does, and its exit status.
struct Example {
    std::string_view line;
    std::string_view says;
    int exitStatus = 0;
};

struct CommandHelp {
    Command command;                       // Command::None for "help"
    std::string_view name;
    std::vector<std::string_view> forms;  // after "citra ", one per synopsis line
    std::string_view summary;             // one line, for the command list
    std::string_view description;
    std::vector<std::string_view> topics;  // names of the topics shown with it
    std::vector<Example> examples;
};

// What an option is to the parser.
enum class OptionId {
    Json, Csv, Jobs, Progress, NoProgress, Shard, Summary, Ssim, NoSsim, Detect, Pairs,
    Output, Mode, Gain, Plane, Plot, Bins, Help, Version, EndOfOptions
};

// The value an option takes, and what it accepts. A value is given as
// "NAME VALUE" or "--NAME=VALUE"; Summary's file only as "--summary=FILE".
enum class OptionValue {
    None,      // a flag
    Jobs,      // 1 to kMaxJobs; also -jN
    Shard,     // K/N with 1 <= K <= N <= kMaxShards
    Path,      // a file name, not empty
    Summary,   // none, or "=FILE"
    PlotFile,  // a file name ending in .svg or .png
    Mode,      // a diff mode: DiffModeNames()
    Gain,      // a positive finite number
    Plane,     // 0 to 15
    Bins,      // 1 to 65536
};

// An option, the one place that says what it is: its names (the words of
// `flags` that start with '-': "-j N, --jobs N" is -j and --jobs), its
// value, its help, and the commands that take it. The parser, the help,
// the manual page and the shell completions are all made from it.
struct OptionHelp {
    OptionId id;
    OptionValue value;
    std::string_view flags;    // as shown: "-j N, --jobs N"
    std::string_view summary;  // one line
    std::string_view description;
    std::vector<Command> commands;  // the commands that take it; empty: every one
    bool common = false;            // listed in the short help
};

// A section of the manual that more than one command refers to.
struct Topic {
    std::string_view name;  // the heading: "JSON OUTPUT"
    std::string_view text;
};

const std::vector<CommandHelp>& Commands();
const std::vector<OptionHelp>& Options();
const std::vector<Topic>& Topics();

// The option of the table with this id (every id has one).
const OptionHelp& OptionOf(OptionId id);
// The names an option is typed as: "-j", "--jobs".
std::vector<std::string_view> OptionNames(const OptionHelp& option);
// Whether `command` takes the option; every command takes one that lists
// none, and Command::None (no command yet) takes every option.
bool Takes(const OptionHelp& option, Command command);
// The name of a command as typed ("info"), "" for Command::None.
std::string_view CommandName(Command command);
// The values of --mode, as typed.
std::vector<std::string_view> DiffModeNames();

// One line under the program's name, and the text after the command list.
std::string_view Tagline();
std::string_view Description();
std::string_view ExitStatus();
// Where the decimal separator of the text output comes from.
std::string_view Environment();

}  // namespace help
