// The wide parameter map's serialisation against the same pairs in a
// std::map with the same encoding, and the locale-independent number reader
// against strtod_l in the C locale.
#include <benchmark/benchmark.h>
#include <locale.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/formats/ParamMapTyped.h"
#include "base/text/InvariantNumber.h"

namespace {

// Clip-record-like pairs: short keys, numbers, a few texts with spaces and
// accents.
std::vector<std::pair<std::u16string, std::u16string>> Pairs(int n) {
  // The fixed seed gives both serialisation benchmarks the same pairs for the same n, and each run
  // the same input.
  std::mt19937 random(131);
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  for (int i = 0; i < n; ++i) {
    // Every key has eight characters, "key" and five random letters. Keys can repeat in principle,
    // and in the std::map below the later value then replaces the earlier one.
    std::u16string key = u"key" + std::u16string(1, static_cast<char16_t>(u'a' + random() % 26));
    for (int k = 0; k < 4; ++k) key += static_cast<char16_t>(u'a' + random() % 26);
    std::u16string value;
    // Two of the three values are plain digits and a point. The third gives the encoder work:
    // spaces, two accented letters and an '&', which is also the separator between pairs.
    switch (random() % 3) {
      case 0: value = u"123456"; break;
      case 1: value = u"0.333333"; break;
      default: value = u"Title of the clip \u00e9t\u00e9 & more"; break;
    }
    pairs.emplace_back(key, value);
  }
  return pairs;
}

void BM_ParamMapSerialize(benchmark::State& state) {
  LParamMapW map;
  for (const auto& [key, value] : Pairs(static_cast<int>(state.range(0)))) map.SetString(key.c_str(), value.c_str());
  LStringA out;
  for (auto _ : state) {
    Serialize(map, &out);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_ParamMapSerialize)->Arg(21)->Arg(1000);

// The same walk and encoding over std::map.
void BM_StdMapSerialize(benchmark::State& state) {
  std::map<std::u16string, std::u16string> map;
  for (const auto& [key, value] : Pairs(static_cast<int>(state.range(0)))) map[key] = value;
  LStringA out;
  // The string outlives the iterations, so the Reserve below is skipped once the capacity has
  // reached 260.
  for (auto _ : state) {
    if (out.capacity < 260) out.Reserve(260);
    out.Clear();
    bool first = true;
    for (const auto& [key, value] : map) {
      // The separator goes before every pair but the first, so two pairs come out as a=1&b=2 with
      // no '&' at either end.
      if (!first) out.AppendChar('&');
      first = false;
      AppendUrlEncoded(&out, key.c_str());
      out.AppendChar('=');
      AppendUrlEncoded(&out, value.c_str());
    }
    out.Terminate();
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_StdMapSerialize)->Arg(21)->Arg(1000);

// Twelve texts are read per iteration, so the reported time covers all twelve. The last one has
// trailing text: strtod_l reads 2.5 and stops at the space.
const char* const kNumbers[] = {"0.5", "1920", "-12.25", "3.14159265358979", "1e-3", "0.333333", "25",
                                "100.000000", "44100", "-0.000001", "7.5e10", "2.5 tail"};

void BM_ParseDoubleInvariant(benchmark::State& state) {
  double sum = 0;
  for (auto _ : state) {
    for (const char* text : kNumbers) {
      double value;
      ParseDoubleInvariant(text, &value);
      // Adding up the results and using the sum after the loop keeps the compiler from dropping
      // the parsing.
      sum += value;
    }
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ParseDoubleInvariant);

void BM_StrtodL(benchmark::State& state) {
  // The locale object is made once, outside the timing. strtod_l takes it as an argument, so the
  // process's own locale has no influence.
  locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  double sum = 0;
  for (auto _ : state) {
    for (const char* text : kNumbers) {
      char* end;
      sum += strtod_l(text, &end, c);
    }
  }
  benchmark::DoNotOptimize(sum);
  freelocale(c);
}
BENCHMARK(BM_StrtodL);

}  // namespace
