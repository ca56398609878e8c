/*
 * Paints the newest delivered frame, letterboxed in black. A delivery goes to the receiver, whose
 * notify invalidates the window; the paint that follows swaps the pending frame into shown_,
 * refits the picture rectangle when rescale_ is set, and tries the presenter before it falls back
 * to a scaled copy. shown_, scaled_ and the rectangle are used without a lock, so painting,
 * sizing, attaching and clearing belong on the interface thread; the receiver's lock guards the
 * pending frame.
 */
#include "ui/preview/FrameDisplayControl.h"

#include <algorithm>

#include "frame/FrameSink.h"
#include "frame/LinearResizeKernels.h"
#include "frame/PixelFormat.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/GdiPlus.h"
#include "ui/draw/DrawContext.h"
#include "ui/preview/FrameFit.h"
#include "ui/preview/FramePresenter.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;

// Rectangles that do not meet come out with right below left or bottom above top, so callers test
// the result with Empty() before use.
LRect Intersect(const LRect& a, const LRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

}  // namespace

LFrameDisplayControl::LFrameDisplayControl() { presenter_.reset(CreateFramePresenter()); }

LFrameDisplayControl::~LFrameDisplayControl() {
  // Turned off first, so that the mailbox is not filled again after ClearFrames has emptied it.
  receiver_.enabled = false;
  ClearFrames();
}

void LFrameDisplayControl::LReceiver::OnQueuedNotify() {
  // No frame is touched here; the paint this causes takes it through TakePendingFrame.
  if (control->hwnd) PlatformInvalidateRect(control->hwnd, nullptr, false);
}

void LFrameDisplayControl::Attach(LWindow* ownerWindow, int32_t itemId) {
  attached_ = true;
  LControl::Attach(ownerWindow, itemId);
  if (presenter_) presenter_->SetWindow(hwnd);
  rescale_ = true;
}

void LFrameDisplayControl::OnSize() {
  rescale_ = true;
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

void LFrameDisplayControl::DeliverFrame(LImageBuffer& frame) { receiver_.Deliver(frame); }

LFrameSinkRef LFrameDisplayControl::CreateFrameSink(const LVideoFormat& format) {
  return CreateFrameCallbackSinkRef(&receiver_, format);
}

void LFrameDisplayControl::ClearFrames() {
  shown_.Reset();
  LImageBuffer dropped;
  {
    std::lock_guard<std::mutex> hold(receiver_.lock);
    dropped.MoveFrom(receiver_.pending);
    receiver_.newFrame = false;
  }
  // freed outside the lock, so a producer never waits on the allocator
}

bool LFrameDisplayControl::TakePendingFrame() {
  // A repaint without a new frame leaves here without taking the lock. The flag is read again
  // under it, because this first read was not protected.
  if (!receiver_.newFrame.load()) return false;
  std::lock_guard<std::mutex> hold(receiver_.lock);
  if (!receiver_.newFrame.load()) return false;
  // The mailbox is left holding the previously shown frame; clearing newFrame keeps the next paint
  // from swapping that old picture back in.
  shown_.Swap(receiver_.pending);
  receiver_.newFrame = false;
  rescale_ = true;
  return true;
}

void LFrameDisplayControl::SetPresenter(std::unique_ptr<LFramePresenter> presenter) {
  presenter_ = std::move(presenter);
  if (presenter_ && hwnd) presenter_->SetWindow(hwnd);
}

bool LFrameDisplayControl::PresentFrame(const LImageBuffer& frame, const LRect& destination) {
  return presenter_ && presenter_->PresentFrame(frame, destination);
}

void LFrameDisplayControl::ScaleFrame(LImageBuffer& target, const LImageBuffer& frame, int32_t width,
                                      int32_t height) {
  if (width <= 0 || height <= 0 || !frame.IsValid()) return;
  // Packed rows default to whole pixels rounded up to four bytes.
  target.Allocate(LImageFormat(frame.format, width, height));
  if (!target.IsValid()) return;
  // The linear kernels refuse one-pixel sides and formats they lack; the
  // scaling front takes those.
  if (!ResizeImageFrom(target, frame)) frame.ScaleTo(target, width, height, false, 1);
  ++rescales_;
}

void LFrameDisplayControl::DrawBackground(LDrawContext& context) {
  context.FillRectInt(kOpaqueBlack, 0, 0, width, height);
}

void LFrameDisplayControl::DrawBorders(LDrawContext& context, const LRect& picture, const LRect& clip) {
  if (presenter_ && presenter_->FillBorders(picture)) return;
  const LRect client{0, 0, width, height};
  // The side bands take the full height of the clip, the top and bottom ones just the width of the
  // picture, so the bands do not overlap. With an 800 x 600 client as clip and the picture at {0,
  // 75, 800, 525}, the sides are empty and the bars are {0, 0, 800, 75} and {0, 525, 800, 600}.
  const LRect bands[4] = {
      {clip.left, clip.top, picture.left, clip.bottom},
      {picture.right, clip.top, clip.right, clip.bottom},
      {picture.left, clip.top, picture.right, picture.top},
      {picture.left, picture.bottom, picture.right, clip.bottom},
  };
  for (const LRect& band : bands) {
    const LRect r = Intersect(band, client);
    if (!r.Empty()) context.FillRectInt(kOpaqueBlack, r.left, r.top, r.Width(), r.Height());
  }
}

void LFrameDisplayControl::Paint(LDrawContext& context) {
  if (!attached_) return;
  // Pixel-aligned fills and copies: bars and picture meet without a seam.
  context.SaveState();
  if (context.graphics) context.graphics->SetPixelOffsetMode(2);
  context.SetAntialias(false);
  PaintFrame(context);
  context.RestoreState();
}

void LFrameDisplayControl::PaintFrame(LDrawContext& context) {
  TakePendingFrame();
  if (!shown_.IsValid()) {
    if (displayRect_.Empty()) displayRect_ = {0, 0, width, height};
    DrawBackground(context);
    return;
  }
  if (rescale_) FitFrameRect(&displayRect_, width, height, shown_.width, shown_.height);
  // A presentation that began but could not show the frame is still ended, and the paint then goes
  // on to the CPU path below.
  if (presenter_ && presenter_->BeginPresentation()) {
    const bool presented = PresentFrame(shown_, displayRect_);
    if (presented) DrawOverlays(context);
    presenter_->EndPresentation();
    if (presented) {
      rescale_ = false;
      return;
    }
  }
  ++cpuPaints_;
  if (rescale_) {
    ScaleFrame(scaled_, shown_, displayRect_.Width(), displayRect_.Height());
    rescale_ = false;
  }
  // An empty paintRect stands for the whole client area.
  const LRect clip = context.paintRect.Empty() ? LRect{0, 0, width, height} : context.paintRect;
  const LRect part = Intersect(clip, displayRect_);
  if (!part.Empty() && scaled_.IsValid()) {
    // A one-to-one copy of the needed part: point sampling, so no pixel of
    // the picture bleeds into the bars.
    context.SaveClip();
    context.SetClipRect({float(part.left), float(part.top), float(part.right), float(part.bottom)});
    context.DrawImageBuffer(scaled_, float(displayRect_.left), float(displayRect_.top), float(scaled_.width),
                            float(scaled_.height), 1.0f, 0);
    context.RestoreClip();
  }
  // Bars are needed when the clip reaches past the picture; a repaint inside it skips them.
  if (clip.left < displayRect_.left || clip.top < displayRect_.top || clip.right > displayRect_.right ||
      clip.bottom > displayRect_.bottom)
    DrawBorders(context, displayRect_, clip);
  DrawOverlays(context);
}
