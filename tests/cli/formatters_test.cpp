/*
 * Checks the exact output of the command line's result formatters: JSON objects for info, pair and
 * histogram results, the aligned text tables, CSV rows, the result writer and Base64. Small
 * factories build InfoResult and PairResult values, and parameterised cases compare each
 * formatter's string with a literal. The control-character cases pass one raw message through the
 * text, JSON and CSV formatters. Text rows must stay on one line, while JSON and CSV must keep the
 * bytes. No state is shared; each test builds its own results and streams.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "report_html.h"
#include "csv_output.h"
#include "json.h"
#include "json_output.h"
#include "result_writer.h"
#include "text_output.h"
#include "text_table.h"

namespace {

// Builds a successful 24-bit bitmap result; the JSON cases show that only the bitmap kind puts
// width, height and bits_per_pixel into its object.
InfoResult Bitmap24(std::string path, int32_t w, int32_t h, int64_t size) {
    InfoResult r;
    r.path = std::move(path);
    r.kind = PictureKind::Bitmap;
    r.width = w;
    r.height = h;
    r.bitsPerPixel = 24;
    r.fileSize = size;
    return r;
}

// Builds a successful non-bitmap result whose dimensions are set, so the JSON cases prove they are
// left out and the text table proves they show as dashes.
InfoResult Other(std::string path, PictureKind kind, int64_t size) {
    InfoResult r;
    r.path = std::move(path);
    r.kind = kind;
    r.width = 16;  // a size the loader may know; not part of the output
    r.height = 16;
    r.fileSize = size;
    return r;
}

// Builds a failed result with only path, error and errorKind set; the default kind Decode is what
// the control-character test expects to see as "decode".
InfoResult FailedInfo(std::string path, std::string message, ErrorKind kind = ErrorKind::Decode) {
    InfoResult r;
    r.path = std::move(path);
    r.error = std::move(message);
    r.errorKind = kind;
    return r;
}

// Every pair shares the same original, so in the text tables only the manipulated column and the
// metrics vary in width.
PairResult Pair(std::string manipulated, double mse, double psnr) {
    PairResult r;
    r.original = "asli.bmp";
    r.manipulated = std::move(manipulated);
    // The metrics are brace-initialised in mse, psnr order, and the JSON carries both as raw
    // numbers and as three-decimal text.
    r.metrics = {mse, psnr};
    return r;
}

PairResult FailedPair(std::string manipulated, std::string message, ErrorKind kind = ErrorKind::Decode) {
    PairResult r;
    r.original = "asli.bmp";
    r.manipulated = std::move(manipulated);
    r.error = std::move(message);
    r.errorKind = kind;
    return r;
}

// One formatter output and its expected exact string; name becomes the gtest case name through the
// instantiation's name generator.
struct JsonCase {
    const char* name;
    std::string actual;
    std::string expected;
};

// Lets gtest show only the case name when a parameter has to be printed, instead of the two long
// strings.
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class JsonFormatting : public testing::TestWithParam<JsonCase> {};

// Both strings are already built when the Values list is evaluated at instantiation, so the test
// itself only compares them.
TEST_P(JsonFormatting, ExactObject) { EXPECT_EQ(GetParam().actual, GetParam().expected); }

// The expected strings pin these rules: non-bitmap kinds omit width, height and bits_per_pixel; a
// file size of 5000000000, beyond 4 GiB, passes through as an integer; an error replaces every
// field except the names with error and error_kind; mse prints 0 and 195075 without a fraction,
// while mse_text has three decimals in each case; the exact half 0.0625 gives 0.063, rounding away
// from zero; quotes and CR LF in paths and messages come out as JSON escapes.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonFormatting,
    testing::Values(
        JsonCase{"InfoBitmap", InfoJson(Bitmap24("a.bmp", 2, 3, 78)),
                 R"({"path":"a.bmp","kind":"bitmap","width":2,"height":3,"bits_per_pixel":24,"file_size":78})"},
        JsonCase{"InfoEmptyBitmap", InfoJson([] { auto r = Bitmap24("e.bmp", 0, 0, 0); r.bitsPerPixel = 0; return r; }()),
                 R"({"path":"e.bmp","kind":"bitmap","width":0,"height":0,"bits_per_pixel":0,"file_size":0})"},
        JsonCase{"InfoJpegHasNoSize", InfoJson(Other("x.jpg", PictureKind::Jpeg, 1234)),
                 R"({"path":"x.jpg","kind":"jpeg","file_size":1234})"},
        JsonCase{"InfoIcon", InfoJson(Other("i.ico", PictureKind::Icon, 6)),
                 R"({"path":"i.ico","kind":"icon","file_size":6})"},
        JsonCase{"InfoMetafile", InfoJson(Other("m.wmf", PictureKind::Metafile, 40)),
                 R"({"path":"m.wmf","kind":"metafile","file_size":40})"},
        JsonCase{"InfoBeyond4GiB", InfoJson(Bitmap24("big.bmp", 1, 1, 5000000000LL)),
                 R"({"path":"big.bmp","kind":"bitmap","width":1,"height":1,"bits_per_pixel":24,"file_size":5000000000})"},
        JsonCase{"InfoError", InfoJson(FailedInfo("t.bmp", "Stream read error", ErrorKind::CutShort)),
                 R"({"path":"t.bmp","error":"Stream read error","error_kind":"cut_short"})"},
        JsonCase{"InfoErrorEscaped",
                 InfoJson(FailedInfo("q\".bmp", "System Error.  Code: 12.\r\nCannot allocate memory",
                                     ErrorKind::OutOfMemory)),
                 R"({"path":"q\".bmp","error":"System Error.  Code: 12.\r\nCannot allocate memory","error_kind":"out_of_memory"})"},
        JsonCase{"PairIdentical", PairJson(Pair("b.bmp", 0.0, 108.13080360867909)),
                 R"({"original":"asli.bmp","manipulated":"b.bmp","mse":0,"psnr":108.13080360867909,"mse_text":"0.000","psnr_text":"108.131"})"},
        JsonCase{"PairHalfRoundsAway", PairJson(Pair("c.bmp", 0.0625, 60.171933872017)),
                 R"({"original":"asli.bmp","manipulated":"c.bmp","mse":0.0625,"psnr":60.171933872017,"mse_text":"0.063","psnr_text":"60.172"})"},
        JsonCase{"PairNegativePsnr", PairJson(Pair("d.bmp", 195075.0, -4.771212547196624)),
                 R"({"original":"asli.bmp","manipulated":"d.bmp","mse":195075,"psnr":-4.771212547196624,"mse_text":"195075.000","psnr_text":"-4.771"})"},
        JsonCase{"PairError", PairJson(FailedPair("e.bmp", "Luas citra asli dan Luas citra hasil manipulasi tidak sama!",
                                                  ErrorKind::Refused)),
                 R"({"original":"asli.bmp","manipulated":"e.bmp","error":"Luas citra asli dan Luas citra hasil manipulasi tidak sama!","error_kind":"refused"})"},
        JsonCase{"HistogramError",
                 HistogramJson(HistogramResult{"g.bmp", {}, "Program ini hanya untuk citra dengan format pixel 24 bit",
                                               {}, ErrorKind::Refused}),
                 R"({"path":"g.bmp","error":"Program ini hanya untuk citra dengan format pixel 24 bit","error_kind":"refused"})"},
        JsonCase{"PairMissingFile",
                 PairJson(FailedPair("f.bmp", "Cannot open file \"/x/f.bmp\". File not found", ErrorKind::InputOutput)),
                 R"({"original":"asli.bmp","manipulated":"f.bmp","error":"Cannot open file \"/x/f.bmp\". File not found","error_kind":"input_output"})"}),
    [](const testing::TestParamInfo<JsonCase>& info) { return std::string(info.param.name); });

// The numbers of the JSON array that follows "key":[ in the text.
std::vector<long> JsonArray(const std::string& text, const std::string& key) {
    // A missing key leaves the vector empty, and the size assertions of the caller then report it.
    std::vector<long> values;
    size_t pos = text.find("\"" + key + "\":[");
    if (pos == std::string::npos) return values;
    // The bracket search starts at the key's own match, so it lands on that key's array and then
    // steps past the '['.
    pos = text.find('[', pos) + 1;
    // The first ']' after the opening one ends the array, which holds because these arrays contain
    // only numbers.
    const size_t end = text.find(']', pos);
    std::istringstream items(text.substr(pos, end - pos));
    // Splits on commas and parses each item; an empty array gives one empty item, which std::stol
    // rejects by throwing.
    for (std::string item; std::getline(items, item, ',');) values.push_back(std::stol(item));
    return values;
}

TEST(JsonFormatting, HistogramHoldsThreeArraysOf256AndPeak) {
    // The aggregate sets the path, zeroed counts and no error; with no error the formatter writes
    // the three arrays and peak.
    HistogramResult result{"h.bmp", {}, std::nullopt};
    result.counts.Red[48] = 5;
    result.counts.Green[32] = 7;
    result.counts.Blue[16] = 9;
    result.counts.Blue[255] = 2;
    result.counts.Peak = 9;
    const std::string json = HistogramJson(result);

    // rfind at position 0 can only match at the start, so this is a starts-with check that also
    // makes red the first key after path.
    ASSERT_EQ(json.rfind(R"({"path":"h.bmp","red":[)", 0), 0u) << json;
    EXPECT_LT(json.find("\"red\""), json.find("\"green\""));
    EXPECT_LT(json.find("\"green\""), json.find("\"blue\""));
    // The object closes with the last array's bracket followed by peak, so peak is the final
    // field.
    EXPECT_TRUE(json.ends_with("],\"peak\":9}")) << json;
    const auto red = JsonArray(json, "red"), green = JsonArray(json, "green"), blue = JsonArray(json, "blue");
    ASSERT_EQ(red.size(), 256u);
    ASSERT_EQ(green.size(), 256u);
    ASSERT_EQ(blue.size(), 256u);
    // All 256 entries of each channel are compared, so zero counts must be written out and not
    // skipped.
    for (size_t v = 0; v < 256; ++v) {
        EXPECT_EQ(red[v], result.counts.Red[v]) << v;
        EXPECT_EQ(green[v], result.counts.Green[v]) << v;
        EXPECT_EQ(blue[v], result.counts.Blue[v]) << v;
    }
}

TEST(TextTable, AlignsColumnsAndLetsShortRowsSpan) {
    // Each column is as wide as its widest cell, and columns are separated by two spaces. The
    // Right column pads on the left, so 7 lines up under the last digit of 12345. A row with fewer
    // cells than columns lets its last cell run past the remaining columns unpadded. An empty last
    // cell leaves no trailing blanks after "7".
    const std::string table = RenderTable(
        {Align::Left, Align::Right, Align::Left},
        {{"name", "n", "note"},
         {"a", "12345", "x"},
         {"longer name", "7", ""},
         {"b", "an error message wider than the columns"},
         {"\xc3\xa9t\xc3\xa9", "1", "y"}});
    EXPECT_EQ(table,
              "name             n  note\n"
              "a            12345  x\n"
              "longer name      7\n"
              "b            an error message wider than the columns\n"
              "\xc3\xa9t\xc3\xa9              1  y\n");
}

TEST(TextTable, KeepsBlanksThatBelongToACell) {
    // Blanks inside a cell are kept, but the last column is not padded: "b  " keeps its two spaces
    // and "d" gets none, while "a" is padded to the width 3 of "ccc" plus the two-space gap.
    EXPECT_EQ(RenderTable({Align::Left, Align::Left}, {{"a", "b  "}, {"ccc", "d"}}), "a    b  \nccc  d\n");
}

TEST(TextFormatting, InfoTable) {
    const std::vector<InfoResult> results{
        Bitmap24("a.bmp", 2, 3, 78), Other("foto.jpg", PictureKind::Jpeg, 123456),
        FailedInfo("hilang.bmp", "Cannot open file \"/tmp/hilang.bmp\". No such file or directory"),
        Bitmap24("besar.bmp", 12000, 800, 28800054)};
    // Numeric columns are right-aligned to their widest value, here 12000 and 28800054. The jpeg
    // row shows a dash for each unknown dimension and for bpp, but it keeps its byte count. The
    // failed row keeps its path and puts "error: " and the message from the kind column on.
    EXPECT_EQ(InfoText(results),
              "path        kind    width  height  bpp     bytes\n"
              "a.bmp       bitmap      2       3   24        78\n"
              "foto.jpg    jpeg        -       -    -    123456\n"
              "hilang.bmp  error: Cannot open file \"/tmp/hilang.bmp\". No such file or directory\n"
              "besar.bmp   bitmap  12000     800   24  28800054\n");
}

TEST(TextFormatting, PairTableUsesTheDecimalSeparator) {
    const std::vector<PairResult> results{
        Pair("sama.bmp", 0.0, 108.13080360867909),
        FailedPair("kecil.bmp", "Luas citra asli dan Luas citra hasil manipulasi tidak sama!"),
        Pair("terbalik.bmp", 195075.0, -4.771212547196624)};
    // With "." the whole table is pinned: both metrics have three decimals and are right-aligned,
    // so -4.771 lines up under 108.131.
    EXPECT_EQ(PairText(results, "."),
              "original  manipulated          MSE     PSNR\n"
              "asli.bmp  sama.bmp           0.000  108.131\n"
              "asli.bmp  kecil.bmp     error: Luas citra asli dan Luas citra hasil manipulasi tidak sama!\n"
              "asli.bmp  terbalik.bmp  195075.000   -4.771\n");
    // With "," only the decimal mark changes; the spacing matches the "." table because both marks
    // are one character wide.
    const std::string comma = PairText(results, ",");
    EXPECT_NE(comma.find("asli.bmp  sama.bmp           0,000  108,131\n"), std::string::npos) << comma;
    EXPECT_NE(comma.find("195075,000   -4,771\n"), std::string::npos) << comma;
}

TEST(TextFormatting, HistogramOneLinePerValueThenPeak) {
    HistogramResult result{"h.bmp", {}, std::nullopt};
    result.counts.Red[0] = 1;
    result.counts.Green[128] = 1234567;
    result.counts.Blue[255] = 3;
    result.counts.Peak = 1234567;
    // Expected: the path, a header, one row per value 0 to 255 and a closing peak line; headers
    // and counts are right-aligned in columns as wide as their widest entry, so green widens to
    // fit 1234567.
    const std::string text = HistogramText(result);

    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u + 1u + 256u + 1u);
    EXPECT_EQ(lines[0], "h.bmp");
    EXPECT_EQ(lines[1], "value  red    green  blue");
    EXPECT_EQ(lines[2], "    0    1        0     0");
    EXPECT_EQ(lines[2 + 128], "  128    0  1234567     0");
    EXPECT_EQ(lines[2 + 255], "  255    0        0     3");
    EXPECT_EQ(lines.back(), "peak: 1234567");
}

TEST(TextFormatting, HistogramFailureNamesFileAndMessage) {
    const HistogramResult result{"g.bmp", {}, "Program ini hanya untuk citra dengan format pixel 24 bit"};
    // A failed histogram prints only its path and an error line, with no header or value rows.
    EXPECT_EQ(HistogramText(result), "g.bmp\nerror: Program ini hanya untuk citra dengan format pixel 24 bit\n");
}

TEST(ResultWriter, JsonWritesEachResultAsItArrives) {
    std::ostringstream out;
    // The "," separator is passed, yet mse_text below keeps "1.000", so the decimal separator does
    // not reach the JSON.
    auto writer = MakeResultWriter(OutputFormat::Json, out, ",");
    writer->Write(Pair("b.bmp", 1.0, 48.130799318049775));
    // The first object is already on the stream before Finish, and it ends with a newline, so JSON
    // output needs no buffering.
    EXPECT_EQ(out.str(),
              R"({"original":"asli.bmp","manipulated":"b.bmp","mse":1,"psnr":48.130799318049775,"mse_text":"1.000","psnr_text":"48.131"})"
              "\n");
    writer->Write(FailedPair("c.bmp", "Stream read error", ErrorKind::CutShort));
    writer->Finish();
    // Finish writes nothing after the last object, which must still end the stream with its
    // newline.
    EXPECT_TRUE(out.str().ends_with(
        R"({"original":"asli.bmp","manipulated":"c.bmp","error":"Stream read error","error_kind":"cut_short"})"
        "\n"));
}

TEST(ResultWriter, TextWritesTheAlignedTableAtFinish) {
    std::ostringstream out;
    auto writer = MakeResultWriter(OutputFormat::Text, out, ",");
    writer->Write(Pair("b.bmp", 1.0, 48.130799318049775));
    writer->Write(Pair("panjang.bmp", 3.0, 43.359589636));
    // Nothing appears before Finish, because the column widths depend on every row that has been
    // written.
    EXPECT_EQ(out.str(), "");
    writer->Finish();
    // Here the "," separator does appear in the cells, and the manipulated column fits the longer
    // of the two names.
    EXPECT_EQ(out.str(),
              "original  manipulated    MSE    PSNR\n"
              "asli.bmp  b.bmp        1,000  48,131\n"
              "asli.bmp  panjang.bmp  3,000  43,360\n");
}

// A message or path holding line breaks or other control characters: the
// text output keeps one line per row, JSON and CSV keep the bytes exactly.
struct ControlCase {
    const char* name;
    std::string raw;
    std::string shown;  // as the text table shows it
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class ControlCharacters : public testing::TestWithParam<ControlCase> {};

// Splits on '\n' only, so a CR left in a row would stay inside a line and fail the equality checks
// rather than the line count.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_P(ControlCharacters, TextRowsStayOneLine) {
    const ControlCase& c = GetParam();
    // The raw text goes into both an error message and a path, because both end up as cells in the
    // table.
    const std::vector<InfoResult> infos{FailedInfo("a.bmp", c.raw), Bitmap24("b" + c.raw + ".bmp", 1, 1, 58)};
    const auto infoLines = TextLines(InfoText(infos));
    // A header and two rows; any line break that the raw text carried into the output would raise
    // this count.
    ASSERT_EQ(infoLines.size(), 3u) << InfoText(infos);
    EXPECT_EQ(infoLines[1].rfind("a.bmp ", 0), 0u) << infoLines[1];
    EXPECT_TRUE(infoLines[1].ends_with("  error: " + c.shown)) << infoLines[1];
    EXPECT_EQ(infoLines[2].rfind("b" + c.shown + ".bmp  bitmap", 0), 0u) << infoLines[2];

    const std::vector<PairResult> pairs{FailedPair("c.bmp", c.raw), Pair("d.bmp", 1.0, 48.130799318049775)};
    const auto pairLines = TextLines(PairText(pairs, "."));
    ASSERT_EQ(pairLines.size(), 3u) << PairText(pairs, ".");
    EXPECT_EQ(pairLines[1], "asli.bmp  c.bmp        error: " + c.shown);

    // Path and message both carry the raw text, and both must come out in the shown form.
    const HistogramResult histogram{"h" + c.raw + ".bmp", {}, c.raw};
    EXPECT_EQ(HistogramText(histogram), "h" + c.shown + ".bmp\nerror: " + c.shown + "\n");
}

TEST_P(ControlCharacters, JsonAndCsvKeepTheMessageExactly) {
    const ControlCase& c = GetParam();
    const PairResult failed = FailedPair("c.bmp", c.raw);
    std::string json = R"({"original":"asli.bmp","manipulated":"c.bmp","error":)";
    // The message is escaped by AppendJsonString, so this checks that the pair formatter escapes
    // exactly as that helper does; the literal escapes are pinned by the InfoErrorEscaped case.
    AppendJsonString(json, c.raw);
    EXPECT_EQ(PairJson(failed), json + R"(,"error_kind":"decode"})");
    // No raw line feed may survive, so one JSON object always stays on one line of output.
    EXPECT_EQ(PairJson(failed).find('\n'), std::string::npos);
    // Original, manipulated and four empty fields come before the message.
    std::string csv = "asli.bmp,c.bmp,,,,,";
    AppendCsvField(csv, c.raw);
    // The message, then the empty fields of the field's metrics, then the kind.
    EXPECT_EQ(PairCsv(failed).substr(0, csv.size() + 1), csv + ",");
    // After the message, only commas follow until "decode", so every field between the message and
    // the kind is empty.
    EXPECT_EQ(PairCsv(failed).find_first_not_of(',', csv.size()), PairCsv(failed).size() - std::string("decode").size());
    EXPECT_TRUE(PairCsv(failed).ends_with(",decode"));
    // The raw bytes appear verbatim somewhere in the row, so any CSV quoting wraps the message
    // rather than rewriting it.
    EXPECT_NE(PairCsv(failed).find(c.raw), std::string::npos);
}

// CR LF, a lone LF and a lone CR each become one space, but CR CR LF and LF CR give two, so only
// CR followed by LF folds into a single space. A trailing break still leaves its space, and a tab
// becomes a space. Other control bytes and DEL become \x and two uppercase hex digits. The UTF-8
// bytes of the last case pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Messages, ControlCharacters,
    testing::Values(
        ControlCase{"OutOfMemory", "System Error.  Code: 12.\r\nCannot allocate memory",
                    "System Error.  Code: 12. Cannot allocate memory"},
        ControlCase{"LoneLf", "first\nsecond", "first second"},
        ControlCase{"LoneCr", "first\rsecond", "first second"},
        ControlCase{"CrCrLf", "a\r\r\nb", "a  b"},
        ControlCase{"LfCr", "a\n\rb", "a  b"},
        ControlCase{"TrailingBreak", "a\r\n", "a "},
        ControlCase{"Tab", "a\tb", "a b"},
        ControlCase{"Escape", "a\x1b[2Jb", "a\\x1B[2Jb"},
        ControlCase{"NulAndBell", std::string("a\0\x07z", 4), "a\\x00\\x07z"},
        ControlCase{"Delete", "a\x7f", "a\\x7F"},
        ControlCase{"Utf8Kept", "caf\xc3\xa9", "caf\xc3\xa9"}),
    [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

}  // namespace

// RFC 4648's own vectors, and bytes of every value (the report's pictures
// are binary): decoding the text gives the bytes back.
TEST(Base64, RfcVectorsAndEveryByte) {
    const std::pair<const char*, const char*> vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},  {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, coded] : vectors) EXPECT_EQ(Base64(plain), coded) << plain;
    std::string bytes;
    // 769 bytes: multiplying by 7, which is odd and so coprime to 256, reaches every byte value
    // within each run of 256. Since 769 leaves 1 when divided by 3, the last group needs padding.
    for (int i = 0; i < 256 * 3 + 1; ++i) bytes += static_cast<char>((i * 7) & 0xFF);
    const std::string text = Base64(bytes);
    // A separate standard-alphabet decoder, so the round trip does not rely on the code under test
    // to decode.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string back;
    uint32_t bits = 0;
    int count = 0;
    // Each character adds 6 bits, and once 8 or more are held, the top 8 leave as a byte. Leftover
    // bits are padding zeros and are dropped. Older high bits fall off on unsigned overflow, which
    // is harmless because only the lowest bits are read.
    for (const char c : text) {
        if (c == '=') break;
        bits = (bits << 6) | static_cast<uint32_t>(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            back += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    EXPECT_EQ(back, bytes);
    // Padding keeps the text a multiple of 4: 769 bytes make 257 groups and 1028 characters.
    EXPECT_EQ(text.size() % 4, 0u);
}
