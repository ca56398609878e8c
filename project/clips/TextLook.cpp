// The text look's parameter string, settings defaults, equality and clamps.
#include "project/clips/TextLook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/Settings.h"
#include "base/text/Format.h"
#include "base/text/NumberParse.h"
#include "base/text/NumberText.h"
#include "base/formats/ParamMap.h"
#include "base/system/SettingsAccess.h"

namespace {

// The gap between 1 and the next float, 2^-23. It is used as an absolute distance, so it forgives
// a last-bit difference only for small values: two unequal floats that are both 2 or more lie
// further apart than this and never pass.
constexpr float kFloatSlack = 1.1920929e-7f;
constexpr double kDoubleSlack = 2.220446049250313e-16;
constexpr const char16_t* kSection = u"RichTextOverlay";

// NaN on either side gives false, and so do two equal infinities, because their difference is NaN.
bool Near(float a, float b) { return std::fabs(a - b) <= kFloatSlack; }

// Six decimals, '.' as the point, whatever the value.
void AppendFixed(LStringA* out, const char* key, double value) {
  char text[260];
  // When the six-decimal conversion reports failure, the general one fills the buffer instead, so
  // a reader of the string should not count on exactly six decimals.
  if (!DoubleToFixedA(text, value, 6)) DoubleToTextA(text, value);
  out->AppendText(key);
  out->AppendText(text);
}

// The format holds both the key and the conversion, as in "&hMg=%i"; flags, bytes and 32-bit
// fields widen to int64_t on the way in, so one helper serves them all.
void AppendInt(LStringA* out, const char* format, int64_t value) {
  AppendFormatStringA(out, format, FormatArgs(value).data());
}

// A key that is absent and a key with nothing after its '=' both give null, so "hAl=" reads as the
// default just as a missing hAl does.
const char* Value(const LParamMap& map, const char* key) {
  const char* v = map.Get(key, nullptr);
  return v && *v ? v : nullptr;
}

// d starts as the fallback and comes back untouched when the key has no value.
double ReadDouble(const LParamMap& map, const char* key, double fallback) {
  const char* v = Value(map, key);
  double d = fallback;
  if (v) ParseDoubleA(v, &d);
  return d;
}

// The fallback covers only a missing or empty value. Text that does not start with a number gives
// 0 by strtol's rules, so "hAl=x" means 0 (left) while "hAl=" means 1 (centre); anything after the
// digits is ignored.
int32_t ReadInt(const LParamMap& map, const char* key, int32_t fallback) {
  const char* v = Value(map, key);
  return v ? static_cast<int32_t>(std::strtol(v, nullptr, 10)) : fallback;
}

// Only the first character counts, and there is no fallback argument: a missing flag is off, even
// for the border, which a freshly constructed LTextLook has on.
bool ReadFlag(const LParamMap& map, const char* key) {
  const char* v = Value(map, key);
  return v && v[0] == '1';
}

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

// Nothing ties this list to the struct, so a new field must be added here by hand, and also to
// both readers and the writer. A NaN in a float field makes a look unequal even to itself.
bool LTextLook::Equals(const LTextLook& o) const {
  return Near(offsetX, o.offsetX) && Near(offsetY, o.offsetY) && horizontalMargin == o.horizontalMargin &&
         verticalMargin == o.verticalMargin && horizontalAlign == o.horizontalAlign &&
         verticalAlign == o.verticalAlign && border == o.border && shadow == o.shadow &&
         borderColour == o.borderColour && shadowColour == o.shadowColour && Near(outlineScale, o.outlineScale) &&
         backgroundMode == o.backgroundMode && backgroundColour == o.backgroundColour &&
         backgroundOpacity == o.backgroundOpacity && Near(backgroundRounding, o.backgroundRounding) &&
         scrollingMode == o.scrollingMode && Near(rotation, o.rotation) && wrap == o.wrap &&
         Near(textOpacity, o.textOpacity) && std::fabs(shadowRadius - o.shadowRadius) <= kDoubleSlack &&
         Near(shadowOffset, o.shadowOffset) && Near(shadowOrientation, o.shadowOrientation) &&
         shadowOpacity == o.shadowOpacity;
}

// Both readers call this as their last step, after the raw values are in place. It edits the look
// in place, and running it twice changes nothing more.
void ClampTextLook(LTextLook* l) {
  l->offsetX = Finite(l->offsetX);
  l->offsetY = Finite(l->offsetY);
  l->rotation = Finite(l->rotation);
  // Zero and below are handled before the clamp because clamping alone would lift 0 to 1 and blur
  // a sharp shadow. So -2 becomes 0, 0.3 becomes 1 and 80 becomes 50.
  if (!std::isfinite(l->shadowRadius) || l->shadowRadius <= 0.0)
    l->shadowRadius = 0.0;
  else
    l->shadowRadius = std::clamp(l->shadowRadius, 1.0, 50.0);
  // NaN would pass through std::clamp unchanged, since its comparisons are all false; it gets the
  // default 0.05 instead. A scale of 0 is raised to 0.01.
  l->outlineScale = std::isfinite(l->outlineScale) ? std::clamp(l->outlineScale, 0.01f, 0.5f) : 0.05f;
}

// The fallbacks here match those in ReadTextOverlayParams, so an absent setting and an absent key
// give the same look; change them together. They differ from the struct's own initialisers, which
// have middle alignment, a border, shadow direction 315 and shadow opacity 153.
void ReadTextOverlayDefaults(LTextLook* l) {
  l->offsetX = static_cast<float>(ReadSettingDouble(kSection, u"TextOffsetX", 0.0));
  l->offsetY = static_cast<float>(ReadSettingDouble(kSection, u"TextOffsetY", 0.0));
  l->horizontalMargin = ReadSettingInt(kSection, u"TextHorizontalMargin", 0);
  l->verticalMargin = ReadSettingInt(kSection, u"TextVerticalMargin", 0);
  l->horizontalAlign = ReadSettingInt(kSection, u"TextHorizontalAlign", 1);
  l->verticalAlign = ReadSettingInt(kSection, u"TextVerticalAlign", 0);
  l->border = ReadSettingBool(kSection, u"TextBorder", false);
  l->shadow = ReadSettingBool(kSection, u"TextShadow", false);
  l->borderColour = ReadSettingInt(kSection, u"TextBorderColor", 0);
  l->shadowColour = ReadSettingInt(kSection, u"TextShadowColor", 0);
  l->outlineScale = static_cast<float>(ReadSettingDouble(kSection, u"TextOutlineScale", 0.05));
  l->backgroundMode = ReadSettingInt(kSection, u"TextBackgroundType", 0);
  l->backgroundColour = ReadSettingInt(kSection, u"TextBackgroundColor", 0);
  l->backgroundOpacity = static_cast<uint8_t>(ReadSettingInt(kSection, u"TextBackgroundOpacity", 255));
  l->backgroundRounding = static_cast<float>(ReadSettingDouble(kSection, u"TextBackgroundRounded", 0.0));
  l->scrollingMode = ReadSettingInt(kSection, u"TextScrollingDirection", 0);
  l->rotation = static_cast<float>(ReadSettingDouble(kSection, u"TextRotate", 0.0));
  l->wrap = ReadSettingBool(kSection, u"TextWrap", false);
  l->textOpacity = static_cast<float>(ReadSettingDouble(kSection, u"TextOpacity", 1.0));
  l->shadowRadius = ReadSettingDouble(kSection, u"TextShadowRadius", 0.0);
  l->shadowOffset = ReadSettingFloat(kSection, u"TextShadowOffset", 0.0f);
  l->shadowOrientation = ReadSettingFloat(kSection, u"TextShadowOrientation", 0.0f);
  l->shadowOpacity = static_cast<uint8_t>(ReadSettingInt(kSection, u"TextShadowOpacity", 255));
  ClampTextLook(l);
}

// Writes all the keys, defaults included, so the string does not depend on what the reader falls
// back to. ReadTextOverlayParams looks values up by key, so a new one may go anywhere after the
// first.
void WriteTextOverlayParams(const LTextLook& l, LStringA* out) {
  out->Clear();
  // The first key has no '&'; each later one brings its own.
  AppendFixed(out, "ofX=", l.offsetX);
  AppendFixed(out, "&ofY=", l.offsetY);
  AppendInt(out, "&hMg=%i", l.horizontalMargin);
  AppendInt(out, "&vMg=%i", l.verticalMargin);
  AppendInt(out, "&hAl=%i", l.horizontalAlign);
  AppendInt(out, "&vAl=%i", l.verticalAlign);
  AppendInt(out, "&bSh=%i", l.shadow ? 1 : 0);
  AppendInt(out, "&bOt=%i", l.border ? 1 : 0);
  AppendInt(out, "&crO=%i", l.borderColour);
  AppendInt(out, "&crS=%i", l.shadowColour);
  // Narrowed to float and cut to six decimals, so a radius of 1.23456789 returns as 1.234568 and
  // Equals, which compares radii within a double's epsilon, then sees a change.
  AppendFixed(out, "&shR=", static_cast<float>(l.shadowRadius));
  AppendFixed(out, "&shO=", l.shadowOffset);
  AppendFixed(out, "&shD=", l.shadowOrientation);
  AppendInt(out, "&shA=%i", l.shadowOpacity);
  AppendFixed(out, "&olS=", l.outlineScale);
  AppendInt(out, "&bkT=%i", static_cast<uint32_t>(l.backgroundMode));
  AppendInt(out, "&crB=%i", l.backgroundColour);
  AppendInt(out, "&bkO=%i", l.backgroundOpacity);
  AppendFixed(out, "&bkR=", l.backgroundRounding);
  AppendInt(out, "&scD=%i", l.scrollingMode);
  AppendFixed(out, "&rtD=", l.rotation);
  AppendInt(out, "&txW=%i", l.wrap ? 1 : 0);
  AppendFixed(out, "&txO=", l.textOpacity);
  out->Terminate();
}

// Null text is parsed as an empty string, so the look is still fully reset to defaults. For
// example "ofX=0.25&bOt=1&shR=0.4" gives offset 0.25, a border, centre and top alignment, and a
// shadow radius that the final clamp lifts from 0.4 to 1.
void ReadTextOverlayParams(LTextLook* l, const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  l->offsetX = static_cast<float>(ReadDouble(map, "ofX", 0.0));
  l->offsetY = static_cast<float>(ReadDouble(map, "ofY", 0.0));
  l->horizontalMargin = ReadInt(map, "hMg", 0);
  l->verticalMargin = ReadInt(map, "vMg", 0);
  l->horizontalAlign = ReadInt(map, "hAl", 1);
  l->verticalAlign = ReadInt(map, "vAl", 0);
  l->shadow = ReadFlag(map, "bSh");
  l->border = ReadFlag(map, "bOt");
  l->borderColour = ReadInt(map, "crO", 0);
  l->shadowColour = ReadInt(map, "crS", 0);
  l->shadowRadius = ReadDouble(map, "shR", 0.0);
  l->shadowOffset = static_cast<float>(ReadDouble(map, "shO", 0.0));
  l->shadowOrientation = static_cast<float>(ReadDouble(map, "shD", 0.0));
  l->shadowOpacity = static_cast<uint8_t>(ReadInt(map, "shA", 255));
  l->outlineScale = static_cast<float>(ReadDouble(map, "olS", 0.05));
  l->backgroundMode = ReadInt(map, "bkT", 0);
  l->backgroundColour = ReadInt(map, "crB", 0);
  l->backgroundOpacity = static_cast<uint8_t>(ReadInt(map, "bkO", 255));
  l->backgroundRounding = static_cast<float>(ReadDouble(map, "bkR", 0.0));
  l->scrollingMode = ReadInt(map, "scD", 0);
  l->rotation = static_cast<float>(ReadDouble(map, "rtD", 0.0));
  l->wrap = ReadFlag(map, "txW");
  l->textOpacity = static_cast<float>(ReadDouble(map, "txO", 1.0));
  ClampTextLook(l);
}
