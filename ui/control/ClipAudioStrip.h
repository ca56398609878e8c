// LClipAudioStrip: the thin overview of a previewed clip's whole audio under
// the preview's ruler: the waveform in the clip's classification colour
// (mirrored at negative speed), its volume envelope, the part the ruler
// shows bright and the rest dimmed, the playhead and the ruler's markers.
// A left drag seeks, a middle drag pans the ruler's window.
#pragma once

#include <cstdint>
#include <vector>

#include "base/media/AudioSource.h"
#include "platform/Window.h"
#include "ui/control/Control.h"

class LRulerView;

inline constexpr int32_t kStripMaxColumns = 8000;

class LStripListener {
 public:
  virtual ~LStripListener() = default;
  virtual void OnStripSeek(int64_t time) = 0;
  virtual void OnStripScroll(int64_t start, int64_t end) = 0;
};

struct LVolumePoint {
  int64_t time = 0;
  double gain = 1.0;
};

// What the strip draws of its clip; the preview panel fills it.
struct LStripClip {
  int64_t in = 0, out = 0, length = 0;
  double speed = 1.0;
  uint32_t colour = 0x62C04A;  // 0x00BBGGRR of the class colour
  std::vector<LVolumePoint> volume;
};

struct LStripSegment {
  int32_t x, y0, y1;
};

// Audio class colours as 0xRRGGBB: 1 voice, 2 music, 6 percussion, others.
uint32_t DefaultAudioClassColour(int32_t classCode);

class LClipAudioStrip : public LBufferedControl {
 public:
  explicit LClipAudioStrip(LRulerView* ruler) : ruler_(ruler) {}

  void SetClip(const LStripClip* clip, LAudioSourceRef audio);
  // Repaints the old and new 1-pixel playhead columns only.
  void OnCursorMoved();
  // ((width - 1) x time) / L rounded half away from zero; 0 when L <= 0.
  int32_t TimeToX(int64_t time) const;
  // The waveform's segments for the current peaks (at most 8000 columns,
  // then the centre line).
  std::vector<LStripSegment> WaveformSegments(int32_t w, int32_t h) const;
  // The envelope's polyline.
  std::vector<LStripSegment> EnvelopeLine(int32_t w, int32_t h) const;
  // Fills the peaks for [start, end) frames of the audio.
  void FillPeaks(int32_t w);

  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnMButtonDown(int32_t x, int32_t y) override;
  void OnMButtonUp(int32_t x, int32_t y) override;
  void Draw(LDrawContext& context) override;
  virtual bool PrimaryButtonDown() const { return true; }

  LStripListener* listener = nullptr;
  int32_t lastDragX = -1;
  int64_t offset = 0;
  bool dragging = false, panning = false, sourceRange = false;
  int32_t playheadX = -1, panStartX = 0;
  int64_t panStart = 0, panEnd = 0;
  uint8_t peaks[2 * kStripMaxColumns] = {};
  int32_t peakColumns = 0;
  LRect invalidated[2];

 private:
  LRulerView* ruler_;
  const LStripClip* clip_ = nullptr;
  LAudioSourceRef audio_;
};
