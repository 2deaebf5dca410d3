/*
 * Holds the help table that the help text, the manual page and the shell completions are all
 * rendered from. It provides the tagline, the description, the exit statuses and the environment
 * text. Each command gets one entry: its synopsis forms, a summary, a description, the names of
 * the topics appended to its help, and examples. The option table gives each option an id, a value
 * kind, the commands it applies to and a common flag, and the manual's topics follow. Each table
 * is built once, on first use, in a function-local static, and its order is the listing order
 * everywhere it is shown.
 */
#include "help_table.h"

#include <algorithm>

#include "drawing/difference_maps.h"

namespace help {

namespace {

// Short aliases for the commands, used both in the command entries and in the lists of commands
// that each option applies to.
constexpr Command kInfo = Command::Info;
constexpr Command kHistogram = Command::Histogram;
constexpr Command kCompare = Command::Compare;
constexpr Command kDiff = Command::Diff;
constexpr Command kReport = Command::Report;
constexpr Command kMeasure = Command::Measure;
constexpr Command kDetect = Command::Detect;

}  // namespace

// Written in lower case without a final stop: the short help puts "citra: " before it and ". "
// after it, and the manual writes it after the name in its NAME section.
std::string_view Tagline() { return "how far a manipulated image has drifted from its original"; }

// Two paragraphs separated by a blank line. The {extensions} placeholder is replaced by the image
// extension list wherever the text is shown, so the list is never written out by hand here.
std::string_view Description() {
    return "Reads image files and reports on them with the same numbers as the desktop program "
           "Analisis Kualitas Citra, and with the metrics of the field. Every command reads every "
           "format of the format table, chosen by the extension in any letter case: {extensions}.\n\n"
           "Options may stand before or after the operands; a file or pair that fails is reported "
           "in its place and the others are still processed.";
}

// Shown as one filled line after "Exit status: " at the end of every help text, and as its own
// section in the manual. The signal statuses are 128 plus the signal's number, as compare's
// description states.
std::string_view ExitStatus() {
    return "0 when all succeeded, 1 when anything failed, 2 for a usage error, 130 when stopped by "
           "Ctrl+C (SIGINT), 143 by SIGTERM, 129 by SIGHUP.";
}

// Used only by the manual page's ENVIRONMENT section.
std::string_view Environment() {
    return "LC_ALL, LC_NUMERIC and LANG, in that order, give the decimal separator of the text "
           "output (LANG=id_ID.UTF-8 writes 0,000 and 108,131): from the installed locale when "
           "there is one, else from a table built out of the C library's locale sources. JSON and "
           "CSV always use a full stop.";
}

namespace {

// The entry's fields, in order: the command, its name as typed, its synopsis forms, a lower-case
// summary without a final stop, the description, the names of the topics appended to its help, and
// examples. An example is a command line, what it shows, and an optional exit status.
CommandHelp InfoCommand() {
    // The third example carries exit status 1, which the help and the manual append to its words
    // as "(exit status 1)". Its only topic, OUTPUT, follows the command's own text in its help.
    return {kInfo,
     "info",
     {"[--json] info FILE..."},
     "format, size, channels, depth, peak and file size of each file",
     "Reads each FILE and prints its format, width, height, channels, bits per sample, "
     "peak (the largest value a sample can take) and file size in bytes. Every format of "
     "the table is read: {extensions}.\n\n"
     "Text: an aligned table, one line per file. --json: one object per file, in argument order.",
     {"OUTPUT"},
     {{"citra info original.bmp stego.png original.pgm", "one line per file"},
      {"citra --json info original.bmp photo.jpg", "one JSON object per file"},
      {"citra info original.bmp missing.bmp", "a file that cannot be read gets its message", 1}}};
}

// Three synopsis forms, each printed as its own usage line. Bracketed groups such as "[--json |
// --csv]" are kept whole when a form has to wrap.
CommandHelp HistogramCommand() {
    // The description's bin rule, floor(i (peak + 1) / N), gives 8-bit samples with --bins 16 bins
    // that start at 0, 16, 32 and so on, each 16 values wide. The topics OUTPUT and FILES WRITTEN
    // follow in that order.
    return {kHistogram,
     "histogram",
     {"[--json] histogram FILE",
      "[--json | --csv] histogram FILE [FILE2] --plot OUT.svg|OUT.png [--bins N]",
      "--csv histogram FILE [--bins N]"},
     "counts of each channel's values: a table, JSON, CSV or a plot",
     "Counts the values of each channel of FILE (red, green, blue, grey, alpha), any format "
     "of the table: {extensions}. A 24-bit bitmap gets the desktop program's counts.\n\n"
     "Text: a table of one line per value and a column per channel; a 24-bit bitmap's ends "
     "with its peak, the largest count. --json: one object with the path and the counts of "
     "each channel.\n\n"
     "--csv: the header value,<channels> and one row per bin (value: the bin's first value). "
     "Bin i of N starts at floor(i (peak + 1) / N), where peak is the largest value a sample "
     "can take; by default one bin per value up to 256 values, else 256 bins.\n\n"
     "--plot: the counts as line plots against the value, with labelled axes, a legend and "
     "the file name, as SVG or PNG by the extension of OUT. With FILE2 both are overlaid "
     "(FILE2 dashed) and their difference, FILE2 minus FILE, is drawn below. The plot is "
     "written whole or not at all (see FILES WRITTEN); --json then gives one object "
     "{\"path\",\"second\" (with FILE2),\"plot\",\"bins\"}.",
     {"OUTPUT", "FILES WRITTEN"},
     {{"citra histogram original.bmp", "the counts of a 24-bit bitmap and their peak"},
      {"citra --json histogram stego.png", "the counts as one JSON object"},
      {"citra --csv histogram original.png > counts.csv", "value,red,green,blue"},
      {"citra --csv histogram original.pgm --bins 16", "16 bins of grey values"},
      {"citra histogram original.png stego.png --plot histogram.svg", "overlaid, difference below"},
      {"citra histogram original.bmp --plot histogram.png --bins 64", "a PNG plot of 64 bins"}}};
}

// The two forms differ only in their operands: one original against files or folders, or a study
// of folders. The paragraphs that start with "- " become list items in both the text help and the
// manual.
CommandHelp CompareCommand() {
    // Each topic named here must match a topic's name exactly, because the help looks topics up by
    // name. THE FIELD'S METRICS and the three output topics follow the command's own text in this
    // order.
    return {kCompare,
     "compare",
     {"[--json | --csv] [-j N] [--progress | --no-progress] [--shard K/N] [--summary[=FILE]] [--ssim] "
      "compare ORIGINAL MANIPULATED...",
      "[--json | --csv] [-j N] [--progress | --no-progress] [--shard K/N] [--summary[=FILE]] [--ssim] "
      "compare COVERS/ STEGO/..."},
     "MSE, PSNR and SSIM of an original against others, or of a study",
     "Compares pairs of images, reading every format of the table: {extensions}.\n\n"
     "- compare ORIGINAL MANIPULATED...: the ORIGINAL file against each MANIPULATED operand "
     "in turn. A MANIPULATED folder stands for every image file directly inside it (or link "
     "to one) with one of the extensions above, in any letter case, in byte order of the "
     "names; subfolders are not searched, and a folder without such files gives one failed "
     "line. The original is read once.\n\n"
     "- compare COVERS/ STEGO/...: a study. When the first operand is a folder every operand "
     "must be one (else: usage error). The image files directly inside COVERS are paired by "
     "name without extension with those of each STEGO folder in turn (covers/0001.pgm with "
     "stego/0001.png), one pair per name in byte order. A file without a partner gives a "
     "failed pair \"No partner for ...\", a name two files of one folder share one "
     "\"Several files named ...\", a folder without image files one \"No image file in "
     "folder ...\". Nothing is skipped silently.\n\n"
     "Two 24-bit .bmp files are compared exactly as the desktop program compares them, read "
     "band by band through a small buffer, never whole: MSE sums the squared differences of "
     "the three bytes of a pixel and averages over the pixels (0 to 195075); PSNR is "
     "10 log10(65025 / (MSE + 0.000001)), 4.77 dB below the usual PSNR per sample. Any other "
     "pair is decoded and compared with the field's metrics (see THE FIELD'S METRICS); the "
     "desktop program's MSE and PSNR are then given only for two 8-bit RGB images.\n\n"
     "Pairs are computed on several threads (-j); the output keeps the order of the "
     "operands. When the original fails, every pair fails with its message. Ctrl+C (SIGINT), "
     "SIGTERM (kill, timeout, a batch scheduler) and SIGHUP (a closed terminal) stop the "
     "taking of new pairs: the pairs already finished are still written, up to the first one "
     "that is not, every line complete (text: the table of those pairs), and the exit status "
     "is 130, 143 or 129 (128 + the signal's number). A second signal ends the program at "
     "once; no temporary file is left behind either way.",
     {"THE FIELD'S METRICS", "OUTPUT", "JSON OUTPUT", "CSV OUTPUT"},
     {{"citra compare original.bmp stego.bmp", "the desktop program's MSE and PSNR of one pair"},
      {"citra compare original.bmp stego1.bmp stego2.bmp stego.png", "one original, three pairs"},
      {"citra compare original.bmp stego/", "every image file directly inside stego/"},
      {"citra compare covers/ stego/", "a study: pairs covers/0001.pgm with stego/0001.png, ..."},
      {"citra compare covers/ stego-lsb/ stego-dct/", "one study, two stego folders"},
      {"citra --json --ssim compare original.png stego.png", "the field's metrics with SSIM"},
      {"citra --csv -j 2 compare original.bmp stego/ > scores.csv", "CSV, two threads"},
      {"citra --csv --shard 3/16 compare covers/ stego/ > part-03.csv", "one task of a job array"},
      {"citra --json --summary compare covers/ stego/", "last line: {\"summary\":{...}}"},
      {"citra --csv --summary=summary.csv compare covers/ stego/ > scores.csv", "the summary in a file"},
      {"citra compare original.bmp missing.bmp", "a pair that fails: its line says why", 1},
      {"citra compare covers/ original.bmp", "usage error: a folder first needs folders after it", 2}}};
}

// Three forms, the third reading its pairs from a CSV file given with --pairs. Every option in the
// brackets lists measure among its commands in the option table, so all of them appear in
// measure's Options section.
CommandHelp MeasureCommand() {
    // One example's words are split across two string literals, which the compiler joins into one.
    // The topics are the shared metrics and measure's own output.
    return {kMeasure,
     "measure",
     {"[--json | --csv] [-j N] [--progress | --no-progress] [--shard K/N] [--summary[=FILE]] [--no-ssim] "
      "measure ORIGINAL MANIPULATED...",
      "[--json | --csv] [-j N] [--progress | --no-progress] [--shard K/N] [--summary[=FILE]] [--no-ssim] "
      "measure COVERS/ STEGO/...",
      "[--json | --csv] [-j N] [--progress | --no-progress] [--shard K/N] [--summary[=FILE]] [--no-ssim] "
      "measure --pairs FILE"},
     "the field's numbers of each pair, per channel, for papers",
     "Measures pairs of images the way scikit-image and numpy measure the decoded arrays, "
     "every pair decoded whole, each sample at its stored depth, any format of the table: "
     "{extensions}. Two 24-bit bitmaps are decoded like any other file: measure gives the "
     "field's numbers only, never the desktop program's (compare gives those).\n\n"
     "- measure ORIGINAL MANIPULATED... and measure COVERS/ STEGO/...: the pairs of compare, "
     "listed the same way, with the same usage errors; the group of a pair is its stego "
     "folder, or the folder beside one original that gave it.\n\n"
     "- measure --pairs FILE: the pairs of a CSV file of lines original,manipulated[,group] "
     "(RFC 4180 quoting, a quoted field may hold line breaks; a first line "
     "original,manipulated[,group] is a header; blank lines and a UTF-8 byte-order mark are "
     "passed over), for any naming scheme; paths as written. A line of another shape is a "
     "failed pair naming the file and the line (a quote left open to the end of the file: "
     "its first line). A FILE that cannot be read or holds no pair: \"citra: <message>\" "
     "on standard error and exit status 1. No other operand may be given.\n\n"
     "Each pair: MSE, PSNR (from the peak: 255, 65535 or the PNM maxval; infinite when "
     "identical), SSIM (see THE FIELD'S METRICS; over every channel, alpha included, as "
     "structural_similarity with channel_axis; --no-ssim leaves it out), the mean absolute "
     "difference, the normalised correlation sum(a b) / sqrt(sum(a^2) sum(b^2)) (none when "
     "either image is all zero), the bit error rate of two bilevel images (every sample 0 or "
     "the peak; none otherwise), the changed samples, their rate, the largest absolute "
     "difference and whether the images are identical; overall and per channel. Both images "
     "must agree in width, height, channels, depth and peak, else the pair fails naming what "
     "differs.\n\n"
     "Pairs run on several threads (-j; several pairs at once take one thread each), their "
     "output in the order of the listing; --shard, --progress, Ctrl+C and lost output behave "
     "as for compare. The summary (mean, sd, median, minimum and maximum of each figure per "
     "group, a group of several peaks split by peak) is written only with --summary.",
     {"THE FIELD'S METRICS", "MEASURE OUTPUT"},
     {{"citra measure original.png stego.png", "the field's numbers of one pair, as a table"},
      {"citra measure covers/ stego-lsb/ stego-dct/", "a study of two methods, one group each"},
      {"citra --csv measure covers/ stego/ > measures.csv", "every figure, per channel too"},
      {"citra --json --no-ssim measure original.pgm stego.pgm", "one flat JSON object, SSIM left out"},
      {"citra --csv --summary measure covers/ lsb/ pm1/ jpeg50/", "rows on standard output, "
       "mean and sd per method on standard error"},
      {"citra --json --summary=summary.json measure covers/ stego/", "the summary per group in a file"},
      {"citra measure --pairs pairs.csv", "the pairs a CSV file lists"},
      {"citra --csv --detect measure covers/ lsb/", "with the LSB estimates of both images (see detect)"},
      {"citra measure original.png missing.png", "a pair that fails: its row says why", 1},
      {"citra measure --pairs missing.csv", "a pairs file that cannot be read", 1}}};
}

// A single synopsis form. The "|" in FILE|FOLDER... is plain text, and the form breaks at spaces
// outside brackets like any other.
CommandHelp DetectCommand() {
    // Its only topic is DETECT OUTPUT. The options that the description mentions, such as
    // --summary and --shard, list detect among their commands, so they reach its Options section.
    return {kDetect,
     "detect",
     {"[--json | --csv] [-j N] detect FILE|FOLDER... | --pairs FILE"},
     "how much of each image carries LSB replacement (RS, SPA, WS, chi2)",
     "Estimates, for each colour channel of each 8-bit image (grey: one; alpha left out), the "
     "payload of LSB replacement, the fraction of samples carrying a message bit (0 to 1), "
     "with four estimators: RS analysis, Sample Pair Analysis, Weighted Stego (bias-corrected "
     "ws, and the papers' ws_plain) and the chi-square attack (the probability of embedding, "
     "over the whole channel and over its first 1%, 5%, 10%, ... 100% of samples in scan "
     "order). Any format of the table is read: {extensions}. An image that is not 8 bits is "
     "refused, naming the file.\n\n"
     "- detect FILE|FOLDER...: each FILE as given; a FOLDER stands for every image file "
     "directly inside it, in byte order of the names, as compare lists folders, and is the "
     "group of its images (a FILE has none). A folder without image files is one failed "
     "line.\n\n"
     "- detect --pairs FILE: every file of a pairs file (lines original,manipulated[,group], "
     "as for measure) once, in the order first named: an original with the group \"cover\", "
     "a manipulated file with its line's group. A file named twice keeps its first group.\n\n"
     "Each estimate comes raw (as computed; it may fall a little outside 0 to 1) and clamped "
     "to 0 to 1; where an estimator has nothing to go on there is none and the reason is "
     "given. The overall estimates of an image (rs, spa, ws, chi2_p) are the means over its "
     "colour channels of the clamped ones, none unless every channel has one.\n\n"
     "Images run on several threads (-j; several images at once take one thread each), "
     "their output in the order of the listing; --shard, --progress, Ctrl+C and lost output "
     "behave as for compare. --summary: per group, images, failed, and count, mean, sd, "
     "median, minimum and maximum of each overall estimate.",
     {"DETECT OUTPUT"},
     {{"citra detect stego.png", "the four estimates of each channel, as a table"},
      {"citra --json detect covers/ stego/", "one JSON object per image, group: the folder"},
      {"citra --csv detect stego/ > estimates.csv", "one row per image and channel"},
      {"citra --csv --summary detect covers/ lsb/ pm1/", "rows on standard output, the summary per folder "
       "on standard error"},
      {"citra --json detect --pairs pairs.csv", "every file of a pairs file once"},
      {"citra detect missing.png", "an image that cannot be read: its line says why", 1}}};
}

// The only form has one word per bracketed option, so "[--mode abs|heat|lsb|ssim]" stays whole
// when the line wraps. The mode names in it are literal text, while the completions take the names
// from DiffModeNames.
CommandHelp DiffCommand() {
    // The abs formula round(|d| K 255 / peak) turns a difference of 3 between 8-bit samples into 3
    // with K 1, and into 12 with K 4. The description's JSON keys describe the line that WriteDone
    // writes.
    return {kDiff,
     "diff",
     {"[--json] [-j N] diff ORIGINAL MANIPULATED -o OUT.png [--mode abs|heat|lsb|ssim] [--gain K] "
      "[--plane N]"},
     "a picture of where and how two images differ",
     "Draws where and how the two images differ and writes the picture as an 8-bit PNG. "
     "Takes any two files of the table ({extensions}) of one width, height, channel layout "
     "and depth. Two 24-bit bitmaps are read band by band and the picture encoded row by "
     "row, so a picture of any size needs a few MiB.\n\n"
     "- --mode abs (default): each colour sample's absolute difference times the gain K, "
     "scaled to 0..255: round(|d| K 255 / peak), halves up, at most 255; grey or RGB (alpha "
     "left out).\n\n"
     "- --mode heat: the pixel's difference magnitude sqrt(sum of d^2 over its colour "
     "samples), times K, through the perceptually uniform viridis colour map (dark purple 0, "
     "yellow at peak / K and above).\n\n"
     "- --mode lsb: bit plane N (--plane N, default 0) of the original, of the manipulated "
     "image and where they differ, side by side, 0 black and 1 white.\n\n"
     "- --mode ssim: the local SSIM (see THE FIELD'S METRICS), 0 or less black, 1 white; the "
     "5-pixel border repeats its nearest pixel.\n\n"
     "Without --gain, K puts the largest difference at full scale. The scale is written into "
     "the PNG's text chunks (citra.gain, citra.scale_max, citra.largest) and, with --json, "
     "into the line {\"original\",\"manipulated\",\"output\",\"mode\",\"width\",\"height\"} and "
     "for abs and heat \"gain\",\"scale_max\",\"largest\"; for lsb \"plane\".",
     {"FILES WRITTEN"},
     {{"citra diff original.bmp stego.bmp -o difference.png", "|difference|, the largest white"},
      {"citra diff original.bmp stego.bmp -o heat.png --mode heat", "magnitude through viridis"},
      {"citra diff original.png stego.png -o lsb.png --mode lsb --plane 0", "bit plane 0 side by side"},
      {"citra diff original.png stego.png -o ssim.png --mode ssim", "local SSIM, 0 black, 1 white"},
      {"citra --json diff original.pgm stego.pgm -o difference.png --gain 4", "a fixed gain, scale in JSON"}}};
}

// Report accepts no --json, --csv or --shard: none of those options lists report among its
// commands, which matches the description's last sentence.
CommandHelp ReportCommand() {
    // The two forms mirror compare's operands with -o added, and the only topic is FILES WRITTEN.
    return {kReport,
     "report",
     {"[-j N] [--progress | --no-progress] report ORIGINAL MANIPULATED... -o REPORT.html",
      "[-j N] [--progress | --no-progress] report COVERS/ STEGO/... -o REPORT.html"},
     "a study as one self-contained HTML page",
     "The pairs of compare, from the same operands and with the same usage errors (one "
     "original against files and folders, or a study), each with SSIM, written as one "
     "self-contained HTML file that any browser opens (nothing fetched; the pictures inside "
     "it): the command line, the tool's version and the date (UTC), the summary per group "
     "and peak as measure gives it, a table of every pair under measure's names (mse, psnr, "
     "ssim, mae, nc, ber, change_rate; the desktop program's MSE and PSNR in columns of their "
     "own for 8-bit RGB pairs; the error in full) that sorts by any column (a click on its "
     "heading, or REPORT.html#sort=N), and per pair thumbnails of both pictures and of the "
     "heat map (at most 192 pixels, JPEG) and the overlaid histograms (SVG). A failed pair is "
     "a row with its message, and the exit status is then 1. --json and --csv do not apply.",
     {"FILES WRITTEN"},
     {{"citra report original.bmp stego/ -o report.html", "one original against a folder"},
      {"citra report covers/ stego/ -o report.html", "a study as one page"},
      {"citra -j 2 --no-progress report covers/ stego-lsb/ stego-dct/ -o report.html", "two stego folders"},
      {"citra --detect report covers/ stego/ -o report.html", "with the LSB estimates of both images"}}};
}

// Command::None marks this entry as no real command: Takes lets every option apply to it,
// CommandName gives it no name, and the completions give it no case arm of its own.
CommandHelp HelpCommand() {
    // Its forms carry no leading options and include "--version", so the usage text lists them
    // among the others. It has no topics, and its examples have no exit status.
    return {Command::None,
     "help",
     {"help [COMMAND]", "COMMAND --help", "--version"},
     "this text, or a command's forms, options and examples",
     "citra help (or citra --help) prints the commands and the common options; citra help "
     "COMMAND (or citra COMMAND --help) prints the command's forms, options and examples. "
     "man citra gives the whole manual. --version prints the version and, for a build from a "
     "git checkout, its revision.",
     {},
     {{"citra help compare", "compare's forms, options and examples"},
      {"citra diff --help", "the same as citra help diff"},
      {"citra --version", "citra and its version"}}};
}

}  // namespace

// In the order of the help's command list.
const std::vector<CommandHelp>& Commands() {
    // Built once, on the first call. The help entry comes last, so it follows the real commands in
    // the usage, the command list, the manual and the completions' command words.
    static const std::vector<CommandHelp> commands{InfoCommand(), HistogramCommand(), CompareCommand(), MeasureCommand(), DetectCommand(), DiffCommand(), ReportCommand(), HelpCommand()};
    return commands;
}

namespace {

// Options of the form of the output.
void AddOutputOptions(std::vector<OptionHelp>& options) {
    // Each entry gives the option id, the kind of value it takes, the flags as shown, a short
    // summary, a longer description (empty to reuse the summary), the commands it applies to and,
    // when true, a place among the short help's common options.
    options.insert(options.end(), {
            {OptionId::Json, OptionValue::None, "--json",
             "one JSON object per line, one per file or pair",
             "One JSON object per line, one per file or pair, in argument order (see JSON OUTPUT; "
             "measure: see MEASURE OUTPUT; detect: see DETECT OUTPUT).",
             {kInfo, kHistogram, kCompare, kDiff, kMeasure, kDetect},
             true},
            {OptionId::Csv, OptionValue::None, "--csv",
             "compare: one CSV row per pair; histogram: one per bin",
             "compare: CSV with a header line, one row per pair in argument order (see CSV OUTPUT); "
             "measure: the same with its own columns (see MEASURE OUTPUT); detect: one row per image and "
             "channel (see DETECT OUTPUT); histogram: one row per bin.",
             {kCompare, kHistogram, kMeasure, kDetect},
             true},
    });
}

// Options of how the pairs of a batch are run.
void AddBatchOptions(std::vector<OptionHelp>& options) {
    // The value kinds matter to the completions: Jobs and Shard take the next word as their value,
    // and None options take none. --no-progress has an empty description, so its summary stands in
    // everywhere. --shard does not set the common flag, so it is missing from the short help's
    // Common options.
    options.insert(options.end(), {
            {OptionId::Jobs, OptionValue::Jobs, "-j N, --jobs N",
             "worker threads (1 to 1024; default: one per usable CPU)",
             "compare, measure and detect: N pairs (images) at once; 1 computes one after the other. diff and report: the "
             "threads of SSIM and decoding of each pair. Default: one per CPU this process may run on (its affinity "
             "mask, fewer under a cgroup CPU quota). Also -jN and --jobs=N.",
             {kCompare, kDiff, kReport, kMeasure, kDetect},
             true},
            {OptionId::Progress, OptionValue::None, "--progress",
             "draw a progress bar on standard error",
             "compare, measure, detect and report: draw a progress bar on standard error (pairs done of total, pairs "
             "per second, time left). Default: only when standard error is a terminal.",
             {kCompare, kReport, kMeasure, kDetect},
             true},
            {OptionId::NoProgress, OptionValue::None, "--no-progress", "never draw the progress bar", "", {kCompare, kReport, kMeasure, kDetect}, true},
            {OptionId::Shard, OptionValue::Shard, "--shard K/N",
             "only the K-th of N shares of the pairs, for a job array",
             "Computes only the K-th of N consecutive, nearly equal shares of the pairs (1 <= K <= N "
             "<= 1000000; their sizes differ by at most one), for a job array. In a Slurm array "
             "started with --array=0-15: --shard $((SLURM_ARRAY_TASK_ID + 1))/16. Every share writes "
             "its own CSV header; the shares' JSON lines one after the other are the whole run's, and "
             "so are their CSV rows with the header kept once (head -1 part-01.csv; tail -qn +2 "
             "part-*.csv). A share with no pair writes the CSV header only; a summary is per share. "
             "compare, measure and detect (its images). Also --shard=K/N.",
             {kCompare, kMeasure, kDetect}},
    });
}

// Options of what is measured and written about the pairs.
void AddSummaryOptions(std::vector<OptionHelp>& options) {
    // The description of --summary holds verbatim blocks. Every line of its JSON and CSV examples
    // starts with two spaces, and each block stands between blank lines, so it is printed as
    // written. A single line without the two spaces would turn the whole block back into filled
    // text. --pairs is of kind Path, so both shells complete a file name after it, whether the
    // name is a separate word or follows =.
    options.insert(options.end(), {
            {OptionId::Summary, OptionValue::Summary, "--summary[=FILE]",
             "counts and statistics of MSE and PSNR over the pairs",
             "After the pairs: how many there were, failed and were identical (MSE 0), and for MSE "
             "and PSNR of the pairs that succeeded (and, for the field's metrics, std_mse, std_psnr "
             "of the finite values, std_ssim with --ssim) their count, mean, median, minimum, maximum "
             "and sample standard deviation (divided by count - 1; none for fewer than two). The "
             "text table always ends with it, after an empty line; JSON: a last line\n\n"
             "  {\"summary\":{\"pairs\",\"failed\",\"identical\",\"mse\":{\"count\",\"mean\",\"median\",\n"
             "  \"min\",\"max\",\"sample_stddev\"},\"psnr\":{...}}}\n\n"
             "with null where there is no value; CSV: on standard error, never among the rows, the "
             "header\n\n"
             "  pairs,failed,identical,metric,count,mean,median,min,max,sample_stddev\n\n"
             "and one row per metric. With FILE it goes to FILE instead, in the output's format, "
             "through a temporary file renamed over FILE: complete or not at all. A failure says "
             "\"citra: cannot write the summary to 'FILE': <reason>\" and the exit status is 1.\n\n"
             "measure: the summary only with --summary, one block per group (a group of several "
             "peaks split by peak): pairs, failed, identical, and for each figure count, mean, sample "
             "sd, median, minimum and maximum (an infinite PSNR counted apart). Text: after the table; "
             "JSON: a last line {\"summary\":[...]}; CSV: on standard error, or in FILE. FILE is "
             "checked before the first pair and written whole at the end.\n\n"
             "detect: the same, only with --summary, one block per group: images, failed, and for "
             "rs, spa, ws and chi2_p (the images' overall estimates) count, mean, sd, median, minimum "
             "and maximum; CSV header group,images,failed,metric,count,mean,sd,median,min,max; JSON "
             "a last line {\"summary\":[{\"group\",\"images\",\"failed\",\"rs\":{...},...}]}.",
             {kCompare, kMeasure, kDetect}},
            {OptionId::Ssim, OptionValue::None, "--ssim",
             "SSIM besides the other metrics",
             "Adds SSIM to the field's metrics of every pair (see THE FIELD'S METRICS). Several pairs "
             "at once compute SSIM on one thread each.",
             {kCompare}},
            {OptionId::NoSsim, OptionValue::None, "--no-ssim",
             "measure: leave SSIM out",
             "measure: SSIM is computed by default; --no-ssim leaves it out (its columns none).",
             {kMeasure}},
            {OptionId::Detect, OptionValue::None, "--detect",
             "measure, report: the LSB estimates of both images too",
             "measure: adds to every pair the overall LSB estimates (see detect) of the manipulated "
             "image and of the original, as the columns stego_rs, stego_spa, stego_ws, stego_chi2_p, "
             "cover_rs, cover_spa, cover_ws, cover_chi2_p after the others (none for an image that is "
             "not 8 bits), and to the summary their statistics. report: the same columns in the pairs "
             "table, before error, and their statistics in the summary.",
             {kMeasure, kReport}},
            {OptionId::Pairs, OptionValue::Path, "--pairs FILE",
             "measure: the pairs a CSV file lists; detect: their files",
             "measure: the pairs of FILE, lines original,manipulated[,group], instead of operands "
             "(see measure); detect: every file of those pairs once (see detect). Also --pairs=FILE.",
             {kMeasure, kDetect}},
    });
}

// Options of the files diff and histogram draw.
void AddPictureOptions(std::vector<OptionHelp>& options) {
    // --mode is the only option of kind Mode, and the completions answer it with the names from
    // DiffModeNames. -o and --plot, of kinds Path and PlotFile, complete file names. --gain,
    // --plane and --bins take a value for which the shells offer no candidates.
    options.insert(options.end(), {
            {OptionId::Output, OptionValue::Path, "-o OUT, --output OUT",
             "the file to write: diff's PNG, report's HTML",
             "diff: the PNG file to write; report: the HTML file. Also --output=OUT.",
             {kDiff, kReport}},
            {OptionId::Mode, OptionValue::Mode, "--mode M", "abs, heat, lsb or ssim", "How diff draws the difference (see diff).", {kDiff}},
            {OptionId::Gain, OptionValue::Gain, "--gain K",
             "abs and heat: a positive factor",
             "The modes abs and heat: multiply the difference by K (a positive number). Default: the "
             "largest difference at full scale.",
             {kDiff}},
            {OptionId::Plane, OptionValue::Plane, "--plane N", "lsb: the bit plane, 0 to 15", "The mode lsb: the bit plane drawn, 0 (default) to 15.", {kDiff}},
            {OptionId::Plot, OptionValue::PlotFile, "--plot OUT", "the plot file to write (.svg or .png)", "The plot file, SVG or PNG by its extension.", {kHistogram}},
            {OptionId::Bins, OptionValue::Bins, "--bins N",
             "with --csv or --plot: N bins (1 to 65536)",
             "histogram --csv or --plot: N bins (1 to 65536, at most the values a sample can take).",
             {kHistogram}},
    });
}

// Options of the program itself.
void AddProgramOptions(std::vector<OptionHelp>& options) {
    // Empty command lists make these options apply to every command under Takes, yet keep them out
    // of each command's Options section, which matches commands exactly. The trailing true lists
    // all three among the common options.
    options.insert(options.end(), {
            {OptionId::Help, OptionValue::None, "-h, --help",
             "print the help (of the command, after one) and exit",
             "Prints the short help, or with a command the command's help, on standard output and "
             "exits with status 0, whatever else the command line holds.",
             {},
             true},
            {OptionId::Version, OptionValue::None, "--version", "print the version and exit", "Prints \"citra VERSION (git REVISION)\" and exits with status 0.",
             {}, true},
            {OptionId::EndOfOptions, OptionValue::None, "--", "every later argument is a file name", "", {}, true},
    });
}

}  // namespace

// In the order of the help: each command's options are listed in it.
const std::vector<OptionHelp>& Options() {
    // The adders run in a fixed order, and that order becomes the option order in the short help,
    // the manual and the completion scripts. The lambda fills the vector once, on first use.
    static const std::vector<OptionHelp> options = [] {
        std::vector<OptionHelp> all;
        // Each adder appends to the same vector with insert, so each block lands after the
        // previous one.
        for (auto add : {AddOutputOptions, AddBatchOptions, AddSummaryOptions, AddPictureOptions, AddProgramOptions})
            add(all);
        return all;
    }();
    return options;
}

const OptionHelp& OptionOf(OptionId id) {
    // Finds the entry for the id by a linear search of the table.
    for (const OptionHelp& option : Options())
        if (option.id == id) return option;
    return Options().back();  // not reached: the table has every id
}

std::vector<std::string_view> OptionNames(const OptionHelp& option) {
    std::vector<std::string_view> names;
    std::string_view flags = option.flags;
    for (size_t start = 0; start < flags.size();) {
        // A missing ", " gives npos, which is clamped to the end of the flags; start then moves
        // past the end and the loop stops.
        const size_t comma = std::min(flags.find(", ", start), flags.size());
        const std::string_view form = flags.substr(start, comma - start);
        // Each form is cut at its first space or bracket: "-j N, --jobs N" gives "-j" and
        // "--jobs", "--summary[=FILE]" gives "--summary", and "--" stays "--".
        names.push_back(form.substr(0, form.find_first_of(" [")));
        start = comma + 2;
    }
    return names;
}

bool Takes(const OptionHelp& option, Command command) {
    // The help entry (None) takes every option, and an option with an empty command list is taken
    // by every command.
    return command == Command::None || option.commands.empty() ||
           std::find(option.commands.begin(), option.commands.end(), command) != option.commands.end();
}

std::string_view CommandName(Command command) {
    // None is answered before the search because the help entry also carries None and would
    // otherwise be found under the name "help".
    if (command == Command::None) return "";
    for (const CommandHelp& entry : Commands())
        if (entry.command == command) return entry.name;
    return "";
}

std::vector<std::string_view> DiffModeNames() {
    std::vector<std::string_view> names;
    // The names come in the fixed order abs, heat, lsb, ssim, which is the order the completions
    // offer them in.
    for (DiffMode mode : {DiffMode::Abs, DiffMode::Heat, DiffMode::Lsb, DiffMode::Ssim}) names.push_back(DiffModeName(mode));
    return names;
}

namespace {

// Topics of the metrics and the text output.
void AddMetricTopics(std::vector<Topic>& topics) {
    // A topic is a name and a text. The name is both the manual's section heading and what command
    // entries list in their topics, and the text follows the same paragraph conventions as the
    // descriptions.
    topics.insert(topics.end(), {
            {"THE FIELD'S METRICS",
             "Every pair of image files is also compared as scikit-image and MATLAB compare images, "
             "each sample at its stored depth: MSE per sample, PSNR from the peak (255, 65535 or the "
             "PNM maxval; infinite when identical), the samples that differ and the largest absolute "
             "difference, for the whole image and per channel, and with --ssim SSIM (Gaussian window "
             "of 11 x 11, sigma 1.5, K1 0.01, K2 0.03, no sample covariance). Borders: the SSIM map "
             "of a channel is cropped by 5 samples on every side and the rest averaged, as "
             "scikit-image does, so no padding enters the mean; an image below 11 x 11 gets no SSIM, "
             "and the reason is given. The overall SSIM is the mean over every channel, alpha "
             "included, as scikit-image gives it for the decoded array.\n\n"
             "Two 24-bit .bmp files are read band by band and both sets of numbers come from one "
             "pass (SSIM from a second one, holding only the window's rows). Any other pair (png, "
             "pnm, tiff, jpeg, or a bmp of another depth: 1, 4, 8 bits with a palette, 16 or 32 "
             "bits, run-length encoded) is decoded whole; both images must then have the same width, "
             "height, channels, depth and peak, else the pair fails naming what differs.\n\n"
             "The desktop program's MSE and PSNR are given for two 8-bit RGB images, from the exact "
             "integer sum: its MSE is 3 x the MSE per sample (the three samples of a pixel summed) "
             "and its PSNR therefore 4.7712 dB lower (10 log10 3) than the PSNR per sample, up to its "
             "0.000001 guard. For other images (grey, alpha, 16-bit, a PNM maxval other than 255) "
             "they are absent: JSON null with \"mse_unavailable\" giving the reason, CSV empty fields "
             "and the reason in the column mse_unavailable, text -.\n\n"
             "A .bmp file that lacks pixel data (cut short, or pixels said to start past its end) "
             "keeps the desktop program's MSE and PSNR, which count the missing bytes as 0 as its "
             "loader does, but gets no field's metrics; the line says so in \"warning\" (JSON "
             "key, CSV last column, a \"warning: \" line under the text table): \"<file>: file "
             "cut short: holds N of the M bytes of pixel data\". measure, diff, histogram and "
             "the decoded route refuse such a file with that message. A file that changes while "
             "it is read (its size, modification time or identity differ at the end of a pass) "
             "fails the pair: \"<file>: file changed while it was read\"."},
            {"OUTPUT",
             "Text output is an aligned table, written once every row is known; compare's table "
             "always ends with the summary (see --summary). MSE and PSNR are written with three "
             "decimals and the user's decimal separator (see ENVIRONMENT); a line break inside a "
             "message shows as a space. JSON and CSV lines are written as soon as they and all lines "
             "before them are done. Output that cannot be written (a full disk) gives status 1 and "
             "\"citra: cannot write the output: <reason>\" on standard error; a reader that closes "
             "the pipe early (| head -1) ends the run quietly."},
    });
}

// Topics of the JSON and CSV lines.
void AddFormatTopics(std::vector<Topic>& topics) {
    // The error_kind list is a verbatim block whose continuation lines also start with spaces, so
    // its columns survive both the filled help text and the manual's .nf block.
    topics.insert(topics.end(), {
            {"JSON OUTPUT",
             "One object per line. compare, keys in this order:\n\n"
             "  {\"original\",\"manipulated\",\"mse\",\"psnr\",\"mse_text\",\"psnr_text\",\"standard\"}\n\n"
             "mse and psnr are the desktop program's exact values (shortest round-trip form), "
             "mse_text and psnr_text have three decimals and a full stop. \"standard\" holds the "
             "field's metrics:\n\n"
             "  {\"mse\",\"psnr\" (null when infinite, with \"identical\":true),\"ssim\",\"identical\",\n"
             "  \"peak\",\"changed_samples\",\"max_abs_diff\",\"channels\":{\"R\":{\"mse\",\"psnr\",\"ssim\"},...}}\n\n"
             "and, as its last key, \"ssim_unavailable\" with the reason when SSIM was asked for but "
             "none could be computed. After them, \"warning\" when a file lacks pixel data (see "
             "COMPARE). A failure: {\"path\",\"error\",\"error_kind\"}; compare and diff: "
             "{\"original\",\"manipulated\",\"error\",\"error_kind\"}. Bytes of a path that are not "
             "UTF-8 are written as \\udc80..\\udcff.\n\n"
             "error_kind, right after error in every failed object of every command (and the last "
             "CSV column of compare, measure and detect, empty for a success), says what failed:\n\n"
             "  input_output   a file or folder that cannot be opened or read\n"
             "  decode         a file whose content is not a picture its reader takes\n"
             "  refused        a file or pair not taken: depth, size, channels, a limit,\n"
             "                 an unknown kind of file; the desktop program's refusals\n"
             "  out_of_memory  memory ran out\n"
             "  cut_short      a file that ends before the data it declares\n"
             "  listing        no single file to read: a file without partner, a name\n"
             "                 several files share, a folder without images, a bad line\n"
             "                 of a pairs file"},
            {"CSV OUTPUT",
             "compare writes the header line\n\n"
             "  original,manipulated,mse,psnr,mse_text,psnr_text,error,\n"
             "  std_mse,std_psnr,std_ssim,std_identical,std_peak,std_changed_samples,\n"
             "  std_max_abs_diff,<C>_mse,<C>_psnr,<C>_ssim (for C = R, G, B, A, Y),\n"
             "  mse_unavailable,ssim_unavailable,warning,error_kind\n\n"
             "(on one line) and one line per pair; lines end in LF. mse, psnr, mse_text and psnr_text "
             "are as in JSON (always a full stop, whatever the regional settings, so a comma only "
             "ever separates fields); a failed pair leaves them empty and has its message in error "
             "and its kind in error_kind (see JSON OUTPUT), which are otherwise empty. A channel the "
             "images lack leaves its columns empty; an "
             "infinite PSNR is inf. A field holding a comma, a double quote, CR or LF is enclosed in "
             "double quotes, its quotes doubled (RFC 4180). Paths are written byte for byte."},
            {"MEASURE OUTPUT",
             "measure writes, for every pair, the same keys in the same order, in JSON (one flat "
             "object per line) and CSV (the header line, the same for every run):\n\n"
             "  original,manipulated,group,width,height,channels,bits,peak,\n"
             "  mse,psnr,ssim,mae,nc,ber,changed_samples,change_rate,max_abs_diff,identical,\n"
             "  <C>_mse,<C>_psnr,...,<C>_identical (for C = R, G, B, A, Y),\n"
             "  ssim_unavailable,error\n\n"
             "(CSV: on one line); with --detect then stego_rs, stego_spa, stego_ws, stego_chi2_p, "
             "cover_rs, cover_spa, cover_ws, cover_chi2_p (see detect; the text table shows them "
             "too); last, error_kind (see JSON OUTPUT): the last CSV column, empty for a measured "
             "pair; in JSON only a failed pair has it, right after error. Numbers are in the shortest "
             "form that reads back as the same "
             "double. A value there is none of (a channel the images lack, SSIM left out or of an "
             "image below 11 x 11 with the reason in ssim_unavailable, nc of an all-zero image, ber "
             "of images that are not bilevel, every figure of a failed pair, whose message is in "
             "error) is JSON null and an empty CSV field; an infinite PSNR is null in JSON (identical "
             "is true beside it) and inf in CSV. The text table shows original, manipulated, group "
             "(when a pair has one), width x height, channels, bits, mse, psnr, ssim, mae, nc, ber "
             "and change_rate with six significant digits and the user's decimal separator (psnr "
             "inf when infinite, - for none), a failed pair's message in place of its figures."},
    });
}

// Topics of detect's output and the files written.
void AddFileTopics(std::vector<Topic>& topics) {
    // FILES WRITTEN is named by histogram, diff and report, and DETECT OUTPUT only by detect.
    topics.insert(topics.end(), {
            {"DETECT OUTPUT",
             "detect writes, with --json, one object per image, every key always there (but "
             "error_kind, for a failed image only), in this order:\n\n"
             "  {\"path\",\"group\",\"width\",\"height\",\"rs\",\"spa\",\"ws\",\"chi2_p\",\n"
             "  \"channels\":[{\"channel\",\"rs\",\"rs_clamped\",\"spa\",\"spa_clamped\",\"ws\",\n"
             "  \"ws_clamped\",\"ws_plain\",\"ws_plain_clamped\",\"chi2_p\",\"chi2_statistic\",\n"
             "  \"chi2_categories\",\"chi2_profile\":[{\"percent\",\"p\"},...],\"reasons\":{...}},...],\n"
             "  \"error\"}\n\n"
             "rs, spa, ws and chi2_p at the top are the image's overall estimates; in a channel, rs "
             "is the raw estimate and rs_clamped the clamped one; reasons holds, for each estimator "
             "without an estimate (rs, spa, ws, ws_plain, chi2), why. None is null; a failed image "
             "has its message in error, null otherwise, then error_kind (see JSON OUTPUT), and an "
             "empty channels list.\n\n"
             "--csv writes the header line\n\n"
             "  path,group,width,height,channel,rs,rs_clamped,spa,spa_clamped,ws,ws_clamped,\n"
             "  ws_plain,ws_plain_clamped,chi2_p,chi2_statistic,chi2_categories,\n"
             "  chi2_p_1,chi2_p_5,chi2_p_10,...,chi2_p_95,chi2_p_100,\n"
             "  rs_reason,spa_reason,ws_reason,ws_plain_reason,chi2_reason,error,error_kind\n\n"
             "(on one line) and one row per image and channel (an image's overall estimates, the "
             "means of its rows' rs_clamped, spa_clamped, ws_clamped and chi2_p, have no row of their "
             "own); a failed image is one row with its path, "
             "group, error and error_kind. The text table shows path, group (when an image has one), channel "
             "and the clamped rs, spa, ws and the chi-square probability with four decimals and the "
             "user's decimal separator, - for none, each missing estimate's reason under the table."},
            {"FILES WRITTEN",
             "Every file citra writes (picture, plot, report, summary) goes under a temporary name "
             "beside the target and is renamed once complete: a failed or interrupted run leaves the "
             "target as it was, and a place that cannot be written fails before any work. A target "
             "that is a symbolic link has the file it leads to replaced, the link kept; a file keeps "
             "its permissions; a file with several hard links, or owned by another user, is written "
             "in place once the whole content is ready. A device, a FIFO or the standard output "
             "(-o /dev/stdout) is written as the content comes, with no temporary file. An output "
             "that is one of the run's inputs (the same file, by any name; the files of folders and "
             "of a pairs file count) is refused before any work with status 1: \"OUT: is also an "
             "input; choose another output file\"."},
    });
}

}  // namespace

// In the order of the manual page.
const std::vector<Topic>& Topics() {
    // Built once, on first use. The adders' order is the order of the topic sections in the
    // manual, which places them after OPTIONS and before EXAMPLES.
    static const std::vector<Topic> topics = [] {
        std::vector<Topic> all;
        for (auto add : {AddMetricTopics, AddFormatTopics, AddFileTopics}) add(all);
        return all;
    }();
    return topics;
}

}  // namespace help
