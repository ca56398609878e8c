/*
 * Turns a picture file into a mask laid over a rectangle of the frame. The node loads, greys and
 * if need be inverts the picture once when it is built; GenerateMask then draws that prepared copy
 * at the rectangle's place for each frame and feathers it if asked. The effect side carries the
 * path and write time through copies, comparison and text.
 */
#include "effects/masks/ImageMask.h"

#include <cstdlib>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/files/DataFolders.h"
#include "base/files/FileFacts.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"
#include "effects/InvertImageColours.h"
#include "effects/PictureFileLoad.h"
#include "frame/ImageGraphics.h"

namespace {

constexpr int32_t kImageMaskType = 113;

// Cuts the path at kMaxPath - 1 characters and always ends it with a zero, so the target must hold
// kMaxPath.
void CopyPath(char16_t* to, const char16_t* from) {
  size_t n = 0;
  for (; from[n] && n < kMaxPath - 1; ++n) to[n] = from[n];
  to[n] = 0;
}

class LImageMaskFilter final : public LMaskEffectFilter {
 public:
  LImageMaskFilter(const LFrameSourcePtr& upstream, const LImageMaskEffect& effect)
      : LMaskEffectFilter(upstream, effect, true) {
    if (!effect.path[0] || !LoadEffectPicture(effect.path, picture_)) return;
    if (picture_.format != kPixelBgra32) {
      // Pictures without their own alpha are weighed by their grey.
      LImageBuffer converted;
      converted.Allocate(LImageFormat(kPixelBgra32, picture_.width, picture_.height));
      if (!converted.IsValid() || !converted.ConvertFrom(picture_)) {
        // Without this reset GenerateMask would go on to draw the unconverted picture.
        picture_.Reset();
        return;
      }
      MakeGrey(converted);
      picture_.MoveFrom(converted);
    }
    // Matches PrepareMask, which fills white in this case: picture and surroundings are both
    // reversed, and doing it here spares the work per frame.
    if (!effect.maskInside) {
      int result = 0;
      InvertImageColours(&result, picture_);
    }
  }

  int32_t GenerateMask(int32_t width, int32_t height, double position, LProgressSink& sink) override {
    const auto& effect = static_cast<const LImageMaskEffect&>(Effect());
    // Without a picture the mask is plain background: black when maskInside is set, so the effects
    // apply nowhere, and white otherwise, so they apply everywhere.
    if (!picture_.IsValid()) return PrepareMask(softMask_, width, height) ? kMaskDone : kMaskFailed;
    double left, top, right, bottom;
    MaskRectAt(effect, position, width, height, &left, &top, &right, &bottom);
    if (!PrepareMask(hardMask_, width, height)) return kMaskFailed;
    {
      // The inner block ends the painter before the buffer is moved or blurred.
      LImageGraphics painter(hardMask_);
      painter.Open();
      if (!painter.Surface()) return kMaskFailed;
      painter.DrawImageBuffer(picture_, left, top, right - left, bottom - top, 1.0, 2);
    }
    if (!FeatheringActive()) {
      softMask_.MoveFrom(hardMask_);
      return kMaskDone;
    }
    return Feather(position, left, top, right, bottom, sink);
  }

 private:
  static void MakeGrey(LImageBuffer& image) {
    uint8_t* bits = image.GetBits();
    for (int32_t y = 0; y < image.height; ++y) {
      uint8_t* p = bits + y * image.stride0;
      for (int32_t x = 0; x < image.width; ++x, p += 4) {
        // The plain mean, without luminance weights: 30, 60 and 120 give 70.
        const uint8_t grey = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
        p[0] = p[1] = p[2] = grey;
        p[3] = 255;
      }
    }
  }

  LImageBuffer picture_;
};

}  // namespace

LImageMaskEffect::LImageMaskEffect() : LRectangularMaskEffect(kImageMaskType, 1.0) {}

LImageMaskEffect::LImageMaskEffect(const LImageMaskEffect& other) : LRectangularMaskEffect(other), etime(other.etime) {
  CopyPath(path, other.path);
  // Clone comes through here, so a clone made after the file was edited has a new time and no
  // longer equals its source.
  if (path[0]) etime = static_cast<int64_t>(GetFileWriteTimeLocal(path));
}

LEffect* LImageMaskEffect::Clone() const { return CheckedNew<LImageMaskEffect>(*this); }

bool LImageMaskEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LImageMaskEffect*>(&other);
  if (!o || !MaskEquals(*o) || etime != o->etime) return false;
  // Stops at the shared terminator, so leftovers behind it do not count as a difference.
  for (size_t i = 0; i < kMaxPath; ++i) {
    if (path[i] != o->path[i]) return false;
    if (!path[i]) break;
  }
  return RectEquals(*o);
}

bool LImageMaskEffect::HasKeyframes() const { return LMaskEffect::HasKeyframes() && FileExists(path); }

void LImageMaskEffect::WriteParams(LStringA* out) const {
  // Has to come first, because it clears out; the trailing "&" lets the next key follow directly.
  WriteMaskParams(out);
  // A UTF-16 unit needs at most 3 bytes in UTF-8, plus one for the terminator.
  char utf8[kMaxPath * 3 + 1];
  WideToUtf8N(utf8, path, sizeof utf8);
  // The write time in full 64 bits: a 32-bit field wraps in 2038.
  AppendFormatStringA(out, "path=%U&etime=%lld&", FormatArgs(utf8, etime).data());
  WriteRect(out);
}

void LImageMaskEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  ReadMaskParams(map);
  Utf8ToWideN(path, map.Get("path", ""), kMaxPath);
  const char* time = map.Get("etime", "");
  etime = time[0] ? std::strtoll(time, nullptr, 10) : 0;
  ReadRect(map);
}

LMaskFilter* LImageMaskEffect::CreateMaskNode(const LFrameSourcePtr& upstream) const {
  return CheckedNew<LImageMaskFilter>(upstream, *this);
}

bool AreMaskImagesPresent() {
  char16_t folder[kMaxPath];
  if (!GetUserDataFolder(folder)) return false;
  for (const char16_t* name : {u"arrow.png", u"cloud.png", u"heart.png", u"moon.png", u"raindrop.png"}) {
    LStringW path;
    path.Append(folder);
    path.Append(u"/MaskImages/");
    path.Append(name);
    if (!FileExists(path.c_str())) return false;
  }
  return true;
}
