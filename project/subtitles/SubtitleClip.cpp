// The subtitle cue: construction, copies, its record and its picture.
#include "project/subtitles/SubtitleClip.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "app/Settings.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Escape.h"
#include "project/RecordValues.h"
#include "project/RenderNodes.h"
#include "project/file/RecordAppend.h"

namespace {

// Atomic, so that the renderer can be registered on one thread while another creates sources.
std::atomic<LSubtitleCueRenderer> g_cueRenderer{nullptr};

// A corner rounding no larger than this, in either direction, counts as none when a record is
// written or read.
constexpr float kFloatEpsilon = 1.1920929e-7f;
// The cue's own default when its section lacks the value.
constexpr int32_t kCueShadowOpacity = 153;

// Looks at the first character only, so a value of 10 or 1.5 also counts as set, and a missing key
// does not. IsOne compares the whole number instead and rejects 10, so swapping the two changes
// how some records are read.
bool StartsWithOne(const LParamMap& map, const char* key) {
  const char* v = map.Get(key, nullptr);
  return v && v[0] == '1';
}

bool IsOne(const LParamMap& map, const char* key) { return RecordInt32(map, key, 0) == 1; }

float RecordFloat(const LParamMap& map, const char* key, float defaultValue) {
  return static_cast<float>(map.GetDouble(key, defaultValue));
}

int32_t ClampMargin(int32_t v) { return v < 0 ? 0 : (v > 100 ? 100 : v); }

}  // namespace

LSubtitleClip::LSubtitleClip() : LClip(kClipText) {
  style.ReadSettings(u"SubtitleSettings");
  // Must come after ReadSettings, which fills the whole style: this second read puts the cue's own
  // default in place when the section has no opacity.
  style.TextShadowOpacity =
      static_cast<uint8_t>(ReadSettingInt(u"SubtitleSettings", u"TextShadowOpacity", kCueShadowOpacity));
}

LSubtitleClip::LSubtitleClip(const LTextStyle& initial) : LClip(kClipText), style(initial) {}

// The export line is rebuilt for every export, so a copy starts without one.
LSubtitleClip::LSubtitleClip(const LSubtitleClip& other)
    : LClip(other), offset(other.offset), style(other.style), hmargin(other.hmargin), vmargin(other.vmargin) {}

LClip* LSubtitleClip::Clone() const { return CheckedNew<LSubtitleClip>(*this); }

void LSubtitleClip::CopyFrom(const LClip& other, bool withEffects) {
  LClip::CopyFrom(other, withEffects);
  // A clip of another kind passes on only its base part and leaves the style and margins as they
  // are.
  if (const auto* cue = dynamic_cast<const LSubtitleClip*>(&other)) {
    style = cue->style;
    hmargin = cue->hmargin;
    vmargin = cue->vmargin;
  }
}

void LSubtitleClip::SetText(const char16_t* value) {
  style.Text.Assign(value ? value : u"");
  MarkModified();
}

void LSubtitleClip::SetStyle(const LTextStyle& value) {
  style = value;
  MarkModified();
}

void LSubtitleClip::WriteParams(LStringA* out, bool full, bool rawTimes, const LProject* project,
                                const LClip* otherClip) const {
  WriteBaseParams(out, full, rawTimes, project, otherClip);
  WriteCueParams(out, GetSubtitleRecordSwitches());
}

