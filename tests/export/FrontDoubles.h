// Generated sources and recording sinks for the export front's tests: frames
// and audio of known times, and sinks that log what reached them in order.
#pragma once

#include <string>
#include <vector>

#include "base/media/AudioSink.h"
#include "base/media/AudioSource.h"
#include "base/threads/ProgressSink.h"
#include "frame/FrameSink.h"
#include "frame/FrameSource.h"

// One shared log of what reached the sinks: "a<frames>" and "v<ms>".
using LEventLog = std::vector<std::string>;

// count frames of a BGRA32 picture; times from the list when given, else
// i * 1000 / rate. lengthMs: the length the source reports.
class LTestFrameSource : public LFrameSource {
 public:
  LTestFrameSource(int32_t width, int32_t height, double rate, int32_t count, int64_t lengthMs,
                   int32_t pixelFormat = kPixelBgra32)
      : rate_(rate), count_(count) {
    format.image.Set(pixelFormat, width, height);
    format.frameRate = rate;
    length = lengthMs;
  }
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    ++reads;
    if (sink.IsCancelled() || next_ >= count_) return false;
    int64_t time = next_ < static_cast<int32_t>(times.size()) ? times[static_cast<size_t>(next_)]
                                                           : static_cast<int64_t>(next_ * 1000 / rate_);
    frame.Prepare(format.image, time, true);
    uint8_t grey[4] = {static_cast<uint8_t>(next_ * 7), 80, 160, 255};
    frame.buffer.FillColor(grey);
    ++next_;
    return true;
  }
  bool Seek(int64_t timeMs) override { return true; }

  std::vector<int64_t> times;
  int32_t reads = 0;

 private:
  double rate_;
  int32_t count_;
  int32_t next_ = 0;
};

// A tone of known length (frames); live: the length grows only as far as
// `available`, so a live stream that stops delivering can be made.
class LTestAudioSource : public LAudioSource {
 public:
  LTestAudioSource(int32_t rate, uint8_t channelCount, int64_t frames, float value = 0.25f)
      : length_(frames), value_(value) {
    sampleRate = rate;
    channels = channelCount;
    peakBound = value;
  }
  void Read(float* buffer, int64_t frames) override {
    for (int64_t i = 0; i < frames * channels; ++i) buffer[i] = value_;
    position_ += frames;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return length_; }
  bool IsLive() override { return live; }

  bool live = false;

 private:
  int64_t position_ = 0;
  int64_t length_;
  float value_;
};

class LLogAudioSink : public LAudioSink {
 public:
  LLogAudioSink(LEventLog* log, int32_t rate, uint8_t channelCount) : log_(log) {
    sampleRate = rate;
    channels = channelCount;
  }
  void Write(const float* buffer, int64_t frames) override {
    if (log_) log_->push_back("a" + std::to_string(frames));
    framesWritten += frames;
    if (frames > 0) last = buffer[frames * channels - 1];
  }
  float last = 0.0f;

 private:
  LEventLog* log_;
};

class LLogFrameSink : public LFrameSink {
 public:
  LLogFrameSink(LEventLog* log, int32_t width, int32_t height, int32_t pixelFormat = kPixelBgra32) : log_(log) {
    format.image.Set(pixelFormat, width, height);
  }
  bool PutFrame(const LVideoFrame& frame) override {
    if (refuseAfter >= 0 && static_cast<int32_t>(times.size()) >= refuseAfter) return false;
    if (log_) log_->push_back("v" + std::to_string(frame.time));
    times.push_back(frame.time);
    formats.push_back(frame.buffer.format);
    writtenTime = frame.time;
    return true;
  }
  std::vector<int64_t> times;
  std::vector<int32_t> formats;
  int32_t refuseAfter = -1;

 private:
  LEventLog* log_;
};

// Waits return at once; cancel comes after `cancelAfter` questions (-1 never).
class LTestProgress : public LProgressSink {
 public:
  bool IsCancelled() override {
    if (cancelled) return true;
    if (cancelAfter >= 0 && ++asked > cancelAfter) cancelled = true;
    return cancelled;
  }
  LWaitResult WaitMs(uint32_t ms) override {
    ++waits;
    return IsCancelled() ? LWaitResult::kCancelled : LWaitResult::kSignalled;
  }
  LWaitResult WaitForHandle(LWaitHandle, uint32_t) override { return LWaitResult::kTimedOut; }
  LWaitResult WaitForHandles(LHandleSet*, uint32_t) override { return LWaitResult::kTimedOut; }
  void SetText(const char16_t* text, int32_t line) override {
    if (line == 0) status = text;
  }
  void SetProgress(double fraction) override { progress.push_back(fraction); }
  void SetIndeterminate() override { ++indeterminate; }
  void ShowError(const char16_t* text) override { errors.push_back(text); }

  bool cancelled = false;
  int32_t cancelAfter = -1;
  int32_t asked = 0;
  int32_t waits = 0;
  int32_t indeterminate = 0;
  std::u16string status;
  std::vector<double> progress;
  std::vector<std::u16string> errors;
};
