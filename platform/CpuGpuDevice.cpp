/*
 * Keeps each texture as one tightly packed byte buffer in a map keyed by handle, and serves
 * creation, transfers, copies and clears with plain memory copies. Layout turns a format and size
 * into the row bytes, row count and pixel size that the later loops rely on. Calls that touch the
 * map take lock_ first and then resolve handles through Find, which does not lock by itself. The
 * region calls also test their rectangles with BoxInside before any pointer is formed. The adapter
 * list above the device creates such devices and stays in use until another list is set.
 */
#include "platform/CpuGpuDevice.h"

#include <cstring>
#include <new>

namespace {

// Row bytes, total rows and pixel size of a format; false when unknown.
bool Layout(uint32_t format, int32_t width, int32_t height, uint32_t* rowBytes, uint32_t* rows, uint32_t* pixel) {
  // The casts assume positive sizes: CreateTexture checks its range first and SupportsFormat
  // passes 2 x 2.
  uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  switch (format) {
    case 87: case 88: case 28: case 41: *rowBytes = w * 4; *rows = h; *pixel = 4; return true;
    case 61: *rowBytes = w; *rows = h; *pixel = 1; return true;
    case 49: *rowBytes = w * 2; *rows = h; *pixel = 2; return true;
    // Both planes share one buffer: h luma rows, then h / 2 chroma rows of the same byte width. A
    // 4 x 4 texture takes 4 * 6 = 24 bytes.
    case 103: *rowBytes = w; *rows = h + h / 2; *pixel = 1; return true;
    default: return false;
  }
}

class LCpuAdapterList final : public LGpuAdapterList {
 public:
  int32_t Count() override { return 1; }
  bool Describe(int32_t index, LGpuAdapterDesc* desc) override {
    if (index != 0) return false;
    *desc = LGpuAdapterDesc{};
    desc->vendorId = kBasicRenderVendor;
    desc->deviceId = kBasicRenderDevice;
    desc->featureLevel = 0xB100;
    const char16_t name[] = u"Roduvido CPU Device";
    // sizeof counts the terminating zero, so the description arrives terminated.
    std::memcpy(desc->description, name, sizeof name);
    return true;
  }
  // The new device is not recorded here, so releasing it is up to the caller. A failed allocation
  // gives null, as a wrong index does.
  LGpuBackendDevice* CreateDevice(int32_t index) override {
    return index == 0 ? new (std::nothrow) LCpuGpuDevice : nullptr;
  }
};

LCpuAdapterList g_cpuList;
LGpuAdapterList* g_list = nullptr;

}  // namespace

LGpuAdapterList* GetGpuAdapterList() { return g_list ? g_list : &g_cpuList; }
// Null brings the built-in list back. The pointer is only borrowed, so a list must outlive its use
// here.
void SetGpuAdapterList(LGpuAdapterList* list) { g_list = list; }

bool LCpuGpuDevice::SupportsFormat(uint32_t format) {
  uint32_t a, b, c;
  // Only the format matters; 2 x 2 is a size valid for the subsampled format too.
  return Layout(format, 2, 2, &a, &b, &c);
}

// Returns 0 on refusal. Handles count up from 1 and are not reused, so 0 names no texture and a
// stale handle finds nothing.
uint64_t LCpuGpuDevice::CreateTexture(uint32_t format, int32_t width, int32_t height) {
  Texture t{format, width, height, 0, 0, 0, {}};
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return 0;
  // The OR has its low bit set when either size is odd, and half-size chroma needs both even: 6 |
  // 5 = 7 is refused.
  if (format == 103 && ((width | height) & 1)) return 0;
  if (!Layout(format, width, height, &t.rowBytes, &t.rows, &t.pixelSize)) return 0;
  // At most 65536 bytes times 16384 rows, hence the product in size_t. resize fills with zeros, so
  // a new texture reads as zero.
  t.bytes.resize(static_cast<size_t>(t.rowBytes) * t.rows);
  std::lock_guard<std::mutex> hold(lock_);
  uint64_t id = next_++;
  textures_.emplace(id, std::move(t));
  return id;
}

void LCpuGpuDevice::DestroyTexture(uint64_t texture) {
  std::lock_guard<std::mutex> hold(lock_);
  textures_.erase(texture);
}

// The caller must hold lock_, and the pointer is good only until that texture is erased.
LCpuGpuDevice::Texture* LCpuGpuDevice::Find(uint64_t texture) {
  auto it = textures_.find(texture);
  return it == textures_.end() ? nullptr : &it->second;
}

