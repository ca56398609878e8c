// LReadAheadFrameSource: reads an upstream source ahead on its own thread
// ("tvst") into a ring of frames, so that decoding runs ahead of the reader.
// Seeks and queries run on the read-ahead thread between two reads, so the
// upstream is never used by two threads at once. Buffers circulate through a
// free list: a steady stream copies and allocates no pixels.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/threads/Thread.h"
#include "frame/FrameSource.h"

class LReadAheadThread : public LThread {
 public:
  LReadAheadThread(const LFrameSourcePtr& upstream, uint64_t capacity, bool autoStart);
  ~LReadAheadThread() override;

  void Run() override;
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs);
  bool Seek(int64_t timeMs, int64_t beforeMs, int64_t afterMs);
  bool Query(uint32_t code, void* data, uint64_t extra);
  // For callers that poll: true when a frame (or the end) is queued.
  bool HasFrame();
  // The start hint of an auto-start source: passed to the upstream once per
  // start time, from the thread.
  void SetStartTime(int64_t timeMs);

  bool autoStart;
  std::atomic<uint8_t> endNullKind{0};

 private:
  enum : int32_t { kCommandNone = 0, kCommandSeek = 1, kCommandQuery = 2 };

  void DropQueued();
  // Sends the command to the running thread and waits for its answer.
  bool RunCommand(int32_t code);
  void StartIfIdle();
  LVideoFrame* TakeRecord();
  void RecycleRecord(LVideoFrame* record);
  uint64_t HeldLocked() const { return (write_ + size_ - read_) % size_; }

  LFrameSourcePtr upstream_;
  PlatformHandle pauseRequest_ = nullptr;
  PlatformHandle pausedAck_ = nullptr;
  PlatformHandle command_ = nullptr;
  PlatformHandle commandDone_ = nullptr;
  PlatformHandle frameAvailable_ = nullptr;
  PlatformHandle notEmpty_ = nullptr;
  PlatformHandle space_ = nullptr;
  int32_t commandCode_ = kCommandNone;
  std::mutex lock_;
  uint64_t capacity_;
  uint64_t size_;
  std::vector<LVideoFrame*> ring_;  // null: the end marker
  uint64_t read_ = 0;
  uint64_t write_ = 0;
  bool endReached_ = false;
  int64_t seekTime_ = 0, seekBefore_ = 0, seekAfter_ = 0;
  bool seekResult_ = false;
  uint32_t queryCode_ = 0;
  void* queryData_ = nullptr;
  uint64_t queryExtra_ = 0;
  bool queryResult_ = false;
  bool started_ = false;
  bool startTimeSet_ = false;
  int64_t startTime_ = 0;
  std::vector<LVideoFrame*> freeList_;  // at most capacity_ records
};

class LReadAheadFrameSource : public LFrameSource {
 public:
  // capacity: frames held ahead (at least 1); autoStart: the start hint
  // starts the thread (live sources that deliver later).
  LReadAheadFrameSource(const LFrameSourcePtr& upstream, uint64_t capacity, bool autoStart);

  bool IsNull() override { return thread_.endNullKind != 0; }
  uint8_t GetNullKind() override { return thread_.endNullKind; }
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    return thread_.ReadFrame(sink, frame, waitMs);
  }
  bool Seek(int64_t timeMs) override { return thread_.Seek(timeMs, 0, 0); }
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override {
    return thread_.Seek(timeMs, beforeMs, afterMs);
  }
  // The start hint: *startClockMs is the start time. False unless auto-start.
  bool Start(int64_t* startClockMs, int64_t counterFrequency) override;
  bool Query(uint32_t code, void* data, uint64_t extra) override { return thread_.Query(code, data, extra); }

  LReadAheadThread& Thread() { return thread_; }

 private:
  LReadAheadThread thread_;
};
