/*
 * Turns a scene into pixels on a software rasteriser: Begin settles the device size and owning
 * thread, BeginScene sizes and clears the target, draw calls go to scene_, and End closes the
 * scene and reads the target back. Three sets of sizes drive this: requested by the caller, held
 * by the device, and held by the present target, where -1 means none. The matrix given to scene_
 * is rebuilt from transform_ and base_ whenever the transform, the target size or the shader state
 * changes. Draws and EndScene need an open scene.
 */
#include "gpu/D3DRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/math/Matrix4.h"
#include "frame/ImageBuffer.h"
#include "platform/Thread.h"

namespace {

// Row-vector layout: elements 12 to 14 hold the translation.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

bool IsD3D9Available() { return true; }

LD3DRenderer::LD3DRenderer() {
  // Our rasteriser takes the world matrix as a Direct3D 9 device would.
  scene_.UseDirect3D9Rules(true);
}

// The hook runs while the device still has its owner and size. Setting the target fields to -1
// makes the next BeginScene call SetTarget again, and until then turns ApplyWorld and the clears
// into no-ops.
void LD3DRenderer::ReleaseSurfaces() {
  ReleaseDeviceObjects();
  targetWidth_ = targetHeight_ = -1;
  targetQuality_ = -1;
}

void LD3DRenderer::ReleaseDevice() {
  owner_ = 0;
  width_ = height_ = -1;
  shader_ = nullptr;
  shaderActive_ = shaderModel3_ = false;
}

// A refused size leaves the former size and owner untouched. The limit here is fixed and does not
// follow caps_.
bool LD3DRenderer::SetupDevice(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  width_ = width;
  height_ = height;
  owner_ = PlatformCurrentThreadId();
  return true;
}

// Does not call RestoreDeviceObjects itself: Begin and RecreateDevice do so after it succeeds.
bool LD3DRenderer::EnsureDevice() {
  const uint32_t me = PlatformCurrentThreadId();
  if (width_ == requestedWidth_ && height_ == requestedHeight_ && owner_ == me) return true;
  // Our device resets in place on the owner thread, as an Ex device does:
  // its objects survive a change of size there.
  if (owner_ && owner_ != me) ReleaseSurfaces();
  return SetupDevice(requestedWidth_, requestedHeight_) && owner_ != 0;
}

bool LD3DRenderer::CheckDeviceLost() { return false; }

// Fails when no size was ever requested, since SetupDevice refuses -1. The target stays absent
// until the next BeginScene.
bool LD3DRenderer::RecreateDevice() {
  const int32_t w = requestedWidth_, h = requestedHeight_, q = requestedQuality_;
  ReleaseSurfaces();
  ReleaseDevice();
  requestedWidth_ = w, requestedHeight_ = h, requestedQuality_ = q;
  if (!EnsureDevice()) return false;
  RestoreDeviceObjects();
  return true;
}

bool LD3DRenderer::Begin(const LImageBuffer& image, int32_t quality) {
  const uint32_t me = PlatformCurrentThreadId();
  if (owner_ && owner_ != me) {
    // Device objects belong to their thread: make everything afresh here.
    ReleaseSurfaces();
    ReleaseDevice();
    requestedWidth_ = requestedHeight_ = -1;
    requestedQuality_ = 0;
  }
  CheckDeviceLost();
  requestedQuality_ = std::max(quality, 0);
  if (image.width <= 0 || image.height <= 0) return false;
  if (!owner_ || requestedWidth_ != image.width || requestedHeight_ != image.height) {
    requestedWidth_ = image.width;
    requestedHeight_ = image.height;
    // Must be read before EnsureDevice sets owner_. A mere change of size on the same thread
    // releases nothing, so nothing is restored.
    const bool fresh = !owner_;
    if (!EnsureDevice()) return false;
    if (fresh) RestoreDeviceObjects();
  }
  SetDrawColour(0xFFFFFF, 255);
  scene_.EnableDepthTest(true);
  scene_.EnableAlphaBlend(true);
  return BeginScene();
}

// Leaves transform_ alone, so a transform set between scenes applies to the next one.
bool LD3DRenderer::BeginScene() {
  if (!owner_) return false;
  std::memcpy(base_, kIdentity, sizeof base_);
  base_[10] = -0.5f;  // m22
  base_[14] = 0.5f;   // m32
  int32_t quality = 0;
  // The highest level is one below the count: with 2 levels, a request for 4 gives 1, and a
  // request for 0 stays 0.
  if (caps_.multisample && caps_.qualityLevels > 0)
    quality = static_cast<int32_t>(std::min<int64_t>(requestedQuality_, int64_t(caps_.qualityLevels) - 1));
  if (targetWidth_ != width_ || targetHeight_ != height_ || targetQuality_ != quality) {
    // The target fields are updated only after this succeeds, so a failure is tried again at the
    // next scene.
    if (!scene_.SetTarget(width_, height_, quality > 0)) return false;
    targetWidth_ = width_;
    targetHeight_ = height_;
    targetQuality_ = quality;
  }
  SetTargetSize(width_, height_);
  scene_.Clear();
  inScene_ = true;
  return true;
}

void LD3DRenderer::SetTargetSize(int32_t width, int32_t height) {
  if (!owner_ || width <= 0 || height <= 0) return;
  // Clip space is 2 units wide, so half a pixel is 1 / width: for 1920 pixels, 1/1920.
  const float c = 1.0f / static_cast<float>(width), d = 1.0f / static_cast<float>(height);
  if (!shaderActive_) {
    // Fixed function: the base's translation shifted by half a pixel.
    float shifted[16];
    std::memcpy(shifted, base_, sizeof shifted);
    shifted[12] -= c;
    shifted[13] += d;
    MultiplyMatrix4(transform_, world_, shifted);
  } else {
    // The vertex shader moves each position by (-c, +d) before its matrix.
    float moved[16], shift[16];
    std::memcpy(shift, kIdentity, sizeof shift);
    shift[12] = -c;
    shift[13] = d;
    // Here the shift comes before the transform and is scaled or rotated by it; in the fixed
    // branch it comes after and stays half a pixel on the target.
    MultiplyMatrix4(shift, moved, transform_);
    MultiplyMatrix4(moved, world_, base_);
  }
  scene_.SetTransform(world_);
}

void LD3DRenderer::ApplyWorld() {
  if (targetWidth_ > 0) SetTargetSize(targetWidth_, targetHeight_);
}

bool LD3DRenderer::EndScene() {
  if (!inScene_) return false;
  inScene_ = false;
  std::memcpy(transform_, kIdentity, sizeof transform_);
  std::memcpy(base_, kIdentity, sizeof base_);
  std::memcpy(world_, kIdentity, sizeof world_);
  scene_.SetTransform(world_);
  return true;
}

// The scene is over even when the read-back fails, so a second call returns false.
bool LD3DRenderer::EndSceneToImage(LImageBuffer& image) {
  if (!owner_ || !EndScene()) return false;
  const int64_t pitch = Pitch();
  if (!image.IsValid() || image.IsOnGpu() || image.IsLazy() || image.format != kPixelBgra32 ||
      image.width != targetWidth_ || image.height != targetHeight_ || !image.PeekBits()) {
    // Reading into a separate buffer first keeps the caller's image intact if allocation or
    // read-back fails.
    LImageBuffer fresh;
    fresh.Allocate(LImageFormat(kPixelBgra32, targetWidth_, targetHeight_), static_cast<uint64_t>(pitch));
    if (!fresh.IsValid() || !fresh.GetBits() || !scene_.ReadBack(fresh.GetBits(), pitch)) return false;
    image.MoveFrom(fresh);
    return true;
  }
  return scene_.ReadBack(image.GetBits(), static_cast<int64_t>(image.stride0));
}

bool LD3DRenderer::End(LImageBuffer& image) { return EndSceneToImage(image) && !CheckDeviceLost(); }

void LD3DRenderer::ClearDepth() {
  if (targetWidth_ > 0) scene_.ClearDepthTo(0.0f);
}

void LD3DRenderer::ClearTargetAndDepth(uint32_t colour, uint8_t alpha, double depth) {
  if (targetWidth_ <= 0) return;
  const uint8_t bgra[4] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), alpha};
  // Depth is reversed, with 0 farthest: an argument of 0.25 clears to 0.75.
  double d = 1.0 - depth;
  d = d >= 0 ? (d <= 1 ? d : 1.0) : 0.0;  // a NaN depth clears to 0 too
  scene_.ClearTo(bgra, static_cast<float>(d));
}

