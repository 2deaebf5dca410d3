/*
 * Turns the images of a detect run into DetectResults and writes them as JSON or CSV. Images are
 * listed from the operands, as compare's manipulated operands with no original, or from a pairs
 * file with each path listed once. Each image is decoded by ReadImage and handed to
 * DetectLsbEmbedding, and any failure becomes the result's error rather than an exception. The
 * JSON form nests one object per channel in one object per image. The CSV form writes one row per
 * channel, or a single row for a failed image, under the fixed columns of DetectCsvColumns, whose
 * order the row writer must keep.
 */
#include "detect_images.h"

#include <set>
#include <utility>

#include "attempt.h"
#include "csv_text.h"
#include "engine_texts.h"
#include "formats/image_reader.h"
#include "json.h"
#include "pair_list.h"

namespace {

// The estimators of a channel in output order, with their key.
struct NamedEstimate {
    // The key names both the JSON key and the CSV column of the estimator.
    const char* key;
    // Points into the ChannelDetection it came from, so it is valid only while that channel lives.
    const PayloadEstimate* estimate;
};

// This order must match the estimator loops of DetectCsvColumns, since the CSV rows write values
// in this order under those columns.
std::vector<NamedEstimate> EstimatesOf(const ChannelDetection& c) {
    return {{text::kKeyRs, &c.rs}, {text::kKeySpa, &c.spa}, {text::kKeyWs, &c.ws}, {text::kKeyWsPlain, &c.wsPlain}};
}

// A missing value is still written, as null, so every object has the same keys.
void AddNumber(JsonObject& object, const char* key, const std::optional<double>& value) {
    if (value) object.Number(key, *value);
    else object.Null(key);
}

// The comma is written even with no value, so an absent value leaves an empty field and the later
// columns stay aligned.
void AddCsvNumber(std::string& row, const std::optional<double>& value) {
    row += ',';
    if (value) AppendCsvNumber(row, *value);
}

void AddCsvText(std::string& row, std::string_view value) {
    row += ',';
    AppendCsvField(row, value);
}

// Each estimator gives a raw and a clamped value, and a reason is added only when it has no
// estimate, so the reasons object holds just the keys that lack values.
std::string ChannelJson(const ChannelDetection& c) {
    JsonObject object;
    object.String(text::kKeyChannel, c.name);
    JsonObject reasons;
    for (const NamedEstimate& e : EstimatesOf(c)) {
        AddNumber(object, e.key, e.estimate->raw);
        AddNumber(object, (std::string(e.key) + text::kSuffixClamped).c_str(), e.estimate->clamped);
        if (!e.estimate->HasEstimate()) reasons.String(e.key, e.estimate->reason);
    }
    const ChiSquareStep& whole = c.chiSquare.whole;
    AddNumber(object, text::kKeyChi2P, whole.probability);
    object.Number(text::kKeyChi2Statistic, whole.statistic);
    object.Integer(text::kKeyChi2Categories, whole.categories);
    // The profile array is built by hand; a size above 1 means something follows the opening
    // bracket, so a comma is needed.
    std::string profile = "[";
    for (const ChiSquareStep& step : c.chiSquare.profile) {
        if (profile.size() > 1) profile += ',';
        JsonObject s;
        s.Integer(text::kKeyPercent, step.percent);
        AddNumber(s, text::kKeyP, step.probability);
        profile += s.Close();
    }
    object.Raw(text::kKeyChi2Profile, profile + "]");
    // The chi-square reason is given only when the whole image has no probability.
    if (!whole.probability) reasons.String(text::kKeyChi2, whole.reason);
    object.Raw(text::kKeyReasons, reasons.Close());
    return object.Close();
}

// The mean is taken only when every channel has the value. A failed result, no channels, or one
// missing value gives none. For example, clamped rs of 0.1 and 0.3 gives 0.2.
std::optional<double> MeanOf(const DetectResult& r, std::optional<double> (*value)(const ChannelDetection&)) {
    if (r.error || r.channels.empty()) return std::nullopt;
    double sum = 0;
    for (const ChannelDetection& c : r.channels) {
        const std::optional<double> v = value(c);
        if (!v) return std::nullopt;
        sum += *v;
    }
    return sum / static_cast<double>(r.channels.size());
}

}  // namespace

