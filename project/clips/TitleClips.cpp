// Title clips: the factory, the records of each family, comparisons, and
// carrying settings across a change of title type.
#include "project/clips/TitleClips.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string_view>

#include "app/SplitTests.h"
#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Escape.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "project/Project.h"
#include "project/RecordValues.h"
#include "project/RenderNodes.h"

namespace {

constexpr double kDoubleSlack = 0x1p-52;
constexpr float kFloatSlack = 0x1p-23f;

LCachedSplitTest gOpacitySwitch{u"Lk3f"};
// Override for the split test: -1 means none, 0 forces the switch off and 1 forces it on.
std::atomic<int8_t> gOpacityFixed{-1};

bool Near(double a, double b) { return std::fabs(a - b) <= kDoubleSlack; }
// Records keep such values as whole hundredths, cut toward zero and not rounded: 12.345 is stored
// as 1234 and reads back as 12.34. The product must fit an int32_t, so v has to stay below about
// 21 million in size.
int32_t Hundred(double v) { return static_cast<int32_t>(v * 100.0); }

// The FormatArgs temporary lives until the end of the full expression, so its data() pointer is
// good for the call but must not be kept.
template <typename... T>
void Put(LStringA* text, const char* format, const T&... values) {
  AppendFormatStringA(text, format, FormatArgs(values...).data());
}

// The key goes in as it stands, while the value is converted to UTF-8 and URL-encoded, so an '&'
// or '=' typed into a title cannot be taken for the start of another field.
void PutText(LStringA* text, const char* key, const char16_t* value) {
  text->AppendText(key);
  LUtf8Buf utf8(value);
  UrlEncodeAppendA(text, utf8.text);
}

void ReadFace(const LParamMap& map, LTitleFont* font) { map.GetTextUtf8AsWide("fontname", u"Arial", font->face); }

// Shared by text and counter titles. The font's unit and factor are not written: the readers set
// the unit back to 2 and leave the factor as the clip had it.
void PutFont(LStringA* text, const LTitleFont& font, int32_t colour) {
  PutText(text, "&fontname=", font.face);
  Put(text, "&fontsize=%i&fontstyle=%i&color=%i", Hundred(font.size), font.style, colour);
}

// With the switch off the opacity is 255 even if the record has the key, and the writers leave the
// key out, so a title loaded and saved in that state loses its stored opacity.
void ReadOpacity(const LParamMap& map, uint8_t* opacity) {
  *opacity = 255;
  if (IsTitleOpacitySwitchOn() && map.Has("opacity")) *opacity = static_cast<uint8_t>(RecordInt32(map, "opacity", 255));
}

// Covers types 0 to 2 only. A space title is not counted, although its class derives from
// LTextTitleClip, and that decides which branch it takes in CreateTitleClip and CopySettingsTo.
bool IsTextType(int32_t t) { return t >= kTitleTypewriter && t <= kTitleWave; }
bool IsCounterType(int32_t t) { return t >= kTitleCount && t <= kTitleDigitalTimer; }
bool IsLineType(int32_t t) { return t == kTitleVerticalLine || t == kTitleHorizontalLine; }

// Indexed directly by title type, so the order must follow the enum: entry 10 is the space title
// and entry 17 the animation. Types 11 to 16 have names here but no class in CreateTitleClip.
const char16_t* const kNames[] = {u"Typewriter", u"Mobilize", u"The Wave", u"Count", u"Clock", u"Stopwatch",
                                  u"Timer", u"Digital Timer", u"Vertical Line", u"Horizontal Line",
                                  u"Space Title", u"360 Degree Billboard", u"Simple Text Overlay",
                                  u"Scrolling Bottom to Top", u"Scrolling Top to Bottom",
                                  u"Scrolling Right to Left", u"Scrolling Left to Right", u"Animation"};

}  // namespace

// The override is loaded once, so both tests see the same value even if another thread stores a
// new one in between.
bool IsTitleOpacitySwitchOn() {
  const int8_t fixed = gOpacityFixed.load();
  return fixed >= 0 ? fixed == 1 : gOpacitySwitch.Get();
}

// A negative argument removes the override and hands the decision back to the split test; any
// positive one counts as on.
void SetTitleOpacitySwitchForTesting(int on) { gOpacityFixed.store(static_cast<int8_t>(on < 0 ? -1 : on ? 1 : 0)); }

