// LClipThumbnailStrip: video thumbnails along the preview's ruler at
// regular times (with the clip's effects between its in and out points,
// without them outside), the unmarked range dimmed, the playhead and the
// markers. Missing thumbnails are requested from a background generator and
// appear on a later paint. Press, drag, a click reported after the
// double-click time, a double click and a middle-button pan.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/control/Control.h"

class LRulerView;
struct LImageBuffer;

inline constexpr uint64_t kThumbMoveTimer = 101;
inline constexpr uint64_t kThumbClickTimer = 102;
inline constexpr uint64_t kThumbRepaintTimer = 103;
inline constexpr uint32_t kThumbMoveMs = 30;
// Above this the step stops doubling: a damaged in point or length cannot
// make the passes walk for ever.
inline constexpr int64_t kThumbMaxStep = int64_t(1) << 52;

// The time tw + 5 ruler pixels cover, and the step: 10 below 11, else the
// first of 20, 40, 80, ... not below it (capped).
struct LThumbStep {
  double covered = 0;
  int64_t step = 10;
};
LThumbStep ThumbnailStep(int64_t visibleSpan, int32_t rulerWidth, int32_t thumbWidth);
// The first multiple of step at or after t (t <= 0 gives 0).
int64_t FirstMultipleAtOrAfter(int64_t t, int64_t step);

class LThumbStripListener {
 public:
  virtual ~LThumbStripListener() = default;
  virtual void OnThumbDrag(int32_t x) = 0;
  virtual void OnThumbScroll(int64_t start, int64_t end) = 0;
  virtual void OnThumbPress(int32_t x, int32_t y) = 0;
  virtual void OnThumbRelease(int32_t x, int32_t y) = 0;
  virtual void OnThumbDoubleClick(int32_t x) = 0;
  virtual void OnThumbClick() = 0;
};

// The thumbnail cache over the background thumbnail jobs: inner (with the
// clip's effects) and outer sets; a miss is queued with the times wanted.
class LThumbnailSource {
 public:
  virtual ~LThumbnailSource() = default;
  virtual const LImageBuffer* FindThumbnail(bool inner, int64_t time) = 0;
  virtual void RequestThumbnails(bool inner, int64_t step, const std::vector<int64_t>& times) = 0;
};

struct LStripThumbClip {
  int64_t in = 0, out = 0, length = 0;
};

// A cached thumbnail scaled smoothly into a 24-bit work image of tw x th;
// false when the work image cannot be made.
bool ScaleThumbnail(LImageBuffer& work, const LImageBuffer& thumbnail, int32_t tw, int32_t th);

// One placed thumbnail of a paint.
struct LThumbPlacement {
  int64_t time;
  int32_t x;
  bool inner;
};

class LClipThumbnailStrip : public LBufferedControl {
 public:
  LClipThumbnailStrip(LRulerView* ruler, LThumbnailSource* thumbnails) : ruler_(ruler), thumbnails_(thumbnails) {}

  void SetClip(const LStripThumbClip* clip) { clip_ = clip; }
  // The thumbnails a paint of the width x height handles within [paintLeft, paintRight].
  std::vector<LThumbPlacement> PlanThumbnails(int32_t w, int32_t h, int32_t paintLeft, int32_t paintRight) const;
  void Draw(LDrawContext& context) override;

  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnMButtonDown(int32_t x, int32_t y) override;
  void OnMButtonUp(int32_t x, int32_t y) override;
  void OnLButtonDblClk(int32_t x, int32_t y) override;
  void OnTimer(uint64_t id);
  // A coalesced move, processed when timer 101 fires.
  void ProcessMove(int32_t x);
  virtual void StartTimer(uint64_t id, uint32_t ms) { (void)id, (void)ms; }
  virtual void KillTimer(uint64_t id) { (void)id; }
  virtual uint32_t DoubleClickMs() const { return 500; }
  virtual int32_t PointerX() const { return lastDragX; }

  LThumbStripListener* listener = nullptr;
  int64_t markIn = 0, markOut = 0, offset = 0;
  int32_t lastDragX = -1, panStartX = -1, playheadX = -1;
  int64_t panStart = 0, panEnd = 0;
  bool dragging = false, panning = false, movePending = false, pressPending = false, clickDeferred = false;

 private:
  LRulerView* ruler_;
  LThumbnailSource* thumbnails_;
  const LStripThumbClip* clip_ = nullptr;
};
