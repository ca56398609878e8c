#include "frame/ConvertPackedRgb.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/ImageGpuConvert.h"
#include "frame/PixelConversionTable.h"

namespace {

LImageGpuConverter* g_gpuConverter = nullptr;

// A temporary of the same size in one of the two formats the device takes.
bool MakeTemporary(LImageBuffer& temp, LPixelFormat format, int32_t width, int32_t height) {
  LImageFormat f;
  f.Set(format, width, height);
  temp.Allocate(f);
  return temp.IsValid();
}

}  // namespace

void SetImageGpuConverter(LImageGpuConverter* converter) { g_gpuConverter = converter; }
LImageGpuConverter* GetImageGpuConverter() { return g_gpuConverter; }

bool LImageBuffer::ConvertOnGpu(const LImageBuffer& source) {
  bool noCpuMemory = !store || IsOnGpu() || format == kPixelNone || width <= 0 || height <= 0;
  bool nv12 = format == kPixelNv12 || source.format == kPixelNv12;
  if (!(source.IsOnGpu() && noCpuMemory) && !nv12) return false;
  LImageGpuConverter* gpu = g_gpuConverter;
  if (!gpu || !IsGpuUsable()) return false;

  if (format == kPixelNv12 && source.format != kPixelNv12 && source.format != kPixelBgra32 &&
      source.format != kPixelI420) {
    // The device makes NV12 from BGRA32 or I420 limited only.
    LImageBuffer temp;
    bool yuv = source.format == kPixelYuy2 || source.format == kPixelI420Full;
    if (!MakeTemporary(temp, yuv ? kPixelI420 : kPixelBgra32, source.width, source.height)) return false;
    bool prepared = source.format == kPixelBgr24 ? ConvertBgr24ToBgra32(temp, source) : temp.ConvertFrom(source);
    return prepared && gpu->Convert(*this, temp);
  }
  if (source.format == kPixelNv12 && format != kPixelBgra32 && format != kPixelBgrx32 && format != kPixelI420 &&
      format >= 0 && format <= kPixelI420Full) {
    // NV12 leaves the device as BGRA32 or I420 limited, then goes on by the table.
    LImageBuffer temp;
    LPixelFormat via = format <= kPixelRgbx32 ? kPixelBgra32 : kPixelI420;
    if (!MakeTemporary(temp, via, source.width, source.height) || !gpu->Convert(temp, source)) return false;
    return ConvertFrom(temp);
  }
  return gpu->Convert(*this, source);
}

bool LImageBuffer::ConvertFrom(const LImageBuffer& source) {
  if (!source.store || source.format == kPixelNone || source.width <= 0 || source.height <= 0) return false;
  if (ConvertOnGpu(source)) return true;

  // The table's entries work on CPU memory of the destination's own format.
  if (IsOnGpu()) {
    LImageFormat f = Format();
    Reset();
    static_cast<LImageFormat&>(*this) = f;
  }
  Allocate(Format(), stride0, stride1, stride2);

  if (!IsValid()) return false;
  if (width != source.width || height != source.height) return false;
  if (static_cast<uint32_t>(source.format) > 15 || static_cast<uint32_t>(format) > 15) return false;

  // A direct entry's answer is final, even where a route through BGRA32 exists.
  if (PixelConverter entry = FindPixelConverter(source.format, format)) return entry(*this, source);

  PixelConverter toBgra = FindPixelConverter(source.format, kPixelBgra32);
  PixelConverter fromBgra = FindPixelConverter(kPixelBgra32, format);
  if (!toBgra || !fromBgra) return false;
  LImageBuffer temp;
  if (!MakeTemporary(temp, kPixelBgra32, width, height)) return false;
  return toBgra(temp, source) && fromBgra(*this, temp);
}
