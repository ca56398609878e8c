/*
 * Scans an audio source into one peak per pixel column and paints the result with a position
 * cursor and a text box. SetLength publishes the column count and half height that GeneratePeaks
 * starts from, so it has to run first. Finished peaks pass through delivered_ under a lock, and a
 * posted message makes the receiver move them into the array that Draw reads. Clicks go to the
 * parent as a frame position.
 */
#include "ui/control/WaveformPreview.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/media/AudioSource.h"
#include "base/threads/ProgressSink.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/WindowPaint.h"
#include "ui/control/AudioPeaks.h"
#include "ui/draw/DrawContext.h"

LWaveformPreview::LWaveformPreview() = default;

LWaveformPreview::~LWaveformPreview() = default;

void LWaveformPreview::PostRepaint() { PlatformPostMessage(receiver_.Window(), kMessageUser, 0, 0); }

void LWaveformPreview::LReceiver::OnQueuedNotify() {
  LWaveformPreview* p = preview;
  // Peaks are taken before invalidating, so the repaint already shows them. Notifications also
  // come from SetLength and from the start of a scan, when there may be nothing to take.
  p->TakeDeliveredPeaks();
  if (p->firstRepaint_) {
    p->firstRepaint_ = false;
    p->message.clear();
    if (p->hwnd) {
      PlatformInvalidateRect(p->hwnd, nullptr, false);
      // The first notification paints at once, replacing the initial message without waiting for
      // the next paint; later ones just mark the window.
      PlatformUpdateWindow(p->hwnd);
    }
  } else if (p->hwnd) {
    PlatformInvalidateRect(p->hwnd, nullptr, false);
  }
}

void LWaveformPreview::GeneratePeaks(LAudioSource* source, LProgressSink& sink) {
  if (!showWaveform || sink.IsCancelled()) return;
  const int32_t count = columns.load(), half = halfHeight.load();
  const int64_t length = source ? source->GetLength() : 0;
  const double perPixel = count > 0 ? double(length) / count : 1.0;
  PostRepaint();
  generating = true;
  percentDone = 0;
  // Built here and handed over whole: the interface thread keeps painting
  // the previous array meanwhile.
  std::vector<uint16_t> built(size_t(std::max(count, 0)), 0);
  // With 480000 frames and 800 columns, each column covers 600 frames. The fraction is dropped, so
  // a few frames at the end may go unread, and a source shorter than the column count gives flat
  // columns.
  const int64_t framesPerColumn = int64_t(perPixel);
  std::vector<float> buffer;
  const int channels = source ? std::max<int>(source->channels, 1) : 1;
  if (source) source->Seek(0);
  for (int32_t i = 0; i < count; ++i) {
    uint16_t peak = 0;
    for (int64_t left = framesPerColumn; left > 0;) {
      const int64_t n = std::min(left, kPeakBlockFrames);
      float largest = 0;
      if (source) {
        buffer.resize(size_t(n) * channels);
        source->Read(buffer.data(), n);
        for (float v : buffer) largest = std::max(largest, std::fabs(v));
      }
      // Stored in pixels: a largest sample of 0.5 and a half height of 40 give 20. The limit is
      // applied before narrowing, because an out-of-range float has no defined uint16_t value.
      peak = std::max(peak, uint16_t(std::min(largest * half, 65535.0f)));
      left -= n;
    }
    built[size_t(i)] = peak;
    // Multiplied in 64 bits to avoid overflow. The last of 800 columns gives 99.
    percentDone = int32_t(100 * int64_t(i) / count);
    if (sink.IsCancelled()) return;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The lock covers just this swap, not the scan, so painting is not held up. An earlier array
    // that was not yet taken is replaced.
    delivered_.swap(built);
    hasDelivery_ = true;
  }
  // Cleared before posting, so that the repaint no longer shows the progress text.
  generating = false;
  PostRepaint();
}

bool LWaveformPreview::TakeDeliveredPeaks() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!hasDelivery_) return false;
  peaks.swap(delivered_);
  delivered_.clear();
  hasDelivery_ = false;
  return true;
}

void LWaveformPreview::SetLength(int64_t frames) {
  const double old = samplesPerPixel;
  samplesPerPixel = width > 0 && frames > 0 ? double(frames) / width : 1.0;
  // Keeps the cursor in its pixel column: position 25050 at 100 frames per pixel is column 250,
  // which becomes 50000 at 200.
  if (old > 0) position = int64_t(int64_t(double(position) / old) * samplesPerPixel);
  columns = std::max(width, 0);
  halfHeight = height / 2;
  PostRepaint();
}

void LWaveformPreview::SetPosition(int64_t frames) {
  const int32_t before = int32_t(double(position) / samplesPerPixel);
  position = frames;
  const int32_t after = int32_t(double(position) / samplesPerPixel);
  if (before == after || !hwnd) return;
  // Just the strip between both cursor columns is repainted. The right edge is exclusive, hence
  // the 1: columns 10 and 12 give 10 to 13.
  const LRect r{std::min(before, after), 0, std::max(before, after) + 1, height};
  PlatformInvalidateRect(hwnd, &r, false);
}

void LWaveformPreview::SendClick(int64_t pos) {
  lastClick = pos;
  if (hwnd) PlatformPostMessage(PlatformGetParent(hwnd), kWaveformClickMessage, 0, pos);
}

void LWaveformPreview::OnLButtonDown(int32_t x, int32_t) {
  if (generating || peaks.empty()) return;
  SendClick(int64_t(x * samplesPerPixel));
}

std::u16string LWaveformPreview::OverlayText() const {
  if (generating) {
    const std::string s = "Generating Preview (" + std::to_string(percentDone.load()) + "%)";
    return std::u16string(s.begin(), s.end());
  }
  return message;
}

void LWaveformPreview::Draw(LDrawContext& context) {
  const int32_t w = width, h = height, half = h / 2;
  context.FillRectInt(0x141414, 0, 0, w, h);
  if (w <= 0) return;  // nothing to draw into
  if (showWaveform)
    for (size_t i = 0; i < peaks.size() && int32_t(i) < w; ++i)
      context.FillRectInt(0x9FB122, int32_t(i), half - peaks[i], 1, 2 * peaks[i] + 1);
  context.FillRectInt(0xA3B529, 0, half, w, 1);
  const int32_t x = int32_t(double(position) / samplesPerPixel);
  context.FillRectInt(0x0000FF, x, 0, 1, h);
  const std::u16string text = OverlayText();
  if (text.empty()) return;
  // The text width is estimated at 6 pixels a character: 24 characters give 144, so at width 400
  // the box starts at 124 and is 152 wide.
  const float tw = std::min<float>(float(text.size()) * 6.0f, float(w - 24)), th = 13;
  const float bx = (w - tw) / 2 - 4, by = (h - th) / 2 - 5;
  context.FillRectangle(0xFFFFFF, bx, by, tw + 8, th + 10);
  LSolidBrush ink(0x000000);
  context.DrawStringAt(text.c_str(), int64_t(text.size()), bx + 4, by + 5, ink);
}
