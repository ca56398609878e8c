// Our devices keep both forms in the same 2-D layout, so converting between
// them is a whole-resource copy (what the two conversion shaders compute).
#include "gpu/GpuBuffer.h"

#include <algorithm>
#include <vector>

#include "gpu/GpuCapabilities.h"
#include "gpu/GpuDevice.h"

namespace {
// One float per texel, hence the row strides of width * 4 below.
constexpr uint32_t kR32Float = 41;
}

// Returns 0 when floats cannot be kept on the GPU; SizeFor and Allocate take that as a failure.
int32_t FloatTextureSide() {
  if (!IsFloatGpuUsable()) return 0;
  return g_gpuCapabilities.usable ? g_gpuCapabilities.largestTextureSide : 0;
}

LGpuBuffer::LGpuBuffer(uint64_t n, bool structuredForm) {
  if (IsFloatGpuUsable()) Allocate(nullptr, n, structuredForm);
}

LGpuDevice* LGpuBuffer::Device() {
  if (!IsFloatGpuUsable()) return nullptr;
  LGpuDevice* device = GetGpuDevice(GetFloatGpuDevice());
  return device && device->HasDevice() ? device : nullptr;
}

// Lays n floats out in rows: with a side of 4096, n = 10000 gives width 4096 and height 3, leaving
// spare texels in the last row. Width and height change only on success.
bool LGpuBuffer::SizeFor(uint64_t n) {
  uint64_t side = static_cast<uint64_t>(FloatTextureSide());
  // Checked before anything is made: a request above S x S cannot fit.
  if (side == 0 || n == 0 || n > side * side) return false;
  width = static_cast<int32_t>(std::min<uint64_t>(n, side));
  height = static_cast<int32_t>((n + width - 1) / width);
  return true;
}

// Uses the current width and height, so they must be set first. The caller owns the returned
// handle; 0 means failure.
uint64_t LGpuBuffer::NewForm() {
  LGpuDevice* device = Device();
  if (!device) return 0;
  LGpuUse use(device);
  return device->Backend()->CreateTexture(kR32Float, width, height);
}

// Without a device the handles are simply forgotten; the fields are reset either way.
void LGpuBuffer::Release() {
  LGpuDevice* device = (texture || structured) ? Device() : nullptr;
  if (device) {
    LGpuUse use(device);
    if (texture) device->Backend()->DestroyTexture(texture);
    if (structured) device->Backend()->DestroyTexture(structured);
  }
  texture = structured = 0;
  width = height = 0;
  count = 0;
}

// The other buffer's handles are zeroed so that one texture never has two owners. The self test
// comes first because Release would destroy the contents.
void LGpuBuffer::MoveFrom(LGpuBuffer& other) {
  if (&other == this) return;
  Release();
  texture = other.texture;
  structured = other.structured;
  width = other.width;
  height = other.height;
  count = other.count;
  other.texture = other.structured = 0;
  other.width = other.height = 0;
  other.count = 0;
}

// Both parameters refer to the buffer's own handles. The copy is made before the old form is
// destroyed, so the contents exist in at least one form throughout.
bool LGpuBuffer::SwitchForm(uint64_t& from, uint64_t& to) {
  if (to) return true;
  LGpuDevice* device = Device();
  if (!device || !from) return false;
  uint64_t made = NewForm();
  LGpuUse use(device);
  if (!made || !device->Backend()->Copy(made, from)) {
    if (made) device->Backend()->DestroyTexture(made);
    return false;  // the old form and its contents stay
  }
  device->Backend()->DestroyTexture(from);
  from = 0;
  to = made;
  return true;
}

bool LGpuBuffer::ConvertToStructured() { return SwitchForm(texture, structured); }

bool LGpuBuffer::ConvertToTexture() { return SwitchForm(structured, texture); }

bool LGpuBuffer::Allocate(const float* data, uint64_t n, bool structuredForm) {
  // Cleared first, so that a failure leaves a buffer with no elements.
  count = 0;
  if (n == 0) {
    Release();
    return true;
  }
  if (FloatTextureSide() == 0) return false;
  // A texture that is large enough is kept, even if much larger than n. The requested form matters
  // only when a new resource is made.
  if (!texture || uint64_t(width) * uint64_t(height) < n) {
    Release();
    if (!SizeFor(n)) return false;
    uint64_t made = NewForm();
    if (!made) return false;
    (structuredForm ? structured : texture) = made;
  }
  count = n;
  // Passing true stops Upload from calling Allocate again, which would recurse.
  if (data && !Upload(data, n, true)) {
    Release();
    return false;
  }
  return true;
}

