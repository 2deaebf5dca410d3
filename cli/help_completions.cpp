/*
 * Builds the bash and zsh completion scripts from the option and command tables. Each script is a
 * fixed template whose @NAME@ placeholders Replaced fills in. A placeholder becomes either a shell
 * case pattern of names joined by |, a word list joined by spaces, or a whole block of case arms
 * listing each command's options. Option names come from OptionNames and value kinds from the
 * table, so an option added there reaches both scripts without any change to the templates.
 */
#include "help_completions.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "help_table.h"

namespace help {

namespace {

using Names = std::vector<std::string_view>;

// The separator goes only between names, so an empty list gives an empty string.
std::string Joined(const Names& names, std::string_view separator) {
    std::string out;
    for (std::string_view name : names) {
        if (!out.empty()) out += separator;
        out += name;
    }
    return out;
}

// The names of the options the predicate keeps, in the table's order.
Names NamesWhere(const std::function<bool(const OptionHelp&)>& keep) {
    Names names;
    for (const OptionHelp& option : Options())
        if (keep(option))
            for (std::string_view name : OptionNames(option)) names.push_back(name);
    return names;
}

// Options whose value is the next word ("-j 4"): the completion skips it.
Names SeparateValueNames() {
    // Summary is excluded because "--summary[=FILE]" takes its value only after =, so the word
    // that follows it must not be skipped as its value.
    return NamesWhere([](const OptionHelp& o) { return o.value != OptionValue::None && o.value != OptionValue::Summary; });
}

// Options whose value completes as a file name after =: the two path-like kinds and the optional
// file of --summary.
Names FileValueNames() {
    return NamesWhere([](const OptionHelp& o) {
        return o.value == OptionValue::Path || o.value == OptionValue::PlotFile || o.value == OptionValue::Summary;
    });
}

// Options whose next word is a file name.
Names SeparateFileNames() {
    // Unlike FileValueNames, this leaves --summary out, because a separate word after it is not
    // its value.
    return NamesWhere([](const OptionHelp& o) { return o.value == OptionValue::Path || o.value == OptionValue::PlotFile; });
}

Names ValueNames(OptionValue value) {
    return NamesWhere([value](const OptionHelp& o) { return o.value == value; });
}

Names CommandNames() {
    Names names;
    for (const CommandHelp& command : Commands()) names.push_back(command.name);
    return names;
}

// Each command's options; the last entry (any other word, or none yet)
// offers every option.
std::vector<std::pair<std::string_view, Names>> OptionsByCommand() {
    std::vector<std::pair<std::string_view, Names>> rows;
    for (const CommandHelp& command : Commands())
        if (command.command != Command::None)
            rows.emplace_back(command.name, NamesWhere([&](const OptionHelp& o) { return Takes(o, command.command); }));
    rows.emplace_back("*", NamesWhere([](const OptionHelp&) { return true; }));
    return rows;
}

// A text quoted for a shell's single quotes.
std::string Quoted(std::string_view text) {
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so each one closes the quote, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Replaces every occurrence of each key in turn; the search resumes after the inserted value, so a
// value that contains its own key is not replaced again.
std::string Replaced(std::string text, const std::vector<std::pair<std::string_view, std::string>>& values) {
    for (const auto& [key, value] : values)
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    return text;
}

// In this template, @SEPARATE@ lists options whose value is the next word, @MODE@ the mode option,
// @MODES@ the mode names, @FILES@ options taking a file, @OPTIONS@ the case arms per command, and
// @COMMANDS@ the command names.
constexpr std::string_view kBash = R"(# bash completion of citra, written from its option table at build time.
_citra() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev='' command='' operands='' option='' value='' prefix='' i word options
    (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}
    # The command: the first word that is neither an option nor its value
    # ("--mode=heat" may come as the three words --mode, = and heat); after
    # "--" every word is an operand.
    for (( i = 1; i < COMP_CWORD; i++ )); do
        word=${COMP_WORDS[i]}
        if [[ -n $operands || $word != -?* ]]; then
            [[ -z $command ]] && command=$word
            continue
        fi
        if [[ ${COMP_WORDS[i+1]} == = ]]; then
            (( i += 2 ))
            continue
        fi
        case $word in
            --) operands=1 ;;
            @SEPARATE@) (( i++ )) ;;
        esac
    done
    # An option's value being typed.
    if [[ -z $operands ]]; then
        if [[ $cur == --*=* ]]; then
            option=${cur%%=*} value=${cur#*=} prefix=${cur%%=*}=
        elif [[ $cur == = ]]; then
            option=$prev
        elif [[ $prev == = ]] && (( COMP_CWORD >= 2 )); then
            option=${COMP_WORDS[COMP_CWORD-2]} value=$cur
        else
            case $prev in @SEPARATE@) option=$prev value=$cur ;; esac
        fi
    fi
    if [[ -n $option ]]; then
        case $option in
            @MODE@) COMPREPLY=( $(compgen -P "$prefix" -W '@MODES@' -- "$value") ) ;;
            @FILES@) COMPREPLY=( $(compgen -P "$prefix" -f -- "$value") ) ;;
            *) COMPREPLY=() ;;
        esac
        return 0
    fi
    if [[ -z $operands && $cur == -* ]]; then
        case $command in
