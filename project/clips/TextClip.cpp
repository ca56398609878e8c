// Text clips: defaults, copies, the record and its older forms.
#include "project/clips/TextClip.h"

#include <cmath>

#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Escape.h"
#include "base/text/Format.h"
#include "base/digests/Md5.h"
#include "base/files/Paths.h"
#include "frame/ImageBuffer.h"
#include "project/ClipSwitches.h"
#include "project/RecordValues.h"
#include "project/RenderNodes.h"

namespace {

// The steps from 1 to the next float and the next double, used as absolute tolerances: a value
// this close to the one it is compared with counts as equal, and WriteParams then leaves its key
// out.
constexpr float kFloatSlack = 1.1920929e-7f;
constexpr double kDoubleSlack = 0x1p-52;

bool Differs(float a, float b) { return std::fabs(a - b) > kFloatSlack; }

template <typename... T>
void Put(LStringA* text, const char* format, const T&... values) {
  AppendFormatStringA(text, format, FormatArgs(values...).data());
}

// Only the value is encoded, so the key must bring its own "&" and "=".
void PutEncoded(LStringA* text, const char* key, const char* utf8) {
  text->AppendText(key);
  UrlEncodeAppendA(text, utf8);
}

}  // namespace

LTextClip::LTextClip() : LClip(kClipText) { ResetFormat(); }

// LRichText cannot be copy-constructed, so the document starts empty and is filled by a deep copy;
// each clip then owns its pictures.
LTextClip::LTextClip(const LTextClip& other)
    : LClip(other), placementTime(other.placementTime), placementTimeSet(other.placementTimeSet), look(other.look) {
  document.CopyFrom(other.document);
}

LClip* LTextClip::Clone() const { return CheckedNew<LTextClip>(*this); }

// The runs are added to what the document holds, not put in its place; on the constructor's empty
// document they are the only three. Font and colour runs carry an index into their tables, here
// entry 0, while the size run carries the size itself.
void LTextClip::ResetFormat() {
  document.SetFontName(0, u"Arial");
  document.AddFormatRun(0, kRunFont, 0);
  document.AddFormatRun(0, kRunSize, 10);
  document.AddFormatRun(0, kRunColour, 0);
  document.SetColour(0, 0xFFFFFF);
}

void LTextClip::SetText(const char16_t* value) {
  // Null counts as empty text. The format runs stay at their character positions.
  document.text.Assign(value ? value : u"");
  MarkModified();
}

void LTextClip::SetScrollingMode(int32_t mode) {
  look.scrollingMode = mode;
  MarkModified();
}

void LTextClip::CopyFrom(const LClip& other, bool withEffects) {
  // A clip of another type changes nothing, not even the base state.
  if (other.GetType() != kClipText) return;
  const auto* text = dynamic_cast<const LTextClip*>(&other);
  if (!text) return;
  LClip::CopyFrom(other, withEffects);
  look = text->look;
  document.CopyFrom(text->document);
  placementTime = text->placementTime;
  placementTimeSet = text->placementTimeSet;
}

bool LTextClip::HasSameLook(const LTextClip& o) const {
  // Border, rotation and wrap aside.
  LTextLook other = o.look;
  // The three ignored fields are overwritten in a scratch copy with this clip's own values, so
  // Equals cannot see a difference in them. A new look field is therefore compared unless it is
  // added here.
  other.border = look.border;
  other.rotation = look.rotation;
  other.wrap = look.wrap;
  return look.Equals(other) && document.Equals(o.document);
}

LFrameSourcePtr LTextClip::CreateSourceNode(LProject*, const LRenderOutput& output, const LRenderSettings&) {
  return GetRenderNodeFactory()->CreateTextFrameSource(output, *this, GetPlayedDuration(), look.scrollingMode == 0);
}

