// The JSON reader against nlohmann-json and the XML reader against libxml2,
// each parsing a 10 MB document into its tree and freeing it again.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "base/formats/JsonReader.h"
#include "base/formats/XmlReader.h"

namespace {

// Two synthetic documents are built once, on first use, and held as function-local statics, so the
// benchmarks read the same text and building it stays outside the timed loops. In each iteration a
// parser builds its tree and the tree is released before the iteration ends, so the figures
// include freeing. Throughput is counted in bytes of the UTF-8 text in every case, also where the
// parser is given UTF-16, which keeps the rates comparable. A failed parse is reported through
// SkipWithError.
constexpr size_t kDocumentBytes = 10 << 20;

// A cloud-storage folder listing: pages of file records with names,
// identifiers, sizes, dates, flags, nested owners and tag arrays.
const std::string& JsonDocument() {
  // Records are added until the text reaches 10,485,760 bytes, so it ends past that mark by less
  // than one record plus the closing text. The escapes are written out as backslash sequences,
  // which leaves the text itself pure ASCII while the parser still has to decode them.
  static const std::string text = [] {
    std::string out = "{\"kind\":\"drive#fileList\",\"incompleteSearch\":false,\"files\":[";
    char record[1024];
    for (int i = 0; out.size() < kDocumentBytes; ++i) {
      // The first argument puts a comma before each record but the first. For i = 25 the duration
      // is 1.000, starred is true because 25 % 3 is 1, and the day is 26; 1 + i % 28 keeps the day
      // within 1 to 28. A record takes a few hundred characters, so it fits the buffer uncut.
      std::snprintf(record, sizeof record,
                    "%s{\"kind\":\"drive#file\",\"id\":\"1AbC%08dxYz_-q\",\"name\":\"Holiday clip %d "
                    "\\u00e9t\\u00e9 \\\"final\\\".mp4\",\"mimeType\":\"video/mp4\",\"size\":%d,"
                    "\"duration\":%.3f,\"starred\":%s,\"trashed\":false,\"parents\":[\"0BxY%06d\"],"
                    "\"owners\":[{\"displayName\":\"Editor %d\",\"me\":true,\"permissionId\":\"%010d\"}],"
                    "\"modifiedTime\":\"2024-05-%02dT10:%02d:00.000Z\",\"tags\":[\"a\",\"b\",%d,null]}",
                    i ? "," : "", i, i, 1000000 + i * 37, i * 0.04, i % 3 ? "true" : "false", i % 1000, i % 50,
                    i * 7, 1 + i % 28, i % 60, i % 10);
      out += record;
    }
    out += "],\"nextPageToken\":\"~!!~AI9FV7\"}";
    return out;
  }();
  return text;
}

// An SVG drawing: groups of paths, rectangles and text with attributes,
// entities and a comment now and then.
const std::string& XmlDocument() {
  // The root element is opened once here and closed after the loop, so the groups between them can
  // be added until the size is reached and the document stays well formed.
  static const std::string text = [] {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1920\" height=\"1080\" viewBox=\"0 0 1920 1080\">\n";
    char element[1024];
    for (int i = 0; out.size() < kDocumentBytes; ++i) {
      // The numbers come from remainders of i, so they vary from group to group but repeat on each
      // run. The fill colour is the low 24 bits of an unsigned product, which wraps instead of
      // overflowing and fits the six hex digits. The caption holds named and numeric references,
      // so text decoding is part of the work.
      std::snprintf(element, sizeof element,
                    "\t<g id=\"layer%d\" transform=\"translate(%d,%d) rotate(%d)\" opacity=\"0.%d\">\n"
                    "\t\t<!-- shape %d -->\n"
                    "\t\t<path d=\"M%d %d C %d %d, %d %d, %d %d S %d %d, %d %d Z\" fill=\"#%06x\" "
                    "stroke=\"#000\" stroke-width=\"1.5\"/>\n"
                    "\t\t<rect x=\"%d\" y=\"%d\" width=\"40\" height=\"20\" rx=\"4\" style=\"fill:none;stroke:red\"/>\n"
                    "\t\t<text x=\"%d\" y=\"%d\" font-family=\"Segoe UI\">Caption %d &amp; caf&#233; &lt;%d&gt;</text>\n"
                    "\t</g>\n",
                    i, i % 1920, i % 1080, i % 360, i % 10, i, i % 100, i % 90, i % 80, i % 70, i % 60, i % 50,
                    i % 40, i % 30, i % 20, i % 10, i % 5, i % 3, (i * 2654435761u) & 0xFFFFFF, i % 1900, i % 1000,
                    i % 1800, i % 900, i, i);
      out += element;
    }
    out += "</svg>\n";
    return out;
  }();
  return text;
}

// One reader over a text (UTF-8 or UTF-16) of the document's size in bytes.
template <typename Ch>
void ParseJson(benchmark::State& state, const Ch* text) {
  for (auto _ : state) {
    // Root and reader are made afresh in each pass, so no pass starts with a filled tree. The
    // reader is destroyed before the root, in reverse order of declaration, and both destructions
    // are timed.
    LJsonValueOf<Ch> root;
    LJsonReaderOf<Ch> reader;
    int result;
    // The choice has to be made at compile time, because a char pointer suits only ParseUtf8 and a
    // UTF-16 pointer only Parse. A result of 0 means success.
    if constexpr (sizeof(Ch) == 1)
      result = reader.ParseUtf8(nullptr, &root, text).value;
    else
      result = reader.Parse(nullptr, &root, text).value;
    if (result != 0) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root.members);
  }
  // The UTF-8 size is used for both character types. A UTF-16 pass is therefore credited with the
  // bytes of the original document, not with the bytes it reads.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(JsonDocument().size()));
}

