// A drawing surface laid over an image's own pixels (cairo underneath): the
// stand-in for a GDI+ graphics over a bitmap. The bridge keeps its own world
// transform, draws nothing while that transform is singular or not finite,
// drops primitives with non-finite coordinates, and widens pens thinner
// than one device pixel to one pixel.
#pragma once

#include <cstdint>

struct LSurfacePath;
struct _cairo;
struct _cairo_surface;

// How an image's pixels lie in memory. Straight BGRA is converted to and
// from the premultiplied form the drawing library works in at the boundary.
enum LSurfacePixels : int32_t {
  kSurfaceStraightBgra = 0,  // 4 bytes B, G, R, A; alpha not premultiplied
  kSurfaceOpaqueBgrx = 1,    // 4 bytes B, G, R, unused
  kSurfaceRgb565 = 2,        // 16-bit little-endian 5-6-5
};

struct LSurfaceImage {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int64_t stride = 0;
  LSurfacePixels kind = kSurfaceStraightBgra;
};

// Interpolation when images are drawn scaled: 0 nearest neighbour, 1
// bilinear, 2 high-quality bilinear, 3 bicubic, 4 high-quality bicubic.
inline constexpr int kSurfaceQualityNearest = 0;
inline constexpr int kSurfaceQualityBilinear = 1;
inline constexpr int kSurfaceQualityBestCubic = 4;

class LDrawingSurface {
 public:
  LDrawingSurface() = default;
  ~LDrawingSurface() { Close(); }
  LDrawingSurface(const LDrawingSurface&) = delete;
  LDrawingSurface& operator=(const LDrawingSurface&) = delete;

  // Lays the surface over the pixels (which must outlive it); straight BGRA
  // is premultiplied in place until Close. False for an empty image, a
  // stride that is not a multiple of 4 or shorter than a row.
  bool Open(const LSurfaceImage& target);
  // Finishes drawing and puts the pixels back in their own form.
  void Close();
  bool IsOpen() const { return cairo_ != nullptr; }
  // The cairo surface over the pixels while open, for the GDI+ role
  // (platform/gdi/GdiPlus.h) to draw on the same pixels.
  _cairo_surface* CairoSurface() const { return surface_; }

  // Every pixel set to the colour (B, G, R, A), ignoring transform and mode.
  void Clear(const uint8_t bgra[4]);

  // World transform; each operation applies before the present one (the
  // drawing is first moved by the newest operation), as GDI+ prepends.
  void ResetTransform();
  void TranslateTransform(double dx, double dy);
  void RotateTransform(double degrees);  // clockwise on screen
  void ScaleTransform(double sx, double sy);

  // Source copy replaces the pixels drawn over, alpha included; otherwise
  // drawing blends over them.
  void SetSourceCopy(bool copy) { sourceCopy_ = copy; }
  void SetInterpolation(int quality) { quality_ = quality; }

  // Draws the source rectangle of image into the destination rectangle,
  // with edges sampled as if the image continued mirrored. False when
  // nothing could be drawn (bad input, singular transform, no surface).
  bool DrawImage(const LSurfaceImage& image, double srcX, double srcY, double srcW, double srcH, double x,
                 double y, double w, double h, double opacity);
  bool DrawLine(double x1, double y1, double x2, double y2, const uint8_t bgra[4], double width);
  bool FillRectangle(double x, double y, double w, double h, const uint8_t bgra[4]);
  // Fills the path with the nonzero winding rule.
  bool FillPath(const LSurfacePath& path, const uint8_t bgra[4]);
  // Fills the area a pen of the width covers along the path (round joins,
  // flat caps, miter limit 10): GDI+'s widened path, filled.
  bool StrokePath(const LSurfacePath& path, const uint8_t bgra[4], double width);
  // Edges drawn smooth (the default) or pixel-sharp.
  void SetAntialias(bool on) { antialias_ = on; }

 private:
  bool TransformUsable() const;
  void ApplyTransform() const;
  void Prepend(double a, double b, double c, double d, double e, double f);

  _cairo* cairo_ = nullptr;
  _cairo_surface* surface_ = nullptr;
  LSurfaceImage target_;
  // x' = a x + c y + e, y' = b x + d y + f
  double m_[6] = {1, 0, 0, 1, 0, 0};
  bool sourceCopy_ = false;
  bool antialias_ = true;
  int quality_ = kSurfaceQualityBilinear;
};