void LTextClip::WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                            const LClip* otherClip) const {
  WriteBaseParams(text, full, rawTimes, project, otherClip);
  const LTextLook& l = look;
  if (l.backgroundColour != 0) Put(text, "&backgroundcolor=%i", l.backgroundColour);
  // 255 is also what ReadLook assumes when the key is missing, so the two numbers must change
  // together; the same goes for the 5 of the outline scale and the 153 of the shadow opacity.
  if (l.backgroundOpacity != 255) Put(text, "&backgroundopacity=%i", static_cast<int32_t>(l.backgroundOpacity));
  // Mode 1 is the bare flag, 2 adds the full flag and 3 to 6 add their own number: mode 4 gives
  // "&usebackground=1&usebackgroundbubbletip=4", which ReadLook turns back into 4.
  if (l.backgroundMode != 0) {
    text->AppendText("&usebackground=1");
    if (l.backgroundMode == 2) text->AppendText("&usefullbackground=1");
    if (l.backgroundMode >= 3 && l.backgroundMode <= 6) Put(text, "&usebackgroundbubbletip=%d", l.backgroundMode);
  }
  if (Differs(l.backgroundRounding, 0.0f)) Put(text, "&roundedbackground=%f", static_cast<double>(l.backgroundRounding));
  if (l.borderColour != 0) Put(text, "&bordercolor=%i", l.borderColour);
  if (l.border) text->AppendText("&useborder=1");
  // The scale is kept in whole hundredths with the fraction cut off: 0.075 is written as 7 and
  // reads back as 0.07.
  const auto scale = static_cast<int32_t>(l.outlineScale * 100.0f);
  if (scale != 5) Put(text, "&outlinescale=%i", scale);
  if (l.shadow) text->AppendText("&shadow=1");
  if (l.shadowColour != 0) Put(text, "&shadowcolor=%i", l.shadowColour);
  // ReadLook looks at the same switch, so with it off these keys are neither written nor read.
  if (IsShadowKeysSwitchOn()) {
    if (std::fabs(l.shadowRadius) > kDoubleSlack)
      Put(text, "&shadowradius=%f", static_cast<double>(static_cast<float>(l.shadowRadius)));
    if (Differs(l.shadowOffset, 0.0f)) Put(text, "&shadowoffset=%f", static_cast<double>(l.shadowOffset));
    if (Differs(l.shadowOrientation, 0.0f)) Put(text, "&shadoworientation=%f", static_cast<double>(l.shadowOrientation));
    if (l.shadowOpacity != 153) Put(text, "&shadowopacity=%i", static_cast<int32_t>(l.shadowOpacity));
  }
  if (l.verticalAlign != 0) Put(text, "&valign=%i", l.verticalAlign);
  if (l.horizontalAlign != 0) Put(text, "&halign=%i", l.horizontalAlign);
  if (l.horizontalMargin != 0) Put(text, "&hmargin=%i", l.horizontalMargin);
  if (l.verticalMargin != 0) Put(text, "&vmargin=%i", l.verticalMargin);
  if (Differs(l.offsetX, 0.0f)) Put(text, "&offsetfltx=%f", static_cast<double>(l.offsetX));
  if (Differs(l.offsetY, 0.0f)) Put(text, "&offsetflty=%f", static_cast<double>(l.offsetY));
  if (l.scrollingMode != 0) Put(text, "&scrollingmode=%i", l.scrollingMode);
  if (l.wrap) text->AppendText("&textwrap=1");
  if (Differs(l.textOpacity, 1.0f)) Put(text, "&textopacity=%f", static_cast<double>(l.textOpacity));
  // RTF holds text, formatting and pictures under one key. The description form spells out the
  // tables and the text instead, and has only a digest for each encoded picture, so pictures
  // cannot be rebuilt from it.
  if (full) {
    LStringA rtf;
    WriteRtf(document, &rtf);
    rtf.Terminate();
    PutEncoded(text, "&richtext=", rtf.c_str());
  } else {
    WriteRunTables(text);
    LUtf8Buf utf8(document.text);
    PutEncoded(text, "&text=", utf8.text);
    // The in and out points are written only for scrolling text, and are dropped when raw times
    // are asked for and the chain has a keyframed effect.
    if (l.scrollingMode != 0 && !(rawTimes && chain.HasKeyframedEffect()))
      Put(text, "&in=%d&out=%d", static_cast<int32_t>(in), static_cast<int32_t>(out));
  }
  text->Terminate();
}

