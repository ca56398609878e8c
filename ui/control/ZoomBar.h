// LZoomBar: the zoom strip under a time ruler: a scroll bar over the
// timeline, "Show entire region", zoom out and in buttons that repeat while
// held, and a zoom slider; it keeps a primary ruler and an optional second
// one in step. The slider maps spans on a fourth-power curve so that the
// left end shows the whole length and the right end a span of 9.
#pragma once

#include <cstdint>

class LRulerView;

inline constexpr int32_t kZoomSliderMax = 0x7FFF;
inline constexpr int32_t kZoomScrollMax = 0xFFFF;
inline constexpr uint32_t kZoomRepeatMs = 75;
inline constexpr uint64_t kZoomOutTimer = 3000;
inline constexpr uint64_t kZoomInTimer = 3001;

// Command ids of the strip.
inline constexpr uint16_t kCmdShowEntireRegionAlt = 40;
inline constexpr uint16_t kCmdShowEntireRegion = 7002;
inline constexpr uint16_t kCmdZoomOut = 7003;
inline constexpr uint16_t kCmdZoomIn = 7005;
inline constexpr uint16_t kCmdZoomToSelection = 7007;
inline constexpr uint16_t kCmdZoomSlider = 7008;
inline constexpr uint16_t kCmdZoomScroll = 7009;
inline constexpr uint16_t kCmdZoomInPressed = 7010;
inline constexpr uint16_t kCmdZoomInReleased = 7011;
inline constexpr uint16_t kCmdZoomOutPressed = 7012;
inline constexpr uint16_t kCmdZoomOutReleased = 7013;
inline constexpr uint32_t kMsgZoomToSelectedClips = 0x90BE;

// Slider position for a span of a length; a length of 9 or less (where the
// curve has no range) gives the left end. Never NaN.
int32_t ZoomSliderFromSpan(int64_t span, int64_t length);
// Span for a slider position (0 for a length below 1), at most INT32_MAX.
int64_t ZoomSpanFromSlider(int32_t position, int64_t length);

struct LZoomScrollState {
  int32_t maximum = 0;
  int32_t page = 1;  // as given to the bar (page + 1 when enabled)
  int32_t position = 0;
};
LZoomScrollState ZoomScrollFromRange(int64_t start, int64_t span, int64_t length);

class LZoomBarListener {
 public:
  virtual ~LZoomBarListener() = default;
  virtual void OnZoomBarChanged(int32_t code) = 0;
};

struct LZoomBarEnables {
  bool entireRegion = false, selection = false, zoomOut = false, zoomIn = false, slider = false, scroll = false;
};

class LZoomBar {
 public:
  LZoomBar(LRulerView* ruler, LZoomBarListener* listener, LRulerView* secondRuler);
  virtual ~LZoomBar() = default;

  // The length "Show entire region" shows; the owning window supplies it.
  virtual int64_t GetFitLength() const = 0;
  // Timers and the window; the dialog host forwards them.
  virtual void StartTimer(uint64_t id, uint32_t ms) { (void)id, (void)ms; }
  virtual void KillTimer(uint64_t id) { (void)id; }
  virtual void SendToParent(uint32_t message) { (void)message; }

  void SyncFromRuler();
  void OnCommand(uint16_t command);
  void OnTimer(uint64_t id);
  void OnWheel(int32_t delta);
  // The slider and scroll positions as the controls hold them.
  void SetSliderPosition(int32_t p) { slider = p; }
  void SetScrollPosition(int32_t p) { scroll.position = p; }
  LZoomBarEnables UpdateControls();

  LRulerView* ruler;
  LZoomBarListener* listener;
  LRulerView* secondRuler;
  bool showSelectionZoom = false;
  bool repeatFired = false;
  int32_t slider = 0;
  LZoomScrollState scroll;
  LZoomBarEnables enables;

 private:
  void ApplySlider();
  void ApplyScroll();
  void ShowEntireRegion();
  void Zoom(bool in);
  void Tell();
};
