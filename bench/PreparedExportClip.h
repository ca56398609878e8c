// The export benchmarks' clip: moving I420 frames prepared once (so the
// picture maker is not measured) and a 1 kHz stereo tone, as sources for
// our exports and as raw files for the ffmpeg command they are compared with.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/media/AudioSource.h"
#include "frame/FrameSource.h"

#include "MovingPicture.h"

struct LPreparedExportClip {
  int32_t width;
  int32_t height;
  int32_t frames;
  double rate;
  int32_t sampleRate = 48000;

  int64_t SampleCount() const { return static_cast<int64_t>(frames / rate * sampleRate); }
  float Tone(int64_t i) const { return 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / sampleRate)); }
};

// The frames of the program's one clip, made on the first call.
inline const std::vector<LVideoFrame>& PreparedFrames(const LPreparedExportClip& clip) {
  static std::vector<LVideoFrame> frames = [&clip] {
    std::vector<LVideoFrame> v(clip.frames);
    for (int32_t i = 0; i < clip.frames; ++i)
      FillMovingPicture(&v[i], clip.width, clip.height, i, static_cast<int64_t>(std::llround(i * 1000 / clip.rate)));
    return v;
  }();
  return frames;
}

// The prepared frames in order, already in the writer's format.
class LPreparedFrames : public LFrameSource {
 public:
  explicit LPreparedFrames(const LPreparedExportClip& clip) : clip_(clip) {
    format.image = PreparedFrames(clip)[0].buffer;
    format.frameRate = clip.rate;
    length = static_cast<int64_t>(clip.frames * 1000 / clip.rate);
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    if (next_ >= clip_.frames) return false;
    return frame.CopyFrom(PreparedFrames(clip_)[next_++]);
  }
  bool Seek(int64_t) override { return true; }

 private:
  LPreparedExportClip clip_;
  int32_t next_ = 0;
};

class LToneSource : public LAudioSource {
 public:
  explicit LToneSource(const LPreparedExportClip& clip) : clip_(clip) {
    sampleRate = clip.sampleRate;
    channels = 2;
    peakBound = 0.5f;
  }
  void Read(float* buffer, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i) buffer[2 * i] = buffer[2 * i + 1] = clip_.Tone(position_ + i);
    position_ += frames;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return clip_.SampleCount(); }

 private:
  LPreparedExportClip clip_;
  int64_t position_ = 0;
};

// The same clip as raw yuv420p and f32le stereo files for ffmpeg's input.
inline void WritePreparedClipFiles(const LPreparedExportClip& clip, const std::string& video,
                                   const std::string& audio) {
  FILE* f = fopen(video.c_str(), "wb");
  for (const LVideoFrame& frame : PreparedFrames(clip)) {
    LImageBuffer& m = const_cast<LImageBuffer&>(frame.buffer);
    for (int32_t r = 0; r < clip.height; ++r) fwrite(m.GetBits() + r * m.stride0, 1, clip.width, f);
    for (int32_t r = 0; r < clip.height / 2; ++r) fwrite(m.GetPlane1Bits() + r * m.stride1, 1, clip.width / 2, f);
    for (int32_t r = 0; r < clip.height / 2; ++r) fwrite(m.GetPlane2Bits() + r * m.stride2, 1, clip.width / 2, f);
  }
  fclose(f);
  f = fopen(audio.c_str(), "wb");
  for (int64_t i = 0, n = clip.SampleCount(); i < n; ++i) {
    float pair[2] = {clip.Tone(i), clip.Tone(i)};
    fwrite(pair, sizeof pair, 1, f);
  }
  fclose(f);
}