bool LCpuGpuDevice::Upload(uint64_t texture, const uint8_t* data, uint32_t pitch) {
  std::lock_guard<std::mutex> hold(lock_);
  Texture* t = Find(texture);
  // A larger pitch is padding to skip; a smaller one would make rows overlap.
  if (!t || !data || pitch < t->rowBytes) return false;
  for (uint32_t y = 0; y < t->rows; ++y)
    std::memcpy(&t->bytes[static_cast<size_t>(y) * t->rowBytes], data + static_cast<size_t>(y) * pitch, t->rowBytes);
  return true;
}

bool LCpuGpuDevice::Download(uint64_t texture, uint8_t* data, uint32_t pitch) {
  std::lock_guard<std::mutex> hold(lock_);
  Texture* t = Find(texture);
  if (!t || !data || pitch < t->rowBytes) return false;
  for (uint32_t y = 0; y < t->rows; ++y)
    std::memcpy(data + static_cast<size_t>(y) * pitch, &t->bytes[static_cast<size_t>(y) * t->rowBytes], t->rowBytes);
  return true;
}

bool LCpuGpuDevice::Copy(uint64_t target, uint64_t source) {
  std::lock_guard<std::mutex> hold(lock_);
  Texture* d = Find(target);
  Texture* s = Find(source);
  // Equal format and size mean equal buffer lengths, so assigning the bytes keeps the target's
  // layout fields true.
  if (!d || !s || d->format != s->format || d->width != s->width || d->height != s->height) return false;
  if (d != s) d->bytes = s->bytes;
  return true;
}

bool LCpuGpuDevice::Clear(uint64_t texture, const uint8_t* pixel) {
  std::lock_guard<std::mutex> hold(lock_);
  Texture* t = Find(texture);
  if (!t || !pixel) return false;
  for (size_t i = 0; i < t->bytes.size(); i += t->pixelSize) std::memcpy(&t->bytes[i], pixel, t->pixelSize);
  return true;
}

namespace {
// A box inside a single-plane texture.
bool BoxInside(int32_t x, int32_t y, int32_t w, int32_t h, int32_t width, int32_t height, uint32_t format) {
  // Subtracting from the size cannot overflow once w and h are known positive, whereas x + w
  // could.
  return format != 103 && x >= 0 && y >= 0 && w > 0 && h > 0 && x <= width - w && y <= height - h;
}
}  // namespace

bool LCpuGpuDevice::UpdateRegion(uint64_t texture, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* data,
                                 uint32_t pitch) {
  std::lock_guard<std::mutex> hold(lock_);
  Texture* t = Find(texture);
  if (!t || !data || !BoxInside(x, y, w, h, t->width, t->height, t->format)) return false;
  size_t rowBytes = static_cast<size_t>(w) * t->pixelSize;
  // A single row does not step by the pitch, so its value is ignored then.
  if (pitch < rowBytes && h > 1) return false;
  for (int32_t r = 0; r < h; ++r)
    std::memcpy(&t->bytes[static_cast<size_t>(y + r) * t->rowBytes + static_cast<size_t>(x) * t->pixelSize],
                data + static_cast<size_t>(r) * pitch, rowBytes);
  return true;
}

bool LCpuGpuDevice::CopyRegion(uint64_t target, int32_t x, int32_t y, uint64_t source, int32_t sx, int32_t sy,
                               int32_t w, int32_t h) {
  std::lock_guard<std::mutex> hold(lock_);
  Texture* d = Find(target);
  Texture* s = Find(source);
  if (!d || !s || d->format != s->format || !BoxInside(x, y, w, h, d->width, d->height, d->format) ||
      !BoxInside(sx, sy, w, h, s->width, s->height, s->format))
    return false;
  size_t rowBytes = static_cast<size_t>(w) * d->pixelSize;
  for (int32_t r = 0; r < h; ++r)
    std::memmove(&d->bytes[static_cast<size_t>(y + r) * d->rowBytes + static_cast<size_t>(x) * d->pixelSize],
                 &s->bytes[static_cast<size_t>(sy + r) * s->rowBytes + static_cast<size_t>(sx) * s->pixelSize], rowBytes);
  return true;
}

int32_t LCpuGpuDevice::LiveTextures() {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int32_t>(textures_.size());
}