// Writes the tables as numbered keys that ReadRunTables looks up by name, so the run count may
// follow the runs it counts. Run values index the font, colour and picture tables, which is why
// the entries keep their order and numbers.
void LTextClip::WriteRunTables(LStringA* text) const {
  Put(text, "&fonts=%d", static_cast<int32_t>(document.fonts.used));
  for (uint64_t i = 0; i < document.fonts.used; ++i) {
    Put(text, "&font%d=", static_cast<int32_t>(i));
    LUtf8Buf utf8(document.fonts[i]);
    UrlEncodeAppendA(text, utf8.text);
  }
  Put(text, "&colors=%d", static_cast<int32_t>(document.colours.used));
  for (uint64_t i = 0; i < document.colours.used; ++i)
    Put(text, "&color%d=%i", static_cast<int32_t>(i), static_cast<int32_t>(document.colours[i]));
  int32_t pictures = 0;
  for (uint64_t c = 0; c < document.runs.used; ++c) {
    const LFormatRun& r = document.runs[c];
    const auto n = static_cast<int32_t>(c);
    Put(text, "&fmtpos%d=%d&fmtid%d=%d&fmtparam%d=%i", n, static_cast<int32_t>(r.position), n, r.kind, n, r.value);
    // The run's own keys are already written at this point; a picture index outside the table only
    // means that no digest follows.
    if (r.kind != kRunPicture || r.value < 0 || static_cast<uint64_t>(r.value) >= document.pictures.used) continue;
    const LRichTextPicture& p = document.pictures[static_cast<uint64_t>(r.value)];
    LStringA hex;
    // A picture with no image of its own, or one that encodes to nothing, gets no fmtimg key and
    // is not counted in imgcount.
    if (!p.image || !EncodePictureHex(*p.image, &hex)) continue;
    // The MD5 of the hexadecimal text stands in for the picture: the description stays short, yet
    // changes when the picture does. The buffer takes 32 digits and the terminator.
    LMd5 md5;
    md5.Update(hex.c_str(), static_cast<uint32_t>(hex.length));
    char16_t digest[33];
    md5.FinalHex(digest);
    LUtf8Buf digestText(digest);
    LStringA check;
    AppendFormatStringA(&check, "imgcheck=%s&picw=%i&pich=%i&picwg=%i&pichg=%i",
                        FormatArgs(digestText.text, p.width, p.height, p.goalWidth, p.goalHeight).data());
    check.Terminate();
    Put(text, "&fmtimg%d=", n);
    // The check string has "&" and "=" of its own, so it is encoded as a whole; otherwise picw and
    // the rest would read as separate keys of the record.
    UrlEncodeAppendA(text, check.c_str());
    ++pictures;
  }
  Put(text, "&formats=%d&imgcount=%d", static_cast<int32_t>(document.runs.used), pictures);
}

// Reads three generations of records: "richtext" wins, then the run tables marked by "formats",
// then the single-style form. The document is cleared first, since the readers below add runs and
// would otherwise leave the constructor's formatting among them.
void LTextClip::ReadParams(const LParamMap& map) {
  ReadBaseParams(map);
  // Whatever the base keys left in the out point, it ends up at the clip's length; the clip is
  // marked only if that changes it.
  if (out != length) {
    out = length;
    MarkModified();
  }
  document.Clear();
  const char* rich = map.Get("richtext", nullptr);
  // Presence is asked for separately from the value, so an empty "richtext" still counts as the
  // RTF form and the older keys are not tried.
  const bool hasRich = RecordHasKey(map, "richtext");
  if (!hasRich) {
    if (RecordHasKey(map, "formats"))
      ReadRunTables(map);
    else
      ReadLegacyFormat(map);
  }
  ReadLook(map);
  if (hasRich) {
    ReadRtf(rich ? rich : "", &document);
  } else {
    const char* value = map.Get("text", nullptr);
    // A missing or empty value keeps the empty text left by Clear.
    if (value && *value) document.text.SetUtf8(value);
  }
}

void LTextClip::ReadRunTables(const LParamMap& map) {
  // Counts read from a record cannot name more entries than it holds keys.
  const int64_t limit = RecordPairCount(map);
  // A count of 1000000 in a record of 40 pairs gives at most 40 passes, and a negative count gives
  // none.
  const int64_t fonts = std::min<int64_t>(RecordInt32(map, "fonts", 0), limit);
  for (int64_t i = 0; i < fonts; ++i) {
    char16_t name[kMaxPath];
    // A missing name is stored as an empty entry, so later fonts keep the index that the runs
    // refer to.
    map.GetTextUtf8AsWide(LIndexedKey("font%I64d", i), u"", name);
    document.SetFontName(static_cast<uint64_t>(i), name);
  }
  const int64_t colours = std::min<int64_t>(RecordInt32(map, "colors", 0), limit);
  for (int64_t i = 0; i < colours; ++i)
    document.SetColour(static_cast<uint64_t>(i), static_cast<uint32_t>(RecordInt32(map, LIndexedKey("color%I64d", i), 0)));
  const int64_t runs = std::min<int64_t>(RecordInt32(map, "formats", 0), limit);
  // AddFormatRun places a run after those of equal position, so runs sharing a position come back
  // in the order they were written.
  for (int64_t i = 0; i < runs; ++i)
    document.AddFormatRun(RecordInt32(map, LIndexedKey("fmtpos%I64d", i), 0),
                          RecordInt32(map, LIndexedKey("fmtid%I64d", i), 0),
                          RecordInt32(map, LIndexedKey("fmtparam%I64d", i), 0));
}

