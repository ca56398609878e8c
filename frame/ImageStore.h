// LImageStore: the backing store of an image buffer's pixels, by kind: own
// heap memory, memory kept alive by a reference-counted holder, outside
// memory of its creator, a GPU texture (frame/ImageGpu.h) or nothing yet.
#pragma once

#include <cstdint>

enum LImageStoreKind : uint32_t {
  kImageStoreHeap = 1,        // LImageMemory: the system's own block, 64-byte aligned
  kImageStoreHeld = 2,        // LImageHeldMemory: memory kept alive by an LMemoryHolder
  kImageStoreExternal = 3,    // LImageExternalMemory: the creator's memory, never taken over
  kImageStoreGpuTexture = 8,  // LImageTextureStore: a texture of a GPU device
  kImageStoreLazy = 10,       // the base class itself: all pixels zero, no memory yet
};

class LImageStore {
 public:
  uint8_t* data = nullptr;  // CPU address of the pixels or of the plane table
  uint32_t kind;
  uint8_t movable;  // 1 when another buffer may take the store over

  LImageStore(uint32_t kind, uint8_t movable, uint8_t* data) : data(data), kind(kind), movable(movable) {}
  virtual ~LImageStore() = default;
  LImageStore(const LImageStore&) = delete;
  LImageStore& operator=(const LImageStore&) = delete;

  // Whether the store could serve a request of that kind; value is the byte
  // count (kind 1), the holder (kind 2) or the data address (kind 3).
  virtual bool CanReuse(uint32_t kind, uint64_t value) const { return false; }

  // Gives the store up. Stores are deleted; a GPU texture overrides this to
  // go back to its device's pool.
  virtual void Release() { delete this; }
};

// Kind 1: a heap block of at least the asked capacity, data on a 64-byte
// boundary. data is null when the block was refused (too large, or memory
// short); the store does not report that, its user sees the null data.
class LImageMemory : public LImageStore {
 public:
  explicit LImageMemory(uint64_t capacity);
  ~LImageMemory() override;
  bool CanReuse(uint32_t kind, uint64_t value) const override;

  void* block = nullptr;
  uint64_t capacity = 0;
};

// Something that keeps a block of pixels alive while references to it are
// held: a decoder's reference-counted frame buffer, a mapped staging texture.
class LMemoryHolder {
 public:
  virtual void AddRef() = 0;
  virtual void Release() = 0;

 protected:
  ~LMemoryHolder() = default;
};

// Kind 2: memory that belongs to a holder; the store keeps one reference for
// its lifetime. The holder may be null (the memory then outlives the store).
class LImageHeldMemory : public LImageStore {
 public:
  LImageHeldMemory(LMemoryHolder* holder, uint8_t* data);
  ~LImageHeldMemory() override;
  bool CanReuse(uint32_t kind, uint64_t value) const override;

  LMemoryHolder* holder;
};

// Kind 3: memory of whoever wrapped it (decoder frames, plane tables). It
// must outlive the buffer, so another buffer never takes the store over.
class LImageExternalMemory : public LImageStore {
 public:
  explicit LImageExternalMemory(uint8_t* data) : LImageStore(kImageStoreExternal, 0, data) {}
  bool CanReuse(uint32_t kind, uint64_t value) const override {
    return kind == kImageStoreExternal && value == reinterpret_cast<uint64_t>(data);
  }
};

// Makers that count and report a failed allocation of the store object and
// then return null.
LImageMemory* NewImageMemory(uint64_t capacity);
LImageHeldMemory* NewImageHeldMemory(LMemoryHolder* holder, uint8_t* data);
LImageExternalMemory* NewImageExternalMemory(uint8_t* data);
LImageStore* NewLazyImageStore();

// Releases a store (null is ignored).
inline void DisposeImageStore(LImageStore* store) {
  if (store) store->Release();
}
