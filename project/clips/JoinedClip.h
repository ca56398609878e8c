// LJoinedClip: a joined video (clip type 14): member clips played one
// after another with at most one transition used at every junction; its
// record, and the time line of its segments.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "project/HandleList.h"
#include "project/clips/Clip.h"

class LTransition;

// One piece of a joined video's time line: a member played from offset
// into its own played time, or the transition between two members.
struct LJoinedSegment {
  int64_t start = 0;
  int64_t length = 0;
  int64_t offset = 0;
  uint64_t member = 0;  // the member, or for a transition the one before it
  bool isTransition = false;
};

// The segments of members (their in and out points) in time order: with a
// transition of duration D and part B after the cut, the first member
// plays out - in - D, middle ones out - in - D - B from B, the last
// out - in - B from B, with a segment of D between neighbours.
void LayoutJoinedSegments(const LClip* const* members, uint64_t count, const LTransition* transition,
                          LArray<LJoinedSegment>& segments);

class LJoinedClip : public LClip {
 public:
  LJoinedClip() : LClip(kClipJoinedVideo) {}
  LJoinedClip(const LJoinedClip& other);
  ~LJoinedClip() override;

  LClip* Clone() const override;
  // True when a (or b, when not 0) is a member.
  bool RefersToClip(const LProject* project, LHandle a, LHandle b) const override;
  bool IsAudioReady(const LProject* project) const override { return HaveAllAudioCaches(project); }
  LFrameSourcePtr CreateSourceNode(LProject* project, const LRenderOutput& output,
                                   const LRenderSettings& settings) override;
  LAudioSourceRef CreateAudioSource(LProject* project) override;
  void SetAudioInfo(const LAudioInfo& info) override { audioInfo = info; }
  // Full mode: "hc", a key per member ("h0" ... "h9", "ha", ...) and the
  // transition. Nothing of its own in description mode.
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  void ReadParams(const LParamMap& map) override;

  // Takes the members; the length grows by their out - in less the
  // transition at each junction, and the out point follows it.
  void SetMembers(const LProject* project, LHandleArray& handles);
  // Whether every member's linked sound has its audio cache files.
  bool HaveAllAudioCaches(const LProject* project) const;

  LHandleArray members;
  LTransition* transition = nullptr;  // owned, or none
};
