/*
 * Manages the life of an image's pixels: allocating them, adopting an existing store, moving,
 * swapping and copying them, and bringing them into CPU memory on demand. A buffer pairs a
 * description with one owned store, and the strides must match that store, so the methods here
 * change the three together. Changes of size or format first ask CanReuseStore whether the present
 * memory will do. Wrapped stores go through AttachWrapped, which resets the buffer when the memory
 * cannot be used. Copies branch on where each side's pixels live (texture, lazy or CPU), and CPU
 * access runs through EnsureCpuMemory, which may replace the store.
 */
#include "frame/ImageBuffer.h"

#include <cstring>
#include <utility>

#include "frame/ImageGpu.h"
#include "frame/ImageRowSpan.h"

namespace {

// Images whose data would pass this are not allocated.
constexpr uint64_t kMaxImageBytes = 0xFFFFFFFF;

// Counts a negative height as no rows; a plain cast to unsigned would turn it into a huge count.
uint64_t Rows(int64_t n) { return n > 0 ? static_cast<uint64_t>(n) : 0; }

// A size used for a copy or a clear: 0 when it passes the image limit.
uint64_t ClampedSize(uint64_t size) { return size >= kMaxImageBytes ? 0 : size; }

// Copies only the given bytes of each row, so the two strides may differ and padding in the
// destination stays as it was.
void CopyRows(uint8_t* dst, uint64_t dstStride, const uint8_t* src, uint64_t srcStride, uint64_t rows,
              uint64_t bytes) {
  for (uint64_t y = 0; y < rows; ++y) std::memcpy(dst + y * dstStride, src + y * srcStride, bytes);
}

}  // namespace

// With planeTable 1 the store's data is an array of plane pointers; otherwise the planes lie one
// after another in a single block and the address is computed from strides and rows. For I420 with
// strides 100, 50, 50, 50 luma rows and 25 chroma rows, plane 1 starts at 5000 and plane 2 at 5000
// + 50 x 25 = 6250.
const uint8_t* ImagePlane(const LImageBuffer& b, int plane) {
  if (!b.store || !b.store->data) return nullptr;
  if (plane != 0 && !IsPlanarPixelFormat(b.format)) return nullptr;
  if (b.planeTable == 1) return reinterpret_cast<uint8_t* const*>(b.store->data)[plane];
  const uint8_t* p0 = b.store->data;
  if (plane == 0) return p0;
  // The NV12 chroma plane starts after an even number of luma rows.
  if (plane == 1) return p0 + b.stride0 * Rows(b.LumaRows());
  return p0 + b.stride0 * Rows(b.height) + b.stride1 * Rows(b.ChromaRows());
}

// ---- description and store ----

void LImageBuffer::Reset() {
  DisposeImageStore(store);
  store = nullptr;
  // Assigning a fresh record clears the remaining fields at once; only the aspect pair is carried
  // over.
  LImageFormat fresh;
  fresh.aspectNum = aspectNum;
  fresh.aspectDen = aspectDen;
  static_cast<LImageFormat&>(*this) = fresh;
  stride0 = stride1 = stride2 = 0;
}

void LImageBuffer::SetStore(LImageStore* s) {
  // Without this check, attaching the store already held would dispose of it and then keep a
  // dangling pointer.
  if (s == store) return;
  DisposeImageStore(store);
  store = s;
}

void LImageBuffer::FreeStore() { SetStore(nullptr); }

// The arithmetic saturates, so absurd strides give the largest value, which Allocate's limit check
// rejects, instead of wrapping to a small size that would pass. Strides 100, 50, 50 with 50 luma
// and 25 chroma rows give 5000 + 100 x 25 = 7500.
uint64_t LImageBuffer::GetDataSize() const {
  uint64_t luma = SaturatingMul(stride0, Rows(LumaRows()));
  return SaturatingAdd(luma, SaturatingMul(SaturatingAdd(stride1, stride2), Rows(ChromaRows())));
}

