#include "pair_list.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>
#include <system_error>

#include "engine_texts.h"
#include "formats/formats.h"
#include "system/input_file.h"
#include "system/platform_error.h"

namespace {

namespace fs = std::filesystem;

struct FolderListing {
    std::string prefix;                                     // the folder with a trailing '/'
    std::vector<std::string> names;                         // image files, byte order
    std::map<std::string, std::vector<std::string>> stems;  // stem -> file names, sorted
    std::optional<std::string> error;
    ErrorKind errorKind = ErrorKind::Listing;
};

// The image files directly inside a folder (IsImagePath; a symbolic link
// counts as the file it names).
FolderListing ListImages(const std::string& folder) {
    FolderListing listing;
    listing.prefix = folder.ends_with('/') ? folder : folder + "/";
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code statError;
        if (!IsImagePath(name) || !it->is_regular_file(statError)) continue;
        listing.names.push_back(name);
        listing.stems[name.substr(0, name.size() - FileExtension(name).size() - 1)].push_back(name);
    }
    if (ec) {
        listing.error = text::CannotReadFolder(AbsolutePath(folder), PlatformErrorText(ec.value()));
        listing.errorKind = ErrorKind::InputOutput;
    } else if (listing.names.empty()) {
        listing.error = text::NoImageInFolder(AbsolutePath(folder));
    }
    // std::string compares as unsigned bytes: byte order of the names.
    std::sort(listing.names.begin(), listing.names.end());
    for (auto& [stem, names] : listing.stems) std::sort(names.begin(), names.end());
    return listing;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

const std::vector<std::string>& NamesOf(const FolderListing& listing, const std::string& stem) {
    static const std::vector<std::string> kNone;
    const auto it = listing.stems.find(stem);
    return it == listing.stems.end() ? kNone : it->second;
}

void AppendStudyPairs(const std::string& coverFolder, const FolderListing& covers, const std::string& stegoFolder,
                      const FolderListing& stego, std::vector<ListedPair>& pairs) {
    std::map<std::string, bool> stems;  // the names of both folders, in order
    for (const auto& entry : covers.stems) stems[entry.first];
    for (const auto& entry : stego.stems) stems[entry.first];
    for (const auto& entry : stems) {
        const std::string& stem = entry.first;
        const auto& c = NamesOf(covers, stem);
        const auto& s = NamesOf(stego, stem);
        ListedPair pair{c.size() == 1 ? covers.prefix + c[0] : coverFolder,
                        s.size() == 1 ? stego.prefix + s[0] : stegoFolder, std::nullopt, stegoFolder};
        if (c.size() > 1) pair.error = text::SameStem(stem, coverFolder, Joined(c));
        else if (s.size() > 1) pair.error = text::SameStem(stem, stegoFolder, Joined(s));
        else if (c.empty()) pair.error = text::NoPartner(pair.manipulated, coverFolder);
        else if (s.empty()) pair.error = text::NoPartner(pair.original, stegoFolder);
        pairs.push_back(std::move(pair));
    }
}

}  // namespace

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::vector<ListedPair> ExpandManipulated(const std::string& original, std::span<const std::string> operands) {
    std::vector<ListedPair> pairs;
    for (const std::string& operand : operands) {
        if (!IsFolder(operand)) {
            // Kept as it is: the comparison reports it if it cannot be read.
            pairs.push_back({original, operand, std::nullopt});
            continue;
        }
        const FolderListing listing = ListImages(operand);
        if (listing.error) {
            pairs.push_back({original, operand, listing.error, operand, listing.errorKind});
            continue;
        }
        for (const std::string& name : listing.names)
            pairs.push_back({original, listing.prefix + name, std::nullopt, operand});
    }
    return pairs;
}

std::vector<ListedPair> PairStudyFolders(const std::string& coverFolder, std::span<const std::string> stegoFolders) {
    const FolderListing covers = ListImages(coverFolder);
    std::vector<ListedPair> pairs;
    for (const std::string& stegoFolder : stegoFolders) {
        if (covers.error) {
            pairs.push_back({coverFolder, stegoFolder, covers.error, stegoFolder, covers.errorKind});
            continue;
        }
        const FolderListing stego = ListImages(stegoFolder);
        if (stego.error) {
            pairs.push_back({coverFolder, stegoFolder, stego.error, stegoFolder, stego.errorKind});
            continue;
        }
        AppendStudyPairs(coverFolder, covers, stegoFolder, stego, pairs);
    }
    return pairs;
}

