// Writes citra's shell completions from the option table: run by the build
// (cli/CMakeLists.txt), installed into share/bash-completion/completions/citra
// and share/zsh/site-functions/_citra.
// Usage: citra_completions bash|zsh OUT
#include <fstream>
#include <iostream>
#include <string_view>

#include "help_completions.h"

int main(int argc, char** argv) {
    const std::string_view shell = argc == 3 ? argv[1] : "";
    if (shell != "bash" && shell != "zsh") {
        std::cerr << "usage: citra_completions bash|zsh OUT\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << (shell == "bash" ? help::BashCompletion() : help::ZshCompletion());
    out.close();
    if (!out) {
        std::cerr << "citra_completions: cannot write '" << argv[2] << "'\n";
        return 1;
    }
    return 0;
}
