// The formatter against snprintf and std::to_chars on a typical record line
// (%s, %d, %.3f), and our UTF-8 -> UTF-16 conversion against iconv.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/text/Format.h"
#include "platform/CodePage.h"

namespace {

// The three arrays are read with the same index from 0 to 3, so each must keep at least four
// entries. The ids include a negative number and the largest int.
const char* const kNames[] = {"clip", "track", "transition", "effect"};
const int kIds[] = {7, 1234, -56789, 2147483647};
const double kValues[] = {0.5, 3.14159, -1234.5678, 98765.4321};

// Runs `format` once per iteration on the next of the four sample records.
template <typename Format>
void ForEachRecord(benchmark::State& state, Format format) {
  size_t i = 0;
  // The mask works because four is a power of two: i runs 0, 1, 2, 3 and then starts again at 0.
  for (auto _ : state) format(i++ & 3);
}

void BM_FormatStringA(benchmark::State& state) {
  char buffer[260];
  ForEachRecord(state, [&](size_t k) {
    // A new wrapper over the same buffer for each record, so every line starts at the beginning of
    // the buffer.
    LFixedStringA target(buffer, sizeof buffer);
    // The FormatArgs temporary lives until the end of this statement, so the pointer from data()
    // is valid for the whole call. Stored in a variable for later use, it would dangle.
    FormatStringA(&target, "name=%s id=%d value=%.3f", FormatArgs(kNames[k], kIds[k], kValues[k]).data());
    target.Terminate();
    benchmark::DoNotOptimize(buffer);
  });
}
BENCHMARK(BM_FormatStringA);

void BM_FormatStringWide(benchmark::State& state) {
  char16_t buffer[260];
  // The names of kNames in UTF-16 and in the same order, so an index picks the same record as in
  // the other benchmarks.
  const char16_t* const names[] = {u"clip", u"track", u"transition", u"effect"};
  ForEachRecord(state, [&](size_t k) {
    // The size is given in characters: 260 here, where sizeof would give 520.
    LFixedStringW target(buffer, 260);
    FormatString(&target, u"name=%s id=%d value=%.3f", FormatArgs(names[k], kIds[k], kValues[k]).data());
    target.Terminate();
    benchmark::DoNotOptimize(buffer);
  });
}
BENCHMARK(BM_FormatStringWide);

void BM_AppendFormatStringA(benchmark::State& state) {
  LStringA line;
  // Reserved before the loop, so the growth to 260 is not timed.
  line.Reserve(260);
  ForEachRecord(state, [&](size_t k) {
    // The function appends, so without this each line would be added to the ones before.
    line.Clear();
    AppendFormatStringA(&line, "name=%s id=%d value=%.3f", FormatArgs(kNames[k], kIds[k], kValues[k]).data());
    line.Terminate();
    benchmark::DoNotOptimize(line.data);
  });
}
BENCHMARK(BM_AppendFormatStringA);

void BM_Snprintf(benchmark::State& state) {
  char buffer[260];
  ForEachRecord(state, [&](size_t k) {
    // The first record gives "name=clip id=7 value=0.500".
    std::snprintf(buffer, sizeof buffer, "name=%s id=%d value=%.3f", kNames[k], kIds[k], kValues[k]);
    benchmark::DoNotOptimize(buffer);
  });
}
BENCHMARK(BM_Snprintf);

// The same line assembled by hand around std::to_chars: the floor for any
// general formatter.
void BM_ToChars(benchmark::State& state) {
  char buffer[260];
  ForEachRecord(state, [&](size_t k) {
    char* p = buffer;
    // One byte is held back for the terminator, which std::to_chars does not write.
    char* end = buffer + sizeof buffer - 1;
    std::memcpy(p, "name=", 5);
    p += 5;
    size_t n = std::strlen(kNames[k]);
    std::memcpy(p, kNames[k], n);
    p += n;
    std::memcpy(p, " id=", 4);
    p += 4;
    // The returned pointer is just past the last digit, which is where the next piece goes.
    p = std::to_chars(p, end, kIds[k]).ptr;
    std::memcpy(p, " value=", 7);
    p += 7;
    // Fixed notation with three decimals matches %.3f: -1234.5678 becomes -1234.568.
    p = std::to_chars(p, end, kValues[k], std::chars_format::fixed, 3).ptr;
    *p = 0;
    benchmark::DoNotOptimize(buffer);
  });
}
BENCHMARK(BM_ToChars);

// A project-record-like text: mostly ASCII with accented letters, CJK and an emoji.
std::string MixedText() {
  std::string text;
  // Whole records are added until there are at least 4096 bytes, so the text never ends in the
  // middle of a character. Characters of one, two, three and four bytes all occur.
  while (text.size() < 4096)
    text += "clip=Vid\xC3\xA9o de vacances&path=/home/user/\xE6\x98\xA0\xE5\x83\x8F/clip.mp4&mark=\xF0\x9F\x98\x80&";
  return text;
}

// Every byte here becomes exactly one UTF-16 unit, the simplest case for a converter.
std::string AsciiText() {
  std::string text;
  while (text.size() < 4096) text += "hindex=12&trackclips=3&hclipa=45&speed=1.000&name=Holiday+clip&";
  return text;
}

void Utf8ToUtf16Ours(benchmark::State& state, const std::string& text) {
  // One unit per input byte is always enough: characters of one to three bytes give one unit, and
  // those of four bytes give two.
  std::u16string out(text.size(), u'\0');
  for (auto _ : state) {
    int n = PlatformMultiByteToWide(kCodePageUtf8, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()));
    benchmark::DoNotOptimize(n);
  }
  // The rate counts the UTF-8 bytes read, as in the iconv version, so the two can be compared
  // directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Utf8ToUtf16Iconv(benchmark::State& state, const std::string& text) {
  std::u16string out(text.size(), u'\0');
  // Naming the byte order keeps iconv from writing a byte order mark in front of the text.
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  for (auto _ : state) {
    // iconv moves both pointers and counts both sizes down, so all four are set again each time;
    // otherwise the second iteration would find no input left. The cast only suits its signature,
    // as it does not change the input.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* o = reinterpret_cast<char*>(out.data());
    // iconv counts the room in bytes, hence two per unit.
    size_t oLeft = out.size() * 2;
    iconv(cd, &in, &inLeft, &o, &oLeft);
    benchmark::DoNotOptimize(o);
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The text is built before the timed loop starts, here and in the three below.
void BM_Utf8ToUtf16_Mixed_Ours(benchmark::State& state) { Utf8ToUtf16Ours(state, MixedText()); }
void BM_Utf8ToUtf16_Mixed_Iconv(benchmark::State& state) { Utf8ToUtf16Iconv(state, MixedText()); }
void BM_Utf8ToUtf16_Ascii_Ours(benchmark::State& state) { Utf8ToUtf16Ours(state, AsciiText()); }
void BM_Utf8ToUtf16_Ascii_Iconv(benchmark::State& state) { Utf8ToUtf16Iconv(state, AsciiText()); }
BENCHMARK(BM_Utf8ToUtf16_Mixed_Ours);
BENCHMARK(BM_Utf8ToUtf16_Mixed_Iconv);
BENCHMARK(BM_Utf8ToUtf16_Ascii_Ours);
BENCHMARK(BM_Utf8ToUtf16_Ascii_Iconv);

}  // namespace