int32_t LImageBuffer::GetPlane1Width() const {
  // A width set in the description wins; otherwise it is half the luma width rounded up, so 5
  // gives 3. The 64-bit step keeps the + 1 from overflowing at the largest width.
  if (plane1Width) return plane1Width;
  return width > 0 ? static_cast<int32_t>((static_cast<int64_t>(width) + 1) >> 1) : 0;
}

int32_t LImageBuffer::GetPlane2Width() const {
  if (plane2Width) return plane2Width;
  return width > 0 ? static_cast<int32_t>((static_cast<int64_t>(width) + 1) >> 1) : 0;
}

// Reads the buffer's present strides, height and planeTable, so it must be called before any of
// them is overwritten.
bool LImageBuffer::CanReuseStore(const LImageFormat& f, uint64_t s0, uint64_t s1, uint64_t s2) const {
  if (!IsValid() || IsOnGpu()) return false;
  if (!IsPlanarPixelFormat(f.format) && planeTable == 1) return false;
  if (f.planeTable != planeTable) return false;
  if (!StridesHoldRows(f.format, f.width, {s0, s1, s2})) return false;
  uint64_t have = SaturatingMul(stride0, Rows(height));
  uint64_t need = SaturatingMul(s0, Rows(f.height));
  // Too small a need is refused as well, so that a small image does not hold on to a large block:
  // with 1000 bytes present, 500 to 1000 are accepted and 499 is not.
  if (need < (have >> 1) || need > have) return false;
  uint64_t presentRows = Rows(ChromaRows());
  uint64_t newRows = f.height > 0 ? Rows(f.ChromaRows()) : 0;
  // Planes behind a pointer table are separate pieces of memory, so spare room in one cannot make
  // up for a lack in the other.
  if (planeTable == 1) {
    return SaturatingMul(stride1, presentRows) >= SaturatingMul(s1, newRows) &&
           SaturatingMul(stride2, presentRows) >= SaturatingMul(s2, newRows);
  }
  if (SaturatingMul(SaturatingAdd(stride1, stride2), presentRows) <
      SaturatingMul(SaturatingAdd(s1, s2), newRows)) {
    return false;
  }
  // The planes judged apart can still overrun together (an NV12 luma plane
  // rounded up to even rows), so the whole layout must fit as well.
  uint64_t whole = SaturatingAdd(SaturatingMul(s0, Rows(f.LumaRows())),
                                 SaturatingMul(SaturatingAdd(s1, s2), newRows));
  return whole <= GetDataSize();
}

void LImageBuffer::Allocate(const LImageFormat& record, uint64_t s0, uint64_t s1, uint64_t s2) {
  if (!record.IsValid()) {
    Reset();
    return;
  }
  LImageFormat f = record;  // the record may be this buffer's own description
  LImageStrides d = DefaultImageStrides(f.format, f.width);
  // Each stride falls back to its default on its own, so a caller may give only the luma stride.
  LImageStrides s = StridesOfFormat(f.format, {s0 ? s0 : d.s0, s1 ? s1 : d.s1, s2 ? s2 : d.s2});
  // Rows closer than a row's bytes would overlap and the last one would run
  // past the block.
  if (!StridesHoldRows(f.format, f.width, s)) {
    Reset();
    return;
  }
  // Must come before the description and strides are replaced below, since the answer depends on
  // the old ones.
  bool reuse = CanReuseStore(f, s.s0, s.s1, s.s2);
  int32_t previousTable = planeTable;
  static_cast<LImageFormat&>(*this) = f;
  stride0 = s.s0;
  stride1 = s.s1;
  stride2 = s.s2;
  if (IsPlanarPixelFormat(format)) {
    SetPlaneRowBytes(s.s0, s.s1, s.s2);
  } else {
    rowBytes0 = s.s0;
    rowBytes1 = rowBytes2 = 0;
    plane1Width = plane2Width = plane1Height = plane2Height = 0;
  }
  // Reused memory is not cleared: the old bytes stay until the caller writes the new pixels.
  if (reuse) {
    planeTable = previousTable;
    return;
  }
  // The old store goes before the new one is requested, so both are never held together; in
  // return, a failure below cannot bring the old pixels back.
  FreeStore();
  uint64_t size = GetDataSize();
  if (size > kMaxImageBytes) {
    Reset();
    return;
  }
  LImageMemory* memory = NewImageMemory(size);
  planeTable = 0;
  // The new memory is not attached yet, so Reset would not release it; it has to be disposed of
  // here.
  if (!memory || !memory->data) {
    DisposeImageStore(memory);
    Reset();
    return;
  }
  store = memory;
}

