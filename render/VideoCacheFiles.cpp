/*
 * Converts the cache header, record heads and index entries to fixed little-endian bytes and back,
 * and makes, parses and opens the files that hold them. Encoders and decoders share their byte
 * offsets by convention only, so a layout change has to be made on both sides. The decoders test
 * the magic before they fill the output. Opening goes through one check that keeps regular files
 * only, and the completeness test builds on the open, read and decode steps.
 */
#include "render/VideoCacheFiles.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/files/Paths.h"
#include "platform/FileSystem.h"
#include "render/VideoCache.h"

// The fields end at byte 25, so the clearing makes bytes 26 to 31 zero instead of leaving stack
// contents in the file.
void EncodeVideoCacheHeader(const LVideoCacheHeader& header, uint8_t bytes[kCacheHeaderSize]) {
  memset(bytes, 0, kCacheHeaderSize);
  StoreLE64(bytes, kCacheFileMagic);
  StoreLE32(bytes + 8, static_cast<uint32_t>(kCacheFileVersion));
  StoreLE32(bytes + 12, static_cast<uint32_t>(header.width));
  StoreLE32(bytes + 16, static_cast<uint32_t>(header.height));
  StoreLE32(bytes + 20, static_cast<uint32_t>(header.endTime));
  bytes[24] = header.colourCodec;
  bytes[25] = header.alphaCodec;
}

bool DecodeVideoCacheHeader(const uint8_t bytes[kCacheHeaderSize], LVideoCacheHeader* header) {
  if (LoadLE64(bytes) != kCacheFileMagic || static_cast<int32_t>(LoadLE32(bytes + 8)) != kCacheFileVersion)
    return false;
  header->width = static_cast<int32_t>(LoadLE32(bytes + 12));
  header->height = static_cast<int32_t>(LoadLE32(bytes + 16));
  header->endTime = static_cast<int32_t>(LoadLE32(bytes + 20));
  header->colourCodec = bytes[24];
  header->alphaCodec = bytes[25];
  // The output is already filled when the ranges are checked, so it must not be used after false.
  // An end time of -1 passes, because a file still being rendered has to be readable.
  return header->width > 0 && header->height > 0 && header->width <= kCacheMaxSide &&
         header->height <= kCacheMaxSide && header->endTime >= -1;
}

// The time goes in three times, twice as 64 bits and once as 32 bits at byte 32. The decoder takes
// the 32-bit copy, so only times within int32_t come back unchanged.
void EncodeVideoCacheRecordHead(const LVideoCacheRecordHead& head, uint8_t bytes[kCacheRecordHeaderSize]) {
  memset(bytes, 0, kCacheRecordHeaderSize);
  StoreLE64(bytes, kCacheRecordMagic);
  StoreLE64(bytes + 8, static_cast<uint64_t>(head.time));
  StoreLE64(bytes + 16, static_cast<uint64_t>(head.time));
  StoreLE32(bytes + 24, 1);
  StoreLE32(bytes + 28, 1000);
  StoreLE32(bytes + 32, static_cast<uint32_t>(static_cast<int32_t>(head.time)));
  StoreLE64(bytes + 40, head.dataSize);
}

// The data size is returned unchecked; the caller has to bound it before allocating or reading.
bool DecodeVideoCacheRecordHead(const uint8_t bytes[kCacheRecordHeaderSize], LVideoCacheRecordHead* head) {
  if (LoadLE64(bytes) != kCacheRecordMagic) return false;
  head->time = static_cast<int32_t>(LoadLE32(bytes + 32));
  head->dataSize = LoadLE64(bytes + 40);
  return true;
}

void EncodeVideoCacheIndexEntry(const LVideoCacheIndexEntry& entry, uint8_t bytes[kCacheIndexEntrySize]) {
  StoreLE32(bytes, kCacheIndexMagic);
  StoreLE32(bytes + 4, static_cast<uint32_t>(entry.time));
  StoreLE64(bytes + 8, static_cast<uint64_t>(entry.offset));
}

bool DecodeVideoCacheIndexEntry(const uint8_t bytes[kCacheIndexEntrySize], LVideoCacheIndexEntry* entry) {
  if (LoadLE32(bytes) != kCacheIndexMagic) return false;
  entry->time = static_cast<int32_t>(LoadLE32(bytes + 4));
  entry->offset = static_cast<int64_t>(LoadLE64(bytes + 8));
  // A stored offset above the signed 64-bit range turns negative in the cast and is refused here
  // too.
  return entry->offset >= static_cast<int64_t>(kCacheHeaderSize);
}

