// LVideoCacheWriter: the frame sink a cache worker renders into; it appends
// one record per frame to the id's ".cache" file and one entry to its
// ".cidx" file, so readers can play the files while they are written.
#pragma once

#include <cstdint>

#include "frame/FrameSink.h"
#include "platform/File.h"
#include "render/VideoCacheFiles.h"

class LFrameCodec;

class LVideoCacheWriter : public LFrameSink {
 public:
  // Deletes and creates both files in the manager's folder (or the given
  // folder) under the id's lock file; any failure makes a null sink (kind 2).
  LVideoCacheWriter(int32_t id, uint8_t colourCodec, const LVideoFormat& videoFormat, int32_t quality,
                    const char16_t* folder = nullptr);
  // Finishes as incomplete unless Finish was called.
  ~LVideoCacheWriter() override;

  bool PutFrame(const LVideoFrame& frame) override;
  // The end time a complete file gets (the source length).
  void SetDuration(int64_t lengthMs) override;
  // Once: writes the end time (complete) or -1 into the header, when every
  // entry written is in the index.
  void Finish(bool complete);

  int64_t entriesWritten = 0;
  int32_t endTime = -1;
  bool finished = false;

 private:
  void Fail() { nullKind = kFrameNullUnusable; }
  bool WriteHeader();

  LFileHandle index_ = kInvalidFileHandle;
  LFileHandle cache_ = kInvalidFileHandle;
  LFileHandle lock_ = kInvalidFileHandle;
  uint64_t cacheEnd_ = kCacheHeaderSize;
  LVideoCacheHeader header_;
  LFrameCodec* colour_ = nullptr;
  LFrameCodec* alpha_ = nullptr;
};

// Kind 1: JPEG; others: none.
LFrameCodec* CreateVideoCacheEncoder(uint8_t codecKind, const LVideoFormat& videoFormat, int32_t quality);
// A writer for the id in the manager's folder (JPEG colour pictures).
LVideoCacheWriter* CreateVideoCacheWriter(int32_t id, const LVideoFormat& videoFormat, int32_t quality);
