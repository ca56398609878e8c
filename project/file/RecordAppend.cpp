/*
 * Builds record text piece by piece: the typed append functions all go through one template, which
 * makes room, formats and terminates, so a record is simply the calls in their order. The two
 * cutting functions bypass the formatter and walk whole characters, so a byte limit cannot leave
 * half a sequence behind. Nothing is kept between calls; the state is the caller's string or
 * buffer.
 */
#include "project/file/RecordAppend.h"

#include "base/text/Escape.h"
#include "base/text/Format.h"

namespace {

template <typename... T>
void AppendFormatted(LStringA* text, const char* format, const T&... values) {
  // Grows only when fewer than 260 bytes would be free: with length 100 and capacity 300, 360
  // exceeds 300 and 560 is requested; with length 20 the capacity stays.
  text->Reserve(text->length + 260 > text->capacity ? text->capacity + 260 : text->capacity);
  AppendFormatStringA(text, format, FormatArgs(values...).data());
  text->Terminate();
}

// Length of the UTF-8 sequence a lead byte starts (1 for stray bytes).
uint64_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

void AppendIntParam(LStringA* text, const char* format, int32_t value) { AppendFormatted(text, format, value); }
void AppendUIntParam(LStringA* text, const char* format, uint32_t value) { AppendFormatted(text, format, value); }
void AppendInt64Param(LStringA* text, const char* format, int64_t value) { AppendFormatted(text, format, value); }
void AppendByteParam(LStringA* text, const char* format, uint8_t value) {
  AppendFormatted(text, format, static_cast<int32_t>(value));
}
void AppendFloatParam(LStringA* text, const char* format, float value) {
  AppendFormatted(text, format, static_cast<double>(value));
}
void AppendTextParam(LStringA* text, const char* format, const char* value) {
  AppendFormatted(text, format, value ? value : "");
}
void AppendTwoTextParams(LStringA* text, const char* format, const char* a, const char* b) {
  AppendFormatted(text, format, a ? a : "", b ? b : "");
}
// The literal serves as the format itself and no values follow, so it must hold no format
// directives.
void AppendLiteralParam(LStringA* text, const char* literal) { AppendFormatted(text, literal); }
void AppendFourIntParams(LStringA* text, const char* format, int32_t a, int32_t b, int32_t c, int32_t d) {
  AppendFormatted(text, format, a, b, c, d);
}
void AppendHclawParam(LStringA* text, uint16_t value) {
  AppendFormatted(text, "&hclaw=%i", static_cast<int32_t>(value));
}
void AppendTimeFormatParam(LStringA* text, uint32_t value) { AppendFormatted(text, "&timeformat=%u", value); }

void FormatIntToBuffer(char* buffer, int32_t n, int32_t value) {
  if (!buffer || n <= 0) return;
  LFixedStringA target(buffer, static_cast<uint64_t>(n));
  FormatStringA(&target, "%i", FormatArgs(value).data());
  target.Terminate();
}

// Works in place because out never overtakes in: each character read writes at most one. "a", tab,
// newline, "b" becomes "a b".
void NormalizeSpaces(char16_t* text) {
  if (!text) return;
  char16_t* out = text;
  for (const char16_t* in = text; *in; ++in) {
    const char16_t c = *in <= 32 ? u' ' : *in;
    if (c == u' ' && out > text && out[-1] == u' ') continue;
    *out++ = c;
  }
  *out = 0;
}

void AppendUtf8Cut(LStringA* text, const char* value, uint64_t maxBytes) {
  if (!value) return;
  uint64_t n = 0;
  while (value[n]) {
    // The inner loop also stops at the terminator, so a sequence broken off at the end of the text
    // is not read past it. For characters of 1, 2 and 3 bytes and a limit of 4, n stops at 3.
    uint64_t step = Utf8SequenceLength(static_cast<unsigned char>(value[n]));
    uint64_t k = 1;
    while (k < step && value[n + k]) ++k;
    if (n + k > maxBytes) break;
    n += k;
  }
  text->Append(value, n);
}

void AppendEncodedCut(LStringA* text, const char16_t* value, uint64_t maxBytes) {
  if (!value) return;
  LStringA utf8;
  uint64_t wideLength = 0;
  while (value[wideLength]) ++wideLength;
  utf8.AssignWide(value, wideLength);
  LStringA encoded;
  UrlEncodeAppendA(&encoded, utf8.c_str(), static_cast<int64_t>(utf8.length));
  encoded.Terminate();
  // Cut so that no escape and no encoded character is split: walk whole
  // characters of the source, each taking 1 byte or several escapes.
  const char* e = encoded.c_str();
  uint64_t n = 0;
  while (n < encoded.length) {
    uint64_t step = 1;
    if (e[n] == '%' && n + 2 < encoded.length) {
      // An escaped UTF-8 sequence: its lead byte tells how many escapes.
      unsigned hi = static_cast<unsigned>(e[n + 1] <= '9' ? e[n + 1] - '0' : e[n + 1] - 'A' + 10);
      unsigned lo = static_cast<unsigned>(e[n + 2] <= '9' ? e[n + 2] - '0' : e[n + 2] - 'A' + 10);
      // Each encoded byte takes three characters, so a two-byte character such as %C3%A9 gives a
      // step of 6. With a limit of 5 it is left out entirely.
      step = 3 * Utf8SequenceLength(static_cast<unsigned char>(hi * 16 + lo));
    }
    if (n + step > encoded.length || n + step > maxBytes) break;
    n += step;
  }
  text->Append(e, n);
}