ImageListing ListImageOperands(std::span<const std::string> operands) {
    ImageListing listing;
    // The listing of compare's MANIPULATED operands, without an original.
    for (ListedPair& pair : ExpandManipulated("", operands))
        listing.images.push_back(
            {std::move(pair.manipulated), std::move(pair.group), std::move(pair.error), pair.errorKind});
    return listing;
}

// A pairs file that cannot be read gives only its read error and no images. The set keeps each
// path once: originals get the cover group, and manipulated images get their pair's group. Pairs
// (a,b) and (a,c) list a, b, c. A pair with an error is listed under its original path with an
// empty group and its error, and it is not added to the set.
ImageListing ListImagesOfPairsFile(const std::string& pairsFile) {
    ImageListing listing;
    PairListing pairs = ListPairsFromFile(pairsFile);
    if (pairs.readError) {
        listing.readError = std::move(pairs.readError);
        listing.readErrorKind = pairs.readErrorKind;
        listing.readErrorNumber = pairs.readErrorNumber;
        return listing;
    }
    std::set<std::string> seen;
    for (ListedPair& pair : pairs.pairs) {
        if (pair.error) {
            listing.images.push_back({pair.original, "", std::move(pair.error), pair.errorKind});
            continue;
        }
        if (seen.insert(pair.original).second) listing.images.push_back({pair.original, text::kCoverGroup, {}});
        if (seen.insert(pair.manipulated).second)
            listing.images.push_back({std::move(pair.manipulated), std::move(pair.group), {}});
    }
    return listing;
}

DetectResult DetectDecodedImage(const ImageView& image, std::string path, std::string group,
                                const DetectOptions& options) {
    DetectResult result;
    result.path = std::move(path);
    result.group = std::move(group);
    // A failed detection keeps no width or height, and its message gets the path in front when
    // there is a path.
    if (SetFailure(result, AttemptStep([&] { result.channels = DetectLsbEmbedding(image, options); }))) {
        if (!result.path.empty()) result.error = result.path + ": " + *result.error;
        return result;
    }
    result.width = image.width;
    result.height = image.height;
    return result;
}

DetectResult DetectListedImage(const ListedImage& listed, const DetectOptions& options) {
    // A listing error becomes the result at once, and the file is never read.
    if (listed.error) {
        DetectResult result;
        result.path = listed.path;
        result.group = listed.group;
        SetFailure(result, FailureOf(listed));
        return result;
    }
    // Set only inside the step; when the step fails it is made afresh below. ReadImage's failures
    // are therefore not prefixed with the path, while DetectDecodedImage prefixes its own.
    std::optional<DetectResult> result;
    // ReadImage's messages name the file already.
    std::optional<Failure> error = AttemptStep([&] {
        const Image image = ReadImage(listed.path);
        result = DetectDecodedImage(image, listed.path, listed.group, options);
    });
    if (error) {
        result.emplace();
        result->path = listed.path;
        result->group = listed.group;
        SetFailure(*result, std::move(error));
    }
    // Either the step finished and set the result, or the error branch made it, so it is always
    // engaged here.
    return std::move(*result);
}

ItemJob<ListedImage, DetectResult> DetectJob() {
    // The run's threads for each item become the detector's threads; the stream buffers go unused.
    return {[](const ListedImage& image, unsigned threads, StreamBuffers&) {
        DetectOptions options;
        options.threads = threads;
        return DetectListedImage(image, options);
    }};
}

DetectOverall OverallOf(const DetectResult& r) {
    // The averages come in order rs, spa, ws, then chi-square p; wsPlain is not averaged.
    return {MeanOf(r, [](const ChannelDetection& c) { return c.rs.clamped; }),
            MeanOf(r, [](const ChannelDetection& c) { return c.spa.clamped; }),
            MeanOf(r, [](const ChannelDetection& c) { return c.ws.clamped; }),
            MeanOf(r, [](const ChannelDetection& c) { return c.chiSquare.whole.probability; })};
}

