// LImageBuffer: the image type of the whole system. A description
// (LImageFormat) plus one owned store holding the pixels in CPU memory, in a
// GPU texture or nowhere yet; CPU access always gets CPU memory.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"
#include "frame/ColorAlpha.h"
#include "frame/ImageFormat.h"
#include "frame/ImageStore.h"

struct LRotateCrop;

// Buffers take no locks: one buffer is used by one thread at a time. A buffer
// is a plain value, copied only by the explicit operations below.
struct LImageBuffer : public LImageFormat {
 public:
  LImageStore* store = nullptr;  // owned; null when the buffer holds no pixels
  uint64_t stride0 = 0;  // row distances in the store's CPU memory; 0 on the GPU
  uint64_t stride1 = 0;
  uint64_t stride2 = 0;

  LImageBuffer() = default;
  ~LImageBuffer() { DisposeImageStore(store); }
  LImageBuffer(const LImageBuffer&) = delete;
  LImageBuffer& operator=(const LImageBuffer&) = delete;

  // A store, a format other than none and a size above 0 both ways.
  bool IsValid() const { return store && LImageFormat::IsValid(); }
  bool IsOnGpu() const { return store && store->kind == kImageStoreGpuTexture; }
  bool IsLazy() const { return store && store->kind == kImageStoreLazy; }
  const LImageFormat& Format() const { return *this; }
  LImageStrides Strides() const { return {stride0, stride1, stride2}; }

  // Gives the buffer the format and CPU memory for it; zero strides take
  // their defaults. Present memory is kept when plane 0 needs between half
  // and all of it and the chroma planes fit. Failure (invalid record, strides
  // shorter than a row, too large, no memory) leaves the buffer reset.
  void Allocate(const LImageFormat& format, uint64_t stride0 = 0, uint64_t stride1 = 0, uint64_t stride2 = 0);
  // Allocate with every default stride rounded up to 16 bytes, for SIMD
  // kernels; takes only format, width and height from the record.
  void AllocateAligned(const LImageFormat& format);
  // Whether the present store can hold the layout of the record with these
  // strides, judged on the buffer as it is.
  bool CanReuseStore(const LImageFormat& format, uint64_t s0, uint64_t s1, uint64_t s2) const;
  // Takes the description, keeps the store when it can hold it, else
  // releases it; never allocates (memory comes at the first CPU access).
  void SetFormat(const LImageFormat& format);

  // Format none, size, resolution, row bytes, plane sizes and planeTable 0,
  // store released, strides 0; the pixel aspect stays.
  void Reset();
  // Attaches a store (the same one again changes nothing), releasing the old.
  void SetStore(LImageStore* store);
  // Releases the store; format and strides stay.
  void FreeStore();

  // The wraps take the record's fields and attach the store; the strides are
  // the record's row bytes, the given luma stride (chroma strides follow) or
  // the three given strides (row bytes follow). A heap store without memory,
  // or CPU memory with strides shorter than a row, leaves the buffer reset.
  void WrapStore(const LImageFormat& format, LImageStore* store);
  void WrapStoreWithStride(const LImageFormat& format, LImageStore* store, uint64_t stride0);
  void WrapStoreWithStrides(const LImageFormat& format, LImageStore* store, uint64_t stride0, uint64_t stride1,
                            uint64_t stride2);

  // Takes the source's content over by exchanging pointers; memory that may
  // not be taken over (outside memory) is copied. The source ends empty.
  void MoveFrom(LImageBuffer& source);
  // Exchanges the two buffers' content; a side over outside memory is first
  // copied into memory of its own, so neither side refers to it afterwards.
  void Swap(LImageBuffer& other);
  // Makes this buffer an equal copy of the source.
  bool CopyFrom(const LImageBuffer& source);
  // Copies the pixels of a buffer of equal format and size.
  bool CopyPixels(const LImageBuffer& source);

  // Makes sure the pixels are in CPU memory: a texture is downloaded, a lazy
  // buffer gets zeroed (YUV: black) memory, a buffer that never had memory
  // gets memory filled with opaque magenta. True when there is CPU memory.
  bool EnsureCpuMemory();
  // Plane addresses after EnsureCpuMemory; null when there is no memory.
  uint8_t* GetBits();
  uint8_t* PeekBits();  // skips EnsureCpuMemory when the store has memory
  uint8_t* GetPlane1Bits();
  uint8_t* GetPlane2Bits();

  // stride0 x luma rows + (stride1 + stride2) x chroma rows.
  uint64_t GetDataSize() const;
  int32_t GetPlane1Width() const;
  int32_t GetPlane2Width() const;