void LImageBuffer::AllocateAligned(const LImageFormat& record) {
  LImageFormat f;
  f.format = record.format;
  f.width = record.width;
  f.height = record.height;
  LImageStrides d = DefaultImageStrides(f.format, f.width);
  // Adds 15 and clears the low four bits: 100 becomes 112, and 112 stays 112.
  auto round16 = [](uint64_t s) { return (s + 15) & ~uint64_t{15}; };
  Allocate(f, round16(d.s0), round16(d.s1), round16(d.s2));
}

void LImageBuffer::SetFormat(const LImageFormat& record) {
  // Copied first because the record may be this buffer's own description.
  LImageFormat f = record;
  LImageStrides rows = StridesOfFormat(f.format, {f.rowBytes0, f.rowBytes1, f.rowBytes2});
  // A different planeTable means the store's data would be read the wrong way, as pixels instead
  // of pointers or the reverse, so the store cannot stay.
  if (!f.IsValid() || f.planeTable != planeTable) {
    FreeStore();
  } else if (f.format != format || f.width != width || f.height != height) {
    if (!CanReuseStore(f, rows.s0, rows.s1, rows.s2)) FreeStore();
  } else if (store && store->data) {
    // Same image: the memory stays unless the new row layout would reach
    // past it or rows would overlap.
    bool fits = StridesHoldRows(f.format, f.width, rows) &&
                (planeTable == 1 ? rows.s0 <= stride0 && rows.s1 <= stride1 && rows.s2 <= stride2
                                 : f.GetDataSizeForStrides(rows.s0, rows.s1, rows.s2) <= GetDataSize());
    if (!fits && !CanReuseStore(f, rows.s0, rows.s1, rows.s2)) FreeStore();
  }
  static_cast<LImageFormat&>(*this) = f;
  // A texture has no rows in CPU memory, so its strides are 0; EnsureCpuMemory falls back to
  // default strides when it meets such values.
  if (IsOnGpu()) rows = {};
  stride0 = rows.s0;
  stride1 = rows.s1;
  stride2 = rows.s2;
}

// ---- wrapping ----

namespace {

// Derives the chroma strides from the luma stride, rounding up for odd values: 101 gives 51 and 51
// for I420 and 102 for NV12, whose U and V bytes share one plane.
LImageStrides ChromaStridesFor(int32_t format, uint64_t s0) {
  if (IsI420PixelFormat(format)) return {s0, (s0 + 1) >> 1, (s0 + 1) >> 1};
  if (format == kPixelNv12) return {s0, (s0 + 1) & ~uint64_t{1}, 0};
  return {s0, 0, 0};
}

}  // namespace

void LImageBuffer::WrapStore(const LImageFormat& record, LImageStore* s) {
  static_cast<LImageFormat&>(*this) = record;
  LImageStrides st = StridesOfFormat(format, {rowBytes0, rowBytes1, rowBytes2});
  AttachWrapped(s, st);
}

void LImageBuffer::WrapStoreWithStride(const LImageFormat& record, LImageStore* s, uint64_t s0) {
  static_cast<LImageFormat&>(*this) = record;
  AttachWrapped(s, ChromaStridesFor(format, s0));
}

