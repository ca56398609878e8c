/*
 * Hands the newest frame from a pushing thread to a display control. PutFrame passes its buffer to
 * Deliver, which swaps it into pending under the lock, sets newFrame and posts a message to the
 * mailbox's window. Frames do not queue: one not yet painted is replaced by the next.
 */
#include "frame/FrameMailbox.h"

#include <cmath>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "frame/PixelFormat.h"
#include "platform/MessageQueue.h"

void LFrameMailbox::Post() { PlatformPostMessage(Window(), kMessageUser, 0, 0); }

void LFrameMailbox::Deliver(LImageBuffer& frame) {
  if (!enabled.load()) return;
  // Frames on the GPU fail this test and are swapped in unconverted, whatever their format.
  bool pixels = frame.store && frame.format != kPixelNone && frame.width > 0 && frame.height > 0 &&
                !frame.IsOnGpu();
  if (pixels && frame.format >= 10 && frame.format <= 15) {
    // Converted before the lock is taken, so painting is not held up meanwhile. If this fails,
    // pending and newFrame stay as they were.
    LImageBuffer converted;
    if (converted.Create(frame.width, frame.height, kPixelBgra32)) {
      LRational aspect = {frame.aspectNum, frame.aspectDen};
      converted.SetPixelAspect(aspect);
      if (converted.ConvertFrom(frame)) {
        {
          std::lock_guard<std::mutex> hold(lock);
          pending.Swap(converted);
          newFrame = true;
        }
        Post();
        return;
      }
    }
    return;
  }
  std::lock_guard<std::mutex> hold(lock);
  pending.Swap(frame);
  newFrame = true;
  Post();
}

LFrameCallbackSink::LFrameCallbackSink(LFrameMailbox* box, const LVideoFormat& videoFormat) : mailbox(box) {
  const LImageFormat& in = videoFormat.image;
  if (in.format == kPixelNone || in.width <= 0 || in.height <= 0) return;
  int32_t width = in.width;
  LRational display = in.GetDisplayAspectRatio();
  // For example, 576 lines at a 16:9 display aspect give a width of 1024.
  if (display.numerator > 0 && display.denominator > 0)
    width = static_cast<int32_t>(std::lround(static_cast<double>(in.height) * display.numerator / display.denominator));
  if (width < 0) width = 0;
  format.image.Set(in.format, width, in.height);
  format.image.SetPixelAspect({1, 1});
  format.frameRate = videoFormat.frameRate;
}

bool LFrameCallbackSink::PutFrame(const LVideoFrame& frame) {
  // The sink hands its caller's buffer over; the pump gives up the frame it pushed.
  if (mailbox) mailbox->Deliver(const_cast<LVideoFrame&>(frame).buffer);
  return true;
}

LFrameSinkRef CreateFrameCallbackSinkRef(LFrameMailbox* mailbox, const LVideoFormat& format) {
  LFrameCallbackSink* sink = new (std::nothrow) LFrameCallbackSink(mailbox, format);
  if (!sink) ReportAllocationFailure();
  return LFrameSinkRef(sink);
}
