// A CPU stand-in for the GPU device behind the image buffers' GPU seam:
// textures are packed BGRA rows in CPU memory, downloads hand out held
// memory, released textures are counted.
#pragma once

#include <cstring>
#include <vector>

#include "ImageTestSupport.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"

// A "texture" of the stand-in device: packed BGRA rows in CPU memory.
class FakeTexture : public LImageTextureStore {
 public:
  explicit FakeTexture(int* recycled) : recycled_(recycled) {}
  void Release() override {
    ++*recycled_;
    delete this;
  }
  std::vector<uint8_t> pixels;

 private:
  int* recycled_;
};

// Mapped memory of a download: kept alive by reference count.
class MappedBlock final : public LMemoryHolder {
 public:
  explicit MappedBlock(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
  void AddRef() override { ++references_; }
  void Release() override {
    if (--references_ == 0) delete this;
  }
  std::vector<uint8_t> bytes;

 private:
  int references_ = 0;
};

class FakeGpu : public LImageGpuBackend {
 public:
  bool IsUsable() override { return usable; }
  LImageTextureStore* CreateTextureFromImage(LGpuDevice*& slot, const LImageBuffer& source) override {
    if (source.format != kPixelBgra32 && source.format != kPixelBgrx32) return nullptr;
    if (!slot) slot = Device();
    auto* texture = new FakeTexture(&recycled);
    texture->device = slot;
    texture->textureFormat = GpuTextureFormatOf(source.format);
    texture->textureWidth = source.width;
    texture->textureHeight = source.height;
    texture->pixels.assign(static_cast<size_t>(source.width) * source.height * 4, 0);
    if (source.store && source.store->data) {  // a source without a store: blank
      for (int y = 0; y < source.height; ++y)
        std::memcpy(&texture->pixels[y * source.width * 4], source.store->data + y * source.stride0,
                    source.width * 4);
    }
    return texture;
  }
  bool ClearGpu(LImageBuffer& buffer, const uint8_t colour[4]) override {
    ++clears;
    if (!clearWorks || !buffer.IsOnGpu()) return false;
    auto& pixels = static_cast<FakeTexture*>(buffer.store)->pixels;
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = colour[i % 4];
    return true;
  }
  bool DownloadGpuTexture(LImageBuffer& destination, const LImageBuffer& source) override {
    auto* texture = static_cast<FakeTexture*>(source.store);
    auto* block = new MappedBlock(texture->pixels);
    LImageFormat f = MakeFormat(source.format, texture->textureWidth, texture->textureHeight);
    destination.WrapStoreWithStride(f, NewImageHeldMemory(block, block->bytes.data()), f.width * 4);
    return destination.IsValid();
  }
  static LGpuDevice* Device() {
    static int device;
    return reinterpret_cast<LGpuDevice*>(&device);
  }

  bool usable = true;
  bool clearWorks = true;
  int recycled = 0;
  int clears = 0;
};
