/*
 * Tests a picture's kind and size before reading its first bytes, so a FIFO or an oversized file
 * is turned away without being read.
 */
#include "base/media/CoverPicture.h"

#include <cstring>

#include "base/files/FileOps.h"
#include "platform/FileSystem.h"

bool IsAcceptableCoverPicture(const char16_t* path) {
  LFileInfo info;
  if (!path || !PlatformGetFileInfoFollow(path, &info) || info.kind != kFileKindFile) return false;
  // Fewer than 8 bytes could not fill the head compared below.
  if (info.size < 8 || info.size > kMaxCoverPictureBytes) return false;
  uint8_t head[8];
  if (!ReadWholeFile(path, head, sizeof head)) return false;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const bool jpeg = head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
  return jpeg || std::memcmp(head, kPng, sizeof kPng) == 0;
}
