// Texture creation, copies and the per-device pool of idle textures.
#include <mutex>
#include <new>
#include <vector>

#include "base/containers/CheckedAlloc.h"
#include "gpu/GpuCapabilities.h"
#include "gpu/GpuDevice.h"
#include "gpu/GpuTexture.h"
#include "platform/Clock.h"

namespace {

// Guards g_bytes, which counts textures of all devices, pooled ones included.
std::mutex g_bytesLock;
uint64_t g_bytes = 0;
uint32_t (*g_tick)() = nullptr;

uint32_t Now() { return g_tick ? g_tick() : PlatformTickCount(); }

// A return that brings the pool to 33 textures starts a trim. The 16 most recently returned stay
// unless they have been idle for over 300000 ms (5 minutes); the gap to 33 avoids trimming on
// every return.
constexpr int32_t kTrimAt = 33;
constexpr int32_t kKeepNewest = 16;
constexpr uint32_t kMaxIdleMs = 300000;

}  // namespace

void SetGpuPoolClockForTesting(uint32_t (*tick)()) { g_tick = tick; }

uint64_t GpuTextureBytes(uint32_t format, int32_t width, int32_t height) {
  uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  return format == 61 ? pixels : format == 103 ? pixels * 3 / 2 : pixels * 4;
}

uint64_t GpuTextureByteTotal() {
  std::lock_guard<std::mutex> hold(g_bytesLock);
  return g_bytes;
}

// With 8 GiB shared and 2 GiB dedicated video memory, the shared half is capped at 500 MiB and the
// dedicated half adds 1024 MiB: 1524 MiB in all.
uint64_t GpuTextureBudget() {
  const LGpuDeviceCapabilities& c = g_gpuCapabilities;
  uint64_t shared = c.sharedSystemMemory / 2;
  if (shared > 524288000) shared = 524288000;
  return shared + (c.dedicatedVideoMemory + c.dedicatedSystemMemory) / 2;
}

bool IsGpuMemoryOverBudget() { return GpuTextureByteTotal() > GpuTextureBudget(); }

// Takes over the handle. The bytes are counted from the size asked for, and the destructor
// subtracts by the same fields, so these must not change during the object's life.
LGpuTexture::LGpuTexture(LGpuDevice* device, uint64_t handle, uint32_t format, int32_t width, int32_t height)
    : texture(handle), owner(device) {
  this->device = device;
  textureFormat = format;
  textureWidth = width;
  textureHeight = height;
  std::lock_guard<std::mutex> hold(g_bytesLock);
  g_bytes += GpuTextureBytes(format, width, height);
}

LGpuTexture::~LGpuTexture() {
  if (owner && owner->Backend() && texture) owner->Backend()->DestroyTexture(texture);
  delete tracker;
  std::lock_guard<std::mutex> hold(g_bytesLock);
  g_bytes -= GpuTextureBytes(textureFormat, textureWidth, textureHeight);
}

// The store may be deleted in here, so the caller must not touch it afterwards.
void LGpuTexture::Release() {
  if (owner) owner->RecycleTexture(this);
  else delete this;
}

bool LGpuTexture::IsBusy() {
  if (!tracker) return false;
  if (!tracker->IsDone()) return true;
  delete tracker;
  tracker = nullptr;
  return false;
}

// Can replace the texture handle, so callers should use the returned value and not one read
// earlier.
uint64_t LGpuTexture::GetTexture() {
  if (!texture) return 0;
  if (!IsBusy()) return texture;
  LGpuTexture* copy = owner ? owner->CopyTexture(this) : nullptr;
  // The reader may have finished while the copy was attempted, so a failed copy is followed by a
  // second look before giving up.
  if (!copy) return IsBusy() ? 0 : texture;
  if (IsBusy()) {
    // This store takes the fresh copy; the busy texture waits in the pool.
    std::swap(texture, copy->texture);
    // The tracker moves along with its texture, so the pool sees the old texture as busy and does
    // not hand it out.
    std::swap(tracker, copy->tracker);
  }
  // Returns either the busy texture after the swap or, if the reader finished meanwhile, the copy
  // that is no longer needed.
  owner->RecycleTexture(copy);
  return texture;
}

// Looks for an idle texture of exactly this format and size before creating one. A pooled texture
// keeps its old pixels when data is null, so such a caller has to draw or copy over all of it.
LGpuTexture* LGpuDevice::CreateTexture(uint32_t format, int32_t width, int32_t height, const uint8_t* data,
                                       uint32_t pitch) {
  if (!backend_ || width <= 0 || height <= 0) return nullptr;
  if (!SupportsFormat(format)) return nullptr;
  // The budget is a soft limit: going over it empties the pool of idle textures and skips reuse,
  // but a new texture is still created.
  bool skipPool = IsGpuMemoryOverBudget();
  if (skipPool) PurgeTexturePool();
  if (!skipPool) {
    LGpuTexture* found = nullptr;
    {
      std::lock_guard<std::mutex> hold(poolLock_);
      for (LGpuTexture** link = &poolHead_; *link; link = &(*link)->poolNext) {
        LGpuTexture* t = *link;
        // Busy textures stay linked, since an outside reader may still be using their pixels.
        if (t->textureFormat == format && t->textureWidth == width && t->textureHeight == height && !t->IsBusy()) {
          *link = t->poolNext;
          t->poolNext = nullptr;
          --poolCount_;
          found = t;
          break;
        }
      }
    }
    if (found) {
      found->device = this;
      if (!data) return found;
      uint64_t handle = found->GetTexture();
      if (handle) {
        LGpuUse use(this);
        if (pitch) backend_->Upload(handle, data, pitch);
        return found;
      }
      delete found;
    }
  }
  // NV12 needs even sides; the store keeps the size asked for.
  int32_t w = format == 103 ? (width + 1) & ~1 : width;
  int32_t h = format == 103 ? (height + 1) & ~1 : height;
  uint64_t handle;
  {
    LGpuUse use(this);
    handle = backend_->CreateTexture(format, w, h);
    // A new texture whose first upload fails is destroyed, so no half-filled one gets out.
    if (handle && data && pitch && !backend_->Upload(handle, data, pitch)) {
      backend_->DestroyTexture(handle);
      handle = 0;
    }
  }
  if (!handle) return nullptr;
  auto* t = new (std::nothrow) LGpuTexture(this, handle, format, width, height);
  if (!t) {
    backend_->DestroyTexture(handle);
    ReportAllocationFailure();
  }
  return t;
}

