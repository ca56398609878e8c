// The EBML primitives of the Matroska reader: element ids and sizes, unsigned
// and float values, read through the reader's buffered file. Every size is
// checked against the file before a caller moves or allocates by it.
#pragma once

#include <cstdint>

#include "base/files/BufferedFile.h"

// Element ids, with their length-marker bits.
inline constexpr uint32_t kMkvEbmlHeader = 0x1A45DFA3;
inline constexpr uint32_t kMkvSegment = 0x18538067;
inline constexpr uint32_t kMkvSeekHead = 0x114D9B74;
inline constexpr uint32_t kMkvSeek = 0x4DBB;
inline constexpr uint32_t kMkvSeekId = 0x53AB;
inline constexpr uint32_t kMkvSeekPosition = 0x53AC;
inline constexpr uint32_t kMkvInfo = 0x1549A966;
inline constexpr uint32_t kMkvTimecodeScale = 0x2AD7B1;
inline constexpr uint32_t kMkvDuration = 0x4489;
inline constexpr uint32_t kMkvTracks = 0x1654AE6B;
inline constexpr uint32_t kMkvTrackEntry = 0xAE;
inline constexpr uint32_t kMkvCues = 0x1C53BB6B;
inline constexpr uint32_t kMkvCuePoint = 0xBB;
inline constexpr uint32_t kMkvCueTime = 0xB3;
inline constexpr uint32_t kMkvCueTrackPositions = 0xB7;
inline constexpr uint32_t kMkvCueTrack = 0xF7;
inline constexpr uint32_t kMkvCueClusterPosition = 0xF1;
inline constexpr uint32_t kMkvCluster = 0x1F43B675;
inline constexpr uint32_t kMkvTimecode = 0xE7;
inline constexpr uint32_t kMkvSimpleBlock = 0xA3;
inline constexpr uint32_t kMkvBlockGroup = 0xA0;
inline constexpr uint32_t kMkvBlock = 0xA1;
inline constexpr uint32_t kMkvCrc32 = 0xBF;
inline constexpr uint32_t kMkvVoid = 0xEC;
inline constexpr uint32_t kMkvChapters = 0x1043A770;
inline constexpr uint32_t kMkvTags = 0x1254C367;
inline constexpr uint32_t kMkvAttachments = 0x1941A469;

// An element header as read: id, payload size and the header's length.
struct LEbmlHeader {
  uint32_t id = 0;
  uint64_t size = 0;
  uint32_t length = 0;   // id and size bytes
  bool unknownSize = false;
};

// The id at the file's position (1 to 4 bytes); 0 when the first byte is
// below 0x10 or the file ends.
uint32_t ReadElementId(LBufferedFile& file, uint32_t* length);
// A size value of 1 to 8 bytes; false on a zero first byte or at the end.
// With allowUnknown an all-ones value means "to the end of the file" and sets
// *unknown; otherwise, and for every known size, a size beyond the file fails.
bool ReadElementSize(LBufferedFile& file, uint64_t fileSize, bool allowUnknown, uint64_t* size,
                     uint32_t* length, bool* unknown);
// An element header at the position; false at or past fileSize, on id 0 or
// an unreadable size.
bool ReadElementHeader(LBufferedFile& file, uint64_t fileSize, LEbmlHeader* header);
// Big-endian unsigned of n bytes; longer values are skipped and read as 0.
uint64_t ReadUnsigned(LBufferedFile& file, uint64_t n);
// Float of 4 or 8 bytes; other lengths are consumed and read as 0.
double ReadFloat(LBufferedFile& file, uint64_t n);
// Segment, Chapters, SeekHead, Tags, Info, Tracks, Attachments, EBML header,
// Cues, Cluster: the ids that end a cluster.
bool IsTopLevelId(uint32_t id);
