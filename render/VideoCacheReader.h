// LVideoCacheReader: plays a cache id's ".cache" and ".cidx" files back,
// also while their writer still appends to them. Everything read from the
// files is checked first: a damaged record makes the reader unusable until
// the next seek, a damaged header a null source.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"
#include "platform/File.h"
#include "render/VideoCacheFiles.h"

struct LCodecPacket;
class LJpegFrameDecoder;
class LJpegAlphaDecoder;

class LVideoCacheReader : public LFrameSource {
 public:
  // Opens the files only when the id's requested bit is set (folder null:
  // the manager's folder, else the given one, for tools and tests).
  explicit LVideoCacheReader(int32_t id, const char16_t* folder = nullptr);
  ~LVideoCacheReader() override;

  // False without moving when the next frame is not written yet.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  // The entry at the time, the last one before it, or entry 0; an
  // incomplete cache sought past its last entry fails.
  bool Seek(int64_t timeMs) override;
  // Code 4: the time of the entry at the position, or the length at the end.
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  int32_t id;
  int64_t knownEntries = 0;
  int64_t position = -1;  // the next entry to read; -1 unusable until a seek

 private:
  bool RefreshEntries();
  bool LoadIndex();
  bool ReadRecord(LVideoFrame& frame);
  bool ReadAlpha(LVideoFrame& frame, uint64_t offset, uint64_t cacheSize);
  bool ReadPicture(uint64_t offset, uint64_t cacheSize, const uint8_t head[kCacheRecordHeaderSize],
                   LCodecPacket& packet);

  char16_t indexPath_[260] = {};
  LFileHandle cache_ = kInvalidFileHandle;
  LFileHandle index_ = kInvalidFileHandle;
  LVideoCacheHeader header_;
  uint64_t nextOffset_ = kCacheHeaderSize;
  LVideoCacheIndexEntry* entries_ = nullptr;  // the index read so far
  int64_t loadedEntries_ = 0;
  int64_t entryCapacity_ = 0;
  LJpegFrameDecoder* colour_ = nullptr;
  LJpegAlphaDecoder* alpha_ = nullptr;
  LVideoFrame alphaFrame_;
};

// Binary search on the entry times: the entry at the time, else the last one
// before it, else 0; -1 when the end is not known and the time lies after
// every entry.
int64_t FindVideoCacheIndexEntry(const LVideoCacheIndexEntry* entries, int64_t count, int64_t timeMs, bool endKnown);