// The result belongs to this device, even when the source belongs to another. Null means nothing
// was copied.
LGpuTexture* LGpuDevice::CopyTexture(LGpuTexture* source) {
  if (!source || !source->owner || !source->owner->Backend()) return nullptr;
  uint32_t f = source->textureFormat;
  if (f != 87 && f != 88 && f != 103) return nullptr;
  LGpuTexture* copy = CreateTexture(f, source->textureWidth, source->textureHeight, nullptr, 0);
  if (!copy) return nullptr;
  bool done;
  if (source->owner->Backend() == backend_) {
    LGpuUse use(this);
    done = backend_->Copy(copy->texture, source->texture);
  } else {
    // Another device: through memory, the one way our backends share.
    int32_t w = f == 103 ? (source->textureWidth + 1) & ~1 : source->textureWidth;
    int32_t h = f == 103 ? (source->textureHeight + 1) & ~1 : source->textureHeight;
    // The buffer follows the rounded size. An NV12 texture of 5 x 3 is 6 x 4 on the device: pitch
    // 6, four luma rows and two chroma rows, 36 bytes.
    uint32_t pitch = static_cast<uint32_t>(f == 103 ? w : w * 4);
    std::vector<uint8_t> bytes;
    bytes.resize(static_cast<size_t>(pitch) * (f == 103 ? h + h / 2 : h));
    {
      LGpuUse use(source->owner);
      done = source->owner->Backend()->Download(source->texture, bytes.data(), pitch);
    }
    if (done) {
      LGpuUse use(this);
      done = backend_->Upload(copy->texture, bytes.data(), pitch);
    }
  }
  if (!done) {
    RecycleTexture(copy);
    return nullptr;
  }
  return copy;
}

// Takes ownership of the store, which is pooled or deleted. Only textures made by this device
// enter its pool.
void LGpuDevice::RecycleTexture(LGpuTexture* store) {
  if (!store) return;
  bool destroy = !backend_ || store->owner != this;
  if (!destroy && IsGpuMemoryOverBudget()) {
    // Called before poolLock_ is taken below, because the purge locks the same mutex.
    PurgeTexturePool();
    destroy = !store->IsBusy();  // a busy one waits in the pool for its reader
  }
  if (destroy) {
    delete store;
    return;
  }
  store->device = nullptr;
  store->recycleTime = Now();
  std::vector<LGpuTexture*> unlinked;
  {
    std::lock_guard<std::mutex> hold(poolLock_);
    // Added at the head, so the list runs from the newest return to the oldest; the trim relies on
    // this order.
    store->poolNext = poolHead_;
    poolHead_ = store;
    ++poolCount_;
    if (poolCount_ >= kTrimAt) {
      uint32_t now = Now();
      int32_t index = 0;
      // The index counts every texture passed, removed or not, so it is the position by age. With
      // 33 idle recent textures, positions 0 to 15 stay and 17 go.
      for (LGpuTexture** link = &poolHead_; *link; ++index) {
        LGpuTexture* t = *link;
        // Unsigned subtraction survives a wrap of the tick count: now 5 and a recycle time of
        // 0xFFFFFFFB give 10.
        bool old = index >= kKeepNewest || now - t->recycleTime > kMaxIdleMs;
        if (old && !t->IsBusy()) {
          *link = t->poolNext;
          --poolCount_;
          unlinked.push_back(t);
        } else {
          link = &t->poolNext;
        }
      }
    }
  }
  // Deleted after the lock is released, so that backend calls do not hold up other users of the
  // pool.
  for (LGpuTexture* t : unlinked) delete t;
}

// Takes poolLock_ itself, so it must not be called with that lock held.
void LGpuDevice::PurgeTexturePool() {
  std::lock_guard<std::mutex> hold(poolLock_);
  for (LGpuTexture** link = &poolHead_; *link;) {
    LGpuTexture* t = *link;
    // Busy textures stay until a later purge or trim finds them done. Without a backend they go as
    // well.
    if (!t->IsBusy() || !backend_) {
      *link = t->poolNext;
      --poolCount_;
      delete t;
    } else {
      link = &t->poolNext;
    }
  }
}

int32_t LGpuDevice::PoolCount() {
  std::lock_guard<std::mutex> hold(poolLock_);
  return poolCount_;
}
