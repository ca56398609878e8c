/*
 * Keeps one colour in two forms, as bytes and as whole-number hue, saturation and value, and
 * rebuilds one from the other after an edit. Each edit writes the form it belongs to and then
 * calls UpdateRgbFromHsv or UpdateHsvFromRgb, so the numbers just entered stay as they are. The
 * whole numbers are coarser than the bytes, so a trip there and back can shift a colour. Hex text
 * and screen samples enter through SetRgb; field picks depend on squareSize and mode, which must
 * be set first.
 */
#include "ui/control/ColorPickerModel.h"

#include <cmath>

#include "frame/ColourModels.h"
#include "platform/Window.h"
#include "platform/X11Display.h"

namespace {

// The test reads !(r > 0) so that NaN, which fails every comparison, gives 0 and never reaches the
// cast.
uint8_t RoundChannel(float x) {
  float r = std::round(x);  // halves away from zero
  if (!(r > 0)) return 0;
  return r > 255 ? 255 : static_cast<uint8_t>(r);
}

int32_t HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

void HsvToRgb(float h, float s, float v, uint8_t rgb[3]) {
  if (s == 0) {
    rgb[0] = rgb[1] = rgb[2] = RoundChannel(v * 255);
    return;
  }
  // Hue 360 arrives as 1 and has to wrap to red: left alone, i would be 6 and the default case
  // would give magenta. NaN also becomes 0.
  if (h >= 1 || !(h >= 0)) h = 0;
  float hh = h * 6;
  int32_t i = static_cast<int32_t>(hh);
  float f = hh - static_cast<float>(i);
  // Within a sixth of the circle V is the highest channel, p the lowest, q falls and t rises. For
  // h = 0.25, s = v = 1: hh = 1.5, i = 1, f = 0.5, q = 127.5, so the result is (128, 255, 0).
  float p = (1 - s) * v * 255, q = (1 - f * s) * v * 255, t = (1 - (1 - f) * s) * v * 255, V = v * 255;
  float c[3];
  switch (i) {
    case 0: c[0] = V, c[1] = t, c[2] = p; break;
    case 1: c[0] = q, c[1] = V, c[2] = p; break;
    case 2: c[0] = p, c[1] = V, c[2] = t; break;
    case 3: c[0] = p, c[1] = q, c[2] = V; break;
    case 4: c[0] = t, c[1] = p, c[2] = V; break;
    default: c[0] = V, c[1] = p, c[2] = q; break;
  }
  for (int k = 0; k < 3; ++k) rgb[k] = RoundChannel(c[k]);
}

// The hue can round up to 360 as well as down to 0; HsvToRgb treats both as red.
void HsvIntsFromRgb(const uint8_t rgb[3], int32_t* hue, int32_t* saturation, int32_t* value) {
  LHsv hsv = RgbToHsv(rgb);
  *hue = static_cast<int32_t>(std::round(hsv.h * 360.0f));
  *saturation = static_cast<int32_t>(std::round(hsv.s * 100.0f));
  *value = static_cast<int32_t>(std::round(hsv.v * 100.0f / 255.0f));
}

// The comparison is made in 64 bits, before narrowing, so 5000000000 gives the maximum and not a
// wrapped number.
int32_t SpinPositionFor(int64_t typed, int32_t minimum, int32_t maximum) {
  if (typed < minimum) return minimum;
  if (typed > maximum) return maximum;
  return static_cast<int32_t>(typed);
}

LColorPickerModel::LColorPickerModel(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) : rgb{r, g, b}, alpha(alpha) {
  // Normalised through whole-number hue, saturation and value, as the
  // dialog shows it before the user touches anything.
  UpdateHsvFromRgb();
  // This may change the colour passed in: (100, 100, 100) has value 39, which converts back to 99
  // per channel.
  UpdateRgbFromHsv();
}

void LColorPickerModel::UpdateHsvFromRgb() { HsvIntsFromRgb(rgb, &hue, &saturation, &value); }

void LColorPickerModel::UpdateRgbFromHsv() {
  HsvToRgb(static_cast<float>(hue) / 360.0f, static_cast<float>(saturation) / 100.0f,
           static_cast<float>(value) / 100.0f, rgb);
}

void LColorPickerModel::SetRgb(uint8_t r, uint8_t g, uint8_t b) {
  rgb[0] = r, rgb[1] = g, rgb[2] = b;
  UpdateHsvFromRgb();
}

void LColorPickerModel::SetTypedHsv(int32_t index, int64_t typed) {
  if (index == 0) hue = SpinPositionFor(typed, 0, 360);
  if (index == 1) saturation = SpinPositionFor(typed, 0, 100);
  if (index == 2) value = SpinPositionFor(typed, 0, 100);
  UpdateRgbFromHsv();
}

bool LColorPickerModel::OnFieldPick(int32_t code, int64_t wparam, int64_t lparam) {
  const int32_t s = squareSize;
  if (s <= 0) return false;
  // Scales pixels 0..s-1 to the 0..255 range and truncates. With s = 256 the last pixel gives 254,
  // which toPercent still rounds to 100.
  const float m = 255.0f / static_cast<float>(s);
  int32_t across = 0, up = 0, down = 0;
  if (code == kFieldPickSquare) {
    across = static_cast<int32_t>(static_cast<float>(wparam) * m);
    up = static_cast<int32_t>(static_cast<float>(s - 1 - lparam) * m);
  } else if (code == kFieldPickStrip) {
    // The strip carries its y in wparam, the square in lparam. Both directions are computed
    // because hue grows downwards on the strip while the other components grow upwards.
    up = static_cast<int32_t>(static_cast<float>(s - 1 - wparam) * m);
    down = static_cast<int32_t>(static_cast<float>(wparam) * m);
  } else {
    return false;
  }
  auto toHue = [](int32_t c) { return static_cast<int32_t>(std::round(c * 360.0 / 255.0)); };
  auto toPercent = [](int32_t c) { return static_cast<int32_t>(std::round(c * 100.0 / 255.0)); };
  auto toByte = [](int32_t c) { return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c); };
  const bool square = code == kFieldPickSquare;
  // The strip sets the component the mode names, and the square sets the other two of the same
  // form.
  switch (mode) {
    case kPickModeSaturation:
      if (square) hue = toHue(across), value = toPercent(up);
      else saturation = toPercent(up);
      break;
    case kPickModeValue:
      if (square) hue = toHue(across), saturation = toPercent(up);
      else value = toPercent(up);
      break;
    case kPickModeRed:
      if (square) rgb[1] = toByte(across), rgb[2] = toByte(up);
      else rgb[0] = toByte(up);
      break;
    case kPickModeGreen:
      if (square) rgb[0] = toByte(across), rgb[2] = toByte(up);
      else rgb[1] = toByte(up);
      break;
    case kPickModeBlue:
      if (square) rgb[1] = toByte(across), rgb[0] = toByte(up);
      else rgb[2] = toByte(up);
      break;
    default:  // hue, also when no mode is checked
      if (square) saturation = toPercent(across), value = toPercent(up);
      else hue = toHue(down);
      break;
  }
  // Convert from the form the pick has just written; the opposite call would overwrite the pick
  // with the old colour.
  if (mode == kPickModeRed || mode == kPickModeGreen || mode == kPickModeBlue)
    UpdateHsvFromRgb();
  else
    UpdateRgbFromHsv();
  return true;
}

