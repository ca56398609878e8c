// LD3DRenderer: the off-screen scene renderer effects, transitions and
// titles draw with, our software rasteriser in the role of a Direct3D 9
// device. It is always available. A renderer belongs to the thread that
// began its last scene; a scene begun on another thread makes the device
// afresh there (subclasses re-create their objects in RestoreDeviceObjects).
#pragma once

#include <cstdint>

#include "gpu/SceneRasterizer.h"

struct LImageBuffer;

// A texture of the renderer: a BGRA32 copy of an image.
class LD3DTexture {
 public:
  // Copies the image's pixels (converted to BGRA32 when needed); false when
  // the image is invalid or memory is short.
  bool CreateFromImage(const LImageBuffer& image);
  void Release();
  bool IsValid() const { return width_ > 0; }
  LSceneTexture View() const { return {pixels_.data(), width_, height_, width_ * 4}; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

 private:
  std::vector<uint8_t> pixels_;
  int32_t width_ = 0, height_ = 0;
};

bool IsD3D9Available();

// A pixel shader a user of the renderer loads for its scenes: the kernel
// (0: none) and whether it is of model 3.
struct LD3DPixelShaderRef {
  uint32_t shader = 0;
  bool model3 = false;
};

class LD3DRenderer {
 public:
  LD3DRenderer();
  virtual ~LD3DRenderer() = default;
  LD3DRenderer(const LD3DRenderer&) = delete;
  LD3DRenderer& operator=(const LD3DRenderer&) = delete;

  // Prepares a target of the image's size (quality above 0 asks for 4x
  // multisampling, drawn as 2 x 2 supersampling) and starts a scene:
  // transparent black, depth 0, depth test and blending presets on.
  bool Begin(const LImageBuffer& image, int32_t quality);
  // Ends the scene and reads the target into the image as BGRA32.
  bool End(LImageBuffer& image);
  // Ends the scene without reading it back.
  bool EndScene();

  // Our renderer draws with its fixed stages only: it has no programmable
  // shader model, so no pixel shader loads and users keep their
  // fixed-function or CPU drawing.
  bool SupportsShaderModel(int32_t model) const { return model <= 0; }
  // The record takes the shader of the resource; false, the record as it
  // was, when there is none.
  bool LoadPixelShader(LD3DPixelShaderRef& record, int32_t resourceId);
  // Draws with the record's shader from now on; a record without one, or
  // of a model the renderer lacks, goes back to the fixed stages.
  void UsePixelShader(const LD3DPixelShaderRef* record);
  void ClearShaders();
  const LD3DPixelShaderRef* CurrentPixelShader() const { return shader_; }

  // Row-vector 4 x 4 into clip space; non-finite matrices are refused.
  bool SetTransform(const float matrix[16]);
  // The colour and alpha textures are modulated by (COLORREF 0x00BBGGRR).
  void SetDrawColour(uint32_t colour, uint8_t alpha);
  void EnableDepthTest() { scene_.EnableDepthTest(true); }
  void DisableDepthTest() { scene_.EnableDepthTest(false); }
  // Depth to 0 (farthest), when the renderer has a target.
  void ClearDepth();
  // Colour (COLORREF 0x00BBGGRR with the alpha) and depth to 1 - depth
  // (clamped to 0..1), when the renderer has a target.
  void ClearTargetAndDepth(uint32_t colour, uint8_t alpha, double depth);
  void EnableAlphaBlend() { scene_.EnableAlphaBlend(true); }
  void DisableAlphaBlend() { scene_.EnableAlphaBlend(false); }
  // Triangles (three vertices each) of x, y, z, u, v with the texture.
  bool DrawTriangles(const LSceneVertex* vertices, int32_t count, const LD3DTexture& texture);
  // The texture over the rectangle (clip space, left, top, right, bottom)
  // at depth z.
  bool DrawTexture(const LD3DTexture& texture, float left, float top, float right, float bottom, float z);

  uint32_t OwnerThread() const { return owner_; }

 protected:
  virtual void ReleaseDeviceObjects() {}
  virtual void RestoreDeviceObjects() {}

 private:
  LSceneRasterizer scene_;
  int32_t width_ = -1, height_ = -1;
  bool multisample_ = false;
  bool inScene_ = false;
  uint32_t owner_ = 0;
  const LD3DPixelShaderRef* shader_ = nullptr;
};
