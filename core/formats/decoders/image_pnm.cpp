// PBM, PGM and PPM (plain and raw) read by hand: the format is a short text
// header and the samples, which a library would not make safer. Samples
// keep the file's maxval as peak; above 255 they are 16-bit, big-endian in
// the raw forms. PBM gives grey 0 (black) and 255 (white).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "system/error.h"
#include "formats/decoders/image_decoders.h"
#include "system/input_file.h"

namespace {

// The header's facts and where the samples start.
struct PnmHeader {
    int kind = 0;  // the digit after 'P'
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxval = 1;
    size_t samplesAt = 0;  // offset of the first byte after the header

    bool Bitmap() const { return kind == 1 || kind == 4; }
    bool Plain() const { return kind <= 3; }
    ChannelLayout Layout() const { return kind == 3 || kind == 6 ? ChannelLayout::Rgb : ChannelLayout::Grey; }
    int BitDepth() const { return maxval > 255 ? 16 : 8; }
};

// Thrown when the bytes given end inside the header while the file goes on.
struct NeedMoreBytes {};

class PnmReader {
public:
    // `bytes` are the file's first bytes, of a file of `fileSize` bytes.
    PnmReader(std::span<const uint8_t> bytes, uint64_t fileSize) : bytes_(bytes), fileSize_(fileSize) {}
    explicit PnmReader(std::span<const uint8_t> bytes) : PnmReader(bytes, bytes.size()) {}

    // The header, as far as the samples; throws NeedMoreBytes when the bytes
    // end first and the file does not.
    PnmHeader ReadHeader() {
        if (bytes_.size() < 2 && fileSize_ > bytes_.size()) throw NeedMoreBytes{};
        if (bytes_.size() < 2 || bytes_[0] != 'P' || bytes_[1] < '1' || bytes_[1] > '6') {
            throw CitraError("not a PNM file (bad magic number)");
        }
        PnmHeader header;
        header.kind = bytes_[1] - '0';
        pos_ = 2;
        header.width = Number("width");
        header.height = Number("height");
        if (!header.Bitmap()) {
            header.maxval = Number("maxval");
            if (header.maxval == 0 || header.maxval > 65535) {
                throw CitraError("maxval " + std::to_string(header.maxval) + " is outside 1..65535");
            }
        }
        if (!header.Plain()) {
            // Exactly one whitespace byte separates the header from the samples.
            if (AtEnd() || !IsSpace(bytes_[pos_])) {
                throw CitraError("file cut short in the header", ErrorKind::CutShort);
            }
            ++pos_;
        }
        header.samplesAt = pos_;
        return header;
    }

    // The refusals made before the samples are allocated: the limits, and a
    // file too short for what it declares. `file` is the whole file, read
    // only when it is too short, to count the samples it holds.
    static void CheckHeader(const PnmHeader& header, uint64_t fileSize, InputFile& file, const ImageLimits& limits) {
        CheckImageLimits(header.width, header.height, ChannelCount(header.Layout()), header.BitDepth(), limits);
        CheckRoomForSamples(header, fileSize, file);
    }

    Image Read(const ImageLimits& limits) {
        const PnmHeader header = ReadHeader();
        InputFile file(bytes_);
        CheckHeader(header, bytes_.size(), file, limits);
        const bool bitmap = header.Bitmap();
        const bool plain = header.Plain();
        const uint32_t maxval = header.maxval;
        Image image = AllocateImage(header.width, header.height, header.Layout(), header.BitDepth(),
                                    bitmap ? 255 : maxval, limits);
        if (bitmap) {
            plain ? ReadPlainBits(image) : ReadRawBits(image);
        } else if (plain) {
            ReadPlainSamples(image, maxval);
        } else {
            ReadRawSamples(image, maxval);
        }
        return image;
    }

private:
    static bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    // Whether the bytes end at pos_; where the file goes on past them, the
    // header needs more of it.
    bool AtEnd() const {
        if (pos_ < bytes_.size()) return false;
        if (fileSize_ > bytes_.size()) throw NeedMoreBytes{};
        return true;
    }

