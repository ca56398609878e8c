/*
 * Converts between parameter texts and colours, flags and positions. The number parsers share
 * ScanTransitionInts and check the count and the colour bytes before storing, so an unusable text
 * never leaves half a colour behind. The formatters write the fields in the order the parsers read
 * them.
 */
#include "transitions/TransitionParams.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/text/Format.h"

namespace {

constexpr uint32_t kMagenta = 0xFF00FF;

bool AllBytes(const int64_t* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (v[i] < 0 || v[i] > 255) return false;
  }
  return true;
}

// Expects values that AllBytes has passed, since larger ones would spill into the next channel.
// Red goes lowest: 255 128 0 gives 0x0080FF.
uint32_t PackRgb(const int64_t* v) {
  return static_cast<uint32_t>(v[0]) | static_cast<uint32_t>(v[1]) << 8 | static_cast<uint32_t>(v[2]) << 16;
}

}  // namespace

// Red and blue change places on the way: rgb 0x0080FF with alpha 255 becomes 0xFFFF8000.
uint32_t LTransitionColor::PixelWord() const {
  uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  return static_cast<uint32_t>(alpha) << 24 | r << 16 | g << 8 | b;
}

int32_t ScanTransitionInts(const char16_t* text, int64_t* values, int32_t count) {
  if (!text) return 0;
  // The numbers are ASCII; a narrow copy lets strtoll do the "%i" rules.
  char narrow[kTransitionTextMax + 1];
  int32_t n = 0;
  // A non-ASCII character becomes '?', which strtoll cannot read, so the scan stops there.
  // Characters past the limit are ignored.
  for (; text[n] && n < kTransitionTextMax; ++n) narrow[n] = text[n] < 0x80 ? static_cast<char>(text[n]) : '?';
  narrow[n] = 0;
  const char* p = narrow;
  int32_t read = 0;
  while (read < count) {
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: "12 0x10 010" gives 12, 16 and 8. When no number
    // follows, as at the end of the text, end equals p and the loop stops.
    long long v = std::strtoll(p, &end, 0);
    if (end == p) break;
    // Out-of-range numbers stay out of range (never wrap into 0..255).
    if (errno == ERANGE) v = v < 0 ? LLONG_MIN : LLONG_MAX;
    values[read++] = v;
    p = end;
  }
  return read;
}

void ParseTransitionColor(LTransitionColor* color, const char16_t* text) {
  if (!color || !text || !text[0]) return;
  int64_t v[4];
  if (ScanTransitionInts(text, v, 4) < 4 || !AllBytes(v, 4)) return;
  color->rgb = PackRgb(v);
  color->alpha = static_cast<uint8_t>(v[3]);
}

void FormatTransitionColor(const LTransitionColor& color, char16_t* text) {
  FormatToArrayArgs(text, kTransitionTextMax + 1, u"%u %u %u %u",
                    FormatArgs(color.rgb & 0xFF, (color.rgb >> 8) & 0xFF, (color.rgb >> 16) & 0xFF,
                               static_cast<uint32_t>(color.alpha))
                        .data());
}

void ParseCustomFadeParams(const char16_t* text, LTransitionColor* color, bool* throughColor, int32_t* position) {
  // The defaults go in first, so each early return leaves a complete result.
  color->rgb = kMagenta;
  color->alpha = 255;
  *throughColor = false;
  *position = 0;
  if (!text || !text[0]) return;
  int64_t v[6];
  if (ScanTransitionInts(text, v, 6) < 6 || !AllBytes(v, 4)) return;
  color->rgb = PackRgb(v);
  color->alpha = static_cast<uint8_t>(v[3]);
  *throughColor = v[4] == 1;
  *position = static_cast<int32_t>(v[5]);
}

void FormatCustomFadeParams(char16_t* text, const LTransitionColor& color, bool throughColor, int32_t position) {
  FormatToArrayArgs(text, kTransitionTextMax + 1, u"%u %u %u %u %i %i",
                    FormatArgs(color.rgb & 0xFF, (color.rgb >> 8) & 0xFF, (color.rgb >> 16) & 0xFF,
                               static_cast<uint32_t>(color.alpha), throughColor ? 1 : 0, position)
                        .data());
}

void ParseCornerFlags(const char16_t* text, bool* left, bool* top) {
  if (!text || !text[0]) return;
  *left = text[0] == u'1';
  // "1" sets left and keeps top, while "01" clears left and sets top.
  if (text[1]) *top = text[1] == u'1';
}
