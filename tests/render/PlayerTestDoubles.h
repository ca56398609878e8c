// Doubles for the preview player tests: a virtual clock that moves only when
// the player waits (or a source says a read took time), a synthetic frame
// source at a chosen rate, a render source made of factories, a display
// sink that records the times it shows, and a listener that records notices.
#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "base/threads/Thread.h"
#include "frame/FrameSink.h"
#include "frame/FrameSource.h"
#include "render/RenderSource.h"
#include "render/preview/PlayerClock.h"
#include "render/preview/PreviewPlayerListener.h"

// One process-wide virtual time, so that a null sound device can share it.
inline std::atomic<int64_t> virtualNs{0};
inline int64_t VirtualNs() { return virtualNs.load(); }

class VirtualClock : public LPlayerClock {
 public:
  uint32_t NowMs() override { return static_cast<uint32_t>(virtualNs.load() / 1000000); }
  bool Wait(LThread& thread, uint32_t ms) override {
    if (thread.WaitMs(0) == LWaitResult::kCancelled) return true;
    virtualNs += static_cast<int64_t>(ms) * 1000000;
    return false;
  }
};

// count frames at fps, BGRA32 8 x 8; every read costs readCostMs of virtual
// time. Frame i's first byte is i & 255.
class RateSource : public LFrameSource {
 public:
  RateSource(double fps, int count, int readCostMs = 0) : fps_(fps), count_(count), cost_(readCostMs) {
    format.image.Set(kPixelBgra32, 8, 8);
    format.frameRate = fps;
    length = TimeOf(count);
  }
  int64_t TimeOf(int i) const { return std::llround(i * 1000.0 / fps_); }
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t) override {
    virtualNs += static_cast<int64_t>(cost_) * 1000000;
    if (failReads || sink.IsCancelled() || next_ >= count_) return false;
    frame.Prepare(format.image, TimeOf(next_), true);
    frame.buffer.EnsureCpuMemory();
    frame.buffer.GetBits()[0] = static_cast<uint8_t>(next_);
    frame.time = TimeOf(next_++);
    return true;
  }
  bool Seek(int64_t t) override {
    std::lock_guard<std::mutex> guard(lock);
    seeks.push_back(t);
    int i = static_cast<int>(std::floor(std::max<int64_t>(t, 0) * fps_ / 1000.0));
    while (i > 0 && TimeOf(i) > t) --i;
    next_ = std::min(i, count_);
    return true;
  }
  std::vector<int64_t> Seeks() {
    std::lock_guard<std::mutex> guard(lock);
    return seeks;
  }
  // Set by the test while the player thread may be reading.
  std::atomic<bool> failReads{false};

 private:
  double fps_;
  int count_;
  int cost_;
  int next_ = 0;
  std::mutex lock;
  std::vector<int64_t> seeks;
};

// A source whose reads wait until the caller's progress is cancelled.
class BlockedSource : public LFrameSource {
 public:
  BlockedSource() {
    format.image.Set(kPixelBgra32, 8, 8);
    length = 1000;
  }
  bool ReadFrame(LProgressSink& sink, LVideoFrame&, uint32_t) override {
    blocked = true;
    while (sink.WaitMs(10) != LWaitResult::kCancelled) {}
    sawCancel = true;
    return false;
  }
  bool Seek(int64_t) override { return true; }
  std::atomic<bool> blocked{false};
  std::atomic<bool> sawCancel{false};
};

class FactorySource : public LRenderSource {
 public:
  using VideoFactory = std::function<LFrameSourcePtr()>;
  using AudioFactory = std::function<LAudioSourceRef()>;
  FactorySource(VideoFactory video, AudioFactory audio = nullptr, LHandle handle = 7)
      : video_(std::move(video)), audio_(std::move(audio)), handle_(handle) {}
  LFrameSourcePtr GetVideoFrame(const LVideoFormat&) override { return video_(); }
  LAudioSourceRef GetAudio(LProgressSink& p) override {
    return audio_ ? audio_() : LRenderSource::GetAudio(p);
  }
  LRenderSource* Clone() const override { return new FactorySource(video_, audio_, handle_); }
  LHandle GetClipHandle() const override { return handle_; }

 private:
  VideoFactory video_;
  AudioFactory audio_;
  LHandle handle_;
};

struct Shown {
  int64_t time;
  uint8_t first;  // the frame's first byte
  uint8_t alpha;
};

class RecordingDisplay : public LFrameSink {
 public:
  RecordingDisplay() { format.image.Set(kPixelBgra32, 8, 8); }
  bool PutFrame(const LVideoFrame& frame) override {
    std::lock_guard<std::mutex> guard(lock);
    const uint8_t* bits = frame.IsValid() ? const_cast<LVideoFrame&>(frame).buffer.GetBits() : nullptr;
    shown.push_back({frame.time, bits ? bits[0] : uint8_t(0), bits ? bits[3] : uint8_t(0)});
    return !refuse;
  }
  std::vector<Shown> Take() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<Shown> out;
    out.swap(shown);
    return out;
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return shown.size();
  }
  std::atomic<bool> refuse{false};

 private:
  std::mutex lock;
  std::vector<Shown> shown;
};

struct Notice {
  uint32_t code;
  int64_t value;
};

class NoticeRecorder : public LPreviewPlayerListener {
 public:
  void OnPosition(int64_t ms) override { notices.push_back({kPlayerNoticePosition, ms}); }
  void OnDisplayFailed() override { notices.push_back({kPlayerNoticeDisplayFailed, 0}); }
  void OnPlayStarted() override { notices.push_back({kPlayerNoticePlayStarted, 0}); }
  void OnStopped(int64_t ms) override { notices.push_back({kPlayerNoticeStopped, ms}); }
  void OnDuration(int64_t ms) override { notices.push_back({kPlayerNoticeDuration, ms}); }
  void OnCatchingUp(bool on) override { notices.push_back({kPlayerNoticeCatchingUp, on ? 1 : 0}); }
  void OnEndPassed(int64_t start) override { notices.push_back({kPlayerNoticeEndPassed, start}); }
  size_t Count(uint32_t code) const {
    size_t n = 0;
    for (const Notice& x : notices) n += x.code == code;
    return n;
  }
  std::vector<Notice> notices;
};
