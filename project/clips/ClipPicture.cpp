// Picture questions of a clip: its size after its effects, the preview
// aspect ratio, and whether its picture has transparency.
#include <cstring>

#include "base/system/SettingsAccess.h"
#include "frame/ImageBuffer.h"
#include "project/ClipServices.h"
#include "project/ClipSwitches.h"
#include "project/PreviewBox.h"
#include "project/clips/Clip.h"
#include "project/clips/ImageExtensions.h"

namespace {

// Counts the pixels that are not fully opaque; false for formats without an
// alpha this test reads.
bool CountSeeThroughPixels(LImageBuffer& picture, uint64_t* count) {
  const LPixelFormat format = picture.format;
  if (format != kPixelBgra32 && format != kPixelRgba32 && format != kPixelArgb1555) return false;
  // The pixel format is tested first, so a null here means a readable format without pixel data;
  // on either failure *count is left untouched.
  const uint8_t* bits = picture.GetBits();
  if (!bits) return false;
  *count = 0;
  for (int32_t row = 0; row < picture.height; ++row) {
    // Rows are stepped by the stride, which may be larger than the width in bytes, and widened to
    // 64 bits so that the offset of a late row can't overflow.
    const uint8_t* p = bits + static_cast<uint64_t>(row) * picture.stride0;
    for (int32_t x = 0; x < picture.width; ++x) {
      if (format == kPixelArgb1555) {
        uint16_t pixel;
        std::memcpy(&pixel, p + 2 * static_cast<uint64_t>(x), 2);
        // The top bit is the whole alpha of this 16-bit format: clear means see-through.
        if (!(pixel & 0x8000)) ++*count;
      } else if (p[4 * static_cast<uint64_t>(x) + 3] != 255) {
        ++*count;
      }
    }
  }
  return true;
}

bool ImageFileHasTransparency(LClip& clip, const char16_t* path) {
  if (!IsStillImageExtension(path)) return false;
  LImageBuffer picture;
  bool usable = false;
  if (clip.NeedsDecodeCache(nullptr))
    usable = ReadCachedPicture(clip.cacheIdNoEffects, 1000, &picture) && picture.IsValid();
  // A cached picture that is missing or invalid falls back to decoding the file, with the buffer
  // reset first.
  if (!usable) {
    picture.Reset();
    usable = LoadImageFile(&picture, path, 3000) && picture.IsValid();
  }
  uint64_t count = 0;
  if (!usable || !CountSeeThroughPixels(picture, &count) || count == 0) return false;
  const uint64_t total = static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height);
  if (count == total) return true;
  // Integer division drops the remainder: 1,050,000 of 2,073,600 pixels is 50.6 percent, becomes
  // 50, and so counts only when a transparency switch is on. A wholly see-through picture has
  // already returned true above.
  uint64_t percent = count * 100 / total;
  if (percent < 1) percent = 1;
  return percent > 50 || IsAnyTransparencySwitchOn();
}

}  // namespace

// Effects are asked in chain order and each receives the size left by the one before, so
// reordering them can change the result.
void LClip::GetPlayedDimensions(int32_t* width, int32_t* height) {
  GetDimensions(width, height);
  for (const LEffect* e = chain.effects; e; e = e->next) e->AdjustOutputSize(width, height);
}

void LClip::GetPreviewAspectRatio(int32_t* x, int32_t* y) {
  int32_t w = 0, h = 0;
  GetPlayedDimensions(&w, &h);
  if (w > 0 && h > 0) {
    FitSizeToPreviewBox(w, h, x, y);
  } else {
    FitAspectToPreviewBox(ReadSettingInt(u"Settings", u"PreviewAspectRatioX", 0),
                          ReadSettingInt(u"Settings", u"PreviewAspectRatioY", 0), x, y);
  }
  // This comes after either branch because it adjusts the x and y they produced; w and h may still
  // be 0 here.
  if (sphereOn) ScalePreviewSizeFor360(w, h, x, y);
}

// Only still images have their pixels examined; videos and image sequences are judged by file
// extension alone, and text and titles count as transparent whatever they contain.
bool LClip::HasTransparency() {
  switch (typeId) {
    case kClipImage: return ImageFileHasTransparency(*this, GetMediaPath());
    case kClipVideo:
    case kClipImageSequence: {
      char16_t extension[kMaxPath];
      GetLowerExtension(GetMediaPath(), extension);
      return StrCompareW(extension, u"apng") == 0;
    }
    case kClipText:
    case kClipTitle: return true;
    default: return false;
  }
}