PairListing ListPairs(std::span<const std::string> operands) {
    PairListing listing;
    if (operands.size() < 2) return listing;
    const std::string& first = operands.front();
    const auto rest = operands.subspan(1);
    if (!IsFolder(first)) {
        listing.pairs = ExpandManipulated(first, rest);
        return listing;
    }
    // A folder first: a study of COVERS against STEGO folders.
    for (const std::string& operand : rest) {
        if (!IsFolder(operand)) {
            listing.usageError = text::OriginalIsFolder(first);
            return listing;
        }
    }
    listing.study = true;
    listing.pairs = PairStudyFolders(first, rest);
    return listing;
}

namespace {

// The fields of one CSV record (RFC 4180 quoting), or nullopt when its
// quotes do not close.
std::optional<std::vector<std::string>> CsvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') fields.back() += c;
            else if (i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
            else quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    if (quoted) return std::nullopt;
    return fields;
}

// The lines of a pairs file, each without its line break (CR LF or LF),
// after a UTF-8 byte-order mark at the start (a spreadsheet writes one).
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string& line = lines.emplace_back(text, start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
    }
    return lines;
}

// Whether a line leaves a quoted field open (an odd number of quotes: a
// quote inside one is doubled).
bool LeavesQuoteOpen(const std::string& line) { return std::count(line.begin(), line.end(), '"') % 2 != 0; }

// The pairs of a pairs file's text, a record a line: blank lines are passed
// over, the first record may be the header original,manipulated[,group],
// and a quoted field may hold line breaks (RFC 4180). A quote left open to
// the end of the file makes its first line a bad line; the lines after it
// are read as lines of their own.
void AddPairsOfText(PairListing& listing, const std::string& path, const std::string& text) {
    const std::vector<std::string> lines = LinesOf(text);
    bool first = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const size_t recordLine = i + 1;
        std::string record = lines[i];
        if (LeavesQuoteOpen(record)) {
            // A quoted field that goes on past the line break, up to the line
            // that closes it.
            size_t last = i + 1;
            while (last < lines.size() && !LeavesQuoteOpen(lines[last])) ++last;
            if (last < lines.size()) {
                for (size_t j = i + 1; j <= last; ++j) record += '\n' + lines[j];
                i = last;
            }
        }
        const auto fields = CsvFields(record);
        const bool header = first && fields && fields->size() >= 2 && (*fields)[0] == "original" &&
                            (*fields)[1] == "manipulated";
        first = false;
        if (header) continue;
        if (!fields || fields->size() < 2 || fields->size() > 3 || (*fields)[0].empty() || (*fields)[1].empty()) {
            listing.pairs.push_back({path, path, text::BadPairsLine(path, recordLine)});
            continue;
        }
        listing.pairs.push_back({(*fields)[0], (*fields)[1], std::nullopt, fields->size() == 3 ? (*fields)[2] : ""});
    }
}

}  // namespace

PairListing ListPairsFromFile(const std::string& path) {
    PairListing listing;
    std::string text;
    try {
        InputFile file(path);
        const SampleBytes bytes = file.ReadBlock(file.Size());
        text.assign(bytes.begin(), bytes.end());
    } catch (const CitraError& e) {
        listing.readError = path + ": " + e.what();
        listing.readErrorKind = e.Kind();
        listing.readErrorNumber = e.ErrorNumber();
        return listing;
    } catch (const std::bad_alloc& e) {
        listing.readError = path + ": " + e.what();
        listing.readErrorKind = ErrorKind::OutOfMemory;
        return listing;
    } catch (const std::exception& e) {
        listing.readError = path + ": " + e.what();
        return listing;
    }
    AddPairsOfText(listing, path, text);
    if (listing.pairs.empty()) listing.readError = text::NoPairsInFile(path);
    return listing;
}
