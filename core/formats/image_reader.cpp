// ReadImage: the decoder the format table names for the extension, the limit checks the
// decoders share, and the file name put in front of every message.
#include "formats/image_reader.h"

#include <new>
#include <optional>
#include <vector>

#include "system/error.h"
#include "formats/formats.h"
#include "formats/decoders/image_decoders.h"
#include "system/input_file.h"

namespace {

// Null both for an unknown extension and for a known format without a decoder, so callers treat
// the two alike.
ImageDecoder FindDecoder(std::string_view extension) {
    const Format* format = FormatOfExtension(extension);
    return format == nullptr ? nullptr : format->decode;
}

}  // namespace

// Checks in a fixed order: no pixels, then width and height against their limits, then the byte
// count, each refusal ErrorKind::Refused. Example: 4000 x 3000 RGB at 16 bits needs 4000 * 3000 *
// 3 * 2 = 72,000,000 bytes, under the default 2^30.
void CheckImageLimits(uint64_t width, uint64_t height, int channels, int bitDepth, const ImageLimits& limits) {
    if (width == 0 || height == 0) {
        throw CitraError("image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")",
                         ErrorKind::Refused);
    }
    if (width > static_cast<uint64_t>(limits.maxWidth) || height > static_cast<uint64_t>(limits.maxHeight)) {
        throw CitraError("image size " + std::to_string(width) + " x " + std::to_string(height) +
                         " is above the limit of " + std::to_string(limits.maxWidth) + " x " +
                         std::to_string(limits.maxHeight),
                         ErrorKind::Refused);
    }
    // Both factors are below 2^31 here, so the product cannot overflow.
    const uint64_t bytes = width * height * static_cast<uint64_t>(channels) * (bitDepth > 8 ? 2u : 1u);
    // Samples above 8 bits count two bytes each, matching the samples16 buffer AllocateImage sizes
    // for them.
    if (bytes > limits.maxSampleBytes) {
        throw CitraError("decoded image needs " + std::to_string(bytes) + " bytes, above the limit of " +
                         std::to_string(limits.maxSampleBytes),
                         ErrorKind::Refused);
    }
}

// The limit check runs before any allocation, and since width and height are then at most the
// int32_t limits, the casts below are exact.
Image AllocateImage(uint64_t width, uint64_t height, ChannelLayout layout, int bitDepth, uint32_t peak,
                    const ImageLimits& limits) {
    CheckImageLimits(width, height, ChannelCount(layout), bitDepth, limits);
    Image image;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.layout = layout;
    image.bitDepth = bitDepth;
    image.peak = peak;
    // Only the vector the depth selects is sized, keeping Image's rule that exactly one is filled;
    // a failed allocation becomes an OutOfMemory error.
    try {
        if (bitDepth > 8) {
            image.samples16.resize(image.SampleCount());
        } else {
            image.samples8.resize(image.SampleCount());
        }
    } catch (const std::bad_alloc&) {
        throw CitraError("out of memory", ErrorKind::OutOfMemory);
    }
    return image;
}

// A header reader for formats that need a full decode: it rewinds, reads the whole file, decodes
// it and keeps only the facts, so it costs as much as decoding.
ImageHeader HeaderOfDecodedFile(InputFile& file, Image (*decode)(std::span<const uint8_t>, const ImageLimits&),
                                const ImageLimits& limits) {
    file.SeekTo(0);
    const SampleBytes bytes = file.ReadBlock(file.Size());
    const Image image = decode(bytes, limits);
    return {image.width, image.height, image.layout, image.bitDepth, image.peak};
}

namespace {

// The decoder's messages get the file's name in front.
template <typename Decode>
auto DecodeNamed(const std::string& name, Decode&& decode) -> decltype(decode()) {
    // Only CitraError and bad_alloc get the name; any other exception passes through unchanged.
    try {
        return decode();
    } catch (const CitraError& e) {
        // Kind and error number are kept, so callers can still classify the failure.
        throw CitraError(name + ": " + e.what(), e.Kind(), e.ErrorNumber());
    } catch (const std::bad_alloc&) {
        throw CitraError(name + ": out of memory", ErrorKind::OutOfMemory);
    }
}

}  // namespace