void BM_JsonReaderUtf8(benchmark::State& state) { ParseJson(state, JsonDocument().c_str()); }
BENCHMARK(BM_JsonReaderUtf8)->Unit(benchmark::kMillisecond);

void BM_NlohmannJson(benchmark::State& state) {
  const std::string& text = JsonDocument();
  for (auto _ : state) {
    // The last argument turns exceptions off, so a syntax error gives a discarded value, which the
    // next line tests.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NlohmannJson)->Unit(benchmark::kMillisecond);

// The wide reader on text already in UTF-16 (informational).
void BM_JsonReaderWide(benchmark::State& state) {
  LStringW wide;
  // The conversion is done once before the loop, so only the parsing of the wide text is timed.
  wide.SetUtf8(JsonDocument().c_str());
  ParseJson(state, wide.c_str());
}
BENCHMARK(BM_JsonReaderWide)->Unit(benchmark::kMillisecond);

// The reader works on UTF-16, so the conversion of the UTF-8 file counts.
void BM_XmlReader(benchmark::State& state) {
  const std::string& text = XmlDocument();
  for (auto _ : state) {
    // Text, tree and reader live inside the loop, so conversion, parsing and freeing are all
    // timed.
    LStringW wide;
    wide.SetUtf8(text.c_str());
    LXmlElement document;
    char16_t error[260];
    LXmlReader reader(wide.c_str(), error);
    reader.Parse(&document);
    // Success is judged by the error text alone: an empty string means the parse went through.
    if (error[0]) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(document.firstChild);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlReader)->Unit(benchmark::kMillisecond);

void BM_LibXml2(benchmark::State& state) {
  const std::string& text = XmlDocument();
  for (auto _ : state) {
    // XML_PARSE_HUGE lifts the library's built-in size limits for a document this large. The null
    // arguments leave out a base URL and let the encoding come from the XML declaration.
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_HUGE);
    if (!document) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(document);
    // The tree belongs to the caller and is freed inside the loop, to match the reader's tree,
    // which goes out of scope there. The call accepts null, so it also holds after a failed parse.
    xmlFreeDoc(document);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LibXml2)->Unit(benchmark::kMillisecond);

}  // namespace
