// LGpuImageControl: a control that shows the latest frame another thread
// handed to its frame sink. Frames are swapped into a mailbox under its
// lock; a repaint draws the pending frame through the window display into
// the back buffer (fitted with its aspect, centred, over the background)
// and puts it on the window. After Release no frame is drawn again.
#pragma once

#include <cstdint>

#include "frame/FrameMailbox.h"
#include "frame/ImageBuffer.h"
#include "ui/control/Control.h"
#include "ui/preview/WindowDisplay.h"

struct LVideoFormat;
class LFrameSinkRef;
class LDrawingSurface;

class LGpuImageControl : public LControl {
 public:
  LGpuImageControl();
  ~LGpuImageControl() override;

  // Binds the control and its display to the dialog item.
  void Attach(LWindow* ownerWindow, int32_t itemId) override;
  // The sink a player writes into (any thread); frames land in this control.
  LFrameSinkRef CreateFrameSink(const LVideoFormat& format);
  // Stops taking frames and drops the one held and the display's buffer.
  void ReleaseFrames();

  void OnPaint() override;
  void Paint(LDrawContext& context) override { (void)context; }
  // Draws everything now (what a paint does).
  void Repaint();

  // The slots a derived display fills.
  virtual void DrawFrame(LImageBuffer& frame, const LRect& destination);
  // The CPU form of the picture at w x h into target; false when not drawn.
  virtual bool ScaleFrame(const LImageBuffer& frame, LImageBuffer& target, int32_t w, int32_t h);
  // The picture rectangle of a w x h frame in a W x H client area.
  virtual void FitRect(int32_t clientWidth, int32_t clientHeight, int32_t frameWidth, int32_t frameHeight);
  virtual bool NeedsOverlay() { return false; }
  // Drawing over the picture, on the back buffer.
  virtual void DrawOverlay(LDrawingSurface& surface) { (void)surface; }
  // The background before any frame (0x00BBGGRR: red in the low byte).
  virtual uint32_t Background() const { return 0; }

  // Frames delivered since attach (the mailbox's count) and repaints drawn.
  uint64_t FramesShown() const { return framesShown_; }

  LGpuWindowDisplay display;
  LRect picture;          // where the last frame went
  bool enabled = true;    // cleared by Release: nothing is drawn
  bool layoutChanged = true;

 protected:
  class LMailbox : public LFrameMailbox {
   public:
    explicit LMailbox(LGpuImageControl* c) : control(c) {}
    void OnQueuedNotify() override;
    LGpuImageControl* control;
  };
  LMailbox mailbox_{this};
  LImageBuffer scaled_;  // the CPU form's picture

 private:
  uint64_t framesShown_ = 0;
};