Image ReadImage(std::span<const uint8_t> bytes, std::string_view extension, const std::string& name,
                const ImageLimits& limits) {
    const ImageDecoder decode = FindDecoder(extension);
    if (decode == nullptr) {
        throw CitraError(name + ": unsupported file extension (." + std::string(extension) + ")", ErrorKind::Refused);
    }
    // Checked after the extension, so an unknown extension is reported even for an empty file.
    if (bytes.empty()) {
        throw CitraError(name + ": file is empty", ErrorKind::CutShort);
    }
    return DecodeNamed(name, [&] { return decode(bytes, limits); });
}

Image ReadImage(const std::string& path, const ImageLimits& limits) {
    const std::string_view extension = FileExtension(path);
    const Format* format = FormatOfExtension(extension);
    if (format == nullptr || format->decode == nullptr) {
        throw CitraError(path + ": unsupported file extension (." + std::string(extension) + ")", ErrorKind::Refused);
    }
    SampleBytes bytes;
    // The optional lets the file be opened inside the try, whose catch names the path, and still
    // be used after it.
    std::optional<InputFile> file;
    try {
        file.emplace(path);
        bytes = file->ReadBlock(file->Size());
    } catch (const CitraError& e) {
        throw CitraError(path + ": " + e.what(), e.Kind(), e.ErrorNumber());
    }
    // Checked after the read and before decoding, so a file altered during the read fails with
    // that message instead of the decoder's.
    file->ThrowIfChanged();  // its message names the file
    // Empty bytes go through the span overload to get its "file is empty" message; formats without
    // decodeOwned use their plain decoder.
    if (format->decodeOwned == nullptr || bytes.empty()) return ReadImage(bytes, extension, path, limits);
    // The buffer is this function's own: the decoder may rearrange it.
    return DecodeNamed(path, [&] { return format->decodeOwned(std::span<uint8_t>(bytes.data(), bytes.size()), limits); });
}

ImageHeader ReadImageHeader(std::span<const uint8_t> bytes, std::string_view extension, const std::string& name,
                            const ImageLimits& limits) {
    const Format* format = FormatOfExtension(extension);
    if (format == nullptr || format->readHeader == nullptr) {
        throw CitraError(name + ": unsupported file extension (." + std::string(extension) + ")", ErrorKind::Refused);
    }
    if (bytes.empty()) {
        throw CitraError(name + ": file is empty", ErrorKind::CutShort);
    }
    // Wrapping the memory in an InputFile lets the same header readers serve files and bytes.
    InputFile file(bytes);
    return DecodeNamed(name, [&] { return format->readHeader(file, limits); });
}

ImageHeader ReadImageHeader(const std::string& path, const ImageLimits& limits) {
    const std::string_view extension = FileExtension(path);
    const Format* format = FormatOfExtension(extension);
    if (format == nullptr || format->readHeader == nullptr) {
        throw CitraError(path + ": unsupported file extension (." + std::string(extension) + ")", ErrorKind::Refused);
    }
    std::optional<InputFile> file;
    try {
        file.emplace(path);
    } catch (const CitraError& e) {
        throw CitraError(path + ": " + e.what(), e.Kind(), e.ErrorNumber());
    }
    // Refused before the header reader runs, with the same message as the span overload.
    if (file->Size() == 0) {
        throw CitraError(path + ": file is empty", ErrorKind::CutShort);
    }
    // A file that changed while it was read is reported as such, whatever
    // its bytes said (its message names the file).
    ImageHeader header;
    try {
        header = DecodeNamed(path, [&] { return format->readHeader(*file, limits); });
    } catch (const CitraError&) {
        // When the file changed this throws in place of the reader's error; otherwise the bare
        // throw rethrows the reader's error as it was.
        file->ThrowIfChanged();
        throw;
    }
    // Checked on success too, so a header read from a file that changed meanwhile is never
    // returned.
    file->ThrowIfChanged();
    return header;
}
