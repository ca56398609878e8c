// Still picture clips.
#include "project/clips/ImageClip.h"

#include "base/containers/CheckedAlloc.h"
#include "project/ClipServices.h"
#include "project/Effect.h"
#include "project/EffectFactory.h"
#include "project/ExportConfig.h"
#include "project/RecordValues.h"
#include "project/RenderNodes.h"
#include "project/file/RecordAppend.h"

namespace {

// Returns a pointer into path at the last dot of the file name, dot included, or null when there
// is none. A separator discards the dots seen before it, so "a.b/c" has no extension.
const char16_t* ExtensionOf(const char16_t* path) {
  const char16_t* dot = nullptr;
  for (const char16_t* p = path; *p; ++p) {
    if (*p == u'.') dot = p;
    if (*p == u'/' || *p == u'\\') dot = nullptr;
  }
  return dot;
}

// Default values are left out, and LImageClip::ReadParams falls back to the same 0 and false when
// the keys are missing.
void AppendStereoKeys(const LFileClip& clip, LStringA* text) {
  if (clip.stereoFormat != 0) AppendIntParam(text, "&stereoformat=%d", clip.stereoFormat);
  if (clip.stereoStretch) text->AppendText("&stereostretch=1");
  text->Terminate();
}

}  // namespace

bool IsCachedStillExtension(const char16_t* extension) {
  static const char16_t* const kSlow[] = {u".tiff", u".tif", u".heif", u".heifs", u".heic",
                                          u".heics", u".avci", u".avcs", u".hif", u".erf"};
  // ExtensionOf gives null for a name without a dot.
  if (!extension) return false;
  for (const char16_t* known : kSlow) {
    // Only the extension is folded to lower case, so the entries in the table must be written in
    // lower case. Both strings have to end together: ".ti" does not match ".tif", nor does ".tif"
    // match ".tiff".
    const char16_t* a = extension;
    const char16_t* b = known;
    while (*a && *b && (*a >= u'A' && *a <= u'Z' ? *a + 32 : *a) == *b) ++a, ++b;
    if (*a == 0 && *b == 0) return true;
  }
  return false;
}

int32_t ChooseStereoMode(int32_t stereoFormat, const LRenderSettings& settings) {
  const bool stereo = stereoFormat >= 2 && stereoFormat <= 7;
  // -1 is returned only when neither the picture nor the output is stereoscopic; a flat picture in
  // stereoscopic output goes on to the mode from the settings.
  if (!stereo && !IsStereoscopicOutput()) return -1;
  // Formats 6 and 7 keep their own layout under stereoPassThrough: format 6 then returns 6, while
  // format 2 still gets settings.stereoMode.
  if ((stereoFormat == 6 || stereoFormat == 7) && settings.stereoPassThrough) return stereoFormat;
  return settings.stereoMode;
}

void ConvertLegacyPictureKeys(LClip& clip, const LParamMap& map) {
  const bool flipV = map.GetBool("bFlippedVert", false);
  const bool flipH = map.GetBool("bFlippedHorz", false);
  const int32_t rotation = RecordInt32(map, "rotation", 0);
  const int32_t stretchDen = RecordInt32(map, "arStretchDen", 0), stretchNum = RecordInt32(map, "arStretchNum", 0);
  const int32_t cropDen = RecordInt32(map, "arCropDen", 0), cropNum = RecordInt32(map, "arCropNum", 0);
  // A stretch takes precedence: when both pairs of keys are set, the crop pair is ignored. A pair
  // with a zero in it counts as not set.
  if (stretchNum != 0 && stretchDen != 0) {
    if (LEffect* e = CreateEffect(kEffectStretchToAspectId)) {
      // Both sides are scaled by 100, so 16 and 9 are passed as 1600 and 900.
      SetEffectAspectRatio(e, stretchNum * 100, stretchDen * 100);
      clip.InsertEffect(e);
    }
    clip.MarkModified();
  } else if (cropNum != 0 && cropDen != 0) {
    if (LEffect* e = CreateEffect(kEffectCropToAspectId)) {
      SetEffectAspectRatio(e, cropNum * 100, cropDen * 100);
      clip.InsertEffect(e);
    }
    clip.MarkModified();
  }
  // Independent of the aspect keys, so one record can yield two effects. Rotation and both flips
  // share a single Rotate effect.
  if (rotation != 0 || flipH || flipV) {
    if (LEffect* e = CreateEffect(kEffectRotateId)) {
      SetEffectRotation(e, rotation, flipH, flipV);
      clip.InsertEffect(e);
    }
    clip.MarkModified();
  }
}

LClip* LImageClip::Clone() const { return CheckedNew<LImageClip>(*this); }

bool LImageClip::NeedsDecodeCache(const LProject*) const { return IsCachedStillExtension(ExtensionOf(path)); }

LFrameSourcePtr LImageClip::CreateSourceNode(LProject*, const LRenderOutput&, const LRenderSettings& settings) {
  return GetRenderNodeFactory()->CreateFileClipFrameSource(path, stereoFormat, ChooseStereoMode(stereoFormat, settings),
                                                           stereoStretch, GetPlayedDuration());
}

void LImageClip::AppendOwnKeys(LStringA* text) const { AppendStereoKeys(*this, text); }

void LImageClip::ReadParams(const LParamMap& map) {
  LFileClip::ReadParams(map);
  stereoFormat = RecordInt32(map, "stereoformat", 0);
  stereoStretch = map.GetBool("stereostretch", false);
  // Each older key falls back to 0 or false, so a record without them gains no effect here.
  ConvertLegacyPictureKeys(*this, map);
}

void LImageClip::GetDimensions(int32_t* w, int32_t* h) {
  // The size is read from the file on first demand and kept in the clip, so later calls skip the
  // file until SetFilePath resets it. While both values remain 0, each call tries again.
  if (width == 0 && height == 0) ReadImageSize(path, &width, &height);
  *w = width;
  *h = height;
}