// Only appends, and each key starts with an ampersand, so the base keys must already be in out.
// The keys and their forms have to stay in step with ReadCueParams, and both must be given the
// same switches, or a value written here is passed over on reading.
void LSubtitleClip::WriteCueParams(LStringA* out, const LSubtitleRecordSwitches& sw) const {
  const LTextStyle& s = style;
  AppendIntParam(out, "&color=%i", s.TextColor);
  AppendIntParam(out, "&shadow=%i", s.TextShadow ? 1 : 0);
  AppendIntParam(out, "&backgroundcolor=%i", s.TextBackColor);
  AppendIntParam(out, "&backgroundopacity=%i", s.TextBackOpacity);
  AppendIntParam(out, "&usebackground=%i", s.TextBackground ? 1 : 0);
  AppendIntParam(out, "&usefullbackground=%i", s.TextFullBackground ? 1 : 0);
  // A zero rounding is left out of the record altogether, and the reader treats a missing key and
  // a zero alike.
  if (sw.roundedBackground && std::fabs(s.TextRoundedBackground) > kFloatEpsilon)
    AppendFloatParam(out, "&roundedbackground=%f", s.TextRoundedBackground);
  AppendIntParam(out, "&bordercolor=%i", s.TextBorderColor);
  AppendFloatParam(out, "&borderscale=%f", s.TextBorderScale);
  AppendIntParam(out, "&useborder=%i", s.TextBorder ? 1 : 0);
  AppendIntParam(out, "&height=%i", s.TextHeightPercent);
  AppendIntParam(out, "&weight=%i", s.TextWeight);
  AppendIntParam(out, "&underline=%i", s.TextUnderline ? 1 : 0);
  AppendIntParam(out, "&italic=%i", s.TextItalic ? 1 : 0);
  if (sw.shadowKeys) {
    AppendIntParam(out, "&shadowcolor=%i", s.TextShadowColor);
    AppendFloatParam(out, "&shadowradius=%f", static_cast<float>(s.TextShadowRadius));
    AppendFloatParam(out, "&shadowoffset=%f", s.TextShadowOffset);
    AppendFloatParam(out, "&shadoworientation=%f", s.TextShadowOrientation);
  }
  if (sw.shadowOpacity) AppendIntParam(out, "&shadowopacity=%i", s.TextShadowOpacity);
  out->AppendText("&face=");
  AppendEncodedCut(out, s.TextFace, kTextFaceChars - 1);
  AppendIntParam(out, "&strikeout=%i", s.TextStrikeOut ? 1 : 0);
  AppendIntParam(out, "&charset=%i", s.TextCharSet);
  AppendIntParam(out, "&wrap=%i", s.TextWrap ? 1 : 0);
  // The border colour and scale go out a second time under these names. ReadCueParams takes them
  // from bordercolor and borderscale and does not look at the outline keys.
  AppendIntParam(out, "&outline=%i", s.TextBorderColor);
  AppendFloatParam(out, "&outlinescale=%f", s.TextBorderScale);
  AppendIntParam(out, "&valign=%i", s.TextVerticalAlign);
  AppendIntParam(out, "&halign=%i", s.TextHorizontalAlign);
  AppendIntParam(out, "&hmargin=%i", hmargin);
  AppendIntParam(out, "&vmargin=%i", vmargin);
  // Anchors are track clip handles, written with all their 64 bits.
  AppendInt64Param(out, "&linkedhandle=%I64d", linkedClip);
  out->AppendText("&text=");
  // The cue text is free text, so it is encoded; a plain ampersand in it would otherwise end the
  // value and start a new key.
  LUtf8Buf utf8(style.Text);
  UrlEncodeAppendA(out, utf8.text);
  out->Terminate();
}

void LSubtitleClip::ReadParams(const LParamMap& map) {
  ReadBaseParams(map);
  // Runs after ReadBaseParams so that it sees the values the record has just set. A cue is played
  // over its full length, whatever out point the record gave.
  if (out != length) {
    out = length;
    MarkModified();
  }
  ReadCueParams(map, GetSubtitleRecordSwitches());
}

