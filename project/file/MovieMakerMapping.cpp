/*
 * Reads template ids and bound properties from a clip's XML and leaves the result on the clip as
 * effects, keyframes, mute, volume or text style. The four Apply functions are separate entry
 * points: they make effects with CreateEffect, set them up through GetProjectLoadServices() and
 * hand them to a clip's chain. What concerns the text clip's own content goes through the
 * registered LMovieMakerClipServices, so registration has to come before titles are mapped.
 * Templates and properties that are not recognised are skipped without an error; only the title
 * mapping can report a failure.
 */
#include "project/file/MovieMakerMapping.h"

#include "base/threads/ProgressSink.h"
#include "base/formats/XmlElement.h"
#include "project/Effect.h"
#include "project/EffectFactory.h"
#include "project/VolumeLevels.h"
#include "project/clips/Clip.h"
#include "project/file/MovieMakerXml.h"
#include "project/file/ProjectLoadServices.h"

namespace {

// These numbers are passed to CreateEffect as they are, so they must stay equal to the factory's
// effect types.
enum : int32_t {
  kBlackAndWhite = 1,
  kSepia = 2,
  kEdgeDetection = 7,
  kPosterize = 8,
  kWaves = 10,
  kHueCycle = 14,
  kPixelate = 15,
  kTransparency = 28,
  kTint = 32,
  kRotation = 33,
  kExposure = 43,
};

// gServices is never null: it starts at, and falls back to, this object, so callers use the
// services without a check.
LMovieMakerClipServices gNeutralServices;
LMovieMakerClipServices* gServices = &gNeutralServices;

bool Named(const LXmlElement& e, const char16_t* name) { return e.name && MovieMakerEquals(e.name, name); }

const char16_t* Attr(const LXmlElement& e, const char16_t* name, const char16_t* fallback) {
  return MovieMakerAttribute(e, name, fallback);
}

void Param(LEffect& effect, const char* name, double value) {
  GetProjectLoadServices().SetEffectParam(effect, name, value);
}
void Key(LEffect& effect, const char* name, double position, double value) {
  GetProjectLoadServices().AddEffectKeyframe(effect, name, position, value);
}

// The effect of a template, set up; null for a template that has none (or
// when the effect cannot be made).
LEffect* MakeTemplateEffect(const char16_t* id, const LXmlElement& element, double fade) {
  if (MovieMakerEquals(id, u"BrightnessEffectTemplate")) {
    const LXmlElement* properties = element.FindChild(u"BoundProperties");
    const LXmlElement* value = properties ? properties->FindChild(u"BoundPropertyFloat") : nullptr;
    if (!value) return nullptr;
    // A missing Value counts as 1.0, which leaves the exposure at 0. The negated test also turns a
    // not-a-number into 0. After clamping to 0..2 the parameter lies in -1..1: 1.5 gives 0.5, and
    // 3 is cut to 2 and gives 1.
    double v = MovieMakerReal(Attr(*value, u"Value", u"1.0"));
    if (!(v > 0)) v = 0;
    if (v > 2) v = 2;
    LEffect* e = CreateEffect(kExposure);
    if (e) Param(*e, nullptr, v - 1);
    return e;
  }
  struct Plain {
    const char16_t* id;
    int32_t type;
  };
  static constexpr Plain kPlain[] = {
      {u"WarpEffectTemplate", kWaves},         {u"SepiaEffectTemplate", kSepia},
      {u"PosterizeEffectTemplate", kPosterize}, {u"HueEffectTemplate", kHueCycle},
      {u"EdgeDetectionEffectTemplate", kEdgeDetection}, {u"BlurSmallEffectTemplate", kEffectTypeBlur},
      {u"BlackAndWhiteEffectTemplate", kBlackAndWhite},
  };
  // These templates need no parameters, so the effect keeps the settings it was created with.
  for (const Plain& p : kPlain)
    if (MovieMakerEquals(id, p.id)) return CreateEffect(p.type);

  LEffect* e = nullptr;
  if (MovieMakerEquals(id, u"Spin360EffectTemplate")) {
    if ((e = CreateEffect(kRotation))) {
      // Keyframe positions are shares of the clip, 0 at its start and 1 at its end, so this is one
      // full turn whatever the clip's length.
      Key(*e, "z", 0, 360);
      Key(*e, "z", 1, 0);
    }
  } else if (MovieMakerEquals(id, u"PixelateEffectTemplate")) {
    // From the parameter's minimum to its maximum.
    if ((e = CreateEffect(kPixelate))) {
      Key(*e, nullptr, 0, 0);
      Key(*e, nullptr, 1, 100);
    }
  } else if (MovieMakerEquals(id, u"MirrorVerticalEffectTemplate")) {
    if ((e = CreateEffect(kRotation))) Param(*e, "x", 180);
  } else if (MovieMakerEquals(id, u"MirrorHorizontalEffectTemplate")) {
    if ((e = CreateEffect(kRotation))) Param(*e, "y", 180);
  } else if (MovieMakerEquals(id, u"FadeOutToWhiteEffectTemplate") ||
             MovieMakerEquals(id, u"FadeInFromWhiteEffectTemplate")) {
    if ((e = CreateEffect(kTint))) {
      Param(*e, "red", 255);
      Param(*e, "green", 255);
      Param(*e, "blue", 255);
      if (MovieMakerEquals(id, u"FadeOutToWhiteEffectTemplate")) {
        // With a 12 second clip fade is 0.25, so the white tint rises from 0 at position 0.75 to
        // 100 at the end. The fade in below mirrors this, falling from 100 at the start to 0 at
        // 0.25.
        Key(*e, "intensity", 1 - fade, 0);
        Key(*e, "intensity", 1, 100);
      } else {
        Key(*e, "intensity", 0, 100);
        Key(*e, "intensity", fade, 0);
      }
    }
  } else if (MovieMakerEquals(id, u"FadeOutToBlackEffectTemplate")) {
    if ((e = CreateEffect(kTransparency))) {
      Key(*e, nullptr, 1 - fade, 100);
      Key(*e, nullptr, 1, 0);
    }
  } else if (MovieMakerEquals(id, u"FadeInFromBlackEffectTemplate")) {
    if ((e = CreateEffect(kTransparency))) {
      Key(*e, nullptr, 0, 0);
      Key(*e, nullptr, fade, 100);
    }
  }
  return e;
}

}  // namespace

