#pragma once
// Failures of one file or one pair end up in its result's error text, with
// their kind beside it for the callers that decide on it.
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "engine_texts.h"
#include "system/error.h"

struct Failure {
    std::string message;
    ErrorKind kind = ErrorKind::Decode;
    int errorNumber = 0;  // the system's error number of an input/output failure, else 0
};

// Runs the step and returns what it threw, with its kind.
template <typename Step>
std::optional<Failure> AttemptStep(Step&& step) {
    try {
        step();
        return std::nullopt;
    } catch (const CitraError& e) {
        return Failure{e.what(), e.Kind(), e.ErrorNumber()};
    } catch (const std::bad_alloc&) {
        return Failure{text::kOutOfMemory, ErrorKind::OutOfMemory};
    } catch (const std::exception& e) {
        return Failure{e.what(), ErrorKind::Decode};
    }
}

// Runs the step and returns the message of whatever it threw.
template <typename Step>
std::optional<std::string> Attempt(Step&& step) {
    std::optional<Failure> failure = AttemptStep(std::forward<Step>(step));
    if (!failure) return std::nullopt;
    return std::move(failure->message);
}

// The failure as a result keeps it: its error, errorKind and (where the
// result has one) errorNumber; no failure clears the error. True when
// there was one.
template <typename Result>
bool SetFailure(Result& result, std::optional<Failure> failure) {
    if (!failure) {
        result.error.reset();
        return false;
    }
    result.error = std::move(failure->message);
    result.errorKind = failure->kind;
    if constexpr (requires { result.errorNumber; }) result.errorNumber = failure->errorNumber;
    return true;
}

// The failure another result or listing holds, or none.
template <typename Holder>
std::optional<Failure> FailureOf(const Holder& holder) {
    if (!holder.error) return std::nullopt;
    Failure failure{*holder.error, holder.errorKind};
    if constexpr (requires { holder.errorNumber; }) failure.errorNumber = holder.errorNumber;
    return failure;
}