bool GetVideoCacheFileNamesIn(const char16_t* folder, int32_t id, char16_t* indexPath, char16_t* cachePath) {
  indexPath[0] = cachePath[0] = 0;
  if (id < 1 || id > kVideoCacheMaxId || !folder || !folder[0]) return false;
  char16_t name[8];
  int n = 0;
  char digits[8];
  int count = 0;
  // Digits come out lowest first: 123 is stored as 3, 2, 1 and the next loop turns it round. The
  // largest id has five digits, so both arrays have room.
  for (int32_t v = id; v > 0; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
  while (count > 0) name[n++] = static_cast<char16_t>(digits[--count]);
  name[n] = 0;
  // If either path does not fit, both are emptied, so no caller is left with half a pair.
  if (!CombinePath(indexPath, folder, name, u".cidx") || !CombinePath(cachePath, folder, name, u".cache")) {
    indexPath[0] = cachePath[0] = 0;
    return false;
  }
  return true;
}

bool GetVideoCacheFileNames(int32_t id, char16_t* indexPath, char16_t* cachePath) {
  LVideoCache* cache = LVideoCache::Get();
  if (!cache) {
    indexPath[0] = cachePath[0] = 0;
    return false;
  }
  return GetVideoCacheFileNamesIn(cache->folder, id, indexPath, cachePath);
}

int32_t VideoCacheIdOfFileName(const char16_t* name, const char16_t* extension) {
  int32_t id = 0;
  const char16_t* p = name;
  while (*p >= u'0' && *p <= u'9') {
    id = id * 10 + (*p - u'0');
    // Testing inside the loop stops long digit runs before the number can overflow; "65535.cache"
    // gives 0.
    if (id > kVideoCacheMaxId) return 0;
    ++p;
  }
  if (p == name || id < 1) return 0;
  const char16_t* e = extension;
  while (*p && *e && *p == *e) ++p, ++e;
  // Name and extension must end together: with ".cache", both "12.cac" and "12.cache2" give 0.
  return *p == 0 && *e == 0 ? id : 0;
}

namespace {

// Only a regular file is kept; devices and other kinds are closed again.
LFileHandle KeepRegularFile(LFileHandle file) {
  if (file == kInvalidFileHandle) return file;
  LFileInfo info;
  // The kind is asked of the open handle, not of the path, so the answer is about the very file
  // that will be read.
  if (PlatformGetFileInfoOf(file, &info) && info.kind == kFileKindFile) return file;
  PlatformCloseFile(file);
  return kInvalidFileHandle;
}

}  // namespace

LFileHandle OpenVideoCacheFileForRead(const char16_t* path) {
  return KeepRegularFile(PlatformCreateFile(path, kFileAccessRead,
                                            kFileShareRead | kFileShareWrite | kFileShareDelete, kFileOpenExisting,
                                            kFileOpenNoFollow));
}

LFileHandle CreateVideoCacheFile(const char16_t* path) {
  return KeepRegularFile(PlatformCreateFile(path, kFileAccessRead | kFileAccessWrite, kFileShareRead,
                                            kFileCreateAlways, kFileOpenNoFollow | kFileOpenPrivate));
}

bool ReadVideoCacheBytes(LFileHandle file, void* buffer, uint64_t n, uint64_t offset) {
  uint64_t done = 0;
  // A read that delivers fewer bytes than asked counts as a failure, which turns away a record cut
  // off by the end of the file.
  return PlatformReadFileAt(file, buffer, n, offset, &done) && done == n;
}

bool IsCompleteVideoCacheFile(const char16_t* cachePath) {
  LFileHandle file = OpenVideoCacheFileForRead(cachePath);
  if (file == kInvalidFileHandle) return false;
  uint8_t bytes[kCacheHeaderSize];
  LVideoCacheHeader header;
  // Only the header is examined, not the records. An end time of 0 counts as complete.
  bool complete = ReadVideoCacheBytes(file, bytes, kCacheHeaderSize, 0) && DecodeVideoCacheHeader(bytes, &header) &&
                  header.endTime != -1;
  PlatformCloseFile(file);
  return complete;
}
