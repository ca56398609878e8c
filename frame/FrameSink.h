// LFrameSink: the push side of video, the receiver of frames (writers, the
// preview's callback target, sink-side nodes), with LFrameSinkRef, its
// counting handle, which is never empty, and LNullFrameSink, which drops
// everything.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/containers/CountingRef.h"
#include "frame/FrameSource.h"
#include "frame/VideoFormat.h"
#include "frame/VideoFrame.h"

// A sink starts with no references; the LFrameSinkRef it is put into takes
// the first and the last one to go destroys it. Writers set a null kind
// (frame/FrameSource.h) when they cannot work.
class LFrameSink {
 public:
  LFrameSink() = default;
  LFrameSink(const LFrameSink&) = delete;
  LFrameSink& operator=(const LFrameSink&) = delete;
  virtual ~LFrameSink() = default;

  virtual bool IsNull() { return nullKind != kFrameNullNone; }
  virtual uint8_t GetNullKind() { return nullKind; }
  // Writes the frame; false on failure. Writers begin with their own null test.
  virtual bool PutFrame(const LVideoFrame& frame) = 0;
  // True only for the callback sink of the preview and capture path.
  virtual bool IsCallbackSink() { return false; }
  // The total length (ms) of the stream ahead, for writers that need the end
  // time in advance.
  virtual void SetDuration(int64_t lengthMs) {}
  // A second count kept for sinks that also serve as sources; sink handles do
  // not use it.
  virtual std::atomic<int32_t>* GetSourceCounter() { return &sourceCounter; }

  void SetVideoFormat(const LVideoFormat& videoFormat) { format = videoFormat; }

  uint8_t nullKind = kFrameNullNone;
  LVideoFormat format;     // the format the sink accepts
  int64_t writtenTime = 0;  // ms, the time stamp of the last frame written
  std::atomic<int32_t> sourceCounter{0};
  std::atomic<int32_t> refCount{0};  // LFrameSinkRef handles
};

void AddReference(LFrameSink* sink);
// Decrements the handle count; at 0 deletes the sink.
void ReleaseReference(LFrameSink* sink);

// Drops every frame (PutFrame answers false) and carries the null kind it was
// made with.
class LNullFrameSink final : public LFrameSink {
 public:
  explicit LNullFrameSink(uint8_t kind) { nullKind = kind; }
  bool PutFrame(const LVideoFrame& frame) override { return false; }
};

// Holds one counted reference to a sink, never none: without a sink it holds
// a fresh null sink of kind 2.
class LFrameSinkRef {
 public:
  LFrameSinkRef();
  // Takes a reference to the sink; null gives a null sink of kind 2.
  explicit LFrameSinkRef(LFrameSink* sink);
  LFrameSinkRef(const LFrameSinkRef& other) = default;
  LFrameSinkRef& operator=(const LFrameSinkRef& other) {
    Assign(other);
    return *this;
  }

  // A handle to a new null sink of the kind.
  static LFrameSinkRef CreateNull(uint8_t kind);
  // Releases the sink and holds a new null sink of kind 2.
  void ResetToNull();
  // Holds the sink (null: a null sink of kind 2), releasing the old one.
  void Attach(LFrameSink* sink);
  // Nothing for the same sink; otherwise counts the new one before releasing
  // the old one.
  void Assign(const LFrameSinkRef& other);
  void SetDuration(int64_t lengthMs) { ref_->SetDuration(lengthMs); }

  LFrameSink* get() const { return ref_.get(); }
  LFrameSink* operator->() const { return ref_.get(); }
  LFrameSink& operator*() const { return *ref_; }

 private:
  LCountingRef<LFrameSink> ref_;
};
