// LGpuWindowDisplay: shows frames in a window through an offscreen BGRA back
// buffer of the window's client size. A repaint draws into the buffer (flat
// pictures scaled bilinearly, or a perspective view into an equirectangular
// 360-degree picture) and EndDraw puts the buffer on the window, which the
// window layer then presents (shared memory on X11).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Window.h"

struct LImageBuffer;
struct L360ViewRenderer;

class LGpuWindowDisplay {
 public:
  LGpuWindowDisplay();
  ~LGpuWindowDisplay();
  LGpuWindowDisplay(const LGpuWindowDisplay&) = delete;
  LGpuWindowDisplay& operator=(const LGpuWindowDisplay&) = delete;

  // Reads the client size; false for an empty one (the buffer untouched).
  // A changed size reallocates the buffer before anything is drawn.
  bool BeginDraw();
  // Puts the buffer on the window and ends drawing; only while drawing.
  void EndDraw();
  // colour: red, green, blue, unused, alpha.
  bool Clear(const uint8_t colour[5]);
  // The source rectangle of the image (image pixels) stretched over the
  // destination (client pixels), bilinear. False for an empty image or
  // window, or pixels that cannot be read.
  bool DrawImage(const LImageBuffer& image, const LRect& source, const LRect& destination);
  // The image as an equirectangular panorama seen with the yaw, pitch and
  // vertical field of view (degrees) over the destination; false while not
  // drawing, for an empty rectangle, or without a compute device for the
  // view (the owner then draws on the CPU path).
  bool Draw360View(const LImageBuffer& image, const LRect& destination, int32_t yaw, int32_t pitch,
                   int32_t fieldOfView);
  // Drops the buffer (the window went away or the display re-attaches).
  void Release();

  // The back buffer: premultiplied 0xAARRGGBB words, rows of Stride() bytes,
  // for drawing over the picture before EndDraw.
  uint32_t* Pixels() { return pixels_.get(); }
  int64_t Stride() const { return static_cast<int64_t>(width) * 4; }
  // How many times the buffer was put on the window.
  uint64_t PutCount() const { return puts_; }

  int32_t width = 0;
  int32_t height = 0;
  PlatformWindow window = 0;
  int32_t deviceSlot = 0;
  bool drawing = false;

 private:
  std::unique_ptr<uint32_t[]> pixels_;
  std::unique_ptr<LImageBuffer> scratch_;
  std::unique_ptr<L360ViewRenderer> view_;
  uint64_t puts_ = 0;
};

// The bilinear stretch of the display on its own: the source rectangle of a
// BGRA32 picture over the destination rectangle of a 32-bit target
// (clipped to it). Shared with the video window.
void StretchBgraBilinear(const uint8_t* source, int64_t sourceStride, int32_t sourceWidth, int32_t sourceHeight,
                         const LRect& sourceRect, uint32_t* target, int64_t targetStride, int32_t targetWidth,
                         int32_t targetHeight, const LRect& destination);
