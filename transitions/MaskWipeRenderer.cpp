/*
 * Wipes from A to B by comparing a grey mask with two thresholds that rise with the progress.
 * Render makes sure that mask_ has the frame's size, turns the progress into thresholds and leaves
 * the pixels to MaskWipeBlend. BuildMask, which subclasses can replace, takes the mask from its
 * cache file or draws it and hands it to AdoptAndSave. The mask stays in mask_ between frames, so
 * it is built again only when it is not valid or the size changes.
 */
#include "transitions/MaskWipeRenderer.h"

#include <algorithm>

#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "frame/ImageScaling.h"
#include "transitions/BuiltInMasks.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FrameRows.h"
#include "transitions/MaskImageFiles.h"
#include "transitions/WipeMasks.h"

namespace {

// The built-in picture scaled to cover the frame, its centre cut out.
bool CoverFromPicture(LImageBuffer& work, int32_t pictureId, int32_t w, int32_t h) {
  LImageBuffer picture, scaled;
  if (!MakeBuiltInMask(picture, pictureId)) return false;
  const int32_t c = std::max(w, h);
  picture.ScaleTo(scaled, c, c, false, kScaleSmooth);
  if (!scaled.IsValid() || scaled.width != c || scaled.height != c) return false;
  // The row copy below counts four bytes a pixel, so another format has to be converted first.
  if (scaled.format != kPixelBgra32) {
    LImageBuffer converted;
    converted.Allocate(LImageFormat(kPixelBgra32, c, c));
    if (!converted.IsValid() || !converted.ConvertFrom(scaled)) return false;
    scaled.MoveFrom(converted);
  }
  work.Allocate(LImageFormat(kPixelBgra32, w, h));
  LConstRows from(scaled);
  LRows to(work);
  if (!work.IsValid() || !from || !to) return false;
  // A 1920 x 1080 frame gives c = 1920, left 0 and top 420, so rows 420 to 1499 of the square are
  // kept.
  const int32_t left = (c - w) / 2, top = (c - h) / 2;
  for (int32_t y = 0; y < h; ++y) {
    std::copy_n(from.Row(y + top) + 4 * left, 4 * static_cast<int64_t>(w), to.Row(y));
  }
  return true;
}

}  // namespace

// The blend band's width in mask units: 0x191919 is about a tenth of the full range, and 0 gives a
// hard edge.
uint32_t WipeSoftnessOf(int32_t id) {
  switch (id) {
    case 8: case 9: case 10: case 11: return 0x191919;
    case 16: case 17: case 20: case 21: case 22: case 24: case 26: case 30: return 0x0A0A0A;
    case 23: case 25: return 0x050505;
    case 28: return 0x010101;
    default: return 0;
  }
}

LMaskWipeRenderer::LMaskWipeRenderer(int32_t id) : id_(id), softness_(WipeSoftnessOf(id)) {}

// With softness s the upper threshold runs to 16777215 + s, so that at the end even the lower one
// has reached the top of the range. For s = 1644825 and p = 0.5, high is 9211020 and low is
// 7566195.
void LMaskWipeRenderer::Thresholds(double p, uint32_t s, uint32_t* low, uint32_t* high) {
  // Written as a negated test so that a NaN becomes 0 too.
  if (!(p > 0.0)) p = 0.0;
  if (p > 1.0) p = 1.0;
  if (s > 0) {
    *high = static_cast<uint32_t>((static_cast<double>(s) + 16777215.0) * p + 0.5);
    *low = *high - std::min(s, *high);
  } else if (p >= 1.0) {
    // The end shows clip B everywhere, also where the mask holds the
    // largest value (which a threshold equal to it would leave on A).
    *low = kMaskValueMax;
    *high = kMaskValueMax + 1;
  } else {
    *low = *high = static_cast<uint32_t>(p * 16777215.0);
  }
}

bool LMaskWipeRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b)) return false;
  // A mask of another size than the frames is rebuilt, never read.
  if (!mask_.IsValid() || mask_.width != a.width || mask_.height != a.height) {
    // Dropping the old mask first means that a failed build leaves none behind, and the next
    // Render tries again.
    mask_.Reset();
    if (!BuildMask(a.Format())) return false;
  }
  uint32_t low = 0, high = 0;
  Thresholds(p, softness_, &low, &high);
  return MaskWipeBlend(out, a, b, mask_, low, high);
}

bool LMaskWipeRenderer::GetMaskFileName(const LImageFormat& frame, char16_t* path) {
  char16_t folder[260], name[260];
  if (!GetTransitionMaskFolder(folder)) return false;
  FormatToArrayArgs(name, 260, u"v24bit_%d_%d_%d.png", FormatArgs(id_, frame.width, frame.height).data());
  return CombinePath(path, folder, name);
}

bool LMaskWipeRenderer::AdoptAndSave(LImageBuffer& picture, const char16_t* path) {
  mask_.MoveFrom(picture);
  if (!mask_.IsValid()) return false;
  if (path) SaveMaskPng(mask_, path);
  return true;
}

bool LMaskWipeRenderer::BuildMask(const LImageFormat& frame) {
  const int32_t w = frame.width, h = frame.height;
  if (w <= 0 || h <= 0) return false;
  char16_t path[260];
  // Without a name, path may hold nothing usable, so it is neither read nor passed on for saving.
  const bool named = GetMaskFileName(frame, path);
  if (named && ReadCachedMask(mask_, path, w, h)) return true;
  LImageBuffer work;
  if (id_ == 24 || id_ == 28) {
    if (!CoverFromPicture(work, id_ == 24 ? kBuiltInHeart : kBuiltInRough, w, h)) return false;
    // Runs on the cut-out, so the parts of the square outside the frame have no influence.
    NormalizeMaskRange(work);
  } else {
    work.Allocate(LImageFormat(kPixelBgra32, w, h));
    if (!work.IsValid() || !DrawWipeMask(id_, work)) return false;
  }
  return AdoptAndSave(work, named ? path : nullptr);
}
