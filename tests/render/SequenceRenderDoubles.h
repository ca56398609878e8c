// Doubles for the sequence render tests: a clip render hook that gives every
// clip a generated source (frames every 40 ms over the clip's played
// duration, every byte the clip's mark), recording the seeks each source
// gets, and a fixture with a real project and its current sequence.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "../project/ProjectDoubles.h"
#include "app/Settings.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "render/RenderHooks.h"

// Frames every stepMs from 0 up to the length, in one format, every byte
// of plane 0 set to mark; BGRA32 frames opaque unless alpha is given.
class MarkedSource : public LFrameSource {
 public:
  MarkedSource(const LVideoFormat& f, int64_t lengthMs, uint8_t mark, std::vector<int64_t>* seeks,
               int64_t stepMs = 40, int alpha = 255)
      : mark_(mark), alpha_(alpha), step_(stepMs), seeks_(seeks) {
    format = f;
    length = lengthMs;
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    if (next_ >= length) return false;
    frame.buffer.Allocate(format.image);
    frame.buffer.EnsureCpuMemory();
    frame.buffer.Clear();
    uint8_t* bits = frame.buffer.GetBits();
    const bool bgra = format.image.format == kPixelBgra32;
    for (int64_t y = 0; y < format.image.height; ++y)
      for (uint64_t x = 0; x < frame.buffer.rowBytes0; ++x)
        bits[y * frame.buffer.stride0 + x] = bgra && x % 4 == 3 ? static_cast<uint8_t>(alpha_) : mark_;
    frame.time = next_;
    frame.flags = 0;
    next_ += step_;
    return true;
  }
  bool Seek(int64_t t) override {
    if (seeks_) seeks_->push_back(t);
    next_ = std::max<int64_t>(0, t / step_ * step_);
    return true;
  }
  bool Query(uint32_t code, void* data, uint64_t) override {
    if (code == kQueryCanPeekTime) return true;
    if (code != kQueryNextFrameTime || !data) return false;
    static_cast<LFrameQuery*>(data)->nextTime = std::min(next_, length);
    return true;
  }

 private:
  uint8_t mark_;
  int alpha_;
  int64_t step_;
  int64_t next_ = 0;
  std::vector<int64_t>* seeks_;
};

class MarkedClipHook : public LClipRenderHook {
 public:
  LFrameSourcePtr RenderClip(LClip& clip, LProject*, const LVideoFormat& format, const LClipRenderOptions& options,
                             bool preview) override {
    ++renders;
    lastPreview = preview;
    lastOptions = options;
    LVideoFormat f = format;
    if (pixelFormat != kPixelNone) f.image.Set(pixelFormat, format.image.width, format.image.height);
    const auto found = marks.find(clip.GetHandle());
    const uint8_t mark = found == marks.end() ? 1 : found->second;
    const auto step = steps.find(clip.GetHandle());
    return LFrameSourcePtr(new MarkedSource(f, clip.GetOut() - clip.GetIn(), mark, &seeks[clip.GetHandle()],
                                            step == steps.end() ? 40 : step->second, alpha < 0 ? mark : alpha));
  }
  std::map<LHandle, uint8_t> marks;
  std::map<LHandle, std::vector<int64_t>> seeks;
  std::map<LHandle, int64_t> steps;  // frame spacing by clip, 40 ms unless set
  int32_t pixelFormat = kPixelNone;  // none: the requested format
  int alpha = 255;                   // of BGRA32 frames; -1: the mark
  int renders = 0;
  bool lastPreview = false;
  LClipRenderOptions lastOptions;
};

class SequenceRenderTest : public OpenProjectTest {
 protected:
  void SetUp() override {
    OpenProjectTest::SetUp();
    SetClipRenderHook(&hook);
    project = std::make_unique<LProject>();
    s = project->GetCurrentSequence();
  }
  void TearDown() override {
    SetClipRenderHook(nullptr);
    project.reset();
    OpenProjectTest::TearDown();
    RegisterSettingsStore();  // the other render tests use the real store
  }
  // A clip of a w x h video placed on the index-th video track; its mark
  // is the given byte.
  LHandle Clip(int64_t position, int64_t duration, uint8_t mark, int32_t w = 160, int32_t h = 90, int index = 0) {
    TestClip* v = AddMedia(*project, kClipVideo, u"v", duration);
    v->pictureWidth = w;
    v->pictureHeight = h;
    const LHandle c = Place(*project, *s, *v, kTrackVideo, position, index);
    hook.marks[c] = mark;
    s->UpdateLength(false);
    return c;
  }
  LTrack& VideoTrack(int index = 0) { return *s->FindTrack(TrackOf(*s, kTrackVideo, index)); }
  static LVideoFormat Format(int32_t w, int32_t h, int32_t pixelFormat = kPixelBgra32) {
    LVideoFormat f;
    f.image.Set(pixelFormat, w, h);
    f.frameRate = 25.0;
    return f;
  }
  // Reads every frame (waiting for read-ahead threads): its time, first
  // byte, size, pixel format and whether it is an unallocated gap frame.
  struct Got {
    int64_t time;
    int first;
    int32_t w, h;
    int32_t pixelFormat;
    bool lazy;
  };
  static std::vector<Got> ReadAll(LFrameSource& source, int limit = 100000) {
    std::vector<Got> out;
    LSilentProgressSink sink;
    LVideoFrame f;
    while (limit-- > 0 && source.ReadFrame(sink, f, 5000)) {
      const bool lazy = f.buffer.IsLazy();
      const int first = lazy ? 0 : f.buffer.GetBits()[0];
      out.push_back({f.time, first, f.buffer.width, f.buffer.height, f.buffer.format, lazy});
    }
    return out;
  }

  MarkedClipHook hook;
  std::unique_ptr<LProject> project;
  LSequence* s = nullptr;
};
