/*
 * Loads the splash picture by decoding it into a temporary image buffer and making the held bitmap
 * from that. Resource bytes are told apart by their signature; a path has to pass the checks on
 * its text and its file first. Both loads empty the holder before anything else, so a failed load
 * leaves no picture.
 */
#include "ui/draw/SplashPicture.h"

#include <cstring>

#include "frame/ImageBuffer.h"
#include "image/still/ImageMemory.h"
#include "image/still/StillImageFront.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"

namespace {

// The reader of the block by its first bytes; -1 for none of ours.
int32_t MemoryTypeOf(const uint8_t* data, size_t size) {
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return kMemoryImageJpeg;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return kMemoryImagePng;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return kMemoryImageBmp;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
    return kMemoryImageGif;
  return -1;
}

bool LooksLikeAddress(const char16_t* path) {
  for (const char16_t* p = path; p[0]; ++p) {
    if (p[0] == u':' && p[1] == u'/' && p[2] == u'/') return true;
  }
  return false;
}

}  // namespace

bool LSplashPicture::LoadResource(int32_t id) {
  picture_.Replace(0);
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!PlatformFindResource(kSplashResourceType, id, &data, &size)) return false;
  int32_t type = MemoryTypeOf(data, size);
  if (type < 0) return false;
  LImageBuffer decoded;
  if (LoadImageFromMemory(decoded, data, size, type) == 0) return false;
  return picture_.CreateFromImageBuffer(decoded);
}

bool LSplashPicture::LoadPath(const char16_t* path) {
  picture_.Replace(0);
  if (!path || !path[0] || LooksLikeAddress(path)) return false;
  LFileInfo info;
  // Checked before any decoding; a file of exactly kSplashFileLimit bytes still passes.
  if (!PlatformGetFileInfoFollow(path, &info) || info.kind != kFileKindFile || info.size == 0 ||
      info.size > kSplashFileLimit)
    return false;
  LImageBuffer decoded;
  if (LoadImageFile(decoded, path, 0) <= 0 || !decoded.IsValid()) return false;
  return picture_.CreateFromImageBuffer(decoded);
}