void LImageBuffer::WrapStoreWithStrides(const LImageFormat& record, LImageStore* s, uint64_t s0, uint64_t s1,
                                        uint64_t s2) {
  static_cast<LImageFormat&>(*this) = record;
  LImageStrides st = StridesOfFormat(format, {s0, s1, s2});
  // planeTable tells how the store's data is laid out, not how wide its rows are, so it is put
  // back after the size and row byte setters have run.
  int32_t table = planeTable;
  SetWithRowBytes(format, width, height, st.s0);
  SetPlaneRowBytes(st.s0, st.s1, st.s2);
  planeTable = table;
  AttachWrapped(s, st);
}

// Takes ownership of the store even when it fails, because Reset then disposes of it; callers must
// not release it themselves. Callers learn of the failure through IsValid.
void LImageBuffer::AttachWrapped(LImageStore* s, const LImageStrides& st) {
  stride0 = st.s0;
  stride1 = st.s1;
  stride2 = st.s2;
  SetStore(s);
  // With no store there is nothing to check, and the description and strides remain.
  if (!s) return;
  bool emptyHeap = s->kind == kImageStoreHeap && !s->data;
  // Memory walked with strides shorter than a row would be written past.
  bool shortRows = s->data && LImageFormat::IsValid() && !StridesHoldRows(format, width, Strides());
  if (emptyHeap || shortRows) Reset();
}

// ---- moving and copying ----

void LImageBuffer::TakeContentOf(LImageBuffer& source) {
  DisposeImageStore(store);
  static_cast<LImageFormat&>(*this) = source.Format();
  store = source.store;
  stride0 = source.stride0;
  stride1 = source.stride1;
  stride2 = source.stride2;
  // Cleared before Reset, which would otherwise dispose of the store this buffer now owns.
  source.store = nullptr;
  source.Reset();
}

void LImageBuffer::MoveFrom(LImageBuffer& source) {
  if (&source == this) return;
  // An invalid source has nothing to hand over; it is emptied and this buffer keeps its own
  // content.
  if (!source.IsValid()) {
    source.Reset();
    return;
  }
  if (source.store->movable) {
    TakeContentOf(source);
    return;
  }
  CopyFrom(source);
  source.Reset();
}

// Builds the copy in a separate buffer with the same strides but all planes in one block, and
// takes it over only once the pixels are there. On failure this buffer still refers to its old
// store.
bool LImageBuffer::ReplaceWithHeapCopy() {
  if (!IsValid()) {
    Reset();
    return true;
  }
  LImageFormat f = Format();
  f.planeTable = 0;
  LImageBuffer copy;
  copy.WrapStoreWithStrides(f, NewImageMemory(ClampedSize(GetDataSize())), stride0, stride1, stride2);
  if (!copy.IsValid() || !copy.CopyPixels(*this)) return false;
  TakeContentOf(copy);
  return true;
}

void LImageBuffer::Swap(LImageBuffer& other) {
  if (&other == this) return;
  // Outside memory must stay with its creator: each side over it is first
  // given memory of its own. When that fails nothing is exchanged.
  if (other.store && !other.store->movable && !other.ReplaceWithHeapCopy()) return;
  // The other side may already have moved to memory of its own here; its picture is the same, so
  // stopping now still leaves both images as they were.
  if (store && !store->movable && !ReplaceWithHeapCopy()) return;
  std::swap(static_cast<LImageFormat&>(*this), static_cast<LImageFormat&>(other));
  std::swap(store, other.store);
  std::swap(stride0, other.stride0);
  std::swap(stride1, other.stride1);
  std::swap(stride2, other.stride2);
}