bool LTitleFont::Same(const LTitleFont& o) const {
  return std::char_traits<char16_t>::compare(face, o.face, 260) == 0 && unit == o.unit && style == o.style &&
         std::fabs(size - o.size) <= kFloatSlack && std::fabs(factor - o.factor) <= kFloatSlack;
}

// The upper bound is the last index of kNames and must move with the table. Negative ids give the
// empty name too, which RenameTitleForType relies on to recognise a type without a name.
const char16_t* GetTitleTypeName(int32_t type) { return type >= 0 && type <= 17 ? kNames[type] : u""; }

// The type picks the class, and the static_casts in CopySettingsTo depend on that pairing. Space
// and animation titles take no argument because their constructors fix the type. Nothing here
// keeps the new object, so it belongs to the caller.
LTitleClip* CreateTitleClip(int32_t type) {
  if (IsTextType(type)) return CheckedNew<LTextTitleClip>(type);
  if (IsCounterType(type)) return CheckedNew<LCounterTitleClip>(type);
  if (IsLineType(type)) return CheckedNew<LLineTitleClip>(type);
  if (type == kTitleSpace) return CheckedNew<LSpaceTitleClip>();
  if (type == kTitleAnimation) return CheckedNew<LIntroTemplateClip>();
  return nullptr;
}

// Title base.

LFrameSourcePtr LTitleClip::CreateSourceNode(LProject* project, const LRenderOutput& output,
                                             const LRenderSettings& settings) {
  return GetRenderNodeFactory()->CreateTitleFrameSource(output, *this, GetPlayedDuration());
}

void LTitleClip::WriteTitleParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                                  const LClip* otherClip) const {
  // Each family's WriteParams calls this first, appends its own keys and then terminates the
  // string itself, which is why there is no Terminate here.
  WriteBaseParams(text, full, rawTimes, project, otherClip);
  Put(text, "&titletype=%d&animationduration=%I64d", titleType, animationDuration);
}

void LTitleClip::ReadTitleParams(const LParamMap& map) {
  ReadBaseParams(map);
  int64_t duration = 0;
  // This must come after the base keys are read and before the out point is moved below. With in
  // 0, out 4000, length 5000 and no key, the duration is 4000; taken after the move it would be
  // 5000.
  animationDuration = RecordUnsigned(map, "animationduration", &duration) ? duration : out - in;
  if (out != length) {
    out = length;
    // The clip no longer agrees with the record it was read from, so it is marked as changed.
    MarkModified();
  }
}

// The other clip need not be a title; then only the base part is copied. The title type is const
// and stays as it was, so copying never turns one type into another.
void LTitleClip::CopyTitleFrom(const LClip& other, bool withEffects) {
  LClip::CopyFrom(other, withEffects);
  if (const auto* t = dynamic_cast<const LTitleClip*>(&other)) animationDuration = t->animationDuration;
}

bool LTitleClip::HasSameSettings(const LTitleClip& other) const {
  return titleType == other.titleType && animationDuration == other.animationDuration;
}

// Chooses by the pair of types how much can be carried over. The casts are static because the type
// already tells the class. Equal types take the target's full virtual CopyFrom; the other pairs
// copy only what both sides have.
void LTitleClip::CopySettingsTo(LTitleClip& target) const {
  const int32_t from = titleType, to = target.titleType;
  if (from == to) {
    target.CopyFrom(*this, true);
    return;
  }
  // Only the line's own six values travel between a vertical and a horizontal line; the target
  // keeps its base settings and its animation duration.
  if (IsLineType(from) && IsLineType(to)) {
    static_cast<LLineTitleClip&>(target).CopyLineFrom(static_cast<const LLineTitleClip&>(*this));
    return;
  }
  // The full copy includes the time format, so a Count title with format 0 that becomes a
  // Stopwatch keeps 0 and not the Stopwatch default of 5.
  if (IsCounterType(to) && IsCounterType(from)) {
    target.CopyFrom(*this, true);
    return;
  }
  // Font, colour and opacity are all that the two families share. Both also have start and end,
  // but these are fractional values in one and whole numbers in the other, so they are left alone.
  if (IsCounterType(to) && IsTextType(from)) {
    auto& counter = static_cast<LCounterTitleClip&>(target);
    const auto& textTitle = static_cast<const LTextTitleClip&>(*this);
    counter.font = textTitle.font;
    counter.colour = textTitle.colour;
    counter.opacity = textTitle.opacity;
  } else if (IsTextType(to) && IsTextType(from)) {
    static_cast<LTextTitleClip&>(target).CopyTextFrom(static_cast<const LTextTitleClip&>(*this));
  } else if (IsTextType(to) && IsCounterType(from)) {
    auto& textTitle = static_cast<LTextTitleClip&>(target);
    const auto& counter = static_cast<const LCounterTitleClip&>(*this);
    textTitle.font = counter.font;
    textTitle.colour = counter.colour;
    textTitle.opacity = counter.opacity;
  }
  // Also reached by pairs that no branch above matched, such as Wave to Vertical Line or Space to
  // Typewriter; those carry the base settings and the animation duration but no text or font.
  target.CopyTitleFrom(*this, true);
}

