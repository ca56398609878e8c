// LVideoWindow: a child control that is also a frame sink, for capture
// previews. Frames handed to the sink from any thread are converted into
// one CPU surface per screen the window lies on; a paint stretches each
// surface's share of the picture (fitted with the frame's aspect, centred)
// into the window's back buffer, fills the bands around it with the
// background colour and puts the buffer on the window. The parent hears of
// it through numbered events (WM_APP + 200 + code).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "frame/FrameSink.h"
#include "frame/ImageBuffer.h"
#include "platform/Monitors.h"
#include "ui/control/Control.h"

// Event indices.
inline constexpr int32_t kVideoEventLeftDown = 0;
inline constexpr int32_t kVideoEventLeftUp = 1;
inline constexpr int32_t kVideoEventRightDown = 2;
inline constexpr int32_t kVideoEventRightUp = 3;
inline constexpr int32_t kVideoEventDoubleClick = 4;
inline constexpr int32_t kVideoEventMove = 5;
inline constexpr int32_t kVideoEventHover = 9;
inline constexpr int32_t kVideoEventCursor = 10;
inline constexpr int32_t kVideoEventNeedFrame = 11;
inline constexpr int32_t kVideoEventBlitFailed = 12;
inline constexpr int32_t kVideoEventPainted = 14;
inline constexpr int32_t kVideoEventUploaded = 15;

// One screen's surface: the frame as last uploaded for that screen.
struct LVideoWindowScreen {
  LVideoWindowScreen* next = nullptr;
  PlatformMonitor monitor = 0;
  LMonitorInfo info;
  LImageBuffer surface;
  int32_t pixelFormat = 0;
  bool hasContent = false;
  uint64_t displayGeneration = 0;  // the display mode it was made for
};

// Frees every record of the list and empties it.
void ReleaseRendererList(LVideoWindowScreen** head);

// Tells every video window that the display mode changed: the next frame
// makes their surfaces again.
void NotifyVideoWindowsDisplayChanged();

class LVideoWindow : public LControl {
 public:
  // colour: red, green, blue; codes: 16 event codes (-1: none).
  LVideoWindow(uint8_t red, uint8_t green, uint8_t blue, const int32_t codes[16]);
  ~LVideoWindow() override;

  // Shows a frame (any thread); true unless the control is gone.
  bool Put(const LVideoFrame& frame);
  int64_t WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) override;
  void Paint(LDrawContext& context) override { (void)context; }
  void OnPaint() override;
  // What a paint does, from the paint handler or a test.
  void PaintNow();

  void OnLButtonDown(int32_t x, int32_t y) override { SendEvent(kVideoEventLeftDown, x, y); }
  void OnLButtonUp(int32_t x, int32_t y) override { SendEvent(kVideoEventLeftUp, x, y); }
  void OnRButtonDown(int32_t x, int32_t y) override { SendEvent(kVideoEventRightDown, x, y); }
  void OnRButtonUp(int32_t x, int32_t y) override { SendEvent(kVideoEventRightUp, x, y); }
  void OnLButtonDblClk(int32_t x, int32_t y) override { SendEvent(kVideoEventDoubleClick, x, y); }
  void OnMouseMove(int32_t x, int32_t y) override { SendEvent(kVideoEventMove, x, y); }
  void OnMouseHover(int32_t x, int32_t y) override { SendEvent(kVideoEventHover, x, y); }
  void OnSize() override;
  // Reads the client area's place on the screen (interface thread).
  void UpdatePlacement();

  // The picture of a frame in the client area (centred), from the last frame.
  LRect PictureRect();
  // Builds the screens for the surface size and format (under the lock).
  void BuildScreens(int32_t surfaceWidth, int32_t surfaceHeight, int32_t pixelFormat);

  uint32_t background;  // 0xFFRRGGBB
  int32_t eventCodes[16];
  int32_t controlId = 0;
  LVideoFormat sourceFormat;
  int64_t lastFrameTime = 0;
  int32_t frameWidth = 0, frameHeight = 0;     // of the last frame
  int32_t pictureWidth = 0, pictureHeight = 0;  // its fitted size
  LVideoWindowScreen* screens = nullptr;
  // The client area on the screen as the interface thread last saw it:
  // frames from other threads place themselves by it (window geometry is
  // the owning thread's to read).
  LRect placed;
  std::mutex lock;
  LFrameSink* sink = nullptr;  // the embedded sink, counted by its handles

 private:
  void SendEvent(int32_t index, int32_t x, int32_t y);
  void PostEvent(int32_t index, uint64_t wparam);
  bool Upload(LVideoWindowScreen& screen, const LImageBuffer& frame);
  std::unique_ptr<uint32_t[]> back_;
  int32_t backWidth_ = 0, backHeight_ = 0;
  LImageBuffer bgra_;
};

// The lighter twin for controls that draw for themselves (the media bins'
// display): the control bound to the dialog item and one record per screen,
// without surfaces, with the window's rectangle on the screen.
struct LAttachedScreens {
  LAttachedScreens() = default;
  ~LAttachedScreens() { ReleaseRendererList(&screens); }
  LAttachedScreens(const LAttachedScreens&) = delete;
  LAttachedScreens& operator=(const LAttachedScreens&) = delete;
  LVideoWindowScreen* screens = nullptr;
  LRect windowRect;
};
// False when the item does not exist.
bool AttachVideoWindowScreens(LControl& control, LWindow* parent, int32_t itemId, LAttachedScreens& attached);
// Reads the window's rectangle again and invalidates the window.
void RefreshAttachedScreens(LControl& control, LAttachedScreens& attached);

// Makes the video window on the parent's dialog item and returns its sink.
// The window deletes itself when its window is destroyed; the sink then
// drops frames.
LFrameSinkRef CreateVideoWindow(LWindow* parent, int32_t controlId, const LVideoFormat& sourceFormat, uint8_t red,
                                uint8_t green, uint8_t blue, const int32_t codes[16], LVideoWindow** window = nullptr);