// The neutral versions are empty so that an import also runs with no text subsystem registered;
// title text, styles and colours are then dropped.
void LMovieMakerClipServices::SetTextBackgroundUse(LClip&, int32_t) {}
void LMovieMakerClipServices::ApplyTextStyle(LClip&, const LMovieMakerTitleStyle&) {}
void LMovieMakerClipServices::SetTextBackgroundColour(LClip&, uint32_t) {}
void LMovieMakerClipServices::SetBlankColour(LClip&, uint32_t) {}

// Only the pointer is kept and nothing here deletes it: the registered object must outlive its
// use, or be replaced by passing null first.
void SetMovieMakerClipServices(LMovieMakerClipServices* services) {
  gServices = services ? services : &gNeutralServices;
}
LMovieMakerClipServices& GetMovieMakerClipServices() { return *gServices; }

uint32_t ReadMovieMakerColor(const LXmlElement& element) {
  uint32_t parts[3];
  int found = 0;
  for (const LXmlElement* c = element.firstChild; c && found < 3; c = c->next) {
    if (!Named(*c, u"BoundPropertyFloatElement")) continue;
    // A missing Value counts as full intensity. The range test comes before the cast because
    // converting a not-a-number or a huge double to an integer is undefined; such values become 0.
    const double v = MovieMakerReal(Attr(*c, u"Value", u"1")) * 255.0;
    // The low byte of the truncated value (1.1 gives 280, so 24).
    const int64_t n = (v > -9.2e18 && v < 9.2e18) ? static_cast<int64_t>(v) : 0;
    parts[found++] = static_cast<uint32_t>(n & 0xFF);
  }
  if (found < 3) return 0xFFFFFF;
  // The first element lands in the lowest byte: 1, 0.5 and 0 become 255, 127 and 0, which gives
  // 0x007FFF.
  return parts[0] | parts[1] << 8 | parts[2] << 16;
}