void RenameTitleForType(LTitleClip& title, const LTitleClip& old, const LProject& project) {
  const char16_t* oldName = GetTitleTypeName(old.titleType);
  const char16_t* newName = GetTitleTypeName(title.titleType);
  // The empty name is ruled out first because a search for an empty string succeeds in any name. A
  // title whose name does not contain the old type's name, such as "My intro", is left untouched.
  if (!oldName[0] || std::u16string_view(title.name.c_str()).find(oldName) == std::u16string_view::npos) return;
  LStringW renamed(title.name.c_str());
  // Only the type's part of the name changes, so "Clock 2" turned into a Timer becomes "Timer 2".
  renamed.ReplaceAll(oldName, newName);
  // A non-zero result means the name is taken in the old title's folder. The replacement is then
  // built from the bare type name, so whatever else the user had in the name is dropped.
  if (project.FindClipByName(renamed.c_str(), old.folder) != 0) {
    LStringW unique;
    project.MakeUniqueClipName(newName, &unique, old.folder);
    title.name.Assign(unique.c_str());
  } else {
    title.name.Assign(renamed.c_str());
  }
  title.MarkModified();
}

// Text titles.

LClip* LTextTitleClip::Clone() const { return CheckedNew<LTextTitleClip>(*this); }

// Copies the text family's own settings and nothing of the base clip, so that CopySettingsTo can
// use it between different text types and do the base copy itself.
void LTextTitleClip::CopyTextFrom(const LTextTitleClip& o) {
  text.Assign(o.text.c_str());
  font = o.font;
  colour = o.colour;
  opacity = o.opacity;
  backwards = o.backwards;
  start = o.start;
  end = o.end;
  popupDuration = o.popupDuration;
  popupSize = o.popupSize;
  popupBackwards = o.popupBackwards;
}

// The base part is copied from any clip, the text part only when the other is a text title; a
// space title passes that cast as well, since it derives from one.
void LTextTitleClip::CopyFrom(const LClip& other, bool withEffects) {
  CopyTitleFrom(other, withEffects);
  if (const auto* t = dynamic_cast<const LTextTitleClip*>(&other)) CopyTextFrom(*t);
}

void LTextTitleClip::SetFontFace(const char16_t* face) { CopyMaxPathW(font.face, face ? face : u""); }

void LTextTitleClip::SetFont(const char16_t* face, float size, bool bold, bool italic, bool underline) {
  SetFontFace(face);
  font.size = size;
  font.unit = 2;
  // Replaces the three low bits and keeps any higher ones: style 12 with only bold asked for
  // becomes 8 | 1 = 9.
  font.style = (font.style & ~7) | (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0);
}

void LTextTitleClip::WriteParams(LStringA* out, bool full, bool rawTimes, const LProject* project,
                                 const LClip* otherClip) const {
  WriteTitleParams(out, full, rawTimes, project, otherClip);
  PutText(out, "&text=", text.c_str());
  PutFont(out, font, colour);
  if (IsTitleOpacitySwitchOn()) Put(out, "&opacity=%i", static_cast<int32_t>(opacity));
  Put(out, "&backwards=%i&start=%i&end=%i&popupduration=%i&popupsize=%i&popupbackwards=%i", backwards ? 1 : 0,
      Hundred(start), Hundred(end), Hundred(popupDuration), Hundred(popupSize), popupBackwards ? 1 : 0);
  out->Terminate();
}

