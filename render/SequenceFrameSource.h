// LSequenceFrameSource: a whole sequence rendered one frame at a time, for
// preview and export, from private copies of the sequence and the project,
// so the UI thread may go on editing. The time line is cut into segments
// (one without multicam; views and their transitions with it); only the
// current segment holds a built source.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/FrameSource.h"
#include "render/SequenceSegment.h"

class LProject;
class LSequence;
class LTrack;

class LSequenceFrameSource : public LFrameSource {
 public:
  // Never fails outright: an empty sequence gives a null source (kind 1).
  LSequenceFrameSource(const LSequence& sequence, const LProject& project, const LVideoFormat& wanted,
                       const LSequenceSourceOptions& options);
  ~LSequenceFrameSource() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override { return SeekToTime(timeMs, 0, 0); }
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override {
    return SeekToTime(timeMs, beforeMs, afterMs);
  }
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  // 0: no read-ahead room, 1: room for the render, 2: room for read-ahead
  // on every track.
  int CheckMemoryBudget(const LVideoFormat& output) const;
  // Replaces the segment plan.
  void PlanSegments(bool readAhead, const LFrameSourcePtr& baseLayer);

  const std::vector<std::unique_ptr<LSequenceSegment>>& Segments() const { return segments_; }
  LSequenceSegment* CurrentSegment() const { return current_; }
  const std::vector<LTrack*>& VideoTracks() const { return videoTracks_; }
  const LSequence& SequenceCopy() const { return *sequence_; }
  LProject& ProjectCopy() const { return *project_; }

 private:
  bool SeekToTime(int64_t time, int64_t before, int64_t after);
  bool BuildSegment(LSequenceSegment& segment);

  std::unique_ptr<LSequence> sequence_;
  std::unique_ptr<LProject> project_;
  LVideoFormat output_;
  std::vector<std::unique_ptr<LSequenceSegment>> segments_;
  LSequenceSegment* current_ = nullptr;
  std::vector<LTrack*> videoTracks_;
  LSequenceSourceOptions options_;
  LVideoFrame conformScratch_;  // the segment's frame while it is made into the stated one
};

// Whether a clip on a video track, here or in a sequence nested at any
// depth, carries a filter plug-in effect (types 500 to 999), which cannot
// run on read-ahead threads.
bool SequenceUsesPluginFilters(const LSequence& sequence, const LProject& project);