  // Fills every pixel with a colour given as B, G, R, A bytes; 0 done, 1
  // cancelled (rows done so far stay filled), 2 invalid buffer.
  int Fill(LProgressSink& sink, const uint8_t colour[4]);
  int FillColor(const uint8_t colour[4]);
  int FillOpaqueBlack();
  // All bytes zero; YUV formats black (limited Y 16, full Y 0, U and V 128).
  void Clear();
  // Makes the buffer, whose format is set, an image of one colour: a GPU
  // texture cleared on the device when the GPU is usable and the format can
  // be a texture, else filled CPU memory. False when no image could be made.
  bool CreateFilled(const LColorAlpha& colour);

  // Converts the source's pixels into this buffer's own format at the same
  // size: the GPU first (ConvertOnGpu), else the cell of the conversion table
  // for the pair, else two steps through a temporary BGRA32 image
  // (frame/PixelConversionTable.h). True when this buffer holds the picture.
  bool ConvertFrom(const LImageBuffer& source);
  // The GPU step of ConvertFrom: acts only for a texture source whose
  // destination has no usable CPU memory, or when either side is NV12, and
  // only while a GPU converter is registered (frame/ImageGpuConvert.h).
  bool ConvertOnGpu(const LImageBuffer& source);
  // Converts every row with the SIMD swizzle routine for the pair, when the
  // processor offers one (frame/SwizzleRows.h); false, touching nothing,
  // otherwise.
  bool TrySwizzleRows(const LImageBuffer& source);

  // The scaling front (frame/ImageScaling.h). Create gives the buffer a new
  // image of that size and format (aspect 1:1, no resolution) and reports
  // whether it is valid. ScaleTo makes destination a copy of this image
  // scaled to width x height (fitted into that box with fit, keeping the
  // ratio) in this image's format, by point sampling (mode 0) or smoothly
  // (mode 1); an empty size resets the destination.
  bool Create(int32_t width, int32_t height, int32_t format);
  void ScaleTo(LImageBuffer& destination, int32_t width, int32_t height, bool fit, int mode) const;

  // Turns and mirrors the image by an EXIF orientation (1-8) in place
  // (frame/ImageFlip.h); false, changing nothing, on bad input or failure.
  bool ApplyExifOrientation(int32_t orientation);

  // Centred overlays (frame/CenteredDraw.cpp): the overlay or the cross-fade
  // of A and B at t is laid at ((W - w) >> 1, (H - h) >> 1). Each does
  // nothing on formats or sizes it does not take (see the kernels in
  // frame/ImageBlend.h). A cross-fade into a buffer without memory gives it
  // memory, cleared when it is wider or higher than A by more than a pixel.
  void DrawCentered(const LImageBuffer& overlay);
  void DrawCenteredBgr24(const LImageBuffer& overlay);
  void CrossfadeCentered(const LImageBuffer& a, const LImageBuffer& b, float t);
  void CrossfadeCenteredBgr24(const LImageBuffer& a, const LImageBuffer& b, float t);

  // Channel work (frame/ChannelOps.cpp), for formats of four bytes a pixel
  // (0, 5, 7, 8, 9) only. MergeChannels: bytes 0 and 1 from second, 2 and 3
  // from first (the red-cyan anaglyph for BGRA32). CopyChannels: bytes 0 to
  // 2 of source where mask bits 1, 2, 4 are set, else 0; byte 3 is 255.
  void MergeChannels(const LImageBuffer& first, const LImageBuffer& second);
  void CopyChannels(const LImageBuffer& source, int32_t mask);
  // Turns and crops source into this buffer (same packed format, size set)
  // by the record; BGRA32, BGR24, RGB565, ARGB1555, RGB555 and RGBA32 only,
  // BGRA32 on the GPU first when either side is a texture.
  void RotateCropFrom(const LImageBuffer& source, const LRotateCrop& params);

  // The GPU side (frame/ImageGpu.h): bring a texture back into CPU memory,
  // and become a texture holding a copy of another buffer.
  bool DownloadFromGpu();
  bool UploadCopyOf(const LImageBuffer& source);

 private:
  void TakeContentOf(LImageBuffer& source);
  void AttachWrapped(LImageStore* store, const LImageStrides& strides);
  bool ReplaceWithHeapCopy();
};

// Plane addresses of a buffer whose store already has CPU memory (null
// otherwise); const, so that sources can be read without materialising.
const uint8_t* ImagePlane(const LImageBuffer& buffer, int plane);
