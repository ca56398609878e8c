// LWaveformPreview: the waveform of an audio stream one pixel column at a
// time, a centre line, a red play-position line and, while a worker
// computes the columns, "Generating Preview (n%)". The worker builds the
// peaks in memory of its own and hands the finished array over by a post,
// so the interface thread never reads an array being replaced. A click
// reports the clicked sample position to the owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/threads/QueuedSignal.h"
#include "ui/control/Control.h"

class LAudioSource;
class LProgressSink;

inline constexpr uint32_t kWaveformClickMessage = 0x80C9;
inline constexpr uint32_t kWaveformRefreshMs = 300;

class LWaveformPreview : public LBufferedControl {
 public:
  LWaveformPreview();
  ~LWaveformPreview() override;

  // Worker thread: computes the columns for the current size and posts them.
  // Stops at once when the sink reports cancel (the flag stays as it was).
  void GeneratePeaks(LAudioSource* source, LProgressSink& sink);
  // Interface thread: takes posted peaks; true when there were some.
  bool TakeDeliveredPeaks();

  void SetLength(int64_t frames);
  void SetPosition(int64_t frames);
  void OnLButtonDown(int32_t x, int32_t y) override;
  void Draw(LDrawContext& context) override;
  // The click's sample position as sent to the parent; -1 when none.
  virtual void SendClick(int64_t position);
  std::u16string OverlayText() const;

  std::atomic<bool> generating{false};
  bool showWaveform = true;
  std::atomic<int32_t> percentDone{0};
  double samplesPerPixel = 1.0;
  int64_t position = 0;
  std::vector<uint16_t> peaks;  // interface thread only
  std::u16string message;
  int64_t lastClick = -1;
  // Size the worker computes for; set by the interface thread before it starts.
  std::atomic<int32_t> columns{0};
  std::atomic<int32_t> halfHeight{0};

 private:
  class LReceiver : public LTQN {
   public:
    explicit LReceiver(LWaveformPreview* p) : preview(p) {}
    void OnQueuedNotify() override;
    LWaveformPreview* preview;
  };
  void PostRepaint();
  LReceiver receiver_{this};
  std::mutex lock_;
  std::vector<uint16_t> delivered_;
  bool hasDelivery_ = false;
  bool firstRepaint_ = true;
};
