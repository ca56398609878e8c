// The image buffers' GPU backend and converter over our devices. Textures
// hold packed planes (NV12: even sides, luma rows then interleaved chroma
// rows); conversions run the device's kernel for the pair of formats, which
// on the CPU device is the conversion table's own entry, so GPU and CPU
// results agree.
#include <cstring>
#include <vector>

#include "app/GpuProbe.h"
#include "frame/ConvertBgraToYuv.h"
#include "frame/GpuScaleHooks.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/ImageGpuConvert.h"
#include "frame/PixelConversionTable.h"
#include "gpu/GpuAdapterChoice.h"
#include "gpu/GpuCapabilities.h"
#include "gpu/GpuDevice.h"
#include "gpu/GpuHooks.h"
#include "gpu/GpuPlacement.h"
#include "gpu/GpuTexture.h"
#include "gpu/GpuTextureUpload.h"

namespace {

int32_t Even(int32_t v) { return (v + 1) & ~1; }

class LGpuImageBackend final : public LImageGpuBackend, public LImageGpuConverter {
 public:
  bool IsUsable() override {
    ProbeGpuDevices();
    return g_gpuCapabilities.usable;
  }

  LImageTextureStore* CreateTextureFromImage(LGpuDevice*& slot, const LImageBuffer& source) override {
    if (source.format != kPixelBgra32 && source.format != kPixelBgrx32 && source.format != kPixelNv12)
      return nullptr;
    LGpuDevice* device = GetGpuDevice(&slot);
    return device ? CreateGpuTextureFromImage(device, source) : nullptr;
  }

  bool ClearGpu(LImageBuffer& buffer, const uint8_t colour[4]) override {
    if (!buffer.IsOnGpu()) return false;
    auto* t = static_cast<LGpuTexture*>(buffer.store);
    uint64_t handle = t->GetTexture();
    if (!handle) return false;
    if (buffer.format != kPixelNv12) {
      LGpuUse use(t->owner);
      return t->owner->Backend()->Clear(handle, colour);
    }
    // The luma view to Y and the chroma view to U, V (limited range; alpha
    // unused): no conversion pass.
    float y, u, v;
    ColorToNormalizedYuv(colour[2], colour[1], colour[0], &y, &u, &v);
    const float luma[4] = {y, 0, 0, 0}, chroma[4] = {u, v, 0, 0};
    LGpuUse use(t->owner);
    return t->owner->Backend()->ClearView({handle, 61}, luma) && t->owner->Backend()->ClearView({handle, 49}, chroma);
  }

  // The destination gets its own CPU memory (the texture's packed layout
  // does not match a buffer's plane layout for odd NV12 sides).
  bool DownloadGpuTexture(LImageBuffer& destination, const LImageBuffer& source) override {
    auto* t = static_cast<LGpuTexture*>(source.store);
    if (!t->owner || !t->owner->Backend() || !t->texture) return false;
    int32_t w = t->textureFormat == 103 ? Even(t->textureWidth) : t->textureWidth;
    int32_t h = t->textureFormat == 103 ? Even(t->textureHeight) : t->textureHeight;
    uint32_t pitch = static_cast<uint32_t>(t->textureFormat == 103 ? w : w * 4);
    std::vector<uint8_t> bytes(static_cast<size_t>(pitch) * (t->textureFormat == 103 ? h + h / 2 : h));
    {
      LGpuUse use(t->owner);
      if (!t->owner->Backend()->Download(t->texture, bytes.data(), pitch)) return false;
    }
    LImageFormat f;
    f.Set(source.format, t->textureWidth, t->textureHeight);
    destination.Allocate(f);
    if (!destination.IsValid() || !destination.GetBits()) return false;
    uint8_t* p0 = destination.GetBits();
    uint64_t rowBytes = source.format == kPixelNv12 ? static_cast<uint64_t>(f.width) : static_cast<uint64_t>(f.width) * 4;
    for (int32_t y = 0; y < f.height; ++y) std::memcpy(p0 + y * destination.stride0, &bytes[y * pitch], rowBytes);
    if (source.format == kPixelNv12) {
      uint8_t* p1 = destination.GetPlane1Bits();
      for (int32_t y = 0; y < (f.height + 1) / 2; ++y)
        std::memcpy(p1 + y * destination.stride1, &bytes[(h + y) * pitch], Even(f.width));
    }
    return true;
  }

  bool Convert(LImageBuffer& destination, const LImageBuffer& source) override {
    PixelConverter kernel = FindPixelConverter(source.format, destination.format);
    bool toTexture = destination.format == kPixelBgra32 || destination.format == kPixelBgrx32 ||
                     destination.format == kPixelNv12;
    if (!kernel || !IsUsable()) return false;
    LImageBuffer cpuSource;
    const LImageBuffer* from = &source;
    if (source.IsOnGpu()) {
      if (!DownloadGpuTexture(cpuSource, source)) return false;
      from = &cpuSource;
    } else if (!ImagePlane(source, 0)) {
      return false;
    }
    LImageBuffer result;
    LImageFormat f;
    f.Set(destination.format, source.width, source.height);
    result.Allocate(f);
    if (!result.IsValid() || !kernel(result, *from)) return false;
    if (!toTexture) {
      destination.Allocate(f);
      return destination.IsValid() && kernel(destination, *from);
    }
    return destination.UploadCopyOf(result);
  }

  // Pixel passes of other records have no kernel here: RunShaderConst keeps
  // its default answer and the callers draw on the CPU.
};

LGpuImageBackend g_backend;

// Start-up and diagnostics see the probe and the description through the
// application's GPU seam (app/GpuProbe.h).
void ProbeForApp(LGpuCapabilities* out) {
  ProbeGpuDevices();
  out->usable = g_gpuCapabilities.usable;
  out->featureLevel11 = g_gpuCapabilities.level11;
  size_t n = 0;
  while (n < 63 && g_gpuCapabilities.driverVersionText[n]) {
    out->driverVersion[n] = g_gpuCapabilities.driverVersionText[n];
    ++n;
  }
  out->driverVersion[n] = 0;
}

void DescribeForApp(LStringW* out) {
  char16_t text[512];
  GetGpuDescription(text);
  out->Append(text);
}

// Our platform has no display devices to list.
bool NoDisplayDevice(uint32_t, LDisplayDevice*) { return false; }

const LGpuServices kAppServices = {ProbeForApp, DescribeForApp, NoDisplayDevice};

}  // namespace

void RegisterGpuHooks() {
  SetImageGpuBackend(&g_backend);
  SetImageGpuConverter(&g_backend);
  SetGpuServices(&kAppServices);
  SetGpuImageScalers(GpuPlacementScalers());
}
