/*
 * Measures listed image pairs and turns each result into one ordered list of named fields, from
 * which the CSV header and rows are written. MeasureListedPair copies a pair's paths and group,
 * stops at a pair the listing already failed, and otherwise decodes both files, computes the
 * figures and, on request, the detection estimates. MeasureColumns builds the column names once.
 * MeasureFields must push its values in exactly that column order, because it joins them to the
 * names by index.
 */
#include "measure_pairs.h"

#include <iterator>
#include <type_traits>

#include "attempt.h"
#include "csv_text.h"
#include "decoded_pairs.h"
#include "engine_texts.h"

namespace {

// The figures' columns, overall and per channel (with "<C>_" before them).
constexpr const char* kFigureKeys[] = {"mse",           "psnr",        "ssim",         "mae",      "nc", "ber",
                                       "changed_samples", "change_rate", "max_abs_diff", "identical"};

// The first eight columns: MeasureFields fills them with the three texts of the result, then five
// integers, or five empty values when there are no metrics.
constexpr const char* kLeadingKeys[] = {"original", "manipulated", "group", "width", "height", "channels", "bits",
                                        "peak"};

// An empty optional becomes monostate, which is written as an empty CSV field.
template <class T>
MeasureValue Optional(const std::optional<T>& value) {
    return value ? MeasureValue(*value) : MeasureValue();
}

// Values in kFigureKeys' order.
std::vector<MeasureValue> FigureValues(const MeasureFigures* f) {
    // With no figures (a failed pair, or a channel the images lack) there are ten empty values,
    // one per key, so the later columns stay aligned.
    if (f == nullptr) return std::vector<MeasureValue>(std::size(kFigureKeys));
    // Each entry must sit at its key's index in kFigureKeys; the casts pick the int64_t
    // alternative for the two counts.
    return {f->mse,
            f->psnr,
            Optional(f->ssim),
            f->mae,
            Optional(f->nc),
            Optional(f->ber),
            static_cast<int64_t>(f->changedSamples),
            f->changeRate,
            static_cast<int64_t>(f->maxAbsDiff),
            f->identical};
}

}  // namespace

// Both images get the same options; the braces follow PairDetection's member order, cover then
// stego.
PairDetection DetectPair(const ImageView& cover, const ImageView& stego, unsigned threads) {
    DetectOptions options;
    options.threads = threads;
    // A refused image (not 8 bits) has no estimate: the pair is still measured.
    return {OverallOf(DetectDecodedImage(cover, "", "", options)), OverallOf(DetectDecodedImage(stego, "", "", options))};
}

MeasureResult MeasureListedPair(const ListedPair& pair, const MeasureOptions& options, bool detect) {
    MeasureResult result;
    result.original = pair.original;
    result.manipulated = pair.manipulated;
    result.group = pair.group;
    // When SetFailure reports the listing's failure, the pair is returned without being decoded.
    if (SetFailure(result, FailureOf(pair))) return result;
    // A failure in decoding, measuring or detecting becomes the result's error. Metrics set before
    // a later step fails stay set, so MeasureFields ignores metrics whenever error is set.
    SetFailure(result, AttemptStep([&] {
        const auto [original, manipulated] = DecodeBoth(pair.original, pair.manipulated, options.threads);
        result.metrics = ComputeMeasure(original, manipulated, options);
        if (detect) result.detection = DetectPair(original, manipulated, options.threads);
    }));
    return result;
}

ItemJob<ListedPair, MeasureResult> MeasureJob(bool ssim, bool detect) {
    return {[ssim, detect](const ListedPair& pair, unsigned threads, StreamBuffers&) {
        return MeasureListedPair(pair, MeasureOptions{ssim, threads}, detect);
    }};
}

// Stego's four estimates come first, then the cover's four; AddDetectStats and MeasureFields
// depend on this order.
const std::vector<std::string>& MeasureDetectColumns() {
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> out;
        for (const char* image : {"stego_", "cover_"})
            for (const char* key : {text::kKeyRs, text::kKeySpa, text::kKeyWs, text::kKeyChi2P})
                out.push_back(std::string(image) + key);
        return out;
    }();
    return columns;
}

