/*
 * Turns rendered frames into JPEG pictures with an alpha part and appends them to disk in a layout
 * that can be read while it grows. The constructor claims the lock, recreates both files, writes a
 * header marked incomplete and makes the encoders. Each frame then becomes one record at cacheEnd_
 * and one 16-byte index entry holding its time and offset. An encoding or write failure sets
 * nullKind, after which frames are refused. Finish settles the end time in the header, and the
 * destructor calls it when nobody did.
 */
#include "render/VideoCacheWriter.h"

#include <algorithm>
#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"
#include "base/files/LockFile.h"
#include "platform/FileSystem.h"
#include "render/JpegFrameCodecs.h"
#include "render/VideoCache.h"

namespace {

// True, with the value, when every alpha byte of the frame is equal; frames
// without alpha give 255.
bool IsAlphaConstant(const LImageBuffer& buffer, uint8_t* value) {
  *value = 255;
  // Only the formats named here are scanned. For another format the answer follows from the format
  // alone: without alpha it counts as constant 255, with alpha it counts as varying and goes to
  // the alpha encoder unscanned.
  if (buffer.format != kPixelBgra32 && buffer.format != kPixelRgba32 && buffer.format != kPixelOpaque32)
    return !PixelFormatHasAlpha(buffer.format);
  const uint8_t* bits = ImagePlane(buffer, 0);
  if (!bits) return false;
  uint8_t first = bits[3];
  for (int32_t y = 0; y < buffer.height; ++y) {
    const uint8_t* p = bits + y * buffer.stride0 + 3;
    for (int32_t x = 0; x < buffer.width; ++x, p += 4)
      if (*p != first) return false;
  }
  *value = first;
  return true;
}

bool WriteAll(LFileHandle file, const void* data, uint64_t n, uint64_t offset) {
  uint64_t done = 0;
  return PlatformWriteFileAt(file, data, n, offset, &done) && done == n;
}

}  // namespace

LFrameCodec* CreateVideoCacheEncoder(uint8_t codecKind, const LVideoFormat& videoFormat, int32_t quality) {
  if (codecKind == kCacheColourJpeg) return CheckedNew<LJpegFrameEncoder>(quality);
  return nullptr;
}

LVideoCacheWriter* CreateVideoCacheWriter(int32_t id, const LVideoFormat& videoFormat, int32_t quality) {
  // Only JPEG colour pictures are written; readers treat other kinds as not cached.
  return CheckedNew<LVideoCacheWriter>(id, kCacheColourJpeg, videoFormat, quality);
}

LVideoCacheWriter::LVideoCacheWriter(int32_t id, uint8_t colourCodec, const LVideoFormat& videoFormat,
                                     int32_t quality, const char16_t* folder) {
  format = videoFormat;
  char16_t indexPath[kMaxPath], cachePath[kMaxPath];
  bool named = folder ? GetVideoCacheFileNamesIn(folder, id, indexPath, cachePath)
                      : GetVideoCacheFileNames(id, indexPath, cachePath);
  // The lock keeps a second writer (another instance) off the same files.
  if (!named || !ClaimLockFile(&lock_, cachePath)) {
    Fail();
    return;
  }
  PlatformDeleteFile(indexPath);
  PlatformDeleteFile(cachePath);
  index_ = CreateVideoCacheFile(indexPath);
  // The cache file is created only once the index file exists, so the one check of cache_ below
  // covers both.
  cache_ = index_ == kInvalidFileHandle ? kInvalidFileHandle : CreateVideoCacheFile(cachePath);
  if (cache_ == kInvalidFileHandle) {
    Fail();
    return;
  }
  header_.width = videoFormat.image.width;
  header_.height = videoFormat.image.height;
  header_.endTime = -1;
  header_.colourCodec = colourCodec;
  header_.alphaCodec = kCacheAlphaParts;
  if (!WriteHeader()) {
    Fail();
    return;
  }
  colour_ = CreateVideoCacheEncoder(colourCodec, videoFormat, quality);
  if (colour_) alpha_ = CheckedNew<LJpegAlphaEncoder>();
  // No colour encoder makes the writer unusable, but a missing alpha encoder does not: PutFrame
  // then fails only at the first frame whose alpha varies.
  if (!colour_) Fail();
}

LVideoCacheWriter::~LVideoCacheWriter() {
  // Finish needs the file handles, so it runs before they are closed. The lock goes last, so that
  // another writer cannot claim the files while these handles are open.
  if (!finished) Finish(false);
  delete colour_;
  delete alpha_;
  if (index_ != kInvalidFileHandle) PlatformCloseFile(index_);
  if (cache_ != kInvalidFileHandle) PlatformCloseFile(cache_);
  if (lock_ != kInvalidFileHandle) PlatformCloseFile(lock_);
}

