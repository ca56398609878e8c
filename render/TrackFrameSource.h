// LTrackFrameSource: one video track of a sequence as a single frame source
// on the sequence time line. The track is cut into spans of clips, gaps and
// transitions; a span's source is built when playback reaches it, and a clip
// is fitted to the track size by the resize mode.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/FrameSource.h"
#include "render/RenderHooks.h"

class LProject;
class LTrack;
class LTrackClip;
class LTransition;

struct LTrackSourceOptions {
  bool preview = false;       // clips through their cached render, sizes fitted to the preview box
  bool useVideoCache = false;  // transition spans through the video cache
  int32_t view = 0;
  bool keepStereoPair = false;
  int32_t resizeMode = kResizeLetterbox;
  double blurPaddingStrength = 5.0;  // the background's blur, percent of the smaller side
  bool highQualityScaling = false;
  bool notFirstLayer = false;
  bool renderHint = false;
  // The length of the sequence holding the track when the caller knows it
  // (a sequence render's private copy); 0 looks it up in the project.
  int64_t sequenceLength = 0;
};

enum : uint32_t { kSpanGap = 0, kSpanClip = 1, kSpanTransition = 2 };

struct LTrackSpan {
  int64_t start = 0;
  int64_t end = 0;  // exclusive
  LFrameSourcePtr source;  // clip spans in span-local time, transitions in transition time
  LTrackSpan* nextSpan = nullptr;
  LTrackSpan* previousSpan = nullptr;
  int64_t sortKey = 0;
  uint32_t kind = kSpanGap;
  LTrackClip* clip = nullptr;          // kind 1
  LTransition* transition = nullptr;   // kind 2
  int64_t leadIn = 0, leadOut = 0;     // clip spans
  LTrackClip* clipA = nullptr;         // transition spans
  LTrackClip* clipB = nullptr;
};

class LTrackFrameSource : public LFrameSource {
 public:
  // Borrows the project, which must outlive the source.
  LTrackFrameSource(LTrack& track, LProject* project, const LVideoFormat& format, const LTrackSourceOptions& options);
  // Takes the project and destroys it with the source.
  LTrackFrameSource(LTrack& track, std::unique_ptr<LProject> owned, const LVideoFormat& format,
                    const LTrackSourceOptions& options);
  ~LTrackFrameSource() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override { return SeekToTime(timeMs, 0, 0); }
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override {
    return SeekToTime(timeMs, beforeMs, afterMs);
  }
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  const std::vector<std::unique_ptr<LTrackSpan>>& Spans() const { return spans_; }
  LTrackSpan* CurrentSpan() const { return current_; }

  // A clip's render fitted to the track by the resize mode.
  LFrameSourcePtr BuildClipSource(LTrackClip& clip);

 private:
  void BuildSpans();
  bool BuildSpanSource(LTrackSpan& span);
  bool SeekToTime(int64_t time, int64_t before, int64_t after);
  bool AdvanceSpan();
  // The span's next frame, its time on the sequence time line (not yet
  // held to the span's start).
  bool ReadSpanFrame(LProgressSink& sink, LTrackSpan& span, LVideoFrame& frame, uint32_t waitMs);
  int64_t LeadOf(const LTrackSpan& span) const;
  void ReleaseAround(LTrackSpan* span);

  std::unique_ptr<LProject> owned_;
  LTrack& track_;
  LProject* project_;
  LTrackSourceOptions options_;
  std::vector<std::unique_ptr<LTrackSpan>> spans_;  // final order
  LTrackSpan* current_ = nullptr;
  bool gapDelivered_ = false;
};

// Copies the project, finds the track with the same handle among the
// sequences of the copy, and renders it from the copy; the shared null
// source when the track is not found.
LFrameSourcePtr CreateTrackFrameSourceFromCopy(const LTrack& track, const LProject& project,
                                               const LVideoFormat& format, const LTrackSourceOptions& options);

// The track options of a track rendered around a previewed clip.
LTrackSourceOptions PreviewTrackOptions();
