#pragma once
// citra's shell completions, written from the option table of help_table.h
// (cli/completions/citra_completions.cpp writes them at build time): the
// commands, the options each command takes, and the values of an option.
#include <string>

namespace help {

// A bash script defining _citra and `complete -F _citra citra`
// (share/bash-completion/completions/citra).
std::string BashCompletion();
// A zsh completion function for the fpath (share/zsh/site-functions/_citra).
std::string ZshCompletion();

}  // namespace help
