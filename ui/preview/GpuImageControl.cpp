/*
 * Shows the mailbox's latest frame by drawing it into the window display's back buffer. A delivery
 * invalidates the window; Repaint then clears to the background, fits and draws the pending frame
 * under the mailbox lock, lets a derived class draw over it, and ends the draw. Attach hands the
 * display its window and so comes before any drawing; ReleaseFrames turns drawing off until the
 * next Attach.
 */
#include "ui/preview/GpuImageControl.h"

#include "frame/FrameSink.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFormat.h"
#include "platform/DrawingSurface.h"
#include "platform/WindowPaint.h"

LGpuImageControl::LGpuImageControl() = default;

LGpuImageControl::~LGpuImageControl() { mailbox_.enabled = false; }

void LGpuImageControl::LMailbox::OnQueuedNotify() {
  if (control->hwnd && control->enabled) PlatformInvalidateRect(control->hwnd, nullptr, false);
}

void LGpuImageControl::Attach(LWindow* ownerWindow, int32_t itemId) {
  display.Release();
  LControl::Attach(ownerWindow, itemId);
  display.window = hwnd;
  enabled = true;
  mailbox_.enabled = true;
  layoutChanged = true;
}

LFrameSinkRef LGpuImageControl::CreateFrameSink(const LVideoFormat& format) {
  return CreateFrameCallbackSinkRef(&mailbox_, format);
}

void LGpuImageControl::ReleaseFrames() {
  // The mailbox is turned off before the held frame is dropped; in the other order a producer
  // could put a new one in between.
  mailbox_.enabled = false;
  enabled = false;
  {
    std::lock_guard<std::mutex> hold(mailbox_.lock);
    mailbox_.pending.Reset();
    mailbox_.newFrame = false;
  }
  display.Release();
}

void LGpuImageControl::FitRect(int32_t W, int32_t H, int32_t w, int32_t h) {
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return;
  int32_t pw = W, ph = H;
  if (!(W == w && H == h)) {
    // Width of the picture at full client height. A 640 x 480 frame in 1000 x 500 gives f = 666,
    // which fits, so picture becomes {167, 0, 833, 500}.
    const int64_t f = static_cast<int64_t>(H) * w / h;
    if (W < f) {
      pw = W;
      ph = static_cast<int32_t>(static_cast<int64_t>(W) * h / w);
    } else {
      pw = static_cast<int32_t>(f);
      ph = H;
    }
  }
  picture = {(W - pw) / 2, (H - ph) / 2, (W + pw) / 2, (H + ph) / 2};
}

void LGpuImageControl::DrawFrame(LImageBuffer& frame, const LRect& destination) {
  const LRect whole{0, 0, frame.width, frame.height};
  if (display.DrawImage(frame, whole, destination)) return;
  // The display could not draw the frame itself, so a copy already at the picture's size is tried.
  if (ScaleFrame(frame, scaled_, destination.Width(), destination.Height()))
    display.DrawImage(scaled_, {0, 0, scaled_.width, scaled_.height}, destination);
}

bool LGpuImageControl::ScaleFrame(const LImageBuffer& frame, LImageBuffer& target, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0 || !frame.IsValid()) return false;
  frame.ScaleTo(target, w, h, false, 1);
  return target.IsValid();
}

void LGpuImageControl::OnPaint() {
  LPaintStruct paint;
  // Begin and end just validate the update region, or the system would keep sending paint
  // messages; the drawing follows outside them.
  if (PlatformBeginPaint(hwnd, &paint)) PlatformEndPaint(hwnd, &paint);
  Repaint();
}

void LGpuImageControl::Repaint() {
  // Released: nothing is drawn again, not even the background.
  if (!hwnd || !enabled || !display.BeginDraw()) return;
  const uint32_t bg = Background();
  const uint8_t colour[5] = {static_cast<uint8_t>(bg), static_cast<uint8_t>(bg >> 8), static_cast<uint8_t>(bg >> 16), 0,
                             255};
  display.Clear(colour);
  {
    // Held through the draw because the pending frame is drawn in place. It stays there, so a
    // later repaint can show it again.
    std::lock_guard<std::mutex> hold(mailbox_.lock);
    LImageBuffer& frame = mailbox_.pending;
    if (frame.IsValid()) {
      FitRect(display.width, display.height, frame.width, frame.height);
      DrawFrame(frame, picture);
      ++framesShown_;
    }
    mailbox_.newFrame = false;
  }
  layoutChanged = false;
  if (NeedsOverlay()) {
    LDrawingSurface surface;
    LSurfaceImage target;
    target.pixels = reinterpret_cast<uint8_t*>(display.Pixels());
    target.width = display.width;
    target.height = display.height;
    target.stride = display.Stride();
    target.kind = kSurfaceOpaqueBgrx;
    if (surface.Open(target)) {
      DrawOverlay(surface);
      surface.Close();
    }
  }
  display.EndDraw();
}
