/*
 * Lets a drawing surface work on the pixels of packed RGB images. Where the surface can hold the
 * format and the stride is a multiple of 4, it lies directly over the image; otherwise a BGRA32
 * copy stands in. For a target, Open makes that copy and Close converts it back, so drawn pixels
 * may reach the target no earlier than Close.
 */
#include "frame/ImageGraphics.h"

#include "frame/ImagePlanes.h"

int32_t SurfaceKindOf(int32_t format) {
  switch (format) {
    case kPixelBgra32: return kSurfaceStraightBgra;
    case kPixelBgrx32: return kSurfaceOpaqueBgrx;
    case kPixelRgb565: return kSurfaceRgb565;
    default: return -1;
  }
}

namespace {

// Depends on the numeric order of the pixel format constants.
bool IsPackedRgb(int32_t f) { return f >= kPixelBgra32 && f <= kPixelRgbx32 && f != kPixelOpaque32; }

bool Describe(LImageBuffer& image, LSurfaceImage& out) {
  LImagePlanes p;
  int32_t kind = SurfaceKindOf(image.format);
  if (kind < 0 || !GetImagePlanes(p, image)) return false;
  out = {p.plane[0], image.width, image.height, static_cast<int64_t>(p.stride[0]), static_cast<LSurfacePixels>(kind)};
  // A stride that is no multiple of 4 sends the caller to the BGRA32 copy. The description is
  // already filled in by then, so the result must be tested.
  return out.stride % 4 == 0;
}

}  // namespace

// The result points into image or scratch, so both must stay alive and unchanged until drawing is
// done.
bool DescribeForSurface(const LImageBuffer& image, LImageBuffer& scratch, LSurfaceImage& out) {
  if (!image.IsValid() || !IsPackedRgb(image.format)) return false;
  LImagePlanes p;
  if (SurfaceKindOf(image.format) >= 0 && GetImagePlanesForRead(p, image) && p.stride[0] % 4 == 0) {
    out = {p.plane[0], image.width, image.height, static_cast<int64_t>(p.stride[0]),
           static_cast<LSurfacePixels>(SurfaceKindOf(image.format))};
    return true;
  }
  scratch.Allocate(LImageFormat(kPixelBgra32, image.width, image.height));
  return scratch.IsValid() && scratch.ConvertFrom(image) && Describe(scratch, out);
}

void LImageGraphics::Open() {
  // Ends an earlier session first, so that its working copy is written back before being replaced.
  Close();
  if (!target_.IsValid() || !IsPackedRgb(target_.format)) return;
  if (target_.IsOnGpu() && !target_.DownloadFromGpu()) return;
  LSurfaceImage image;
  usesCopy_ = !Describe(target_, image);
  if (usesCopy_) {
    working_.Allocate(LImageFormat(kPixelBgra32, target_.width, target_.height));
    // The copy starts with the target's pixels, since Close writes the whole of it back.
    if (!working_.IsValid() || !working_.ConvertFrom(target_) || !Describe(working_, image)) {
      working_.Reset();
      usesCopy_ = false;
      return;
    }
  }
  if (!surface_.Open(image)) {
    working_.Reset();
    usesCopy_ = false;
  }
}

void LImageGraphics::Close() {
  // Makes a second call, or the destructor after an explicit Close, do nothing.
  if (!surface_.IsOpen()) return;
  // The surface must finish with the working pixels before they are converted back and released.
  surface_.Close();
  if (usesCopy_) target_.ConvertFrom(working_);
  working_.Reset();
  usesCopy_ = false;
}

bool LImageGraphics::DrawImageBuffer(const LImageBuffer& source, double x, double y, double width, double height,
                                     double opacity, int quality) {
  if (!surface_.IsOpen()) return false;
  LImageBuffer scratch;
  LSurfaceImage image;
  if (!DescribeForSurface(source, scratch, image)) return false;
  surface_.SetInterpolation(quality);
  return surface_.DrawImage(image, 0, 0, image.width, image.height, x, y, width, height, opacity);
}