bool LVideoCacheWriter::WriteHeader() {
  uint8_t bytes[kCacheHeaderSize];
  EncodeVideoCacheHeader(header_, bytes);
  return WriteAll(cache_, bytes, kCacheHeaderSize, 0);
}

void LVideoCacheWriter::SetDuration(int64_t lengthMs) {
  endTime = static_cast<int32_t>(std::clamp<int64_t>(lengthMs, 0, INT32_MAX));
}

bool LVideoCacheWriter::PutFrame(const LVideoFrame& frame) {
  if (nullKind || finished || cache_ == kInvalidFileHandle || !colour_) {
    Fail();
    return false;
  }
  LCodecPacket colourPacket;
  if (!colour_->PutFrame(frame) || !colour_->GetPacket(colourPacket)) {
    Fail();
    return false;
  }
  uint8_t alphaValue = 255;
  bool constant = IsAlphaConstant(frame.buffer, &alphaValue);
  LCodecPacket alphaPacket;
  if (!constant && (!alpha_ || !alpha_->PutFrame(frame) || !alpha_->GetPacket(alphaPacket))) {
    Fail();
    return false;
  }
  uint64_t n = colourPacket.size;
  // The alpha part is a fixed-size block for one value, or a second head with its packet. The sum
  // must match what is copied below, which fills the buffer without further checks.
  uint64_t total = kCacheRecordHeaderSize + n +
                   (constant ? kCacheConstantAlphaSize : kCacheRecordHeaderSize + alphaPacket.size);
  auto* record = static_cast<uint8_t*>(CheckedMalloc(total));
  if (!record) return false;  // only this frame is lost
  LVideoCacheRecordHead head{frame.time, n};
  EncodeVideoCacheRecordHead(head, record);
  memcpy(record + kCacheRecordHeaderSize, colourPacket.data, n);
  uint8_t* alphaPart = record + kCacheRecordHeaderSize + n;
  if (constant) {
    memset(alphaPart, 0, kCacheConstantAlphaSize);
    StoreLE64(alphaPart, kCacheConstantAlphaMagic);
    StoreLE32(alphaPart + 8, static_cast<uint32_t>(frame.buffer.width));
    StoreLE32(alphaPart + 12, static_cast<uint32_t>(frame.buffer.height));
    alphaPart[16] = alphaValue;
  } else {
    EncodeVideoCacheRecordHead(LVideoCacheRecordHead{frame.time, alphaPacket.size}, alphaPart);
    memcpy(alphaPart + kCacheRecordHeaderSize, alphaPacket.data, alphaPacket.size);
  }
  uint8_t entry[kCacheIndexEntrySize];
  EncodeVideoCacheIndexEntry(LVideoCacheIndexEntry{static_cast<int32_t>(frame.time), static_cast<int64_t>(cacheEnd_)},
                             entry);
  // The entry follows its whole record, so readers never meet a partial one.
  bool written = WriteAll(cache_, record, total, cacheEnd_) &&
                 WriteAll(index_, entry, kCacheIndexEntrySize, static_cast<uint64_t>(entriesWritten) * 16);
  CheckedFree(record);
  if (!written) {
    Fail();
    return false;
  }
  // Moves on only after both writes succeeded, so the next record starts right behind this one and
  // entry k sits at byte k * 16 of the index: the fourth entry goes to byte 48.
  cacheEnd_ += total;
  ++entriesWritten;
  writtenTime = frame.time;
  // The end time never falls behind a written frame: after SetDuration(10000) a frame at 2000
  // leaves 10000, one at 10040 raises it to 10040. The header keeps its -1 until Finish.
  endTime = static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(endTime, frame.time), -1, INT32_MAX));
  if (!WriteHeader()) {
    Fail();
    return false;
  }
  return true;
}

void LVideoCacheWriter::Finish(bool complete) {
  if (finished) return;
  finished = true;
  if (cache_ == kInvalidFileHandle || index_ == kInvalidFileHandle) return;
  uint64_t indexSize = 0;
  // An index whose size disagrees with the count leaves the header as it is, still marked
  // incomplete. With 3 entries written it must be 48 bytes long.
  if (!PlatformGetFileSizeOf(index_, &indexSize) || indexSize != static_cast<uint64_t>(entriesWritten) * 16) return;
  // A failed writer never marks its file complete.
  header_.endTime = complete && nullKind == kFrameNullNone ? endTime : -1;
  WriteHeader();
}