void LTextTitleClip::ReadParams(const LParamMap& map) {
  ReadTitleParams(map);
  // A missing and an empty text both clear the title, so the "Title Text" a new clip starts with
  // does not survive reading.
  const char* value = map.Get("text", nullptr);
  if (value && *value)
    text.SetUtf8(value);
  else
    text.Clear();
  ReadFace(map, &font);
  // Sizes are in hundredths, so 1250 gives 12.5. The unit has no key of its own and is set back to
  // pixels.
  font.size = static_cast<float>(RecordInt32(map, "fontsize", 1000) * 0.01);
  font.unit = 2;
  font.style = RecordInt32(map, "fontstyle", 0);
  colour = RecordInt32(map, "color", 0);
  ReadOpacity(map, &opacity);
  backwards = RecordInt32(map, "backwards", 0) != 0;
  start = RecordInt32(map, "start", 10) * 0.01;
  end = RecordInt32(map, "end", 0) * 0.01;
  popupDuration = RecordInt32(map, "popupduration", 3000) * 0.01;
  popupSize = RecordInt32(map, "popupsize", 15000) * 0.01;
  popupBackwards = RecordInt32(map, "popupbackwards", 0) != 0;
}

// Beyond the common settings, only those the title's type goes by are compared: two Typewriter
// titles that differ in popup size still count as the same, two Wave titles do not.
bool LTextTitleClip::HasSameSettings(const LTitleClip& other) const {
  if (!LTitleClip::HasSameSettings(other)) return false;
  const auto* o = dynamic_cast<const LTextTitleClip*>(&other);
  if (!o) return false;
  if (titleType == kTitleTypewriter && backwards != o->backwards) return false;
  if (titleType == kTitleMobilize && (!Near(start, o->start) || !Near(end, o->end))) return false;
  if (titleType == kTitleWave && (popupBackwards != o->popupBackwards || !Near(popupDuration, o->popupDuration) ||
                                  !Near(popupSize, o->popupSize)))
    return false;
  // The lengths are compared first, so the character comparison stays within both strings.
  return colour == o->colour && text.length == o->text.length &&
         std::char_traits<char16_t>::compare(text.c_str(), o->text.c_str(), text.length) == 0 && font.Same(o->font);
}

// Space titles.

LSpaceTitleClip::LSpaceTitleClip() : LTextTitleClip(kTitleSpace) {
  // Runs after the text title's initialisers and replaces the white, plain style they set.
  colour = 0x00FFFF;
  font.style = 1;
}

LClip* LSpaceTitleClip::Clone() const { return CheckedNew<LSpaceTitleClip>(*this); }

// From an ordinary text title only the inherited part is taken; the outline and the height on
// screen stay as they were.
void LSpaceTitleClip::CopyFrom(const LClip& other, bool withEffects) {
  LTextTitleClip::CopyFrom(other, withEffects);
  if (const auto* s = dynamic_cast<const LSpaceTitleClip*>(&other)) {
    outline = s->outline;
    outlineColour = s->outlineColour;
    heightOnScreen = s->heightOnScreen;
  }
}

void LSpaceTitleClip::WriteParams(LStringA* out, bool full, bool rawTimes, const LProject* project,
                                  const LClip* otherClip) const {
  // The inherited writer has already terminated the string; the keys below are appended after it,
  // so it has to be terminated again.
  LTextTitleClip::WriteParams(out, full, rawTimes, project, otherClip);
  // The outline colour is split with red in the low byte: 0x3366CC is written as 204, 102 and 51.
  // The height goes out in thousandths, not hundredths, so 0.8 becomes 800.
  Put(out, "&outline=%i&rcolorout=%i&gcolorout=%i&bcolorout=%i&heightonscreen=%i", outline ? 1 : 0,
      outlineColour & 0xFF, (outlineColour >> 8) & 0xFF, (outlineColour >> 16) & 0xFF,
      static_cast<int32_t>(heightOnScreen * 1000.0));
  out->Terminate();
}