int32_t ApplyMovieMakerEffects(LProgressSink& progress, const LXmlElement& effects, LClip& clip) {
  // Clip times are in milliseconds: a 12 second clip gives 3000 / 12000 = 0.25. Dividing as
  // doubles is what makes an empty clip yield infinity instead of an integer division by zero.
  if (progress.IsCancelled()) return 1;
  // The share of the clip taken by three seconds (infinite for an empty clip).
  const double fade = 3000.0 / static_cast<double>(clip.GetOut() - clip.GetIn());
  for (const LXmlElement* c = effects.firstChild; c; c = c->next) {
    if (!c->name) continue;
    const char16_t* id = Attr(*c, u"effectTemplateID", nullptr);
    if (!id || !id[0]) continue;
    LEffect* effect = MakeTemplateEffect(id, *c, fade);
    // Each effect goes in front of the earlier ones, so templates listed as A, B end up in the
    // chain as B, A.
    if (effect) clip.InsertEffect(effect);
  }
  return 0;
}

int32_t ApplyMovieMakerVideoProperties(LProgressSink& progress, const LXmlElement& properties, LClip& clip) {
  if (progress.IsCancelled()) return 1;
  const LXmlElement* rotate = properties.FindChild(u"BoundPropertyInt");
  if (!rotate || !MovieMakerEquals(Attr(*rotate, u"Name", u""), u"rotateStepNinety")) return 0;
  // Quarter turns become degrees: 1 gives 90 and 3 gives 270. Holding the count in 64 bits keeps
  // the multiplication by 90 from overflowing even for a saturated 32-bit value. A count of 0
  // still adds a rotation effect, with angle 0.
  const int64_t steps = MovieMakerInt(Attr(*rotate, u"Value", u""));
  if (LEffect* e = CreateEffect(kRotation)) {
    Param(*e, "z", static_cast<double>(steps * 90));
    clip.InsertEffect(e);
  }
  return 0;
}

int32_t ApplyMovieMakerAudioProperties(LProgressSink& progress, const LXmlElement& properties, LClip& soundClip) {
  if (progress.IsCancelled()) return 1;
  // Only the exact text "true" mutes; with anything else the clip's mute state stays as it was,
  // since nothing here switches it off.
  if (const LXmlElement* mute = properties.FindChild(u"BoundPropertyBool"))
    if (MovieMakerEquals(Attr(*mute, u"Name", u""), u"Mute") && MovieMakerEquals(Attr(*mute, u"Value", u""), u"true"))
      soundClip.SetMute(true);
  if (const LXmlElement* volume = properties.FindChild(u"BoundPropertyFloat"))
    if (MovieMakerEquals(Attr(*volume, u"Name", u""), u"Volume")) {
      // The file's volume is converted to decibels before it is set, and both arguments get the
      // same level. A missing Value reads as 0, not as full volume.
      const float decibels = VolumeToDecibels(MovieMakerReal(Attr(*volume, u"Value", u"")));
      soundClip.SetVolume(decibels, decibels);
    }
  return 0;
}