// Writes to the texture form, so callers convert to it first. The data is tightly packed, w floats
// per row.
bool LGpuBuffer::Write(int32_t x, int32_t y, int32_t w, int32_t h, const float* data) {
  LGpuDevice* device = Device();
  if (!device) return false;
  ++regionWrites;
  LGpuUse use(device);
  return device->Backend()->UpdateRegion(texture, x, y, w, h, reinterpret_cast<const uint8_t*>(data),
                                         static_cast<uint32_t>(w) * 4);
}

bool LGpuBuffer::Upload(const float* data, uint64_t n, bool sized) {
  if (!sized && (!IsValid() || GetCapacity() < n)) return Allocate(data, n, false);
  if (!IsValid() || GetCapacity() < n || !data || n == 0) return false;
  if (!ConvertToTexture()) return false;
  // Full rows go in one write and the remainder in a second: width 4 and n = 10 give 4 x 2, then 2
  // floats in row 2. If n is below the width, one short row holds everything.
  uint64_t cols = std::min<uint64_t>(n, width);
  uint64_t rows = std::max<uint64_t>(1, n / width);
  if (!Write(0, 0, int32_t(cols), int32_t(rows), data)) return false;
  if (n > rows * cols && !Write(0, int32_t(rows), int32_t(n - rows * cols), 1, data + rows * cols)) return false;
  return true;
}

bool LGpuBuffer::WriteRange(uint64_t offset, uint64_t k, const float* data) {
  // Testing offset > count first keeps the unsigned count - offset from wrapping.
  if (!IsValid() || k == 0 || !data || offset > count || k > count - offset) return false;
  if (!ConvertToTexture()) return false;
  uint64_t w = static_cast<uint64_t>(width);
  uint64_t c0 = offset % w, row = offset / w;
  if (c0 + k <= w) return Write(int32_t(c0), int32_t(row), int32_t(k), 1, data);
  // Up to three writes: the rest of the first row, whole rows, then a tail. Width 4, offset 3 and
  // k = 7 give 1 float in row 0, 4 in row 1 and 2 in row 2. The head is shorter than k here,
  // because the range did not fit in its first row.
  if (c0 > 0) {
    uint64_t head = w - c0;
    if (!Write(int32_t(c0), int32_t(row), int32_t(head), 1, data)) return false;
    data += head;
    k -= head;
    ++row;
  }
  uint64_t rows = k / w;
  if (rows && !Write(0, int32_t(row), width, int32_t(rows), data)) return false;
  uint64_t tail = k - rows * w;
  if (tail && !Write(0, int32_t(row + rows), int32_t(tail), 1, data + rows * w)) return false;
  return true;
}

bool LGpuBuffer::Fill(float value) {
  LGpuDevice* device = Device();
  if (!device || !IsValid() || !ConvertToTexture()) return false;
  LGpuUse use(device);
  // Clears the whole texture, including spare texels beyond count.
  return device->Backend()->Clear(texture, reinterpret_cast<const uint8_t*>(&value));
}

bool LGpuBuffer::Read(float* destination, uint64_t length) {
  LGpuDevice* device = Device();
  if (!device || !IsValid() || !destination || !ConvertToTexture()) return false;
  // The whole texture is downloaded, spare texels included, and at most count floats are passed
  // on. Destination entries past that are left untouched.
  std::vector<float> all;
  all.resize(static_cast<size_t>(width) * height);
  {
    LGpuUse use(device);
    if (!device->Backend()->Download(texture, reinterpret_cast<uint8_t*>(all.data()), uint32_t(width) * 4))
      return false;
  }
  std::copy_n(all.begin(), std::min(length, count), destination);
  return true;
}