@OPTIONS@
        esac
        COMPREPLY=( $(compgen -W "$options" -- "$cur") )
        return 0
    fi
    if [[ -z $command || $command == help ]]; then
        COMPREPLY=( $(compgen -W '@COMMANDS@' -- "$cur") )
        return 0
    fi
    COMPREPLY=( $(compgen -f -- "$cur") )
}
complete -o filenames -F _citra citra
)";

// Unlike the bash template, a value typed after = is matched on $PREFIX against --name=* patterns,
// and compset strips the name before values or files are offered.
constexpr std::string_view kZsh = R"(#compdef citra
# zsh completion of citra, written from its option table at build time.
local -a commands options
local command='' operands='' word
integer i
commands=(
@COMMANDS@
)
for (( i = 2; i < CURRENT; i++ )); do
  word=${words[i]}
  if [[ -n $operands || $word != -?* ]]; then
    [[ -z $command ]] && command=$word
    continue
  fi
  case $word in
    (--) operands=1 ;;
    (@SEPARATE@) (( i++ )) ;;
  esac
done
if [[ -z $operands ]]; then
  case ${words[CURRENT-1]} in
    (@MODE@) compadd -- @MODES@; return ;;
    (@SEPARATE_FILES@) _files; return ;;
    (@SEPARATE@) _message 'a value'; return ;;
  esac
  case $PREFIX in
    (@MODE_EQUALS@) compset -P '*='; compadd -- @MODES@; return ;;
    (@FILES_EQUALS@) compset -P '*='; _files; return ;;
  esac
  if [[ $PREFIX == -* ]]; then
    case $command in
@OPTIONS@
    esac
    _describe -t options 'option' options
    return
  fi
fi
if [[ -z $command || $command == help ]]; then
  _describe -t commands 'command' commands
  return
fi
_files
)";

// "--mode=*|--plot=*": the long names as typed with their value attached.
std::string EqualsPatterns(const Names& names) {
    std::string out;
    for (std::string_view name : names) {
        // Only long names are kept, because only they take a value after =. The file options give
        // "--summary=*|--pairs=*|--output=*|--plot=*", with -o dropped.
        if (!name.starts_with("--")) continue;
        if (!out.empty()) out += '|';
        out += name;
        out += "=*";
    }
    return out;
}

std::string BashOptionCases() {
    std::string out;
    for (const auto& [command, names] : OptionsByCommand())
        out += "            " + std::string(command) + ") options=" + Quoted(Joined(names, " ")) + " ;;\n";
    // Drops the final line break, because the template's own line break after @OPTIONS@ already
    // ends the block.
    out.pop_back();
    return out;
}

// "name:summary" as _describe takes it.
std::string ZshDescribed(std::string_view name, std::string_view summary) {
    return Quoted(std::string(name) + ":" + std::string(summary));
}

std::string ZshOptionCases() {
    std::string out;
    for (const auto& [command, names] : OptionsByCommand()) {
        out += "      (" + std::string(command) + ") options=(";
        for (std::string_view name : names) {
            // Each name of the row is looked up again among the options to fetch its summary, so
            // both names of "-j N, --jobs N" appear, each with the same summary.
            for (const OptionHelp& option : Options()) {
                const Names optionNames = OptionNames(option);
                if (std::find(optionNames.begin(), optionNames.end(), name) != optionNames.end())
                    out += "\n        " + ZshDescribed(name, option.summary);
            }
        }
        out += "\n      ) ;;\n";
    }
    out.pop_back();
    return out;
}

std::string ZshCommands() {
    std::string out;
    for (const CommandHelp& command : Commands()) out += "  " + ZshDescribed(command.name, command.summary) + "\n";
    out.pop_back();
    return out;
}

}  // namespace

std::string BashCompletion() {
    // Patterns are joined with | for case arms, and the mode and command names with spaces for
    // compgen -W.
    return Replaced(std::string(kBash), {{"@SEPARATE@", Joined(SeparateValueNames(), "|")},
                                         {"@MODE@", Joined(ValueNames(OptionValue::Mode), "|")},
                                         {"@MODES@", Joined(DiffModeNames(), " ")},
                                         {"@FILES@", Joined(FileValueNames(), "|")},
                                         {"@OPTIONS@", BashOptionCases()},
                                         {"@COMMANDS@", Joined(CommandNames(), " ")}});
}

std::string ZshCompletion() {
    // The zsh command list carries each command's summary for _describe, where the bash script
    // takes bare names.
    return Replaced(std::string(kZsh), {{"@SEPARATE@", Joined(SeparateValueNames(), "|")},
                                        {"@MODE_EQUALS@", EqualsPatterns(ValueNames(OptionValue::Mode))},
                                        {"@FILES_EQUALS@", EqualsPatterns(FileValueNames())},
                                        {"@MODE@", Joined(ValueNames(OptionValue::Mode), "|")},
                                        {"@MODES@", Joined(DiffModeNames(), " ")},
                                        {"@SEPARATE_FILES@", Joined(SeparateFileNames(), "|")},
                                        {"@OPTIONS@", ZshOptionCases()},
                                        {"@COMMANDS@", ZshCommands()}});
}

}  // namespace help