// All elements are checked before the copy, so a refused matrix leaves the current transform in
// force. Without a target the matrix is only stored, and BeginScene applies it.
bool LD3DRenderer::SetTransform(const float matrix[16]) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(matrix[i])) return false;
  std::memcpy(transform_, matrix, sizeof transform_);
  ApplyWorld();
  return true;
}

void LD3DRenderer::SetDrawColour(uint32_t colour, uint8_t alpha) {
  drawColour_ = colour & 0xFFFFFF;
  drawAlpha_ = alpha;
  ApplyTextureFactor(drawColour_, alpha);
}

// Swaps the byte order: colour 0x112233 with alpha 0xFF becomes the bytes 11 22 33 FF for the
// rasteriser and 0xFF332211 in factor_.
void LD3DRenderer::ApplyTextureFactor(uint32_t colour, uint8_t alpha) {
  const uint8_t bgra[4] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), alpha};
  factor_ = uint32_t(alpha) << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
  scene_.SetTextureFactor(bgra);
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

// With the default caps both models are 0, so a query for 2 or 3 is false and UsePixelShader falls
// back to ClearShaders.
bool LD3DRenderer::SupportsShaderModel(int32_t model) const {
  return IsD3D9Available() && caps_.pixelShaderModel >= model && caps_.vertexShaderModel >= model;
}

bool LD3DRenderer::LoadPixelShader(LD3DPixelShaderRef& record, int32_t resourceId) {
  (void)record;
  (void)resourceId;
  return false;  // no shader bytecode: see SupportsShaderModel
}

void LD3DRenderer::UsePixelShader(const LD3DPixelShaderRef* record) {
  if (!owner_ || targetWidth_ <= 0) return;
  if (!record || !record->shader || !SupportsShaderModel(record->model3 ? 3 : 2)) {
    ClearShaders();
    return;
  }
  // Only the pointer is kept, so the record must outlive its use here.
  shader_ = record;
  // The world matrix depends on whether a shader is active, not on which one, so swapping shaders
  // of the same model needs no recomputation.
  if (shaderActive_ && shaderModel3_ == record->model3) return;
  shaderActive_ = true;
  shaderModel3_ = record->model3;
  SetTargetSize(targetWidth_, targetHeight_);
}

// The flags are cleared before ApplyWorld so that it takes the fixed-function branch.
void LD3DRenderer::ClearShaders() {
  shader_ = nullptr;
  shaderActive_ = shaderModel3_ = false;
  ApplyWorld();
}