void LSpaceTitleClip::ReadParams(const LParamMap& map) {
  LTextTitleClip::ReadParams(map);
  outline = RecordInt32(map, "outline", 0) == 1;
  // Each part is masked to one byte before shifting, so a value beyond 255 cannot spill into its
  // neighbour, and the top byte of the result is always 0.
  outlineColour = (RecordInt32(map, "rcolorout", 0) & 0xFF) | ((RecordInt32(map, "gcolorout", 0) & 0xFF) << 8) |
                  ((RecordInt32(map, "bcolorout", 0) & 0xFF) << 16);
  // A record without the key gives 0.667, while a newly made space title has 0.8.
  heightOnScreen = RecordInt32(map, "heightonscreen", 667) * 0.001;
}

bool LSpaceTitleClip::HasSameSettings(const LTitleClip& other) const {
  const auto* o = dynamic_cast<const LSpaceTitleClip*>(&other);
  return o && LTitleClip::HasSameSettings(other) && outline == o->outline &&
         Near(heightOnScreen, o->heightOnScreen) && outlineColour == o->outlineColour;
}

// Counter titles.

LClip* LCounterTitleClip::Clone() const { return CheckedNew<LCounterTitleClip>(*this); }

// The constructor uses this to initialise timeFormat, which works because it is not virtual and
// reads only titleType, set by then in the base. ReadParams uses it again as the fallback.
uint32_t LCounterTitleClip::GetDefaultTimeFormat() const {
  return titleType == kTitleStopwatch || titleType == kTitleDigitalTimer ? 5 : 0;
}

void LCounterTitleClip::SetFont(const LTitleFont& other) { font = other; }

void LCounterTitleClip::CopyFrom(const LClip& other, bool withEffects) {
  CopyTitleFrom(other, withEffects);
  if (const auto* c = dynamic_cast<const LCounterTitleClip*>(&other)) {
    font = c->font;
    colour = c->colour;
    opacity = c->opacity;
    startTime = c->startTime;
    timeFormat = c->timeFormat;
    start = c->start;
    end = c->end;
    alignment = c->alignment;
  }
}

void LCounterTitleClip::WriteParams(LStringA* out, bool full, bool rawTimes, const LProject* project,
                                    const LClip* otherClip) const {
  WriteTitleParams(out, full, rawTimes, project, otherClip);
  PutFont(out, font, colour);
  // Start and end are plain whole numbers here, although text and line titles use the same keys
  // for hundredths: start=1000 is 1000 for a counter but 10.0 for a text title.
  Put(out, "&starttime=%u&timeformat=%u&start=%i&end=%i&alignment=%i", startTime, timeFormat, start, end, alignment);
  if (IsTitleOpacitySwitchOn()) Put(out, "&opacity=%i", static_cast<int32_t>(opacity));
  out->Terminate();
}

void LCounterTitleClip::ReadParams(const LParamMap& map) {
  ReadTitleParams(map);
  ReadFace(map, &font);
  font.size = static_cast<float>(RecordInt32(map, "fontsize", 1000) * 0.01);
  font.unit = 2;
  font.style = RecordInt32(map, "fontstyle", 0);
  colour = RecordInt32(map, "color", 0);
  opacity = 255;
  startTime = static_cast<uint32_t>(RecordInt32(map, "starttime", 0));
  // The fallback depends on the title type, so an old value in the clip plays no part: without the
  // key a Stopwatch gets 5 and a Clock gets 0.
  timeFormat = static_cast<uint32_t>(RecordInt32(map, "timeformat", static_cast<int32_t>(GetDefaultTimeFormat())));
  start = RecordInt32(map, "start", 0);
  end = RecordInt32(map, "end", 10);
  alignment = RecordInt32(map, "alignment", 1);
  ReadOpacity(map, &opacity);
}

bool LCounterTitleClip::HasSameSettings(const LTitleClip& other) const {
  // The cast gives null for a title of another family, and the tests below stop there before o is
  // used.
  const auto* o = dynamic_cast<const LCounterTitleClip*>(&other);
  return o && LTitleClip::HasSameSettings(other) && startTime == o->startTime && timeFormat == o->timeFormat &&
         colour == o->colour && start == o->start && end == o->end && alignment == o->alignment &&
         font.Same(o->font);
}

// Line titles.

LClip* LLineTitleClip::Clone() const { return CheckedNew<LLineTitleClip>(*this); }

// Used alone by CopySettingsTo between the two line types, and by CopyFrom after the base copy.
void LLineTitleClip::CopyLineFrom(const LLineTitleClip& o) {
  offset = o.offset;
  start = o.start;
  end = o.end;
  size = o.size;
  colour = o.colour;
  opacity = o.opacity;
}

