/*
 * Gives a text clip the style stored in the user's settings. The document is emptied and rebuilt
 * with one font, one colour and runs at position 0, then the look is filled in, clamped and the
 * clip marked as modified. Clearing also removes the text, so this has to run before any text is
 * set.
 */
#include "project/clips/TextClipDefaults.h"

#include "app/Settings.h"
#include "base/files/Paths.h"
#include "base/system/SettingsAccess.h"
#include "project/ClipSwitches.h"
#include "project/clips/TextClip.h"

namespace {

constexpr const char16_t* kSection = u"TextClipSettings";
constexpr int32_t kBoldWeight = 700;

}  // namespace

void ApplyNewTextClipSettings(LTextClip* clip) {
  if (!clip) return;
  char16_t face[kMaxPath] = {};
  const bool present = ReadSettingString(kSection, u"TextFace", u"Arial", face);
  // An empty stored face is replaced by Arial and written back, but only when the read reported
  // the setting as present.
  if (face[0] == 0) {
    CopyMaxPathW(face, u"Arial");
    if (present) WriteSettingString(kSection, u"TextFace", face);
  }
  LRichText& d = clip->document;
  d.Clear();
  d.SetFontName(0, face);
  d.SetColour(0, static_cast<uint32_t>(ReadSettingInt(kSection, u"TextColor", 0)));
  d.AddFormatRun(0, kRunFont, 0);
  // The stored percentage is doubled for the run: the default 10 gives size 20.
  d.AddFormatRun(0, kRunSize, ReadSettingInt(kSection, u"TextHeightPercent", 10) * 2);
  d.AddFormatRun(0, kRunColour, 0);
  // Any weight from 700 up gives a bold run, unlike the older record form, where only 700 does.
  if (ReadSettingInt(kSection, u"TextWeight", 400) >= kBoldWeight) d.AddFormatRun(0, kRunBold, 1);
  if (ReadSettingBool(kSection, u"TextItalic", false)) d.AddFormatRun(0, kRunItalic, 1);
  if (ReadSettingBool(kSection, u"TextUnderline", false)) d.AddFormatRun(0, kRunUnderline, 1);

  LTextLook& l = clip->look;
  const bool background = ReadSettingBool(kSection, u"TextBackground", false);
  // Only modes 0, 1 and 2 can result; the full setting is not read when the background is off.
  l.backgroundMode = !background ? 0 : ReadSettingBool(kSection, u"TextFullBackground", false) ? 2 : 1;
  l.backgroundColour = ReadSettingInt(kSection, u"TextBackColor", 0xFFFFFF);
  l.border = ReadSettingBool(kSection, u"TextBorder", false);
  l.borderColour = ReadSettingInt(kSection, u"TextBorderColor", 0xFFFFFF);
  l.outlineScale = static_cast<float>(ReadSettingInt(kSection, u"OutlineScale", 5) * 0.01);
  l.shadow = ReadSettingBool(kSection, u"TextShadow", false);
  l.shadowColour = ReadSettingInt(kSection, u"TextShadowColor", 0);
  // With the switch off, the clip keeps the shadow values it came with.
  if (IsShadowKeysSwitchOn()) {
    l.shadowRadius = ReadSettingDouble(kSection, u"TextShadowRadius", 0.0);
    l.shadowOffset = static_cast<float>(ReadSettingDouble(kSection, u"TextShadowOffset", 0.0));
    l.shadowOrientation = static_cast<float>(ReadSettingDouble(kSection, u"TextShadowOrientation", 315.0));
  }
  l.horizontalAlign = ReadSettingInt(kSection, u"TextHorizontalAlign", 0);
  l.verticalAlign = ReadSettingInt(kSection, u"TextVerticalAlign", 0);
  l.scrollingMode = ReadSettingInt(kSection, u"ScrollingDirection", 0);
  // Wrapping is on when the setting is missing, but only under the switch; otherwise the clip's
  // own flag stands.
  if (IsTextWrapSwitchOn()) l.wrap = ReadSettingBool(kSection, u"TextWrap", true);
  ClampTextLook(&l);
  clip->MarkModified();
}
