#pragma once
// The one error type the core raises. Its message is the exact text shown
// to the user (loader messages in English, command refusals in Indonesian);
// its kind is what callers decide on, never the text.
#include <stdexcept>
#include <string>

enum class ErrorKind {
    Decode,       // the file's content is not a picture this reader takes
    InputOutput,  // the file cannot be opened, listed or read
    Refused,      // readable, but not taken: a depth, size or limit refused
    OutOfMemory,  // memory ran out (or a block beyond the readers' limit)
    CutShort,     // the file ends before the data it declares
    Listing,      // no single file to read: a file without partner, a name
                  // several files share, a folder without images, a bad
                  // line of a pairs file
};

class CitraError : public std::runtime_error {
public:
    explicit CitraError(const std::string& message, ErrorKind kind = ErrorKind::Decode, int errorNumber = 0)
        : std::runtime_error(message), kind_(kind), errorNumber_(errorNumber) {}
    ErrorKind Kind() const { return kind_; }
    // The system's error number behind an input/output failure (ENOENT for
    // a missing file), 0 when there is none.
    int ErrorNumber() const { return errorNumber_; }

private:
    ErrorKind kind_;
    int errorNumber_;
};