    // Whitespace and comments (from '#' to the end of the line).
    void SkipSeparators() {
        while (!AtEnd()) {
            if (IsSpace(bytes_[pos_])) {
                ++pos_;
            } else if (bytes_[pos_] == '#') {
                while (!AtEnd() && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') ++pos_;
            } else {
                break;
            }
        }
    }

    uint32_t Number(const char* what) {
        SkipSeparators();
        if (AtEnd()) throw CitraError(std::string("file cut short before the ") + what, ErrorKind::CutShort);
        if (bytes_[pos_] < '0' || bytes_[pos_] > '9') {
            throw CitraError(std::string("bad number for the ") + what + " at byte " + std::to_string(pos_));
        }
        uint64_t value = 0;
        while (!AtEnd() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9') {
            value = value * 10 + (bytes_[pos_] - '0');
            if (value > 0x7FFFFFFF) {
                throw CitraError(std::string("number for the ") + what + " is too large");
            }
            ++pos_;
        }
        if (!AtEnd() && !IsSpace(bytes_[pos_]) && bytes_[pos_] != '#') {
            throw CitraError(std::string("bad number for the ") + what + " at byte " + std::to_string(pos_));
        }
        return static_cast<uint32_t>(value);
    }

    [[noreturn]] static void ThrowCutShort(size_t sample, size_t count, const std::string& detail = "") {
        throw CitraError("file cut short: " + std::to_string(sample) + " of " + std::to_string(count) +
                             " samples present" + detail,
                         ErrorKind::CutShort);
    }

    // Refuses, before the samples are allocated, a file whose bytes after
    // the header cannot hold what it declares, so a few bytes never cost
    // the memory of a large picture. Raw samples take exactly their bytes;
    // a plain sample takes at least one digit and a separator before it (a
    // number ends at whitespace or a comment); a plain bitmap pixel at least
    // its one character, after the separator that ends the height.
    static void CheckRoomForSamples(const PnmHeader& header, uint64_t fileSize, InputFile& file) {
        const int kind = header.kind;
        const uint64_t width = header.width;
        const uint64_t height = header.height;
        const int bitDepth = header.BitDepth();
        const uint64_t count = width * height * static_cast<uint64_t>(ChannelCount(header.Layout()));
        const uint64_t held = fileSize - header.samplesAt;
        const bool plain = kind <= 3;
        const uint64_t needed = kind == 1   ? count + 1
                                : plain     ? 2 * count
                                : kind == 4 ? (width + 7) / 8 * height
                                            : count * (bitDepth == 16 ? 2 : 1);
        if (held >= needed) return;
        const std::string detail = " (holds " + std::to_string(held) + " bytes of samples, needs " +
                                   (plain ? "at least " : "") + std::to_string(needed) + ")";
        ThrowCutShort(plain ? PlainSamplesPresent(kind, file, header.samplesAt)
                            : RawSamplesPresent(kind, width, held, bitDepth),
                      count, detail);
    }

    static uint64_t RawSamplesPresent(int kind, uint64_t width, uint64_t held, int bitDepth) {
        if (kind == 4) return held / ((width + 7) / 8) * width;
        return held / (bitDepth == 16 ? 2 : 1);
    }

    // The samples a plain file holds before its end, counted without
    // storing them: runs of digits outside comments, each digit of a bitmap.
    // The file is read from `from` to its end a block at a time.
    static uint64_t PlainSamplesPresent(int kind, InputFile& file, uint64_t from) {
        uint64_t present = 0;
        bool inComment = false, inNumber = false;
        std::vector<uint8_t> block(64 * 1024);
        file.SeekTo(from);
        for (size_t got; (got = file.ReadUpTo(block.data(), block.size())) != 0;) {
            for (size_t i = 0; i < got; ++i) {
                const uint8_t c = block[i];
                if (inComment) {
                    inComment = c != '\n' && c != '\r';
                    continue;
                }
                const bool digit = c >= '0' && c <= '9';
                if (digit && (kind == 1 || !inNumber)) ++present;
                inNumber = digit;
                inComment = c == '#';
            }
        }
        return present;
    }

    [[noreturn]] static void ThrowAboveMaxval(size_t sample, uint32_t value, uint32_t maxval) {
        throw CitraError("sample " + std::to_string(sample) + " is " + std::to_string(value) + ", above maxval " +
                         std::to_string(maxval));
    }

    void ReadPlainSamples(Image& image, uint32_t maxval) {
        const size_t count = image.SampleCount();
        for (size_t i = 0; i < count; ++i) {
            SkipSeparators();
            if (pos_ >= bytes_.size()) ThrowCutShort(i, count);
            const uint32_t value = Number("sample");
            if (value > maxval) ThrowAboveMaxval(i, value, maxval);
            if (image.bitDepth == 16) {
                image.samples16[i] = static_cast<uint16_t>(value);
            } else {
                image.samples8[i] = static_cast<uint8_t>(value);
            }
        }
    }

    // Raw samples in bulk: 8-bit ones copied (a maxval of 255 needs no
    // check), 16-bit ones swapped from big-endian; the largest is then
    // checked against maxval in one pass, and only a file that breaks it
    // is walked again to name the first sample above.
    void ReadRawSamples(Image& image, uint32_t maxval) {
        const size_t count = image.SampleCount();
        const size_t size = image.bitDepth == 16 ? 2 : 1;
        const size_t available = (bytes_.size() - pos_) / size;
        if (available < count) ThrowCutShort(available, count);
        const uint8_t* in = bytes_.data() + pos_;
        uint32_t largest = 0;
        if (size == 1) {
            std::memcpy(image.samples8.data(), in, count);
            if (maxval < 255) largest = LargestOf(image.samples8.data(), count);
        } else {
            uint16_t* out = image.samples16.data();
            for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint16_t>((in[2 * i] << 8) | in[2 * i + 1]);
            if (maxval < 65535) largest = LargestOf(out, count);
        }
        if (largest <= maxval) return;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t value = size == 2 ? image.samples16[i] : image.samples8[i];
            if (value > maxval) ThrowAboveMaxval(i, value, maxval);
        }
    }

