/*
 * Turns a brush record into "&"-joined key=value text and back, and compares, copies and re-tips
 * such records. The floats go through one key table in writing, reading, comparing and copying, so
 * a new float needs a row there or all four pass over it. The tip image stays outside the text:
 * SetTipImage replaces it with a private copy, and CopyFrom shares the source's. Reading starts
 * from the record's current values, so keys that are missing or empty leave most fields as they
 * were.
 */
#include "effects/brush/BrushSettings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/formats/ParamMap.h"
#include "base/text/NumberParse.h"
#include "base/text/NumberText.h"
#include "frame/ImageBuffer.h"
#include "image/RectCopy.h"

namespace {

constexpr float kFloatTolerance = 1.0f / 8388608.0f;  // 2^-23

struct LFloatKey {
  const char* key;
  float LBrushSettings::*field;
};

// The eleven floats in the order the text writes them.
constexpr LFloatKey kFloatKeys[] = {
    {"rad", &LBrushSettings::radius},          {"rnd", &LBrushSettings::roundness},
    {"rot", &LBrushSettings::rotation},        {"hrd", &LBrushSettings::hardness},
    {"spc", &LBrushSettings::spacing},         {"jsc", &LBrushSettings::scatter},
    {"jrt", &LBrushSettings::rotationJitter},  {"jct", &LBrushSettings::countJitter},
    {"jsz", &LBrushSettings::sizeJitter},      {"jcr", &LBrushSettings::colourJitter},
    {"swd", &LBrushSettings::width},
};

// Tries the fixed form first; the general form overwrites the buffer when the fixed one reports
// failure.
void AppendFloat(std::string& out, float value) {
  char text[260];
  if (!DoubleToFixedA(text, value, 6)) DoubleToTextA(text, value);
  out += text;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A present, non-empty value, or null.
const char* ValueOf(const LParamMap& map, const char* key) {
  const char* value = map.Get(key, nullptr);
  return value && *value ? value : nullptr;
}

}  // namespace

// Leaves *out alone on failure. Digits shift in from the right, so with nine digits the first
// falls off: "123456789" gives 0x23456789, and "-1" gives 0xFFFFFFFF.
bool ScanHexUInt32(const char* text, uint32_t* out) {
  if (!text) return false;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The prefix is skipped only when a digit follows it; "0xg" therefore reads as the single digit
  // 0.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && IsHexDigit(p[2])) p += 2;
  if (!IsHexDigit(*p)) return false;
  uint32_t value = 0;
  for (; IsHexDigit(*p); ++p) {
    const char c = *p;
    const uint32_t digit = c <= '9' ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10);
    value = (value << 4) | digit;
  }
  *out = negative ? 0u - value : value;
  return true;
}

std::string FormatBrushSettings(const LBrushSettings& s) {
  // Flag k becomes bit k: flags 2 and 7 alone give 0x84, written "bdat=84".
  uint32_t bits = 0;
  for (int k = 0; k < 11; ++k)
    if (s.flags[k]) bits |= 1u << k;
  char number[64];
  std::snprintf(number, sizeof number, "bdat=%X", bits);
  std::string out = number;
  for (const LFloatKey& f : kFloatKeys) {
    out += '&';
    out += f.key;
    out += '=';
    AppendFloat(out, s.*f.field);
  }
  std::snprintf(number, sizeof number, "&cnt=%llu&fct=%llu&fsc=%llu", (unsigned long long)s.count,
                (unsigned long long)s.countFade, (unsigned long long)s.scatterFade);
  out += number;
  std::snprintf(number, sizeof number, "&col=%08X", s.colour);
  out += number;
  return out;
}

std::string LBrushSettings::ToText() const { return FormatBrushSettings(*this); }

void LBrushSettings::FromText(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  if (const char* v = ValueOf(map, "bdat")) {
    // Only the first 259 characters are looked at, as the stored form did.
    char head[260];
    std::strncpy(head, v, 259);
    head[259] = 0;
    uint32_t bits = 0;
    if (ScanHexUInt32(head, &bits)) {
      bits &= 0xFFFF;  // a 16-bit field
      for (int k = 0; k < 11; ++k) flags[k] = uint8_t((bits >> k) & 1);
    }
  }
  for (const LFloatKey& f : kFloatKeys) {
    if (const char* v = ValueOf(map, f.key)) {
      double d = 0;
      // A value that is present but not a number becomes 0, while a missing one keeps the field.
      if (!ParseDoubleA(v, &d)) d = 0;
      this->*f.field = float(d);
    }
  }
  if (const char* v = ValueOf(map, "cnt")) count = StrToUInt64A(v);
  // The limit must come before the fades, which take the count when their keys are missing:
  // "cnt=5000" alone gives 1000 for all three. Fades given in the text are not limited.
  if (count > kMostBrushCount) count = kMostBrushCount;
  const char* fct = ValueOf(map, "fct");
  countFade = fct ? StrToUInt64A(fct) : count;
  const char* fsc = ValueOf(map, "fsc");
  scatterFade = fsc ? StrToUInt64A(fsc) : count;
  if (const char* v = ValueOf(map, "col")) {
    uint32_t c = 0;
    if (ScanHexUInt32(v, &c)) colour = c;
  }
}

bool LBrushSettings::Equals(const LBrushSettings& o) const {
  if (std::memcmp(flags, o.flags, sizeof flags) != 0) return false;
  // Written as a negated <= so that a NaN difference counts as unequal; a plain > would let it
  // pass.
  for (const LFloatKey& f : kFloatKeys)
    if (!(std::fabs(this->*f.field - o.*f.field) <= kFloatTolerance)) return false;
  return count == o.count && countFade == o.countFade && scatterFade == o.scatterFade && colour == o.colour;
}

void LBrushSettings::CopyFrom(const LBrushSettings& source) {
  if (this == &source) return;
  std::memcpy(flags, source.flags, sizeof flags);
  for (const LFloatKey& f : kFloatKeys) this->*f.field = source.*f.field;
  count = source.count;
  countFade = source.countFade;
  scatterFade = source.scatterFade;
  colour = source.colour;
  if (source.tipImage) tipImage = source.tipImage;
}

// The new image is completed aside and moved in last, so a failure keeps the old tip. Other
// records sharing the old tip still hold it.
bool LBrushSettings::SetTipImage(const LImageBuffer& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  auto copy = std::make_shared<LImageBuffer>();
  copy->Allocate(LImageFormat(kPixelBgra32, image.width, image.height));
  if (!copy->IsValid()) return false;
  if (CopyImageRect(image, *copy, 0, 0, 0, 0, image.width, image.height) != 0) return false;
  tipImage = std::move(copy);
  return true;
}
