/*
 * Moves mask pictures between files and memory. Both kinds of reading go through LoadPicture,
 * which checks the file's kind and size, reads it into one heap block, compares a PNG header with
 * the limits and only then decodes, resetting the target when a step fails. ReadCachedMask adds an
 * exact size test and a conversion to BGRA32. Saving encodes into a string in memory first, so a
 * failed encoding leaves the file on disk untouched.
 */
#include "transitions/MaskImageFiles.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/files/DataFolders.h"
#include "base/files/FileOps.h"
#include "base/bytes/MemoryStreams.h"
#include "base/files/Paths.h"
#include "base/threads/SilentProgressSink.h"
#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageFileType.h"
#include "image/FormatCodecs.h"
#include "image/ImageCodec.h"
#include "platform/FileSystem.h"

namespace {

bool DecodeBytes(LImageBuffer& picture, const uint8_t* bytes, uint64_t n, int32_t type) {
  auto* stream = new (std::nothrow) LMemoryReadStream(bytes, n);
  if (!stream) {
    ReportAllocationFailure();
    return false;
  }
  LSilentProgressSink sink;
  LImageDecodeRequest request;
  request.stream = stream;
  request.type = type;
  request.target = &picture;
  int result = DecodeImage(sink, request);
  stream->Release();
  // The pixel cap is tested again on the decoded picture, because only PNG files have had their
  // size read beforehand.
  return result == 0 && picture.IsValid() &&
         static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height) <= kMaskPixelCap;
}

// A PNG file's size from its header, so that a picture too large (or of the
// wrong size) is refused before anything is decoded. False when the bytes
// are not a PNG file.
bool PngHeaderSize(const uint8_t* bytes, uint64_t n, uint32_t* width, uint32_t* height) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The header needs 24 bytes: 8 of signature, 4 of chunk length, 4 of chunk name, then width at
  // 16 and height at 20.
  if (n < 24 || std::memcmp(bytes, kSignature, 8) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
  auto be = [](const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; };
  *width = be(bytes + 16);
  *height = be(bytes + 20);
  return true;
}

// Reads and decodes a picture file; expectWidth and expectHeight (0: any)
// are checked on a PNG header before decoding.
bool LoadPicture(LImageBuffer& picture, const char16_t* path, int32_t expectWidth, int32_t expectHeight) {
  picture.Reset();
  LFileInfo info;
  // Following a link is fine, but what it names must be a regular file.
  if (!path || !PlatformGetFileInfoFollow(path, &info) || info.kind != kFileKindFile) return false;
  // The cap of 256 MiB also keeps the size within the 32-bit count passed to ReadWholeFile.
  if (info.size == 0 || info.size > kMaskFileByteCap) return false;
  int32_t type = -1;
  if (!GetImageTypeFromExtension(type, path, 0) || type < 0) return false;
  auto* bytes = static_cast<uint8_t*>(CheckedMalloc(info.size));
  if (!bytes) return false;
  bool ok = ReadWholeFile(path, bytes, static_cast<uint32_t>(info.size));
  uint32_t w = 0, h = 0;
  // Files that are not PNG pass this step unchecked. The product is taken in 64 bits, since 65536
  // x 65536 would wrap to 0 in 32.
  if (ok && PngHeaderSize(bytes, info.size, &w, &h)) {
    ok = static_cast<uint64_t>(w) * h <= kMaskPixelCap && (expectWidth == 0 || static_cast<int64_t>(w) == expectWidth) &&
         (expectHeight == 0 || static_cast<int64_t>(h) == expectHeight);
  }
  ok = ok && DecodeBytes(picture, bytes, info.size, type);
  CheckedFree(bytes);
  if (!ok) picture.Reset();
  return ok;
}

}  // namespace

bool GetTransitionMaskFolder(char16_t* out) {
  char16_t data[260];
  if (!GetUserDataFolder(data) || !CombinePath(out, data, u"TransitionMasks")) return false;
  LFileInfo info;
  if (PlatformGetFileInfo(out, &info) && info.kind == kFileKindFolder) return true;
  return PlatformCreateFolder(out, false);
}

bool LoadMaskPicture(LImageBuffer& picture, const char16_t* path) { return LoadPicture(picture, path, 0, 0); }

bool SaveMaskPng(const LImageBuffer& picture, const char16_t* path) {
  LStringA encoded;
  auto* stream = new (std::nothrow) LMemoryWriteStream(&encoded);
  if (!stream) {
    ReportAllocationFailure();
    return false;
  }
  LSilentProgressSink sink;
  LPngSaveOptions options;
  options.keepAlpha = 0;  // the alpha of a mask is always 255
  int result = EncodePngImage(sink, picture, &options, stream);
  stream->Release();
  // The length is narrowed to 32 bits below, so a longer result must be refused here or it would
  // be cut.
  if (result != 0 || encoded.length == 0 || encoded.length > 0xFFFFFFFFull) return false;
  return WriteWholeFile(path, encoded.data, static_cast<uint32_t>(encoded.length));
}

bool ReadCachedMask(LImageBuffer& mask, const char16_t* path, int32_t width, int32_t height) {
  LImageBuffer picture;
  // The size is compared again after decoding, because LoadPicture applies the expected size to a
  // PNG header only and takes 0 as any size.
  if (!LoadPicture(picture, path, width, height) || picture.width != width || picture.height != height) return false;
  mask.Allocate(LImageFormat(kPixelBgra32, width, height));
  if (!mask.IsValid() || !mask.ConvertFrom(picture)) {
    mask.Reset();
    return false;
  }
  return true;
}