// The copy is complete before the old storage is released, so a failed copy keeps this buffer's
// contents. The other buffer may change to texture form on the way.
bool LGpuBuffer::CopyFrom(LGpuBuffer& other) {
  if (&other == this) return true;
  if (other.count == 0) {
    Release();
    return true;
  }
  LGpuDevice* device = Device();
  if (!device || !other.IsValid() || !other.ConvertToTexture()) return false;
  uint64_t made;
  {
    LGpuUse use(device);
    made = device->Backend()->CreateTexture(kR32Float, other.width, other.height);
    if (made && !device->Backend()->Copy(made, other.texture)) {
      device->Backend()->DestroyTexture(made);
      made = 0;
    }
  }
  if (!made) return false;
  Release();
  texture = made;
  width = other.width;
  height = other.height;
  count = other.count;
  return true;
}

// Copies the first k floats of the other buffer to offset in this one; both end in texture form.
bool LGpuBuffer::CopyRange(LGpuBuffer& other, uint64_t k, uint64_t offset) {
  LGpuDevice* device = Device();
  if (!device || !IsValid() || !other.IsValid() || offset > count || k > count - offset || k > other.count)
    return false;
  if (!ConvertToTexture() || !other.ConvertToTexture()) return false;
  if (offset == 0 && k == other.count && k == count) return CopyFrom(other);
  uint64_t dw = uint64_t(width), sw = uint64_t(other.width);
  auto copy = [&](uint64_t dx, uint64_t dy, uint64_t sx, uint64_t sy, uint64_t w, uint64_t h) {
    ++regionWrites;
    LGpuUse use(device);
    return device->Backend()->CopyRegion(texture, int32_t(dx), int32_t(dy), other.texture, int32_t(sx), int32_t(sy),
                                         int32_t(w), int32_t(h));
  };
  // Equal widths and a row-aligned offset let whole rows go as one block, followed by a tail.
  if (offset % dw == 0 && dw == sw) {
    uint64_t rows = k / dw, tail = k - rows * dw;
    if (rows && !copy(0, offset / dw, 0, 0, dw, rows)) return false;
    return !tail || copy(0, offset / dw + rows, 0, rows, tail, 1);
  }
  for (uint64_t done = 0; done < k;) {
    uint64_t d = offset + done, s = done;
    // Each run stops at the end of a destination row, of a source row, or of the range. Widths 4
    // and 3 with offset 2 and k = 5 give runs of 2, 1 and 2.
    uint64_t run = std::min({dw - d % dw, sw - s % sw, k - done});
    if (!copy(d % dw, d / dw, s % sw, s / sw, run, 1)) return false;
    done += run;
  }
  return true;
}

bool LGpuBuffer::Reserve(uint64_t n) {
  if (n == 0) {
    Release();
    return true;
  }
  uint64_t capacity = uint64_t(width) * uint64_t(height);
  // Reused while n is between a quarter of the capacity and all of it: 4096 texels serve 1024 to
  // 4096 floats, and 1000 gets a smaller texture. A new texture does not receive the old contents.
  if (texture && capacity / 4 <= n && n <= capacity) {
    count = n;
    return true;
  }
  // Keep the old texture until the new one exists.
  uint64_t oldTexture = texture;
  int32_t oldWidth = width, oldHeight = height;
  uint64_t oldCount = count;
  texture = 0;
  LGpuDevice* device = Device();
  if (device && structured) {
    LGpuUse use(device);
    device->Backend()->DestroyTexture(structured);
  }
  structured = 0;
  count = 0;
  // SizeFor overwrites width and height, which is why they were saved and are put back on failure.
  uint64_t made = SizeFor(n) ? NewForm() : 0;
  if (!made) {
    texture = oldTexture;
    width = oldWidth;
    height = oldHeight;
    count = oldCount;
    return false;
  }
  if (oldTexture && device) {
    LGpuUse use(device);
    device->Backend()->DestroyTexture(oldTexture);
  }
  texture = made;
  count = n;
  return true;
}

// Contents survive only when the capacity already equals n. Otherwise the storage is released
// before the new one is made, so a failure leaves the buffer empty.
bool LGpuBuffer::ResizeKeep(uint64_t n) {
  if (IsValid() && GetCapacity() == n) return true;
  Release();
  if (n == 0) return true;
  if (FloatTextureSide() == 0) return false;
  LGpuBuffer made;
  if (!made.SizeFor(n)) return false;
  made.texture = made.NewForm();
  if (!made.texture) return false;
  made.count = n;
  MoveFrom(made);
  return IsValid();
}
