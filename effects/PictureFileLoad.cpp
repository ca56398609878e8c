/*
 * Tests the file's kind and byte size before decoding, then the decoded sides and pixel count, and
 * leaves either a whole picture in CPU memory or an empty buffer.
 */
#include "effects/PictureFileLoad.h"

#include "frame/ImageBuffer.h"
#include "image/still/StillImageFront.h"
#include "platform/FileSystem.h"

bool LoadEffectPicture(const char16_t* path, LImageBuffer& out) {
  out.Reset();
  if (!path || !path[0]) return false;
  LFileInfo info;
  if (!PlatformGetFileInfoFollow(path, &info) || info.kind != kFileKindFile || info.size == 0 ||
      info.size > kMaxEffectPictureBytes)
    return false;
  LoadImageFile(out, path, kStillOpenTimeoutMs);
  // Both caps are needed: 16384 x 16384 passes the side cap but exceeds the 67108864 pixels
  // allowed.
  if (!out.IsValid() || out.width > kMaxEffectPictureSide || out.height > kMaxEffectPictureSide ||
      static_cast<int64_t>(out.width) * out.height > kMaxEffectPicturePixels || !out.EnsureCpuMemory()) {
    out.Reset();
    return false;
  }
  return true;
}