std::string DetectJson(const DetectResult& r) {
    JsonObject object;
    object.String(text::kKeyPath, r.path).String(text::kKeyGroup, r.group);
    // A failed image has null width and height.
    if (r.error) object.Null(text::kKeyWidth).Null(text::kKeyHeight);
    else object.Integer(text::kKeyWidth, r.width).Integer(text::kKeyHeight, r.height);
    const DetectOverall overall = OverallOf(r);
    AddNumber(object, text::kKeyRs, overall.rs);
    AddNumber(object, text::kKeySpa, overall.spa);
    AddNumber(object, text::kKeyWs, overall.ws);
    AddNumber(object, text::kKeyChi2P, overall.chi2P);
    std::string channels = "[";
    for (const ChannelDetection& c : r.channels) {
        if (channels.size() > 1) channels += ',';
        channels += ChannelJson(c);
    }
    object.Raw(text::kKeyChannels, channels + "]");
    if (r.error) {
        object.String(text::kKeyError, *r.error).String(text::kKeyErrorKind, text::ErrorKindName(r.errorKind));
    } else {
        object.Null(text::kKeyError);
    }
    return object.Close();
}

const std::vector<std::string>& DetectCsvColumns() {
    // Built once, on the first call. The columns are path, group, width, height and channel; each
    // estimator's raw and clamped values; chi-square p, statistic and categories; one p per
    // profile percent; five reasons; then error and error_kind.
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> out{text::kKeyPath, text::kKeyGroup, text::kKeyWidth, text::kKeyHeight,
                                     text::kKeyChannel};
        for (const char* key : {text::kKeyRs, text::kKeySpa, text::kKeyWs, text::kKeyWsPlain}) {
            out.emplace_back(key);
            out.push_back(std::string(key) + text::kSuffixClamped);
        }
        out.emplace_back(text::kKeyChi2P);
        out.emplace_back(text::kKeyChi2Statistic);
        out.emplace_back(text::kKeyChi2Categories);
        for (const int percent : kChiSquareProfilePercents)
            out.push_back(std::string(text::kKeyChi2P) + "_" + std::to_string(percent));
        for (const char* key : {text::kKeyRs, text::kKeySpa, text::kKeyWs, text::kKeyWsPlain, text::kKeyChi2})
            out.push_back(std::string(key) + text::kSuffixReason);
        out.emplace_back(text::kKeyError);
        out.emplace_back(text::kKeyErrorKind);
        return out;
    }();
    return columns;
}

std::string DetectCsvHeader() {
    std::string header;
    for (const std::string& column : DetectCsvColumns()) {
        if (!header.empty()) header += ',';
        AppendCsvField(header, column);
    }
    return header;
}

std::vector<std::string> DetectCsvRows(const DetectResult& r) {
    std::string lead;
    AppendCsvField(lead, r.path);
    AddCsvText(lead, r.group);
    if (r.error) {
        // Every column but path, group, error and error_kind empty.
        std::string row = lead + std::string(DetectCsvColumns().size() - 3, ',');
        AppendCsvField(row, *r.error);
        AddCsvText(row, text::ErrorKindName(r.errorKind));
        return {row};
    }
    lead += ',' + std::to_string(r.width) + ',' + std::to_string(r.height);
    std::vector<std::string> rows;
    // Each channel gets its own row; a result with no error and no channels gives no rows.
    for (const ChannelDetection& c : r.channels) {
        std::string row = lead;
        AddCsvText(row, c.name);
        const std::vector<NamedEstimate> estimates = EstimatesOf(c);
        for (const NamedEstimate& e : estimates) {
            AddCsvNumber(row, e.estimate->raw);
            AddCsvNumber(row, e.estimate->clamped);
        }
        const ChiSquareStep& whole = c.chiSquare.whole;
        AddCsvNumber(row, whole.probability);
        AddCsvNumber(row, whole.statistic);
        row += ',' + std::to_string(whole.categories);
        // The fixed columns take the profile's steps by percent.
        for (const int percent : kChiSquareProfilePercents) {
            std::optional<double> p;
            for (const ChiSquareStep& step : c.chiSquare.profile)
                if (step.percent == percent) p = step.probability;
            AddCsvNumber(row, p);
        }
        for (const NamedEstimate& e : estimates) AddCsvText(row, e.estimate->reason);
        // The chi-square reason is empty when the probability exists, matching the JSON.
        AddCsvText(row, whole.probability ? std::string_view() : whole.reason);
        row += ",,";  // no error, no error_kind
        rows.push_back(std::move(row));
    }
    return rows;
}
