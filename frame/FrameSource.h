// LFrameSource: the pull stream of video frames that readers, generators,
// render nodes and caches implement, and LFrameSourcePtr, the counting handle
// that chains them and is never empty (no source is the shared null source).
#pragma once

#include <atomic>
#include <cstdint>

#include "base/containers/CountingRef.h"
#include "base/threads/ProgressSink.h"
#include "frame/VideoFormat.h"
#include "frame/VideoFrame.h"

// Why a source or sink delivers nothing; 0 means usable. Other subsystems add
// their own values.
enum : uint8_t {
  kFrameNullNone = 0,
  kFrameNullNoSource = 1,     // the shared null source: there is no source at all
  kFrameNullUnusable = 2,     // no usable input, unsupported request or failed set-up
  kFrameNullEmptySize = 6,    // an output of width or height 0 was asked for
  kFrameNullConversion = 7,   // a frame could not be converted to the node's format
  kFrameNullOutOfMemory = 8,  // a video writer ran out of memory
  kFrameNullEncoder = 9,      // encoder component unusable, or no buffer for a converted frame
  kFrameNullReaderError = 104,  // + the container reader's error code 0..26
};

// A stream length that is not known yet (a live or still-opening source).
inline constexpr int64_t kFrameLengthUnknown = 2147483647;

// Question codes of LFrameSource::Query.
enum : uint32_t {
  kQueryCanPeekTime = 3,     // true when the source answers kQueryNextFrameTime itself
  kQueryNextFrameTime = 4,   // data: LFrameQuery; the time of the frame the next read returns
};

// The record of kQueryNextFrameTime.
struct LFrameQuery {
  LProgressSink* sink = nullptr;  // for any read the answer needs
  uint32_t waitMs = 0;            // as for a read
  int64_t nextTime = 0;           // written by the source; its length at the end
};

// Times are signed milliseconds from the start of the stream. A source starts
// with no references; the handle it is put into takes the first. Sources
// report no errors: one that cannot work sets its null kind, and callers test
// IsNull. A chain is driven by one thread at a time.
class LFrameSource {
 public:
  LFrameSource() = default;
  LFrameSource(const LFrameSource&) = delete;
  LFrameSource& operator=(const LFrameSource&) = delete;
  virtual ~LFrameSource() = default;

  virtual bool IsNull() { return nullKind != kFrameNullNone; }
  virtual uint8_t GetNullKind() { return nullKind; }
  // Fills frame with the next frame; false at the end, on cancellation and on
  // failure. waitMs bounds how long a live source waits for a frame; others
  // ignore it. After the end a source of unknown length holds its length.
  virtual bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) = 0;
  // The next read returns the frame covering timeMs, or the first after it.
  virtual bool Seek(int64_t timeMs) = 0;
  // A seek with the hint that reads from timeMs - beforeMs to timeMs + afterMs
  // follow, so that decoding can start early enough.
  virtual bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) { return Seek(timeMs); }
  // Starts a live source's clock; *startClockMs holds the performance-counter
  // time (ms) at which the caller starts, and a capture source may write its
  // own reference there. Other sources do nothing.
  virtual bool Start(int64_t* startClockMs, int64_t counterFrequency) { return true; }
  virtual bool Stop() { return true; }
  // Answers a question code; filters forward the codes they do not handle.
  virtual bool Query(uint32_t code, void* data, uint64_t extra) { return false; }

  // Back to the defaults after a failure for good: the source stays in its
  // chain as a null object of the given kind.
  void BecomeNull(uint8_t kind);

  uint8_t nullKind = kFrameNullNone;
  LVideoFormat format;
  int64_t length = 0;  // ms; kFrameLengthUnknown while not known
  std::atomic<int32_t> refCount{0};
};

void AddReference(LFrameSource* source);
// Decrements the count; at 0 deletes the source. The shared null source is
// never deleted.
void ReleaseReference(LFrameSource* source);

// The shared null source: null kind 1, reads and seeks fail, start and stop
// succeed, default format, length 0. Made on the first call, never destroyed.
LFrameSource* GetSharedNullFrameSource();

// Holds one counted reference to a source, never none: a null pointer, a
// default construction and Clear all give the shared null source.
class LFrameSourcePtr {
 public:
  LFrameSourcePtr();
  // Takes the source's first (or a further) reference; null: the shared null
  // source. Factories end here, so a failed allocation yields the null source.
  explicit LFrameSourcePtr(LFrameSource* source);
  LFrameSourcePtr(const LFrameSourcePtr& other) = default;
  LFrameSourcePtr& operator=(const LFrameSourcePtr& other) {
    Assign(other);
    return *this;
  }
  // No moves: a moved-from handle would be empty.

  // Holds the source (null: the shared null source), releasing the old one.
  void Attach(LFrameSource* source);
  // Nothing when both hold the same source; otherwise counts the new source
  // before releasing the old one.
  void Assign(const LFrameSourcePtr& other);
  // Releases the source and holds the shared null source.
  void Clear();

  LFrameSource* get() const { return ref_.get(); }
  LFrameSource* operator->() const { return ref_.get(); }
  LFrameSource& operator*() const { return *ref_; }
  LVideoFormat* GetFormat() const { return &ref_->format; }

 private:
  LCountingRef<LFrameSource> ref_;
};

// Fills the handle with the shared null source.
void GetNullFrameSource(LFrameSourcePtr* handle);
