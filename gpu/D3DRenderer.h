// LD3DRenderer: the off-screen scene renderer effects, transitions and
// titles draw with, our software rasteriser in the role of a Direct3D 9
// device. It is always available. A renderer belongs to the thread that
// began its last scene; a scene begun on another thread makes the device
// afresh there (subclasses re-create their objects in RestoreDeviceObjects).
// It follows its capability record (gpu/D3DCaps.h): multisample levels,
// shader models and, for its textures (gpu/D3DTexture.h), the texture rules.
#pragma once

#include <cstdint>

#include "gpu/D3DCaps.h"
#include "gpu/D3DTexture.h"
#include "gpu/SceneRasterizer.h"

struct LImageBuffer;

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

  // The device's capabilities; tests give other records before the first
  // scene to see the renderer and its textures follow them.
  const LD3DCaps& Caps() const { return caps_; }
  void SetCaps(const LD3DCaps& caps) { caps_ = caps; }

  // Prepares the device and a target of the image's size for the wished
  // multisample quality (negative taken as 0) and starts a scene:
  // transparent black, depth 0, depth test and blending presets on, draw
  // colour white at alpha 255.
  bool Begin(const LImageBuffer& image, int32_t quality);
  // Ends the scene and reads the target into the image (EndSceneToImage);
  // true when the read succeeded and the device was not lost.
  bool End(LImageBuffer& image);
  // Starts a scene on the device's target: the base matrix maps z from -1
  // (depth 1) to 1 (depth 0), the target takes quality min(requested,
  // levels - 1) when the caps multisample (any quality above 0 is drawn as
  // 2 x 2 supersampling) and is cleared with its depth.
  bool BeginScene();
  // Ends the scene without reading it back; transform and base matrix back
  // to identity.
  bool EndScene();
  // Ends the scene and copies the target into the image. An image that is
  // not BGRA32 of the target size in CPU memory is allocated so, with the
  // target's pitch as its stride; one of that pitch is copied in one block.
  // A failed read leaves the image as it was.
  bool EndSceneToImage(LImageBuffer& image);
  // Recomputes the world matrix for a target of width x height: without a
  // shader the transform times the base matrix shifted by half a pixel
  // (-1 / width, +1 / height). Nothing happens without a device or with a
  // zero size.
  void SetTargetSize(int32_t width, int32_t height);
  // Makes the device for the requested size on the calling thread; our
  // device is never lost, so CheckDeviceLost only reports false.
  bool EnsureDevice();
  bool CheckDeviceLost();
  // Drops the device objects and the device and makes them again.
  bool RecreateDevice();

  // Both shader models are at least the model in the caps.
  bool SupportsShaderModel(int32_t model) const;
  // Our renderer has no shader bytecode of its own to load: false, the
  // record as it was.
  bool LoadPixelShader(LD3DPixelShaderRef& record, int32_t resourceId);
  // Draws with the record's shader from now on; a record without one, or
  // of a model the caps lack, goes back to the fixed stages.
  void UsePixelShader(const LD3DPixelShaderRef* record);
  void ClearShaders();
  const LD3DPixelShaderRef* CurrentPixelShader() const { return shader_; }
  bool ShaderActive() const { return shaderActive_; }

  // Row-vector 4 x 4 into clip space; non-finite matrices are refused.
  bool SetTransform(const float matrix[16]);
  // The colour and alpha textures are modulated by (COLORREF 0x00BBGGRR);
  // the texture factor takes them.
  void SetDrawColour(uint32_t colour, uint8_t alpha);
  uint32_t DrawColour() const { return drawColour_; }
  uint8_t DrawAlpha() const { return drawAlpha_; }
  // The texture factor as D3DCOLOR 0xAARRGGBB.
  uint32_t TextureFactor() const { return factor_; }
  void EnableDepthTest() { scene_.EnableDepthTest(true); }
  void DisableDepthTest() { scene_.EnableDepthTest(false); }
  // Depth to 0 (farthest), when the renderer has a target.
  void ClearDepth();
  // Colour (COLORREF 0x00BBGGRR with the alpha) and depth to 1 - depth
  // (clamped to 0..1), when the renderer has a target.
  void ClearTargetAndDepth(uint32_t colour, uint8_t alpha, double depth);
  void EnableAlphaBlend() { scene_.EnableAlphaBlend(true); }
  void DisableAlphaBlend() { scene_.EnableAlphaBlend(false); }
  // Sampler 0: bilinear (what every upload and capture sets) or nearest.
  void SetLinearSampling() { scene_.SetPointSampling(false); }
  void SetPointSampling() { scene_.SetPointSampling(true); }
  bool PointSampling() const { return scene_.PointSampling(); }
  // Triangles (three vertices each) of x, y, z, u, v with the texture.
  bool DrawTriangles(const LSceneVertex* vertices, int32_t count, const LD3DTexture& texture);
  // The texture over the rectangle (clip space, left, top, right, bottom)
  // at depth z.
  bool DrawTexture(const LD3DTexture& texture, float left, float top, float right, float bottom, float z);

  uint32_t OwnerThread() const { return owner_; }
  bool HasDevice() const { return owner_ != 0; }
  bool InScene() const { return inScene_; }
  // The target's size (-1 without a device), its quality and the pitch of
  // its read-back rows.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t TargetQuality() const { return targetQuality_; }
  int64_t Pitch() const { return static_cast<int64_t>(width_) * 4; }
  // What the device draws through: transform x base (with the shift).
  const float* WorldMatrix() const { return world_; }

 protected:
  virtual void ReleaseDeviceObjects() {}
  virtual void RestoreDeviceObjects() {}

 private:
  friend class LD3DTexture;

  void ApplyTextureFactor(uint32_t colour, uint8_t alpha);
  void ApplyWorld();
  void ReleaseSurfaces();
  void ReleaseDevice();
  bool SetupDevice(int32_t width, int32_t height);

  LD3DCaps caps_ = ProductionD3DCaps();
  LSceneRasterizer scene_;
  int32_t width_ = -1, height_ = -1;                    // what the device was made for
  int32_t requestedWidth_ = -1, requestedHeight_ = -1;  // what the user asks for
  int32_t requestedQuality_ = 0;
  int32_t targetQuality_ = -1;  // of the present target; -1 before the first
  int32_t targetWidth_ = -1, targetHeight_ = -1;
  uint32_t drawColour_ = 0xFFFFFF;
  uint8_t drawAlpha_ = 255;
  uint32_t factor_ = 0xFFFFFFFF;
  float transform_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float base_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float world_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool inScene_ = false;
  uint32_t owner_ = 0;
  const LD3DPixelShaderRef* shader_ = nullptr;
  bool shaderActive_ = false, shaderModel3_ = false;
};
