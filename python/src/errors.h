#pragma once
// The module's exceptions: citra.Error and its subclasses, raised from C++
// with the core's message, decoded as Python decodes file names. Each
// failure is raised as a class that is also the built-in exception of its
// kind: FileNotFoundError or OSError for a file that cannot be opened or
// read, ValueError for a file or pair refused or whose content is bad or
// cut short, MemoryError when memory ran out.
#include <stdexcept>
#include <string>

#include <pybind11/pybind11.h>

#include "system/error.h"

namespace citra_py {

// A failure with its kind and, for input/output, the system's error number.
struct KindedFailure : std::runtime_error {
    KindedFailure(const std::string& message, ErrorKind kind, int errorNumber = 0)
        : std::runtime_error(message), kind(kind), errorNumber(errorNumber) {}
    ErrorKind kind;
    int errorNumber;
};

// A file that cannot be read or decoded.
struct ReadFailure : KindedFailure {
    explicit ReadFailure(const CitraError& e) : KindedFailure(e.what(), e.Kind(), e.ErrorNumber()) {}
    ReadFailure(const std::string& message, ErrorKind kind, int errorNumber = 0)
        : KindedFailure(message, kind, errorNumber) {}
};

// A pair that gives no result: refused (sizes, channels, depth differ) or
// too small for what was asked.
struct PairFailure : KindedFailure {
    explicit PairFailure(const std::string& refusal) : KindedFailure(refusal, ErrorKind::Refused) {}
    explicit PairFailure(const CitraError& e) : KindedFailure(e.what(), e.Kind(), e.ErrorNumber()) {}
};

// Which of citra's classes an exception derives from.
enum class ErrorFamily { Error, Read, Pair };

// Defines citra.Error, citra.ReadError and citra.PairError, and their
// subclasses for each kind, in the module and turns the failures above
// into them.
void RegisterErrors(pybind11::module_& module);

// The exception (not raised) of that family for a failure of that kind:
// its message the text, `kind` the name JSON gives the kind, and `errno`
// the error number where the system gave one.
pybind11::object NewError(ErrorFamily family, const std::string& message, ErrorKind kind, int errorNumber);

// The text as a str, bytes that are not UTF-8 kept as surrogates (as
// os.fsdecode does), so a file name in a message is never lost.
pybind11::str FsText(const std::string& bytes);

}  // namespace citra_py