int32_t ApplyMovieMakerTitleStyle(const LXmlElement& title, const LXmlElement& effects, LClip& textClip,
                                  LClip& trackClip, uint32_t* background) {
  // The whole style is gathered in this local before either clip is touched, which is why the
  // early returns of 2 leave both unchanged. Without a TextEffect the defaults are still applied.
  LMovieMakerTitleStyle style;
  if (const LXmlElement* text = effects.FindChild(u"TextEffect")) {
    // Only script 1 and script 7 set a flag, so a title can fade or scroll but not both; any other
    // id leaves both off.
    const int32_t script = MovieMakerInt(Attr(*text, u"TextScriptId", u"0"));
    if (script == 1) style.fade = true;
    if (script == 7) style.scrolling = true;
    const LXmlElement* properties = text->FindChild(u"BoundProperties");
    for (const LXmlElement* c = properties ? properties->firstChild : nullptr; c; c = c->next) {
      if (!c->name) continue;
      const char16_t* name = Attr(*c, u"Name", u"");
      if (Named(*c, u"BoundPropertyFloatSet") && MovieMakerEquals(name, u"color")) {
        style.textColour = ReadMovieMakerColor(*c);
      } else if (Named(*c, u"BoundPropertyFloat") && MovieMakerEquals(name, u"size")) {
        // The file's size is a factor of 30 points: 0.5 gives 15, and a missing Value gives 30.
        // The default of 10 remains only when there is no size property at all.
        const double size = MovieMakerReal(Attr(*c, u"Value", u"1")) * 30.0;
        style.size = (size > -2e9 && size < 2e9) ? static_cast<int32_t>(size) : 0;
      } else if (Named(*c, u"BoundPropertyStringSet") && MovieMakerEquals(name, u"family")) {
        const LXmlElement* s = c->FindChild(u"BoundPropertyStringElement");
        if (!s) return 2;
        CopyMaxPathW(style.fontName, Attr(*s, u"Value", u"Arial"));
      } else if (Named(*c, u"BoundPropertyStringSet") && MovieMakerEquals(name, u"justify")) {
        const LXmlElement* s = c->FindChild(u"BoundPropertyStringElement");
        if (!s) return 2;
        const char16_t* justify = Attr(*s, u"Value", u"MIDDLE");
        // An unknown word keeps the alignment set so far, which is centred unless an earlier
        // property changed it.
        if (MovieMakerEquals(justify, u"BEGIN")) style.alignment = 0;
        else if (MovieMakerEquals(justify, u"MIDDLE")) style.alignment = 1;
        else if (MovieMakerEquals(justify, u"END")) style.alignment = 2;
      } else if (Named(*c, u"BoundPropertyStringSet") && MovieMakerEquals(name, u"string")) {
        // One string element is one line: "A" and "B" become "A\r\nB\r\n", and an element without
        // a Value adds an empty line.
        for (const LXmlElement* s = c->firstChild; s; s = s->next) {
          if (!Named(*s, u"BoundPropertyStringElement")) continue;
          style.text.Append(Attr(*s, u"Value", u""));
          style.text.Append(u"\r\n");
        }
      }
    }
  }

  textClip.MarkModified();
  GetMovieMakerClipServices().ApplyTextStyle(textClip, style);
  if (style.fade) {
    if (LEffect* e = CreateEffect(kTransparency)) {
      // The fades take a tenth of the title each: a 10 second title fades in over its first second
      // and out over its last. The effect goes on the track clip, at the end of its chain, unlike
      // the inserted effects above.
      Key(*e, nullptr, 0, 0);
      Key(*e, nullptr, 0.1, 100);
      Key(*e, nullptr, 0.9, 100);
      Key(*e, nullptr, 1, 0);
      trackClip.AppendEffect(e);
    }
  }
  if (style.scrolling) {
    GetProjectLoadServices().SetTextClipScrolling(textClip, 2);
    textClip.MarkModified();
  }
  if (const LXmlElement* properties = title.FindChild(u"BoundProperties")) {
    // The loop does not stop at the first match, so with several "diffuseColor" sets the last one
    // decides both the clip's colour and *background.
    for (const LXmlElement* c = properties->firstChild; c; c = c->next) {
      if (!Named(*c, u"BoundPropertyFloatSet") || !MovieMakerEquals(Attr(*c, u"Name", u""), u"diffuseColor")) continue;
      const uint32_t colour = ReadMovieMakerColor(*c);
      GetMovieMakerClipServices().SetTextBackgroundColour(textClip, colour);
      textClip.MarkModified();
      if (background) *background = colour;
    }
  }
  return 0;
}
