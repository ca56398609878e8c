// The narrow interface the GPU subsystem drives devices through: adapters
// with their facts, and per device plain textures (create, upload, download,
// copy, clear), pixel passes and compute dispatches. Production lists only
// our CPU device; tests inject a list.
#pragma once

#include <cstdint>

// Vendor 0x1414, device 0x8C: the basic render driver, never chosen.
inline constexpr uint32_t kBasicRenderVendor = 0x1414;
inline constexpr uint32_t kBasicRenderDevice = 0x8C;

// What an adapter reports about itself.
struct LGpuAdapterDesc {
  uint32_t vendorId = 0;
  uint32_t deviceId = 0;
  uint32_t subSysId = 0;
  uint32_t revision = 0;
  uint64_t dedicatedVideoMemory = 0;
  uint64_t dedicatedSystemMemory = 0;
  uint64_t sharedSystemMemory = 0;
  char16_t description[128] = {};
  int32_t featureLevel = 0;    // 0x9100, 0xA000, 0xB000, 0xB100 ...
  uint64_t driverVersion = 0;  // four 16-bit parts, highest first; 0: none
};

// A texture a pass reads, and the format it is read as: 87/88 colour, 41
// float, 61 a whole R8 texture or the luma plane of an NV12 one, 49 the
// interleaved chroma plane of an NV12 texture.
struct LGpuPassView {
  uint64_t texture = 0;  // 0: an empty register (reads as zero)
  uint32_t format = 0;
};

// A corner of a pass's geometry: clip-space position, texture coordinate and
// a colour (red, green, blue, alpha, 0 to 1) the kernel may read.
struct LGpuPassVertex {
  float x, y, z, w;
  float u, v;
  float colour[4];
};

// One draw of a pixel kernel over a triangle strip into one target.
struct LGpuPass {
  uint32_t shader = 0;  // the kernel's resource id
  const LGpuPassView* views = nullptr;  // registers t0 upward, at most 8
  int32_t viewCount = 0;
  const uint8_t* constants = nullptr;  // register b0, at most 512 bytes
  uint32_t constantBytes = 0;
  LGpuPassView target;  // the target and the plane drawn (as views name them)
  int32_t viewportWidth = 0, viewportHeight = 0;
  const LGpuPassVertex* vertices = nullptr;  // strip order
  int32_t vertexCount = 0;
  bool pointSampling = false;  // else bilinear; both clamp
  bool blend = false;  // colour SRCALPHA / INVSRCALPHA, alpha ONE / INVSRCALPHA
};

// One compute kernel run over thread groups.
struct LGpuDispatch {
  uint32_t shader = 0;
  const uint64_t* views = nullptr;  // float textures read from t0 upward
  int32_t viewCount = 0;
  const uint64_t* unordered = nullptr;  // float textures written from u0 upward
  int32_t unorderedCount = 0;
  uint32_t groups[3] = {0, 0, 0};
  const uint8_t* constants = nullptr;
  uint32_t constantBytes = 0;
};

// One device of an adapter. Textures are numbered handles (0: none).
class LGpuBackendDevice {
 public:
  virtual ~LGpuBackendDevice() = default;
  // True when the format (DXGI code) works as a 2-D texture and render target.
  virtual bool SupportsFormat(uint32_t format) = 0;
  // A new texture (content undefined), 0 when the format or size is refused.
  virtual uint64_t CreateTexture(uint32_t format, int32_t width, int32_t height) = 0;
  virtual void DestroyTexture(uint64_t texture) = 0;
  // Whole-texture transfers in the texture's packed layout (NV12: luma rows
  // then interleaved chroma rows); pitch is the caller's row step in bytes.
  virtual bool Upload(uint64_t texture, const uint8_t* data, uint32_t pitch) = 0;
  virtual bool Download(uint64_t texture, uint8_t* data, uint32_t pitch) = 0;
  // Same format and size required.
  virtual bool Copy(uint64_t target, uint64_t source) = 0;
  // A box of w x h texels at x, y of a single-plane texture from data.
  virtual bool UpdateRegion(uint64_t texture, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* data,
                            uint32_t pitch) = 0;
  // A box of w x h texels between textures of one format.
  virtual bool CopyRegion(uint64_t target, int32_t x, int32_t y, uint64_t source, int32_t sx, int32_t sy, int32_t w,
                          int32_t h) = 0;
  // Fills every pixel with the bytes of one pixel (as many as its size).
  virtual bool Clear(uint64_t texture, const uint8_t* pixel) = 0;
  // True when the device has a kernel of that resource id (pixel or
  // compute); other ids give no shader and their callers take the CPU path.
  virtual bool HasShader(uint32_t id) { return false; }
  virtual bool RunPass(const LGpuPass& pass) { return false; }
  // Sets every texel of the view's plane to the colour (red, green, blue,
  // alpha, as the plane's channels store them).
  virtual bool ClearView(const LGpuPassView& view, const float colour[4]) { return false; }
  virtual bool Dispatch(const LGpuDispatch& dispatch) { return false; }
};

// The installed adapters, by enumeration index.
class LGpuAdapterList {
 public:
  virtual ~LGpuAdapterList() = default;
  virtual int32_t Count() = 0;
  virtual bool Describe(int32_t index, LGpuAdapterDesc* desc) = 0;
  // A new device on the adapter, or null; the caller owns it.
  virtual LGpuBackendDevice* CreateDevice(int32_t index) = 0;
};

// The list in effect: the one set, else the production list.
LGpuAdapterList* GetGpuAdapterList();
// Replaces the list (null restores production); the caller keeps it alive.
void SetGpuAdapterList(LGpuAdapterList* list);