void LColorPickerModel::HexText(char16_t out[7]) const {
  static const char16_t kDigits[] = u"0123456789abcdef";
  for (int k = 0; k < 3; ++k) {
    out[2 * k] = kDigits[rgb[k] >> 4];
    out[2 * k + 1] = kDigits[rgb[k] & 15];
  }
  out[6] = 0;
}

char16_t LColorPickerModel::ParseHexText(const char16_t* text) {
  if (!text) text = u"";
  // The whole text is checked before anything is stored, so a bad character after the sixth also
  // rejects it. Null and empty text pass and give black.
  for (const char16_t* c = text; *c; ++c)
    if (HexDigit(*c) < 0) return *c;
  int32_t digits[6] = {0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 6 && text[k]; ++k) digits[k] = HexDigit(text[k]);
  SetRgb(static_cast<uint8_t>(digits[0] * 16 + digits[1]), static_cast<uint8_t>(digits[2] * 16 + digits[3]),
         static_cast<uint8_t>(digits[4] * 16 + digits[5]));
  return 0;
}

bool LColorPickerModel::PickScreenPixel(int32_t screenX, int32_t screenY) {
  // One pixel under the pointer: a capture of the whole screen for every
  // pick would cost a full-screen copy.
  LRect one{screenX, screenY, screenX + 1, screenY + 1};
  uint8_t bgra[4];
  if (!PlatformCaptureScreenRect(one, bgra)) return false;
  // The capture delivers blue first, so the indices run backwards.
  SetRgb(bgra[2], bgra[1], bgra[0]);
  return true;
}

void FormatHexError(char16_t bad, char16_t* out, int32_t capacity) {
  static const char16_t kTail[] =
      u"' is not a valid hexadecimal value. Hex digits must be numbers 0-9 or letters A-F.";
  int32_t n = 0;
  auto put = [&](char16_t c) {
    // One place is kept for the terminator, so a small buffer gets a shortened message that still
    // ends in NUL.
    if (n + 1 < capacity) out[n++] = c;
  };
  put(u'\'');
  put(bad);
  for (const char16_t* c = kTail; *c; ++c) put(*c);
  if (capacity > 0) out[n] = 0;
}
