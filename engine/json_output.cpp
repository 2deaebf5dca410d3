/*
 * Writes each kind of result as one JSON object through JsonObject, whose calls add members in
 * call order; Close returns the text. Nested objects are built on their own and placed with Raw. A
 * result with an error stops after its naming keys, with only error and error_kind. Otherwise each
 * function either omits optional keys or writes them as null. PairJson embeds StandardJson's
 * object under standard.
 */
#include "json_output.h"

#include "json.h"
#include "engine_texts.h"

namespace {

// The key is always written, as null when there is no value, so every object has the same keys.
void NumberOrNull(JsonObject& object, const char* key, const std::optional<double>& value) {
    if (value) object.Number(key, *value);
    else object.Null(key);
}

// A failed result: its error and the error's kind, and nothing else.
template <typename Result>
std::string ErrorMembers(JsonObject& object, const Result& result) {
    // Closes the object, so the caller must return this text and add nothing more. The naming keys
    // must already be written.
    return object.String(text::kKeyError, *result.error)
        .String(text::kKeyErrorKind, text::ErrorKindName(result.errorKind))
        .Close();
}

}  // namespace

std::string InfoJson(const InfoResult& result) {
    JsonObject object;
    object.String(text::kKeyPath, result.path);
    if (result.error) return ErrorMembers(object, result);
    object.String(text::kKeyKind, InfoKindName(result));
    // Sizes are written for a bitmap or a decoded file with channels; another kind with no
    // channels gets only file_size and the format.
    if (result.kind == PictureKind::Bitmap || result.channels > 0) {
        object.Integer(text::kKeyWidth, result.width)
            .Integer(text::kKeyHeight, result.height)
            .Integer(text::kKeyBitsPerPixel, result.bitsPerPixel);
    }
    object.Integer(text::kKeyFileSize, result.fileSize);
    // An empty format is left out rather than written as "".
    if (!result.format.empty()) object.String(text::kKeyFormat, result.format);
    if (result.channels > 0) {
        object.Integer(text::kKeyChannels, result.channels)
            .Integer(text::kKeyBitsPerSample, result.bitsPerSample)
            .Integer(text::kKeyPeak, result.peak);
    }
    return object.Close();
}

std::string HistogramJson(const HistogramResult& result) {
    JsonObject object;
    object.String(text::kKeyPath, result.path);
    if (result.error) return ErrorMembers(object, result);
    if (result.decoded) {
        // A decoded file: the first value of each bin, then each channel's
        // counts under its name, and the largest value a sample can take.
        const SampleHistogram& h = *result.decoded;
        // Joins the values written by std::to_string with commas and no spaces; for example, {0,
        // 128} gives [0,128], and an empty vector gives [].
        const auto array = [](const auto& values) {
            std::string json = "[";
            for (size_t i = 0; i < values.size(); ++i) {
                if (i) json += ',';
                json += std::to_string(values[i]);
            }
            return json + "]";
        };
        object.Raw(text::kKeyBinStarts, array(h.binStarts));
        // Each channel's name becomes a key. channels and counts are read at the same index, so
        // counts needs an entry for each channel.
        for (size_t c = 0; c < h.channels.size(); ++c) object.Raw(h.channels[c].c_str(), array(h.counts[c]));
        return object.Integer(text::kKeyMaxValue, h.peak).Close();
    }
    // The desktop route: three fixed channel keys and the peak.
    return object.Counts(text::kKeyRed, result.counts.Red)
        .Counts(text::kKeyGreen, result.counts.Green)
        .Counts(text::kKeyBlue, result.counts.Blue)
        .Integer(text::kKeyPeak, result.counts.Peak)
        .Close();
}

std::string PairJson(const PairResult& result) {
    JsonObject object;
    object.String(text::kKeyOriginal, result.original).String(text::kKeyManipulated, result.manipulated);
    if (result.error) return ErrorMembers(object, result);
    // All four keys are written as null so the set of keys stays the same; the reason follows
    // later as mse_unavailable.
    if (result.metricsUnavailable) {
        object.Null(text::kKeyMse).Null(text::kKeyPsnr).Null(text::kKeyMseText).Null(text::kKeyPsnrText);
    } else {
        object.Number(text::kKeyMse, result.metrics.MSE)
            .Number(text::kKeyPsnr, result.metrics.PSNR)
            .String(text::kKeyMseText, FormatMetric(result.metrics.MSE, "."))
            .String(text::kKeyPsnrText, FormatMetric(result.metrics.PSNR, "."));
    }
    if (result.standard) object.Raw(text::kKeyStandard, StandardJson(*result.standard));
    if (result.metricsUnavailable) object.String(text::kKeyMseUnavailable, *result.metricsUnavailable);
    if (result.warning) object.String(text::kKeyWarning, *result.warning);
    return object.Close();
}

std::string StandardJson(const StandardMetrics& metrics) {
    JsonObject channels;
    for (const ChannelMetrics& channel : metrics.channels) {
        JsonObject values;
        values.Number(text::kKeyMse, channel.mse).Number(text::kKeyPsnr, channel.psnr);
        NumberOrNull(values, text::kKeySsim, channel.ssim);
        // Each channel's object is nested under its name, with ssim as null when that channel has
        // none.
        channels.Raw(channel.name.c_str(), values.Close());
    }
    JsonObject object;
    // An infinite PSNR (identical images) is written as null.
    object.Number(text::kKeyMse, metrics.mse).Number(text::kKeyPsnr, metrics.psnr);
    NumberOrNull(object, text::kKeySsim, metrics.ssim);
    // changedSamples is cast to int64_t to fit Integer.
    object.Bool(text::kKeyIdentical, metrics.identical)
        .Integer(text::kKeyPeak, metrics.peak)
        .Integer(text::kKeyChangedSamples, static_cast<int64_t>(metrics.changedSamples))
        .Integer(text::kKeyMaxAbsDiff, metrics.maxAbsDiff)
        .Raw(text::kKeyChannels, channels.Close());
    // Written only when SSIM was refused or failed, after the channels.
    if (metrics.ssimUnavailable) object.String(text::kKeySsimUnavailable, *metrics.ssimUnavailable);
    return object.Close();
}