// Missing keys are handled in two ways. Colours and the character set keep what the style already
// holds, so the result depends on how the cue was constructed; the other keys mostly fall back to
// fixed values, such as height 12 and weight 400. Numbers are stored as read and brought into
// bounds only by the clamp at the end.
void LSubtitleClip::ReadCueParams(const LParamMap& map, const LSubtitleRecordSwitches& sw) {
  LTextStyle& s = style;
  s.TextColor = RecordInt32(map, "color", s.TextColor);
  s.TextShadow = IsOne(map, "shadow");
  s.TextBackColor = RecordInt32(map, "backgroundcolor", s.TextBackColor);
  // The cast keeps the low 8 bits before any clamping can see the number: 256 becomes 0 and 300
  // becomes 44.
  s.TextBackOpacity = static_cast<uint8_t>(RecordInt32(map, "backgroundopacity", 255));
  s.TextBackground = StartsWithOne(map, "usebackground");
  s.TextFullBackground = StartsWithOne(map, "usefullbackground");
  if (sw.roundedBackground) {
    const float rounded = RecordFloat(map, "roundedbackground", 0.0f);
    // A missing or zero value leaves the style's present rounding in place; 0.2 replaces it.
    if (std::fabs(rounded) > kFloatEpsilon) s.TextRoundedBackground = rounded;
  }
  s.TextBorderColor = RecordInt32(map, "bordercolor", s.TextBorderColor);
  s.TextBorderScale = RecordFloat(map, "borderscale", 0.05f);
  s.TextBorder = StartsWithOne(map, "useborder");
  s.TextHeightPercent = RecordInt32(map, "height", 12);
  s.TextWeight = RecordInt32(map, "weight", 400);
  s.TextUnderline = IsOne(map, "underline");
  s.TextItalic = IsOne(map, "italic");
  // With the switch off, the shadow values already in the style stay, even if the record has the
  // keys.
  if (sw.shadowKeys) {
    s.TextShadowColor = RecordInt32(map, "shadowcolor", s.TextShadowColor);
    s.TextShadowRadius = RecordFloat(map, "shadowradius", 0.0f);
    s.TextShadowOffset = RecordFloat(map, "shadowoffset", 0.0f);
    s.TextShadowOrientation = RecordFloat(map, "shadoworientation", 315.0f);
  }
  if (sw.shadowOpacity) s.TextShadowOpacity = static_cast<uint8_t>(RecordInt32(map, "shadowopacity", kCueShadowOpacity));
  if (const char* face = map.Get("face", nullptr)) {
    // At most 259 bytes of UTF-8, never cut inside a sequence.
    size_t n = std::strlen(face);
    if (n > kTextFaceChars - 1) {
      // The byte at n is the first one dropped. If it continues a sequence, n moves back to that
      // sequence's lead byte, so the whole character goes: with a three-byte character at 258 to
      // 260, the byte at 259 is a continuation, n becomes 258 and bytes 0 to 257 are kept.
      n = kTextFaceChars - 1;
      while (n > 0 && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80) --n;
    }
    // Filled with zeros and longer than n by at least one byte, so the copied name is always
    // terminated.
    char bytes[kTextFaceChars] = {};
    std::memcpy(bytes, face, n);
    char16_t wide[kTextFaceChars] = {};
    Utf8ToWideN(wide, bytes, kTextFaceChars);
    // Ends the name even if the conversion filled the whole buffer.
    wide[kTextFaceChars - 1] = 0;
    s.SetFace(wide);
  } else {
    // Unlike the colours, a missing face does not keep the style's present one.
    s.SetFace(u"Arial");
  }
  s.TextStrikeOut = IsOne(map, "strikeout");
  s.TextCharSet = RecordInt32(map, "charset", s.TextCharSet);
  s.TextWrap = IsOne(map, "wrap");
  s.TextVerticalAlign = RecordInt32(map, "valign", 0);
  s.TextHorizontalAlign = RecordInt32(map, "halign", 0);
  hmargin = RecordInt32(map, "hmargin", 0);
  MarkModified();
  vmargin = RecordInt32(map, "vmargin", 0);
  MarkModified();
  // Anchors are track clip handles, written with all their 64 bits.
  linkedClip = RecordInt64(map, "linkedhandle", 0);
  MarkModified();
  const char* value = map.Get("text", nullptr);
  // A missing key and an empty one both clear the text, so the cue never keeps the text it had
  // before.
  if (value && *value)
    s.Text.SetUtf8(value);
  else
    s.Text.Clear();
  MarkModified();
  // Must stay last, after all the raw values are in: a horizontal margin of 150 becomes 100 and
  // one of -5 becomes 0.
  ClampSubtitleCue(this);
}

LFrameSourcePtr LSubtitleClip::CreateSourceNode(LProject*, const LRenderOutput& output, const LRenderSettings&) {
  // Loaded once into a local, so that the null check and the call use the same pointer even if
  // another renderer is registered in between.
  LSubtitleCueRenderer renderer = g_cueRenderer.load();
  if (!renderer) return LFrameSourcePtr();
  return renderer(*this, output, GetPlayedDuration());
}

// Also for cues that were filled in without ReadParams. It changes the cue in place and does not
// mark it as modified, so a caller that needs the mark has to set it.
void ClampSubtitleCue(LSubtitleClip* cue) {
  cue->hmargin = ClampMargin(cue->hmargin);
  cue->vmargin = ClampMargin(cue->vmargin);
  ClampTextStyle(&cue->style);
}

// Replaces the renderer registered before, and null takes it away again, after which
// CreateSourceNode returns an empty source. Only later calls are affected, not sources already
// made.
void SetSubtitleCueRenderer(LSubtitleCueRenderer renderer) { g_cueRenderer.store(renderer); }
