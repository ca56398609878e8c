// The on-disk layout of the video cache: a ".cache" file (32-byte header and
// one record per frame) and a ".cidx" file (one 16-byte entry per frame)
// per cache id, named by the id in decimal, and the checked ways of naming
// and opening them. The files are outside input: everything read from them
// is checked before use.
#pragma once

#include <cstdint>

#include "platform/File.h"

inline constexpr uint64_t kCacheFileMagic = 0xFA69BBF61AA2228Dull;
inline constexpr int32_t kCacheFileVersion = 2;
inline constexpr uint64_t kCacheHeaderSize = 32;
inline constexpr uint64_t kCacheRecordMagic = 0x906CC64E1CF2DD0Eull;
inline constexpr uint64_t kCacheRecordHeaderSize = 48;
inline constexpr uint64_t kCacheConstantAlphaMagic = 0x4B27013C240071A1ull;
inline constexpr uint64_t kCacheConstantAlphaSize = 20;
inline constexpr uint32_t kCacheIndexMagic = 0x34A9E1F5;
inline constexpr uint64_t kCacheIndexEntrySize = 16;
inline constexpr uint8_t kCacheColourJpeg = 1;
inline constexpr uint8_t kCacheColourMjpeg = 2;
inline constexpr uint8_t kCacheAlphaParts = 255;
// Ids 1 to 65534; 0 stands for no cache.
inline constexpr int32_t kVideoCacheMaxId = 65534;
// The largest side a cached picture may declare.
inline constexpr int32_t kCacheMaxSide = 16384;
// A colour or alpha picture larger than this many bytes per pixel of the
// header's size is refused.
inline constexpr uint64_t kCacheMaxBytesPerPixel = 20;

struct LVideoCacheHeader {
  int32_t width = 0;
  int32_t height = 0;
  int32_t endTime = -1;  // -1 while incomplete; the source length when complete
  uint8_t colourCodec = kCacheColourJpeg;
  uint8_t alphaCodec = kCacheAlphaParts;
};

void EncodeVideoCacheHeader(const LVideoCacheHeader& header, uint8_t bytes[kCacheHeaderSize]);
// False unless magic and version match and the size is 1..kCacheMaxSide.
bool DecodeVideoCacheHeader(const uint8_t bytes[kCacheHeaderSize], LVideoCacheHeader* header);

// The 48-byte head of a colour record or an alpha picture.
struct LVideoCacheRecordHead {
  int64_t time = 0;
  uint64_t dataSize = 0;
};
void EncodeVideoCacheRecordHead(const LVideoCacheRecordHead& head, uint8_t bytes[kCacheRecordHeaderSize]);
// False for another magic.
bool DecodeVideoCacheRecordHead(const uint8_t bytes[kCacheRecordHeaderSize], LVideoCacheRecordHead* head);

struct LVideoCacheIndexEntry {
  int32_t time = 0;
  int64_t offset = 0;
};
void EncodeVideoCacheIndexEntry(const LVideoCacheIndexEntry& entry, uint8_t bytes[kCacheIndexEntrySize]);
// False for another magic or an offset before the first record.
bool DecodeVideoCacheIndexEntry(const uint8_t bytes[kCacheIndexEntrySize], LVideoCacheIndexEntry* entry);

// The id's ".cidx" and ".cache" paths in the folder (arrays of 260); false
// for an id outside 1..65534, an empty folder or a path that does not fit.
bool GetVideoCacheFileNamesIn(const char16_t* folder, int32_t id, char16_t* indexPath, char16_t* cachePath);
// The same in the cache manager's folder.
bool GetVideoCacheFileNames(int32_t id, char16_t* indexPath, char16_t* cachePath);

// The id at the start of a cache file name ("123.cache"): 1..65534, or 0 for
// names that do not start with such a number or do not end in the extension.
int32_t VideoCacheIdOfFileName(const char16_t* name, const char16_t* extension);

// Opens an existing cache file for reading, sharing reading, writing and
// deleting, without following a symbolic link; refused unless it is a
// regular file.
LFileHandle OpenVideoCacheFileForRead(const char16_t* path);
// Creates a cache file anew (readers may share reading), private to the user.
LFileHandle CreateVideoCacheFile(const char16_t* path);

// Reads exactly n bytes at offset; false on a short read.
bool ReadVideoCacheBytes(LFileHandle file, void* buffer, uint64_t n, uint64_t offset);

// A ".cache" file that opens, has a valid header and an end time.
bool IsCompleteVideoCacheFile(const char16_t* cachePath);
