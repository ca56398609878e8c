#include "gpu/D3DRenderer.h"

#include <algorithm>
#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "platform/Thread.h"

bool LD3DTexture::CreateFromImage(const LImageBuffer& image) {
  // The pixel memory is kept for a texture made again at the same size.
  width_ = height_ = 0;
  if (!image.IsValid()) return false;
  LImageBuffer temp;
  const LImageBuffer* from = &image;
  if (image.IsOnGpu()) {
    if (!DownloadGpuTexture(temp, image)) return false;
    from = &temp;
  }
  LImageBuffer converted;
  if (from->format != kPixelBgra32 || !ImagePlane(*from, 0)) {
    LImageFormat f;
    f.Set(kPixelBgra32, from->width, from->height);
    converted.Allocate(f);
    if (!converted.IsValid() || !converted.ConvertFrom(*from) || (converted.IsOnGpu() && !converted.DownloadFromGpu()))
      return false;
    from = &converted;
  }
  const uint8_t* rows = ImagePlane(*from, 0);
  if (!rows) return false;
  pixels_.resize(static_cast<size_t>(from->width) * from->height * 4);
  for (int32_t y = 0; y < from->height; ++y)
    std::memcpy(&pixels_[static_cast<size_t>(y) * from->width * 4], rows + y * from->stride0,
                static_cast<size_t>(from->width) * 4);
  width_ = from->width;
  height_ = from->height;
  return true;
}

void LD3DTexture::Release() {
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = height_ = 0;
}

bool IsD3D9Available() { return true; }

LD3DRenderer::LD3DRenderer() {}

bool LD3DRenderer::Begin(const LImageBuffer& image, int32_t quality) {
  uint32_t me = PlatformCurrentThreadId();
  bool multisample = quality > 0;
  if (owner_ && owner_ != me) {
    // Device objects belong to their thread: make everything afresh here.
    ReleaseDeviceObjects();
    width_ = height_ = -1;
  }
  if (image.width <= 0 || image.height <= 0) return false;
  if (owner_ != me || width_ != image.width || height_ != image.height || multisample_ != multisample) {
    if (!scene_.SetTarget(image.width, image.height, multisample)) return false;
    bool fresh = owner_ != me || width_ < 0;
    width_ = image.width;
    height_ = image.height;
    multisample_ = multisample;
    owner_ = me;
    if (fresh) RestoreDeviceObjects();
  }
  scene_.Clear();
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  scene_.SetTransform(identity);
  SetDrawColour(0xFFFFFF, 255);
  scene_.EnableDepthTest(true);
  scene_.EnableAlphaBlend(true);
  inScene_ = true;
  return true;
}

bool LD3DRenderer::End(LImageBuffer& image) {
  if (!EndScene()) return false;
  if (!image.IsValid() || image.IsOnGpu() || image.format != kPixelBgra32 || image.width != width_ ||
      image.height != height_ || !image.GetBits()) {
    LImageFormat f;
    f.Set(kPixelBgra32, width_, height_);
    image.Reset();
    image.Allocate(f);
    if (!image.IsValid() || !image.GetBits()) return false;
  }
  return scene_.ReadBack(image.GetBits(), static_cast<int64_t>(image.stride0));
}

void LD3DRenderer::ClearDepth() {
  if (width_ > 0) scene_.ClearDepthTo(0.0f);
}

void LD3DRenderer::ClearTargetAndDepth(uint32_t colour, uint8_t alpha, double depth) {
  if (width_ <= 0) return;
  const uint8_t bgra[4] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), alpha};
  double d = 1.0 - depth;
  d = d >= 0 ? (d <= 1 ? d : 1.0) : 0.0;  // a NaN depth clears to 0 too
  scene_.ClearTo(bgra, static_cast<float>(d));
}

bool LD3DRenderer::SetTransform(const float matrix[16]) { return scene_.SetTransform(matrix); }

void LD3DRenderer::SetDrawColour(uint32_t colour, uint8_t alpha) {
  const uint8_t factor[4] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), alpha};
  scene_.SetTextureFactor(factor);
}

bool LD3DRenderer::DrawTriangles(const LSceneVertex* vertices, int32_t count, const LD3DTexture& texture) {
  if (!inScene_ || !texture.IsValid()) return false;
  return scene_.DrawTriangles(vertices, count, texture.View());
}

bool LD3DRenderer::DrawTexture(const LD3DTexture& texture, float left, float top, float right, float bottom,
                               float z) {
  if (!inScene_ || !texture.IsValid()) return false;
  return scene_.DrawRect(left, top, right, bottom, z, texture.View());
}

bool LD3DRenderer::EndScene() {
  if (!inScene_) return false;
  inScene_ = false;
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  scene_.SetTransform(identity);
  return true;
}

bool LD3DRenderer::LoadPixelShader(LD3DPixelShaderRef& record, int32_t resourceId) {
  (void)record;
  (void)resourceId;
  return false;  // no kernels: see SupportsShaderModel
}

void LD3DRenderer::UsePixelShader(const LD3DPixelShaderRef* record) {
  if (!record || !record->shader || !SupportsShaderModel(record->model3 ? 3 : 2)) {
    ClearShaders();
    return;
  }
  shader_ = record;
}

void LD3DRenderer::ClearShaders() { shader_ = nullptr; }
