/*
 * Holds the format table as fixed extension lists and one constant array of Format rows, and
 * answers every lookup by a linear scan of it. FileExtension cuts a path's extension,
 * FormatOfExtension compares it without regard to case against each row's lower-case extensions in
 * table order, and FormatOfPath joins the two. IsImagePath and ImageExtensionList count only rows
 * with a decoder, so the icon and metafile rows serve the desktop loader alone.
 */
#include "formats/formats.h"

#include <array>
#include <cctype>

#include "formats/decoders/image_decoders.h"

namespace {

// The lists have static storage, so the spans the rows hold into them stay valid for the whole
// program; they are lower case, which SameIgnoringCase relies on.
constexpr std::array<std::string_view, 1> kBmp{"bmp"};
constexpr std::array<std::string_view, 1> kPng{"png"};
constexpr std::array<std::string_view, 4> kPnm{"pbm", "pgm", "ppm", "pnm"};
constexpr std::array<std::string_view, 2> kTiff{"tif", "tiff"};
constexpr std::array<std::string_view, 2> kJpeg{"jpg", "jpeg"};
constexpr std::array<std::string_view, 1> kIcon{"ico"};
constexpr std::array<std::string_view, 2> kMetafile{"wmf", "emf"};

// Row order is the order Formats() and ImageExtensionList give; only the png row sets decodeOwned,
// the others leave it at its null default.
const std::array<Format, 7> kFormats{{
    {FormatId::Bmp, "bmp", kBmp, PictureKind::Bitmap, DecodeBmp, ReadBmpImageHeader},
    {FormatId::Png, "png", kPng, PictureKind::Empty, DecodePng, ReadPngImageHeader, DecodePngOwned},
    {FormatId::Pnm, "pnm", kPnm, PictureKind::Empty, DecodePnm, ReadPnmImageHeader},
    {FormatId::Tiff, "tiff", kTiff, PictureKind::Empty, DecodeTiff, ReadTiffImageHeader},
    {FormatId::Jpeg, "jpeg", kJpeg, PictureKind::Jpeg, DecodeJpeg, ReadJpegImageHeader},
    {FormatId::Icon, "ico", kIcon, PictureKind::Icon, nullptr, nullptr},
    {FormatId::Metafile, "metafile", kMetafile, PictureKind::Metafile, nullptr, nullptr},
}};

// Only the extension's letters are lowered, so "JPG" matches "jpg", but an upper-case entry in the
// table would never match.
bool SameIgnoringCase(std::string_view known, std::string_view extension) {
    if (known.size() != extension.size()) return false;
    for (size_t i = 0; i < known.size(); ++i)
        if (known[i] != std::tolower(static_cast<unsigned char>(extension[i]))) return false;
    return true;
}

}  // namespace

std::span<const Format> Formats() { return kFormats; }

std::string_view FileExtension(std::string_view path) {
    const size_t dot = path.rfind('.');
    // A dot before the last '/' belongs to a folder name: "a.d/file" gives empty, "dir/x.PNG"
    // gives "PNG", and "name." gives empty.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return {};
    return path.substr(dot + 1);
}

const Format* FormatOfExtension(std::string_view extension) {
    // An empty extension (no dot, or a trailing dot) matches no row.
    if (extension.empty()) return nullptr;
    for (const Format& format : kFormats)
        for (std::string_view known : format.extensions)
            if (SameIgnoringCase(known, extension)) return &format;
    return nullptr;
}

const Format* FormatOfPath(std::string_view path) { return FormatOfExtension(FileExtension(path)); }

bool IsImagePath(std::string_view path) {
    const Format* format = FormatOfPath(path);
    return format != nullptr && format->decode != nullptr;
}

std::string ImageExtensionList() {
    std::string list;
    for (const Format& format : kFormats) {
        // With the current table the list is "bmp, png, pbm, pgm, ppm, pnm, tif, tiff, jpg, jpeg".
        if (format.decode == nullptr) continue;
        for (std::string_view extension : format.extensions) {
            if (!list.empty()) list += ", ";
            list += extension;
        }
    }
    return list;
}
