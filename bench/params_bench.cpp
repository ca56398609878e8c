// Parameter-string parsing against a plain string_view splitter into a
// std::map, and SHA-256 against OpenSSL's, on typical inputs.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/Format.h"
#include "base/formats/ParamMap.h"
#include "base/digests/Sha256.h"

namespace {

// 100,000 clip records as the project file holds them: short keys, numbers
// with six decimals, percent-encoded paths and names.
const std::vector<std::string>& ClipRecords() {
  // Built on the first call and kept for the whole process. Both parsing benchmarks fetch the
  // records before their loops, so building them isn't timed and both parse identical text.
  static const std::vector<std::string> records = [] {
    std::vector<std::string> out;
    out.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
      char path[128], name[64];
      std::snprintf(path, sizeof path, "C:\\Users\\Editor\\Videos\\Holiday %d\\clip_%04d.mp4", i % 17, i);
      // The escapes are UTF-8 bytes outside ASCII, so the encoded name contains percent sequences
      // as well as plain letters.
      std::snprintf(name, sizeof name, "Clip \xc3\xa9t\xc3\xa9 %d", i);
      // For i = 18 the record has type 3, hclip 1018, htrack 2, in 0.72, out 13.22, pos 27, volume
      // 0.8, muted 0 and effects 0. The arguments must stay in the order of the format's
      // placeholders.
      LStringA record;
      AppendFormatStringA(
          &record,
          "&type=%i&hindex=%i&hclip=%i&htrack=%i&file=%U&name=%U&in=%.6f&out=%.6f&pos=%.6f"
          "&speed=1.000000&volume=%.6f&pan=0.000000&fadein=0.500000&fadeout=0.000000"
          "&locked=0&hidden=0&muted=%i&color=ff8000&effects=%i",
          FormatArgs(i % 5, i, 1000 + i, i % 8, path, name, i * 0.04, i * 0.04 + 12.5, i * 1.5,
                     (i % 10) / 10.0, i % 2, i % 3)
              .data());
      // Terminate comes before c_str() is read, and the copy then takes its size from the stored
      // length.
      record.Terminate();
      out.emplace_back(record.c_str(), record.length);
    }
    return out;
  }();
  return records;
}

void BM_ParamMapParse(benchmark::State& state) {
  const auto& records = ClipRecords();
  for (auto _ : state) {
    for (const std::string& record : records) {
      // A new map for each record puts building and freeing the map into the measured time, as the
      // std::map version below does too.
      LParamMap map;
      map.Parse(record.c_str());
      benchmark::DoNotOptimize(map.root);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_ParamMapParse)->Unit(benchmark::kMillisecond);

// The plain splitter: cut at "&" and "=", copy into std::string, no decoding.
void BM_StringViewSplitterStdMap(benchmark::State& state) {
  const auto& records = ClipRecords();
  for (auto _ : state) {
    for (const std::string& record : records) {
      std::map<std::string, std::string> map;
      std::string_view rest = record;
      while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        // The npos test is what ends the loop: npos + 1 wraps to 0, so without it the last pair
        // would be cut again forever.
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        // Records begin with "&", so the first pair is empty. For "&type=3&hindex=18" the next cut
        // gives "type=3", split into key "type" and value "3".
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        std::string_view key = pair.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        // emplace keeps the first value when a key comes twice. A pair without "=" is stored whole
        // as a key with an empty value.
        if (!key.empty()) map.emplace(key, value);
      }
      benchmark::DoNotOptimize(map);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_StringViewSplitterStdMap)->Unit(benchmark::kMillisecond);

const std::string& TwentyMegabyteText() {
  static const std::string text = [] {
    std::string t;
    t.reserve(20 << 20);
    // Whole lines are added until the text reaches 20 * 1,048,576 = 20,971,520 bytes, and the
    // resize then trims what the last line added beyond that.
    for (int line = 0; t.size() < (20u << 20); ++line)
      t += "&hindex=" + std::to_string(line) + "&file=C%3A%5CVideos%5Cclip.mp4&speed=1.000000\r\n";
    t.resize(20 << 20);
    return t;
  }();
  return text;
}

void BM_Sha256(benchmark::State& state) {
  // Argument 0 forces the portable code and argument 1 leaves the choice to the library. The
  // setting outlives this function, so it is put back after the loop.
  Sha256ForcePortableForTesting(state.range(0) == 0);
  const std::string& text = TwentyMegabyteText();
  for (auto _ : state) {
    LSha256 sha;
    sha.Update(text.data(), text.size());
    sha.Finish();
    benchmark::DoNotOptimize(sha.hash);
  }
  Sha256ForcePortableForTesting(false);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  // The forced mode is already lifted here, so the argument has to be tested too, or the portable
  // run could be labelled as using the extensions. On a CPU without them both runs say "portable".
  state.SetLabel(state.range(0) && Sha256UsesCpuExtensions() ? "SHA extensions" : "portable");
}
BENCHMARK(BM_Sha256)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_OpenSslSha256(benchmark::State& state) {
  const std::string& text = TwentyMegabyteText();
  // The digest is reused between passes, and handing it to DoNotOptimize keeps the hashing from
  // being dropped as unused.
  unsigned char digest[SHA256_DIGEST_LENGTH];
  for (auto _ : state) {
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_OpenSslSha256)->Unit(benchmark::kMillisecond);

}  // namespace