// The oldest form has one style for the whole text, which becomes runs at position 0 over a
// one-entry font table and a one-entry colour table.
void LTextClip::ReadLegacyFormat(const LParamMap& map) {
  char16_t face[kMaxPath];
  map.GetTextUtf8AsWide("face", u"Arial", face);
  document.SetFontName(0, face);
  document.AddFormatRun(0, kRunFont, 0);
  document.AddFormatRun(0, kRunSize, RecordInt32(map, "height", 12));
  document.SetColour(0, static_cast<uint32_t>(RecordInt32(map, "color", 0xFFFFFF)));
  document.AddFormatRun(0, kRunColour, 0);
  // Only a weight of exactly 700 gives a bold run; 600 or 800 gives none.
  if (RecordInt32(map, "weight", 0) == 700) document.AddFormatRun(0, kRunBold, 1);
  if (RecordInt32(map, "italic", 0) == 1) document.AddFormatRun(0, kRunItalic, 1);
  if (RecordInt32(map, "underline", 0) == 1) document.AddFormatRun(0, kRunUnderline, 1);
}

void LTextClip::ReadLook(const LParamMap& map) {
  LTextLook& l = look;
  if (!map.GetBool("usebackground", false)) {
    l.backgroundMode = 0;
  } else {
    const int32_t tip = RecordInt32(map, "usebackgroundbubbletip", 0);
    // A number outside 3 to 6 is ignored and the full flag decides: 9 with "usefullbackground" set
    // gives mode 2, without it mode 1.
    l.backgroundMode = tip >= 3 && tip <= 6 ? tip : map.GetBool("usefullbackground", false) ? 2 : 1;
  }
  MarkModified();
  l.backgroundColour = RecordInt32(map, "backgroundcolor", 0);
  l.backgroundOpacity = static_cast<uint8_t>(RecordInt32(map, "backgroundopacity", 255));
  MarkModified();
  const float rounding = static_cast<float>(map.GetDouble("roundedbackground", 0.0));
  // With the switch off, or a rounding of about zero, the field keeps the value it had.
  if (Differs(rounding, 0.0f) && IsRoundedBackgroundSwitchOn()) {
    l.backgroundRounding = rounding;
    MarkModified();
  }
  l.border = map.GetBool("useborder", false);
  l.borderColour = RecordInt32(map, "bordercolor", 0);
  l.outlineScale = static_cast<float>(RecordInt32(map, "outlinescale", 5) * 0.01);
  l.shadow = map.GetBool("shadow", false);
  l.shadowColour = RecordInt32(map, "shadowcolor", 0);
  MarkModified();
  if (IsShadowKeysSwitchOn()) {
    l.shadowRadius = map.GetDouble("shadowradius", 0.0);
    l.shadowOffset = static_cast<float>(map.GetDouble("shadowoffset", 0.0));
    l.shadowOrientation = static_cast<float>(map.GetDouble("shadoworientation", 315.0));
    l.shadowOpacity = static_cast<uint8_t>(RecordInt32(map, "shadowopacity", 153));
    MarkModified();
  }
  l.verticalAlign = RecordInt32(map, "valign", 0);
  l.horizontalAlign = RecordInt32(map, "halign", 0);
  l.horizontalMargin = RecordInt32(map, "hmargin", 0);
  l.verticalMargin = RecordInt32(map, "vmargin", 0);
  const char* older = map.Get("offsetx", nullptr);
  // The older integer keys hold hundredths, so 250 becomes 2.5. The largest 32-bit integer marks
  // "offsetx" as unset and leads to the float keys. "offsetx" alone decides for both axes.
  if (older && *older && RecordInt32(map, "offsetx", 0) != 2147483647) {
    l.offsetX = static_cast<float>(RecordInt32(map, "offsetx", 0) * 0.01);
    l.offsetY = static_cast<float>(RecordInt32(map, "offsety", 0) * 0.01);
  } else {
    l.offsetX = static_cast<float>(map.GetDouble("offsetfltx", 0.0));
    l.offsetY = static_cast<float>(map.GetDouble("offsetflty", 0.0));
  }
  l.scrollingMode = RecordInt32(map, "scrollingmode", 0);
  l.wrap = map.GetBool("textwrap", false);
  l.textOpacity = static_cast<float>(map.GetDouble("textopacity", 1.0));
  // Runs after the assignments above because the numbers come from the record unchecked.
  ClampTextLook(&l);
  MarkModified();
}