bool LImageBuffer::CopyFrom(const LImageBuffer& source) {
  if (!source.store) return false;
  if (source.store == store) return true;
  // Dropping the lazy store first makes the buffer invalid, so the kind of the source decides
  // below what it becomes.
  if (IsLazy() && !source.IsLazy()) Reset();
  bool sameImage = format == source.format && width == source.width && height == source.height;
  // An equal image with one-block planes keeps its own store and strides; only the pixels are
  // transferred.
  if (IsValid() && sameImage && planeTable == 0) return CopyPixels(source);
  switch (source.store->kind) {
    case kImageStoreGpuTexture:
      return CopyImageToGpu(*this, source);
    case kImageStoreLazy: {
      // A lazy copy of a lazy image; an own lazy store is kept so that the
      // copy never turns into a never-filled (magenta) buffer.
      LImageFormat f = source.Format();
      f.planeTable = 0;
      LImageStore* lazy = IsLazy() ? store : NewLazyImageStore();
      if (!lazy) return false;
      if (lazy == store) store = nullptr;  // kept across the wrap below
      WrapStoreWithStrides(f, lazy, source.stride0, source.stride1, source.stride2);
      return true;
    }
    default:
      // Uses default strides rather than the source's, so the rows of the copy may be packed
      // differently; CopyPixels handles that.
      Allocate(source.Format());
      if (!IsValid()) return false;
      return CopyPixels(source);
  }
}

bool LImageBuffer::CopyPixels(const LImageBuffer& source) {
  if (store && store == source.store) return true;
  if (!store || !source.store) return false;
  if (format != source.format || width != source.width || height != source.height) return false;
  if (source.IsLazy()) {
    // Every pixel of a lazy image is zero (black for YUV): the same as a cleared buffer.
    if (!IsLazy()) Clear();
    return true;
  }
  // Texture to texture is copied on the GPU; a texture going to a CPU buffer is downloaded.
  if (source.IsOnGpu()) return IsOnGpu() ? CopyImageToGpu(*this, source) : DownloadGpuTexture(*this, source);
  if (IsOnGpu()) {
    // When the upload fails the buffer gives up being a texture: CanReuseStore refuses GPU stores,
    // so Allocate provides CPU memory and the copy continues below.
    if (UploadCopyOf(source) && IsValid()) return true;
    LImageFormat f = Format();
    Allocate(f);
    if (!IsValid()) return false;
  }
  if (!EnsureCpuMemory() || !source.store->data) return false;

  // With identical layouts, one block copy covers all planes, padding included. The size is capped
  // by this buffer's own, since the chroma row counts may differ.
  if (planeTable == 0 && source.planeTable == 0 && stride0 == source.stride0 && stride1 == source.stride1 &&
      stride2 == source.stride2) {
    uint64_t size = ClampedSize(source.GetDataSize());
    if (size > GetDataSize()) size = GetDataSize();
    std::memcpy(store->data, source.store->data, size);
    return true;
  }
  uint64_t w = static_cast<uint64_t>(width);
  // Uses the smaller chroma row count of the two sides, so neither plane is overrun.
  uint64_t chromaRows = Rows(ChromaRows());
  if (Rows(source.ChromaRows()) < chromaRows) chromaRows = Rows(source.ChromaRows());
  uint8_t* d0 = const_cast<uint8_t*>(ImagePlane(*this, 0));
  const uint8_t* s0 = ImagePlane(source, 0);
  if (!IsPlanarPixelFormat(format)) {
    LImageRowSpan dst, src;
    GetImageRowSpanForWrite(dst, *this, 0);
    GetImageRowSpan(src, source, 0);
    // Strides of 104 and 112 give 104 bytes a row, which stays inside both layouts.
    uint64_t bytes = stride0 < source.stride0 ? stride0 : source.stride0;
    for (; dst.IsValid() && src.IsValid(); dst.Next(), src.Next()) std::memcpy(dst.current, src.current, bytes);
    return true;
  }
  uint8_t* d1 = const_cast<uint8_t*>(ImagePlane(*this, 1));
  const uint8_t* s1 = ImagePlane(source, 1);
  if (IsI420PixelFormat(format)) {
    uint64_t half = (w + 1) >> 1;
    // Checked before the first write, so a refusal leaves the destination's pixels unchanged.
    if (stride0 < w || source.stride0 < w || stride1 < half || source.stride1 < half || stride2 < half ||
        source.stride2 < half) {
      return false;
    }
    CopyRows(d0, stride0, s0, source.stride0, Rows(height), w);
    CopyRows(d1, stride1, s1, source.stride1, chromaRows, half);
    CopyRows(const_cast<uint8_t*>(ImagePlane(*this, 2)), stride2, ImagePlane(source, 2), source.stride2,
             chromaRows, half);
    return true;
  }
  // NV12 stores a U and a V byte for each pair of columns, so a chroma row is the width rounded up
  // to even: 5 pixels need 6 bytes.
  uint64_t even = (w + 1) & ~uint64_t{1};
  if (stride0 < w || source.stride0 < w || stride1 < even || source.stride1 < even) return false;
  CopyRows(d0, stride0, s0, source.stride0, Rows(height), w);
  CopyRows(d1, stride1, s1, source.stride1, chromaRows, even);
  return true;
}

