// LVolumeSlider: the player volume control of the status bar. A speaker
// button (child 101) whose drawing follows the level and a trackbar (child
// 100) whose 0..100 position maps linearly onto -48..0 dB. Every change the
// user makes is sent to the parent (or, once attached, the parent's parent)
// as WM_COMMAND with the control's id and the code 0x0300; the receiver
// reads the level with GetLevel. Levels are signed dB bytes, -127 silence.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "platform/gdi/Gdi.h"
#include "ui/control/Control.h"

inline constexpr int32_t kVolumeTrackbarId = 100;
inline constexpr int32_t kVolumeSpeakerId = 101;
inline constexpr uint16_t kVolumeChanged = 0x0300;
inline constexpr int8_t kVolumeSilence = -127;

class LVolumeSlider : public LControl {
 public:
  LVolumeSlider();
  ~LVolumeSlider() override;

  // Binds to item 1683 of the host (the status bar) and makes the children.
  void Attach(PlatformWindow host);
  // As an "LPC" item of a framework dialog.
  void Attach(LWindow* ownerWindow, int32_t itemId) override;
  // The tip "Volume" on the trackbar and on the control.
  void CreateTooltip();

  // The level, -127 while at the minimum.
  int8_t GetLevel() const;
  // Clamps to the range and moves the trackbar; no notification.
  void SetLevel(int32_t level);
  // The level of a trackbar position (0..100, outside limited).
  int8_t PositionToLevel(int32_t position) const;
  // The trackbar position of the stored level.
  int32_t LevelToPosition() const;
  // The speaker drawing's state from the trackbar: 0 muted .. 3 high.
  void UpdateSpeakerState();

  int64_t WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) override;
  void Paint(LDrawContext& context) override;
  void OnPaint() override;
  void OnSize() override;

  PlatformWindow host = 0;
  PlatformWindow speaker = 0;
  PlatformWindow trackbar = 0;
  PlatformWindow tooltip = 0;
  bool attached = false;
  bool dragging = false;
  int32_t speakerState = 3;
  int32_t speakerRepaints = 0;  // times the speaker was asked to repaint
  int32_t notifications = 0;    // changes reported to the parent
  int8_t volume = 0;
  int8_t maximum = 0;
  int8_t minimum = -48;
  int32_t range = 48;
  uint32_t background = 0x303030;

 private:
  void CreateChildren();
  void Notify();
  void OnScroll(uint16_t code, uint16_t thumb);
  void DrawSpeaker(PlatformDc dc, const LRect& rect) const;
  void DrawTrack(PlatformDc dc) const;
};
