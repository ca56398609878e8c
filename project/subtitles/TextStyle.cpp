// The text style record: settings, defaults, comparison, copies, clamps.
#include "project/subtitles/TextStyle.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "app/Settings.h"

namespace {

constexpr float kFloatEpsilon = std::numeric_limits<float>::epsilon();
constexpr double kDoubleEpsilon = std::numeric_limits<double>::epsilon();

// The tolerance is absolute, about 1.2e-7. Near 0.05 it lets neighbouring float values count as
// equal, but near 315 floats lie about 3e-5 apart, so there it amounts to exact equality. A NaN on
// either side gives false, which makes a style holding one unequal even to itself.
bool NearlyEqual(float a, float b) { return std::fabs(a - b) <= kFloatEpsilon; }

// The finite test comes first because NaN is neither below low nor above high and would otherwise
// pass through. Infinity also takes the fallback, not the nearer bound.
template <typename T>
T ClampFinite(T value, T low, T high, T fallback) {
  if (!std::isfinite(value)) return fallback;
  return value < low ? low : (value > high ? high : value);
}

int32_t ClampInt(int32_t value, int32_t low, int32_t high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

// Null gives an empty face. Characters behind the new terminator stay as they were: setting "Abc"
// over "Arial" leaves the old l at index 4.
void LTextStyle::SetFace(const char16_t* face) {
  int n = 0;
  if (face)
    for (; n < kTextFaceChars - 1 && face[n]; ++n) TextFace[n] = face[n];
  TextFace[n] = 0;
}

// Copies field by field, so a field added to the struct has to be added here too, and in
// SetDefaults, ReadSettings and operator==. The copy constructor also runs through this operator.
LTextStyle& LTextStyle::operator=(const LTextStyle& other) {
  // Self-assignment has to leave early, since the text would otherwise be assigned from its own
  // buffer.
  if (this == &other) return *this;
  if (other.Text.IsEmpty())
    Text.Clear();
  else
    Text.AssignMid(other.Text.c_str(), other.Text.length, 0, other.Text.length);
  TextColor = other.TextColor;
  TextHeightPercent = other.TextHeightPercent;
  TextMarginPercent = other.TextMarginPercent;
  TextWeight = other.TextWeight;
  TextFamily = other.TextFamily;
  TextUnderline = other.TextUnderline;
  TextItalic = other.TextItalic;
  SetFace(other.TextFace);
  TextStrikeOut = other.TextStrikeOut;
  TextCharSet = other.TextCharSet;
  TextWrap = other.TextWrap;
  TextBackground = other.TextBackground;
  TextFullBackground = other.TextFullBackground;
  TextBackColor = other.TextBackColor;
  TextBackOpacity = other.TextBackOpacity;
  TextRoundedBackground = other.TextRoundedBackground;
  TextBorder = other.TextBorder;
  TextBorderColor = other.TextBorderColor;
  TextBorderScale = other.TextBorderScale;
  TextShadow = other.TextShadow;
  TextShadowColor = other.TextShadowColor;
  TextShadowRadius = other.TextShadowRadius;
  TextShadowOffset = other.TextShadowOffset;
  TextShadowOrientation = other.TextShadowOrientation;
  TextShadowOpacity = other.TextShadowOpacity;
  TextVerticalAlign = other.TextVerticalAlign;
  TextHorizontalAlign = other.TextHorizontalAlign;
  return *this;
}

// The constructor calls this, so these values, not the struct's member initialisers, decide what a
// new style holds; the face, for one, is blank there and Arial here.
void LTextStyle::SetDefaults() {
  Text.Clear();
  TextColor = 0xFFFFFF;
  TextHeightPercent = 10;
  TextMarginPercent = 3;
  TextWeight = 400;
  TextFamily = 32;
  TextUnderline = false;
  TextItalic = false;
  SetFace(u"Arial");
  TextStrikeOut = false;
  TextCharSet = 0;
  TextWrap = true;
  TextBackground = false;
  TextFullBackground = false;
  TextBackColor = 0;
  TextBackOpacity = 255;
  TextRoundedBackground = 0.0f;
  TextBorder = false;
  TextBorderColor = 0;
  TextBorderScale = 0.05f;
  TextShadow = false;
  TextShadowColor = 0;
  TextShadowRadius = 0.0;
  TextShadowOffset = 0.0f;
  TextShadowOrientation = 315.0f;
  TextShadowOpacity = 255;
  TextVerticalAlign = 2;
  TextHorizontalAlign = 1;
}

// Apart from the shadow orientation, the defaults passed here repeat those of SetDefaults, so a
// changed default has to be changed in both. Of the ranges only the upper ends of the two
// alignments are handled here; ClampTextStyle holds the other limits.
void LTextStyle::ReadSettings(const char16_t* s) {
  if (!s) {
    SetDefaults();
    return;
  }
  if (!ReadSettingStringAlloc(s, u"Text", u"", &Text)) Text.Clear();
  TextColor = ReadSettingInt(s, u"TextColor", 0xFFFFFF);
  TextHeightPercent = ReadSettingInt(s, u"TextHeightPercent", 10);
  TextMarginPercent = ReadSettingInt(s, u"TextMarginPercent", 3);
  TextWeight = ReadSettingInt(s, u"TextWeight", 400);
  TextFamily = ReadSettingInt(s, u"TextFamily", 32);
  TextUnderline = ReadSettingBool(s, u"TextUnderline", false);
  TextItalic = ReadSettingBool(s, u"TextItalic", false);
  char16_t face[kTextFaceChars] = {};
  ReadSettingString(s, u"TextFace", u"Arial", face);
  face[kTextFaceChars - 1] = 0;
  SetFace(face);
  TextStrikeOut = ReadSettingBool(s, u"TextStrikeOut", false);
  TextCharSet = ReadSettingInt(s, u"TextCharSet", 0);
  TextWrap = ReadSettingBool(s, u"TextWrap", true);
  TextBackground = ReadSettingBool(s, u"TextBackground", false);
  TextFullBackground = ReadSettingBool(s, u"TextFullBackground", false);
  TextBackColor = ReadSettingInt(s, u"TextBackColor", 0);
  // The cast keeps the low eight bits, so 255 stays 255 and 300 becomes 44.
  TextBackOpacity = static_cast<uint8_t>(ReadSettingInt(s, u"TextBackOpacity", 255));
  TextRoundedBackground = ReadSettingFloat(s, u"TextRoundedBackground", 0.0f);
  TextBorder = ReadSettingBool(s, u"TextBorder", false);
  TextBorderColor = ReadSettingInt(s, u"TextBorderColor", 0);
  TextBorderScale = ReadSettingFloat(s, u"TextBorderScale", 0.05f);
  TextShadow = ReadSettingBool(s, u"TextShadow", false);
  TextShadowColor = ReadSettingInt(s, u"TextShadowColor", 0);
  TextShadowRadius = ReadSettingDouble(s, u"TextShadowRadius", 0.0);
  TextShadowOffset = ReadSettingFloat(s, u"TextShadowOffset", 0.0f);
  TextShadowOrientation = ReadSettingFloat(s, u"TextShadowOrientation", 0.0f);
  TextShadowOpacity = static_cast<uint8_t>(ReadSettingInt(s, u"TextShadowOpacity", 255));
  TextVerticalAlign = ReadSettingInt(s, u"TextVerticalAlign", 2);
  if (TextVerticalAlign > 2) TextVerticalAlign = 2;
  TextHorizontalAlign = ReadSettingInt(s, u"TextHorizontalAlign", 1);
  // A value that is too large becomes centre here, while ClampTextStyle would take a 5 to the
  // nearest bound, 2.
  if (TextHorizontalAlign > 2) TextHorizontalAlign = 1;
}

bool LTextStyle::operator==(const LTextStyle& o) const {
  if (Text.length != o.Text.length) return false;
  // The length test above has to come first, so that memcmp reads no further than either buffer
  // goes. Empty texts skip the comparison and their data is not touched.
  if (Text.length && std::memcmp(Text.data, o.Text.data, Text.length * sizeof(char16_t)) != 0) return false;
  // Stops at the terminator, because SetFace can leave old characters behind it that must not make
  // equal names differ.
  for (int i = 0; i < kTextFaceChars; ++i) {
    if (TextFace[i] != o.TextFace[i]) return false;
    if (!TextFace[i]) break;
  }
  return TextColor == o.TextColor && TextHeightPercent == o.TextHeightPercent &&
         TextMarginPercent == o.TextMarginPercent && TextWeight == o.TextWeight && TextFamily == o.TextFamily &&
         TextUnderline == o.TextUnderline && TextItalic == o.TextItalic && TextStrikeOut == o.TextStrikeOut &&
         TextCharSet == o.TextCharSet && TextWrap == o.TextWrap && TextBackground == o.TextBackground &&
         TextFullBackground == o.TextFullBackground && TextBackColor == o.TextBackColor &&
         TextBackOpacity == o.TextBackOpacity && NearlyEqual(TextRoundedBackground, o.TextRoundedBackground) &&
         TextBorder == o.TextBorder && TextBorderColor == o.TextBorderColor &&
         NearlyEqual(TextBorderScale, o.TextBorderScale) && TextShadow == o.TextShadow &&
         TextShadowColor == o.TextShadowColor && std::fabs(TextShadowRadius - o.TextShadowRadius) <= kDoubleEpsilon &&
         NearlyEqual(TextShadowOffset, o.TextShadowOffset) &&
         NearlyEqual(TextShadowOrientation, o.TextShadowOrientation) && TextShadowOpacity == o.TextShadowOpacity &&
         TextVerticalAlign == o.TextVerticalAlign && TextHorizontalAlign == o.TextHorizontalAlign;
}

// Changes the record in place. Weight, margin, family and character set pass unchanged, and the
// opacities need no limit because a uint8_t holds only 0 to 255.
void ClampTextStyle(LTextStyle* s) {
  s->TextHeightPercent = ClampInt(s->TextHeightPercent, 1, 100);
  s->TextBorderScale = ClampFinite(s->TextBorderScale, 0.0f, 1.0f, 0.05f);
  s->TextShadowOffset = ClampFinite(s->TextShadowOffset, 0.0f, 50.0f, 0.0f);
  s->TextShadowRadius = ClampFinite(s->TextShadowRadius, 0.0, 50.0, 0.0);
  // Clamps and does not wrap: 400 degrees becomes 360, not 40.
  s->TextShadowOrientation = ClampFinite(s->TextShadowOrientation, 0.0f, 360.0f, 315.0f);
  s->TextRoundedBackground = ClampFinite(s->TextRoundedBackground, 0.0f, 1.0f, 0.0f);
  s->TextVerticalAlign = ClampInt(s->TextVerticalAlign, 0, 2);
  s->TextHorizontalAlign = ClampInt(s->TextHorizontalAlign, 0, 2);
  // The masks drop the top byte, so 0xFF112233 becomes 0x112233.
  s->TextColor &= 0xFFFFFF;
  s->TextBorderColor &= 0xFFFFFF;
  s->TextShadowColor &= 0xFFFFFF;
  s->TextBackColor &= 0xFFFFFF;
}
