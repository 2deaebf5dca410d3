/*
 * Runs the diff command. The output is opened as a pending file before anything is decoded. The
 * two inputs are then turned into a difference picture, and its PNG bytes stream into that file
 * through a callback. The file is committed only when the picture is complete and no interrupt
 * came in. A JSON object or a text line then reports the mode, size and scale. A failure of the
 * pair goes to standard output in the same format, while failures of the output file itself go to
 * standard error.
 */
#include "diff_command.h"

#include <new>
#include <optional>

#include "measures/bitmap_ssim.h"
#include "decoded_pairs.h"
#include "drawing/diff_png.h"
#include "drawing/difference_maps.h"
#include "system/error.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "json.h"
#include "pair_plan.h"
#include "measures/ssim.h"
#include "drawing/png_writer.h"
#include "diff_pair.h"
#include "texts.h"
#include "whole_file.h"

namespace {

// Maps the parsed options onto the diff settings: a mode name that is absent or not recognised
// falls back to abs, and a missing plane falls back to 0.
DiffOptions DiffOptionsOf(const Options& options) {
    DiffOptions diff;
    diff.mode = DiffModeFromName(options.mode).value_or(DiffMode::Abs);
    diff.gain = options.gain;
    diff.plane = options.plane.value_or(0);
    diff.threads = options.jobs;
    return diff;
}

void WriteDone(const Options& options, const DiffMap& map, const DiffOptions& diff, std::ostream& out) {
    // Only abs and heat multiply the difference by a gain, so only they report gain, scale maximum
    // and largest difference; lsb reports its plane instead, and ssim reports neither.
    const bool scaled = diff.mode == DiffMode::Abs || diff.mode == DiffMode::Heat;
    if (options.format == OutputFormat::Json) {
        JsonObject line;
        line.String(text::kKeyOriginal, options.files[0])
            .String(text::kKeyManipulated, options.files[1])
            .String(text::kKeyOutput, options.output)
            .String(text::kKeyMode, DiffModeName(diff.mode))
            .Integer(text::kKeyWidth, map.image.width)
            .Integer(text::kKeyHeight, map.image.height);
        if (scaled) {
            line.Number(text::kKeyGain, map.gain).Number(text::kKeyScaleMax, map.scaleMax).Number(text::kKeyLargest,
                                                                                                   map.largest);
        }
        if (diff.mode == DiffMode::Lsb) line.Integer(text::kKeyPlane, diff.plane);
        out << line.Close() << '\n';
        return;
    }
    out << text::DiffWritten(options.output, DiffModeName(diff.mode), map.image.width, map.image.height);
    if (scaled) out << text::DiffScale(map.scaleMax, map.largest, map.gain);
    if (diff.mode == DiffMode::Lsb) out << text::DiffPlane(diff.plane);
    out << '\n';
}

// Reports a failed pair in the output's format; the JSON object names both inputs so that a reader
// can match the failure to its command line.
void WriteFailure(const Options& options, const std::string& message, ErrorKind kind, std::ostream& out) {
    if (options.format == OutputFormat::Json) {
        JsonObject line;
        line.String(text::kKeyOriginal, options.files[0])
            .String(text::kKeyManipulated, options.files[1])
            .String(text::kKeyError, message)
            .String(text::kKeyErrorKind, text::ErrorKindName(kind));
        out << line.Close() << '\n';
        return;
    }
    out << text::kErrorCell << message << '\n';
}

}  // namespace

int RunDiff(const Options& options, std::ostream& out, std::ostream& err) {
    // The output's place is tried before any work.
    PendingFile file(options.output);
    if (const auto reason = file.Open()) {
        err << text::CannotWriteFile(options.output, *reason) << std::flush;
        return kExitFailure;
    }
    const InterruptFlag interrupt;
    const DiffOptions diff = DiffOptionsOf(options);
    std::optional<DiffMap> map;
    std::optional<std::string> writeError;
    try {
        map = DiffFilePair(
            options.files[0], options.files[1], diff,
            [&](const uint8_t* bytes, size_t count) {
                // Each chunk of encoded PNG is appended as soon as it is produced; a failed write
                // is remembered here and signalled to the producer by returning false.
                writeError = file.Append(bytes, count);
                return !writeError;
            },
            &interrupt.Raised());
    } catch (const CitraError& error) {
        // When the output could not be written, that reason is reported on standard error instead
        // of the exception's message, the same way as the other output-file failures.
        if (writeError) {
            err << text::CannotWriteFile(options.output, *writeError) << std::flush;
            return kExitFailure;
        }
        WriteFailure(options, error.what(), error.Kind(), out);
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as a failed pair of kind OutOfMemory, in the same
        // format as any other failure.
        WriteFailure(options, text::kOutOfMemory, ErrorKind::OutOfMemory, out);
        return kExitFailure;
    }
    // An interrupted or unfinished run returns the interrupt's exit status without calling Commit,
    // so the pending output is never made final.
    if (!map || interrupt.Raised().load()) return interrupt.ExitCode();
    // The result line is written only after Commit succeeds, so no success is reported for an
    // output that could not be committed.
    if (const auto reason = file.Commit()) {
        err << text::CannotWriteFile(options.output, *reason) << std::flush;
        return kExitFailure;
    }
    WriteDone(options, *map, diff, out);
    return kExitSuccess;
}
