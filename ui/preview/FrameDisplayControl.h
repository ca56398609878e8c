// LFrameDisplayControl: shows the newest frame playback threads handed to
// it, fitted into the window with its shape kept and black bars around it.
// Producers store frames as pending under the receiver's lock and ask for a
// repaint; only the interface thread swaps the pending frame in and paints,
// through a GPU presenter when one is usable, else from a scaled copy kept
// until the frame or the window size changes.
#pragma once

#include <cstdint>
#include <memory>

#include "frame/FrameMailbox.h"
#include "frame/ImageBuffer.h"
#include "ui/control/Control.h"

struct LVideoFormat;
class LFrameSinkRef;
class LFramePresenter;

class LFrameDisplayControl : public LGdiplusControl {
 public:
  LFrameDisplayControl();
  ~LFrameDisplayControl() override;

  void Attach(LWindow* ownerWindow, int32_t itemId) override;
  void Paint(LDrawContext& context) override;
  void OnSize() override;

  // Any thread: the frame becomes the pending one (an older pending frame
  // is dropped) and a repaint is requested.
  void DeliverFrame(LImageBuffer& frame);
  // The sink a player writes into; frames land in DeliverFrame's path.
  LFrameSinkRef CreateFrameSink(const LVideoFormat& format);
  // Drops the shown and the pending frame.
  void ClearFrames();
  // Interface thread: swaps a pending frame in; true when there was one.
  bool TakePendingFrame();

  // The GPU path; null keeps every paint on the CPU path. Owned.
  void SetPresenter(std::unique_ptr<LFramePresenter> presenter);

  virtual bool PresentFrame(const LImageBuffer& frame, const LRect& destination);
  // target = frame scaled to width x height in the frame's format; nothing
  // when either size is 0 or less.
  virtual void ScaleFrame(LImageBuffer& target, const LImageBuffer& frame, int32_t width, int32_t height);
  // Derived displays draw overlays and return true.
  virtual bool DrawOverlays(LDrawContext& context) { return (void)context, false; }
  virtual void DrawBackground(LDrawContext& context);
  // Black in the bands between clip and the picture, inside the client area.
  virtual void DrawBorders(LDrawContext& context, const LRect& picture, const LRect& clip);

  const LImageBuffer& ShownFrame() const { return shown_; }
  const LImageBuffer& ScaledCopy() const { return scaled_; }
  const LRect& DisplayRect() const { return displayRect_; }
  bool IsAttached() const { return attached_; }
  // Paints that took the CPU path (a presenter that failed falls back).
  uint64_t CpuPaints() const { return cpuPaints_; }
  uint64_t Rescales() const { return rescales_; }

 protected:
  class LReceiver : public LFrameMailbox {
   public:
    explicit LReceiver(LFrameDisplayControl* c) : control(c) {}
    void OnQueuedNotify() override;
    LFrameDisplayControl* control;
  };
  LReceiver receiver_{this};
  LImageBuffer shown_;
  LImageBuffer scaled_;
  std::unique_ptr<LFramePresenter> presenter_;
  LRect displayRect_;
  bool attached_ = false;
  bool rescale_ = true;

 private:
  void PaintFrame(LDrawContext& context);
  uint64_t cpuPaints_ = 0;
  uint64_t rescales_ = 0;
};