void LLineTitleClip::CopyFrom(const LClip& other, bool withEffects) {
  CopyTitleFrom(other, withEffects);
  if (const auto* l = dynamic_cast<const LLineTitleClip*>(&other)) CopyLineFrom(*l);
}

void LLineTitleClip::WriteParams(LStringA* out, bool full, bool rawTimes, const LProject* project,
                                 const LClip* otherClip) const {
  WriteTitleParams(out, full, rawTimes, project, otherClip);
  // All four measures are stored in hundredths: an offset of 50.0 is written as 5000 and a size of
  // 0.5 as 50.
  Put(out, "&offset=%i&start=%i&end=%i&size=%i&color=%i", Hundred(offset), Hundred(start), Hundred(end),
      Hundred(size), colour);
  if (IsTitleOpacitySwitchOn()) Put(out, "&opacity=%i", static_cast<int32_t>(opacity));
  out->Terminate();
}

// Offset, start and end fall back to a new line's values, 50, 0 and 100. Size and colour do not:
// without their keys they become 0, where a new line has 0.5 and white.
void LLineTitleClip::ReadParams(const LParamMap& map) {
  ReadTitleParams(map);
  offset = RecordInt32(map, "offset", 5000) * 0.01;
  start = RecordInt32(map, "start", 0) * 0.01;
  end = RecordInt32(map, "end", 10000) * 0.01;
  size = RecordInt32(map, "size", 0) * 0.01;
  colour = RecordInt32(map, "color", 0);
  ReadOpacity(map, &opacity);
}

// Opacity counts as a setting here. With the opacity switch off ReadOpacity sets 255, so lines
// read from records in that state do not differ by it.
bool LLineTitleClip::HasSameSettings(const LTitleClip& other) const {
  const auto* o = dynamic_cast<const LLineTitleClip*>(&other);
  return o && LTitleClip::HasSameSettings(other) && Near(start, o->start) && Near(end, o->end) &&
         Near(offset, o->offset) && Near(size, o->size) && colour == o->colour && opacity == o->opacity;
}

// Intro template titles.

LClip* LIntroTemplateClip::Clone() const { return CheckedNew<LIntroTemplateClip>(*this); }

void LIntroTemplateClip::CopyFrom(const LClip& other, bool withEffects) {
  const auto* t = dynamic_cast<const LIntroTemplateClip*>(&other);
  // Returning before CopyTitleFrom leaves even the base settings untouched, unlike the other
  // families. CopySettingsTo calls CopyTitleFrom directly, so a change from another title type
  // still carries the base part.
  if (!t) return;  // only from another animation title
  CopyTitleFrom(other, withEffects);
  templateType = t->templateType;
  templateData.Assign(t->templateData);
}

void LIntroTemplateClip::WriteParams(LStringA* out, bool full, bool rawTimes, const LProject* project,
                                     const LClip* otherClip) const {
  WriteTitleParams(out, full, rawTimes, project, otherClip);
  Put(out, "&introtemplatetype=%i&templatedata=", templateType);
  // The map is first written out as one text and then encoded as a whole, so separators inside it
  // cannot be mistaken for those of the record around it.
  LStringA data;
  templateData.WriteText(&data);
  UrlEncodeAppendA(out, data.c_str());
  out->Terminate();
}

void LIntroTemplateClip::ReadParams(const LParamMap& map) {
  ReadTitleParams(map);
  templateType = RecordInt32(map, "introtemplatetype", -1);
  // Emptied first, so entries from an earlier read cannot remain when the record has no template
  // data.
  templateData.Clear();
  templateData.ParseUtf8ToWide(map.Get("templatedata", ""));
}

bool LIntroTemplateClip::HasSameSettings(const LTitleClip& other) const {
  const auto* o = dynamic_cast<const LIntroTemplateClip*>(&other);
  // The number of entries must match as well as the values, so an additional entry on either side
  // makes the two titles differ.
  return o && LTitleClip::HasSameSettings(other) && templateType == o->templateType &&
         LStringMap::CountNodes(templateData.FirstNode()) == LStringMap::CountNodes(o->templateData.FirstNode()) &&
         LStringMap::ValuesEqual(templateData, o->templateData);
}
