// LD3DTexture: an image, a region of one or the renderer's current target
// in a texture of one LD3DRenderer, drawn as a textured quad at an opacity.
// Uploads fit the texture to the device's caps: squared to a power of two
// when the device needs that, scaled down to its largest size, converted to
// BGRA32 after scaling. Calls run on the renderer's owner thread once it has
// a device (after its first Begin).
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/SceneRasterizer.h"

class LD3DRenderer;
struct LImageBuffer;

// A texture rectangle in 0..1, v measured from the bottom of the image.
struct LD3DTextureRect {
  double umin = 0, vmin = 0, umax = 1, vmax = 1;
};

// A quad corner in the renderer's coordinates.
struct LD3DCorner {
  double x = 0, y = 0, z = 0;
};

class LD3DTexture {
 public:
  explicit LD3DTexture(LD3DRenderer* renderer = nullptr) : renderer_(renderer) {}
  LD3DTexture(const LD3DTexture&) = delete;
  LD3DTexture& operator=(const LD3DTexture&) = delete;
  void SetRenderer(LD3DRenderer* renderer) { renderer_ = renderer; }

  // The image fitted to the caps into the texture; the sampler goes back to
  // bilinear. False, the old texture kept, without a device, for an invalid
  // image or a failed scale or conversion.
  bool Upload(const LImageBuffer& image);
  // Only the part of a BGRA32 image the rectangle samples, plus a pixel of
  // margin for the filter, uploaded straight from the image's memory; the
  // rectangle is rewritten to address that part. Other images, rectangles
  // or devices that need power-of-two or smaller textures upload the whole
  // image.
  bool UploadRegion(const LImageBuffer& image, LD3DTextureRect& rect);
  // The renderer's current target into the texture.
  bool CaptureTarget();
  // The texture through the quad (corners bottom-left, bottom-right,
  // top-left, top-right) at the opacity: the texture factor takes the draw
  // colour with alpha draw alpha x opacity (rounded) for the draw and is
  // restored after it. Does nothing without a texture or outside a scene.
  // True when the quad went to the renderer.
  bool Draw(const LD3DTextureRect& rect, const LD3DCorner corners[4], double opacity) const;
  // The whole texture over the whole target at opacity 1.
  void DrawFull() const;
  // Nearest texel sampling until the next upload or capture.
  void UsePointSampling();

  void Release();
  bool IsValid() const { return width_ > 0; }
  LSceneTexture View() const { return {pixels_.data(), width_, height_, width_ * 4}; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Textures made so far (a dynamic texture of one size is made once).
  int32_t Creations() const { return creations_; }

 private:
  // Copies BGRA32 rows into level 0; false without CPU pixels or room.
  bool Fill(const LImageBuffer& image);
  // Level 0 of width x height; reused when of that size and dynamic.
  bool Create(int32_t width, int32_t height, bool dynamic);

  LD3DRenderer* renderer_;
  std::vector<uint8_t> pixels_;
  int32_t width_ = 0, height_ = 0;
  bool dynamic_ = false;
  int32_t creations_ = 0;
};