// ---- CPU memory ----

bool LImageBuffer::EnsureCpuMemory() {
  if (IsOnGpu()) {
    if (DownloadFromGpu()) return true;
    // After a failed download the texture is released, so the branch below treats the buffer like
    // one that never had memory and fills it with magenta.
    FreeStore();
  }
  if (LImageFormat::IsValid() && (!store || IsLazy())) {
    bool lazy = IsLazy();
    // Memory is laid out for the strides the buffer reports; strides that
    // cannot hold a row (never set, or cleared on the GPU) take the defaults.
    LImageStrides s = StridesOfFormat(format, Strides());
    if (!StridesHoldRows(format, width, s)) s = DefaultImageStrides(format, width);
    LImageFormat f = Format();
    // The new memory is a single block, whatever layout the description named before.
    f.planeTable = 0;
    uint64_t size = f.GetDataSizeForStrides(s.s0, s.s1, s.s2);
    LImageBuffer fresh;
    if (size <= kMaxImageBytes) fresh.WrapStoreWithStrides(f, NewImageMemory(size), s.s0, s.s1, s.s2);
    // On failure a lazy buffer stays lazy (still all zero) rather than
    // falling back to the never-filled state.
    if (!fresh.IsValid()) return false;
    if (lazy) {
      fresh.Clear();
    } else {
      // Formats the fill cannot write are zeroed first, so no stale heap
      // bytes ever show as pixels.
      if (format == kPixelOpaque32 || format == kPixelIndexed4) std::memset(fresh.store->data, 0, size);
      // In B, G, R, A order: full blue, no green, full red, opaque.
      static const uint8_t kMagenta[4] = {255, 0, 255, 255};
      fresh.FillColor(kMagenta);
    }
    SetStore(fresh.store);
    // The store now belongs to this buffer; clearing the pointer keeps the destructor of the
    // temporary from releasing it.
    fresh.store = nullptr;
    planeTable = 0;
    // Records the strides the memory was really laid out for, which may be the defaults instead of
    // the ones held before.
    stride0 = s.s0;
    stride1 = s.s1;
    stride2 = s.s2;
  }
  return store && store->data;
}

// May replace the store through EnsureCpuMemory, so plane addresses fetched while the pixels were
// elsewhere must not be kept across the call.
uint8_t* LImageBuffer::GetBits() {
  if (!EnsureCpuMemory()) return nullptr;
  return const_cast<uint8_t*>(ImagePlane(*this, 0));
}

uint8_t* LImageBuffer::PeekBits() {
  if (store && store->data) return const_cast<uint8_t*>(ImagePlane(*this, 0));
  return GetBits();
}

// Null for packed formats too, because ImagePlane knows only plane 0 there.
uint8_t* LImageBuffer::GetPlane1Bits() {
  if (!IsValid() || !EnsureCpuMemory()) return nullptr;
  return const_cast<uint8_t*>(ImagePlane(*this, 1));
}

uint8_t* LImageBuffer::GetPlane2Bits() {
  if (!IsValid() || !EnsureCpuMemory()) return nullptr;
  return const_cast<uint8_t*>(ImagePlane(*this, 2));
}