// Both lists are function-local statics, built on the first call and shared afterwards.
const std::vector<std::string>& MeasureColumns(bool detect) {
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> out(std::begin(kLeadingKeys), std::end(kLeadingKeys));
        for (const char* key : kFigureKeys) out.emplace_back(key);
        for (const char* channel : kMeasureChannelNames)
            for (const char* key : kFigureKeys) out.push_back(std::string(channel) + "_" + key);
        out.emplace_back("ssim_unavailable");
        out.emplace_back("error");
        out.emplace_back(text::kKeyErrorKind);
        return out;
    }();
    static const std::vector<std::string> withDetect = [] {
        std::vector<std::string> out = columns;
        // error_kind stays last, after the columns added to error.
        out.insert(out.end() - 1, MeasureDetectColumns().begin(), MeasureDetectColumns().end());
        return out;
    }();
    return detect ? withDetect : columns;
}

// The number of values pushed must equal the number of columns: 3 + 5 + 10 for the overall figures
// + 10 per channel name + 2, plus 8 with detect, plus 1.
std::vector<MeasureField> MeasureFields(const MeasureResult& result, bool detect) {
    std::vector<MeasureValue> values{result.original, result.manipulated, result.group};
    // A failed result is written without its metrics, even when some were computed before the
    // failure.
    const MeasureMetrics* m = result.error ? nullptr : (result.metrics ? &*result.metrics : nullptr);
    if (m) {
        values.insert(values.end(), {int64_t{m->width}, int64_t{m->height}, int64_t{m->channels}, int64_t{m->bits},
                                     int64_t{m->peak}});
    } else {
        // Five empty values fill width, height, channels, bits and peak.
        values.resize(values.size() + 5);
    }
    const auto add = [&](const MeasureFigures* f) {
        const std::vector<MeasureValue> figures = FigureValues(f);
        values.insert(values.end(), figures.begin(), figures.end());
    };
    add(m ? &m->overall : nullptr);
    // Channels are matched by name; a name the images lack keeps ten empty values.
    for (const char* name : kMeasureChannelNames) {
        const MeasureFigures* channel = nullptr;
        if (m)
            for (const MeasureChannel& c : m->perChannel)
                if (c.name == name) channel = &c.figures;
        add(channel);
    }
    values.push_back(m ? Optional(m->ssimUnavailable) : MeasureValue());
    values.push_back(Optional(result.error));
    if (detect) {
        // A failed pair writes no estimates, even when detection ran.
        const PairDetection* d = result.detection && !result.error ? &*result.detection : nullptr;
        // Stego first, then cover, matching MeasureDetectColumns.
        for (const DetectOverall* o : {d ? &d->stego : nullptr, d ? &d->cover : nullptr}) {
            for (const std::optional<double> DetectOverall::*value :
                 {&DetectOverall::rs, &DetectOverall::spa, &DetectOverall::ws, &DetectOverall::chi2P})
                values.push_back(o ? Optional(o->*value) : MeasureValue());
        }
    }
    // error_kind is set only for a failed pair.
    values.push_back(result.error ? MeasureValue(std::string(text::ErrorKindName(result.errorKind))) : MeasureValue());

    const std::vector<std::string>& columns = MeasureColumns(detect);
    std::vector<MeasureField> fields;
    fields.reserve(columns.size());
    // values[i] is paired with columns[i] and moved out.
    for (size_t i = 0; i < columns.size(); ++i) fields.push_back({columns[i], std::move(values[i])});
    return fields;
}

std::string MeasureCsvHeader(bool detect) {
    std::string header;
    for (const std::string& column : MeasureColumns(detect)) {
        if (!header.empty()) header += ',';
        AppendCsvField(header, column);
    }
    return header;
}

std::string MeasureCsv(const std::vector<MeasureField>& fields) {
    std::string row;
    bool first = true;
    for (const MeasureField& field : fields) {
        if (!first) row += ',';
        first = false;
        // monostate matches no branch, so it adds nothing and leaves an empty field between the
        // commas.
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, int64_t>) row += std::to_string(v);
                else if constexpr (std::is_same_v<T, double>) AppendCsvNumber(row, v);
                else if constexpr (std::is_same_v<T, bool>) row += v ? "true" : "false";
                else if constexpr (std::is_same_v<T, std::string>) AppendCsvField(row, v);
            },
            field.value);
    }
    return row;
}
