// LPreviewDisplay: the window that shows a preview player's frames: a
// background colour, a 360-degree view mode, the full-screen and grid
// buttons in the top-right corner, a centre overlay that fades while the
// mouse rests, a clickable notice while a preview is built, and the mouse
// forwarded to the parent as numbered events (WM_APP + 200 + code).
#pragma once

#include <cstdint>

#include "ui/preview/GpuImageControl.h"
#include "ui/preview/PreviewDisplayButtons.h"

struct L360ViewRenderer;

// Indices of the event codes.
inline constexpr int32_t kDisplayEventLeftDown = 0;
inline constexpr int32_t kDisplayEventLeftClick = 1;
inline constexpr int32_t kDisplayEventRightDown = 2;
inline constexpr int32_t kDisplayEventRightUp = 3;
inline constexpr int32_t kDisplayEventDoubleClick = 4;
inline constexpr int32_t kDisplayEventMove = 5;
inline constexpr int32_t kDisplayEventEnter = 7;
inline constexpr int32_t kDisplayEventLeave = 8;
inline constexpr int32_t kDisplayEventDragStarted = 13;
inline constexpr uint32_t kControlEventBase = 0x8000 + 200;  // WM_APP + 200
// The knowledge-base article the notice opens.
inline constexpr int32_t kPreviewNoticeArticle = 1852;

inline constexpr uint64_t kDisplayAnimationTimer = 1;
inline constexpr uint64_t kDisplayMoveTimer = 2;

class LPreviewDisplay : public LGpuImageControl, private LPreviewDisplayButtonsOwner {
 public:
  // colour: 0x00BBGGRR. fullscreenButton: whether the full-screen button shows.
  LPreviewDisplay(uint32_t backgroundColour, bool fadeEnabled, bool fullscreenButton);
  ~LPreviewDisplay() override;

  void Attach(LWindow* ownerWindow, int32_t itemId) override;
  // Starts the 50 ms animation timer.
  void StartAnimation();
  void SetSuppressInvalidate(bool suppress);
  // Stops the timer, disables the control, destroys its window and drops
  // the 360 view's state (the owner's window is going away).
  void Release();

  int64_t WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnRButtonUp(int32_t x, int32_t y) override;
  void OnRButtonDown(int32_t x, int32_t y) override;
  void OnLButtonDblClk(int32_t x, int32_t y) override;
  void OnSize() override;

  void DrawFrame(LImageBuffer& frame, const LRect& destination) override;
  bool ScaleFrame(const LImageBuffer& frame, LImageBuffer& target, int32_t w, int32_t h) override;
  bool NeedsOverlay() override;
  void DrawOverlay(LDrawingSurface& surface) override;
  uint32_t Background() const override { return background; }

  // The move processing the 30 ms timer runs, and one animation tick.
  void ProcessMove(int32_t x, int32_t y);
  void AnimationTick();
  // The centre square the overlay is drawn in.
  LRect CentreRect() const;
  // Lays the corner buttons out for the current size.
  void LayoutButtons();

  uint32_t background;
  int32_t eventCodes[16];
  bool mode360 = false;
  int32_t yaw = 0, pitch = 0, fieldOfView = 90;

  LPreviewDisplayButtons buttons;

  // Mouse state.
  bool leftPressed = false, rightPressed = false, dragNotified = false;
  int32_t lastX = -1, lastY = -1;
  bool moveTimerPending = false;

  // Notice.
  bool noticeVisible = false, noticeHover = false, noticePressed = false;
  LRect noticeRect;

  // Fade.
  bool fadeEnabled;
  bool forced = false, mouseInside = false, shown = false, fading = false, hidden = false;
  uint64_t lastMoveMs = 0, fadeStartMs = 0;
  float fadeProgress = 0;
  bool suppressInvalidate = false;
  int32_t timerInterval = 50;

  // The millisecond clock of the fade (tests step it).
  uint64_t (*now)() = nullptr;
  // The button state of the mouse (tests stand in for the hardware).
  bool (*buttonDown)(bool left) = nullptr;

 private:
  void InvalidateButton(const LRect& rect) override;
  void SendEvent(int32_t index, int32_t x, int32_t y);
  void InvalidateCentre();
  void InvalidateAll();
  uint64_t Now() const;
  L360ViewRenderer* view_ = nullptr;
};

// The destructor's work, for owners that keep the display as a member.
void DestroyPreviewDisplay(LPreviewDisplay* display);
