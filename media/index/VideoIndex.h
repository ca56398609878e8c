// LVideoIndex: every video packet of a file that cannot be sought exactly
// by its container (time stamps, byte position, key flag), built once by
// the indexing job and kept as a ".vidx" chunk file in the cache folder,
// named after the media file's name, write time and size so that a changed
// file never meets a stale index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LProgressSink;

inline constexpr int64_t kIndexNoStamp = INT64_MIN;

#pragma pack(push, 1)
// 25 bytes, the same in memory and in the file (little-endian).
struct LVideoIndexEntry {
  int64_t pts = 0;  // stream time base, shifted by the indexing offset
  int64_t dts = kIndexNoStamp;
  int64_t position = -1;  // byte position of the packet, -1 when unknown
  uint8_t key = 0;
};
#pragma pack(pop)
static_assert(sizeof(LVideoIndexEntry) == 25);

struct LVideoIndex {
  int32_t durationMs = 0;
  std::vector<LVideoIndexEntry> entries;  // in packet (decoding) order
};

// The chunk file's kind, and the kind of the first format's files.
inline constexpr uint32_t kSdfKindVideoIndex = 15;
inline constexpr uint32_t kSdfKindVideoIndexOld = 0x6c766478;  // "xdvl" read little-endian

// 0 written, 2 failed. The file is written beside the target and renamed
// over it only when complete. An index without entries is refused.
int WriteVideoIndexFile(const LVideoIndex& index, LProgressSink& sink, const char16_t* path);
// 0 read, 1 cancelled, 2 failed (missing, foreign or damaged file, or no
// entries). The entry count is bounded by the entry chunk's length.
int ReadVideoIndexFile(LVideoIndex& index, LProgressSink& sink, const char16_t* path);

// The ".vidx" path in the cache folder for a media file: its name without
// extension, its write time in seconds and its size; empty when the file's
// facts cannot be read or the cache folder cannot be made.
std::u16string GetVideoIndexFileName(const char16_t* mediaPath);
// The same name inside the given folder (the cache folder's part above).
std::u16string VideoIndexFileNameIn(const char16_t* folder, const char16_t* mediaPath);

// A path that no file holds yet: unchanged when free, else "name 1.ext",
// "name 2.ext", ... in the same folder.
void MakeNumberedFileName(std::u16string& path);

// The entry whose key (byte position with kFindByPosition, else pts) is the
// last at or below value (0 when none); kFindKeyBefore moves back to a key
// frame at or before it, kFindKeyAfter forward from the next entry to a key
// frame (at most to the last entry). 0 for an empty index.
enum : uint32_t { kFindKeyBefore = 1, kFindKeyAfter = 2, kFindByPosition = 4 };
int64_t FindIndexEntry(const std::vector<LVideoIndexEntry>& entries, int64_t value, uint32_t flags);
