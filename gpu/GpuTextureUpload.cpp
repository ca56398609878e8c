/*
 * Turns CPU images and other devices' textures into textures of a given device and puts them
 * behind an image as its store. An NV12 source is first packed into a tight buffer with even
 * sides, which is uploaded in one call, while a source already on a GPU goes through the device's
 * own copy. The two functions that change an image obtain the new texture first and only then
 * replace the store, so a refusal leaves the image as it was.
 */
#include "gpu/GpuTextureUpload.h"

#include <cstring>
#include <vector>

#include "frame/ImageBuffer.h"
#include "gpu/GpuDevice.h"
#include "gpu/GpuTexture.h"

namespace {

// Adding 1 and clearing the lowest bit rounds up to even: 5 gives 6, and 6 stays 6.
int32_t Even(int32_t v) { return (v + 1) & ~1; }

// The texture's packed bytes from a CPU buffer of format 0, 8 or 13; short
// NV12 rows and columns repeat the last ones up to even sides.
bool Pack(const LImageBuffer& image, std::vector<uint8_t>* bytes, uint32_t* pitch) {
  const uint8_t* p0 = ImagePlane(image, 0);
  if (!p0) return false;
  if (image.format != kPixelNv12) {
    *pitch = static_cast<uint32_t>(image.width) * 4;
    bytes->resize(static_cast<size_t>(*pitch) * image.height);
    for (int32_t y = 0; y < image.height; ++y)
      std::memcpy(bytes->data() + static_cast<size_t>(y) * *pitch, p0 + y * image.stride0, *pitch);
    return true;
  }
  const uint8_t* p1 = ImagePlane(image, 1);
  if (!p1) return false;
  int32_t w = Even(image.width), h = Even(image.height);
  *pitch = static_cast<uint32_t>(w);
  // The chroma plane follows the luma directly and has half its rows: a 5 x 3 image becomes 6 x 4,
  // so 24 luma bytes and 12 chroma bytes.
  bytes->resize(static_cast<size_t>(w) * (h + h / 2));
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = bytes->data() + static_cast<size_t>(y) * w;
    const uint8_t* from = p0 + (y < image.height ? y : image.height - 1) * image.stride0;
    std::memcpy(row, from, image.width);
    // An odd width is only one column short, so a single repeated byte completes the row.
    if (w != image.width) row[w - 1] = row[w - 2];
  }
  int32_t chromaRows = (image.height + 1) / 2;
  for (int32_t y = 0; y < h / 2; ++y)
    std::memcpy(bytes->data() + static_cast<size_t>(h + y) * w, p1 + (y < chromaRows ? y : chromaRows - 1) * image.stride1,
                w);
  return true;
}

}  // namespace

LGpuTexture* CreateGpuTextureFromImage(LGpuDevice* device, const LImageBuffer& source) {
  uint32_t format = GpuTextureFormatOf(source.format);
  if (!device || !format) return nullptr;
  if (source.IsOnGpu()) {
    auto* from = static_cast<LGpuTexture*>(source.store);
    // The copy takes the whole texture, so an image whose size differs from its texture's is
    // refused rather than given a texture of the wrong shape.
    return from->textureWidth == source.width && from->textureHeight == source.height ? device->CopyTexture(from)
                                                                                       : nullptr;
  }
  std::vector<uint8_t> bytes;
  uint32_t pitch = 0;
  bool filled = source.store && Pack(source, &bytes, &pitch);
  return device->CreateTexture(format, source.width, source.height, filled ? bytes.data() : nullptr, pitch);
}

LGpuDevice* GpuDeviceOfImage(const LImageBuffer& image) {
  return image.IsOnGpu() ? static_cast<LGpuTexture*>(image.store)->owner : nullptr;
}

bool AllocateImageOnGpu(LImageBuffer& image, LGpuDevice** slot, const LImageFormat& templateImage) {
  const LImageFormat shape = templateImage;  // the template may be the image itself
  uint32_t format = GpuTextureFormatOf(shape.format);
  LGpuDevice* device = GetGpuDevice(slot);
  if (!device || !format || shape.width <= 0 || shape.height <= 0) return false;
  LGpuTexture* texture = device->CreateTexture(format, shape.width, shape.height, nullptr, 0);
  if (!texture) return false;
  image.SetStore(texture);
  image.Set(shape.format, shape.width, shape.height);
  // Pixels now live in a texture, so strides and plane table left from a CPU buffer must not
  // survive.
  image.stride0 = image.stride1 = image.stride2 = 0;
  image.planeTable = 0;
  return true;
}

bool MoveImageToGpuDevice(LImageBuffer& image, LGpuDevice* device) {
  if (!device || !image.IsValid()) return false;
  // An image already on this device keeps its texture, so repeated calls cost no copy.
  if (GpuDeviceOfImage(image) == device) return true;
  LGpuTexture* texture = CreateGpuTextureFromImage(device, image);
  if (!texture) return false;
  const LImageFormat shape = image.Format();
  image.SetStore(texture);
  image.Set(shape.format, shape.width, shape.height);
  image.stride0 = image.stride1 = image.stride2 = 0;
  image.planeTable = 0;
  return true;
}
