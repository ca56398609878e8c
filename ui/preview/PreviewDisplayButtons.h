// LPreviewDisplayButtons: the two small buttons in the preview display's
// top-right corner (full screen, grid lines) with hover highlight and one
// tracking tooltip shared by both.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/preview/TrackingToolTip.h"

class LDrawingSurface;

class LPreviewDisplayButtonsOwner {
 public:
  virtual ~LPreviewDisplayButtonsOwner() = default;
  virtual void InvalidateButton(const LRect& rect) = 0;
};

struct LPreviewDisplayButton {
  LRect rect;
  bool enabled = false;
  bool hover = false;
};

class LPreviewDisplayButtons {
 public:
  LPreviewDisplayButtons(LPreviewDisplayButtonsOwner* owner, bool fullscreenEnabled);
  ~LPreviewDisplayButtons();

  void SetFullscreen(bool fullscreen);
  void SetGridButtonEnabled(bool enabled);
  void HideTooltip();
  // size: the button's edge; gap between the two; tipDx, tipDy: the tip's
  // offset from the pointer (pixels of the owner).
  void Layout(int32_t clientWidth, int32_t size, int32_t gap);
  // The pointer at client (x, y); window is the control (for the screen point).
  void OnMouseMove(PlatformWindow window, int32_t x, int32_t y, int32_t tipDx, int32_t tipDy);
  void OnMouseLeave();
  void Draw(LDrawingSurface& surface);

  const char16_t* FullscreenTip() const { return fullscreen_ ? u"Exit Fullscreen" : u"View Fullscreen"; }
  bool IsFullscreen() const { return fullscreen_; }
  const LTrackingToolTip& Tooltip() const { return tooltip_; }

  LPreviewDisplayButton fullscreenButton;
  LPreviewDisplayButton gridButton;

 private:
  void SetRect(LPreviewDisplayButton& button, const LRect& rect);
  LPreviewDisplayButtonsOwner* owner_;
  LTrackingToolTip tooltip_;
  bool fullscreen_ = false;
  int32_t clientWidth_ = 0, size_ = 0, gap_ = 0;
};

inline constexpr const char16_t* kGridButtonTip = u"Toggle grid line visibility";