    template <typename T>
    static uint32_t LargestOf(const T* samples, size_t count) {
        T largest = 0;
        for (size_t i = 0; i < count; ++i) largest = std::max(largest, samples[i]);  // vectorised
        return largest;
    }

    // Plain PBM: one character '0' or '1' a pixel, separators optional.
    void ReadPlainBits(Image& image) {
        const size_t count = image.SampleCount();
        for (size_t i = 0; i < count; ++i) {
            SkipSeparators();
            if (pos_ >= bytes_.size()) ThrowCutShort(i, count);
            const uint8_t c = bytes_[pos_++];
            if (c != '0' && c != '1') {
                throw CitraError("bad PBM pixel at byte " + std::to_string(pos_ - 1));
            }
            image.samples8[i] = c == '1' ? 0 : 255;
        }
    }

    // Raw PBM: rows of bits, most significant first, each row whole bytes.
    void ReadRawBits(Image& image) {
        const size_t width = static_cast<size_t>(image.width);
        const size_t rowBytes = (width + 7) / 8;
        const size_t rows = static_cast<size_t>(image.height);
        const size_t available = bytes_.size() - pos_;
        if (available / rowBytes < rows) ThrowCutShort(available / rowBytes * width, image.SampleCount());
        for (size_t y = 0; y < rows; ++y) {
            const uint8_t* in = bytes_.data() + pos_ + y * rowBytes;
            for (size_t x = 0; x < width; ++x) {
                image.samples8[y * width + x] = (in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
            }
        }
    }

    std::span<const uint8_t> bytes_;
    uint64_t fileSize_ = 0;
    size_t pos_ = 0;
};

}  // namespace

Image DecodePnm(std::span<const uint8_t> bytes, const ImageLimits& limits) {
    return PnmReader(bytes).Read(limits);
}

ImageHeader ReadPnmImageHeader(InputFile& file, const ImageLimits& limits) {
    // A header is a few dozen bytes; comments may make it longer, and then
    // the bytes read grow until it ends.
    std::vector<uint8_t> first;
    PnmHeader header;
    for (size_t want = 4096;; want *= 2) {
        first.resize(static_cast<size_t>(std::min<uint64_t>(want, file.Size())));
        file.SeekTo(0);
        file.ReadExact(first.data(), first.size());
        try {
            header = PnmReader(first, file.Size()).ReadHeader();
            break;
        } catch (const NeedMoreBytes&) {
        }
    }
    PnmReader::CheckHeader(header, file.Size(), file, limits);
    return {static_cast<int32_t>(header.width), static_cast<int32_t>(header.height), header.Layout(),
            header.BitDepth(), header.Bitmap() ? 255u : header.maxval};
}
