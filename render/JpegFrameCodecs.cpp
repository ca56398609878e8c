#include "render/JpegFrameCodecs.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "render/LayerBlend.h"

namespace {

int32_t TurboFormatOf(int32_t pixelFormat) {
  switch (pixelFormat) {
    case kPixelBgra32: return TJPF_BGRA;
    case kPixelBgr24: return TJPF_BGR;
    case kPixelRgba32: return TJPF_RGBA;
    case kPixelRgb24: return TJPF_RGB;
    case kPixelBgrx32: return TJPF_BGRX;
    case kPixelRgbx32: return TJPF_RGBX;
    default: return -1;
  }
}

}  // namespace

LCodecPacket::~LCodecPacket() { Free(); }

void LCodecPacket::Free() {
  CheckedFree(data);
  data = nullptr;
  size = 0;
}

bool LCodecPacket::Assign(const uint8_t* bytes, uint64_t n) {
  Free();
  if (n == 0) return true;
  data = static_cast<uint8_t*>(CheckedMalloc(n));
  if (!data) return false;
  memcpy(data, bytes, n);
  size = n;
  return true;
}

LJpegFrameEncoder::LJpegFrameEncoder(int32_t q) : quality(std::clamp(q, 0, 100)) { handle_ = tjInitCompress(); }

LJpegFrameEncoder::~LJpegFrameEncoder() {
  if (handle_) tjDestroy(handle_);
}

int32_t LJpegFrameEncoder::QualityAt(int64_t timeMs) const { return timeMs > 300000 ? quality - 5 : quality; }

bool LJpegFrameEncoder::Compress(const uint8_t* rows, int32_t width, uint64_t stride, int32_t height,
                                 int32_t tjFormat, int32_t useQuality, int64_t timeMs) {
  packet_.Free();
  if (!handle_ || !rows || stride > 0x7FFFFFFF) return false;
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  int failed = tjCompress2(handle_, rows, width, static_cast<int>(stride), height, tjFormat, &jpeg, &jpegSize,
                           TJSAMP_420, std::clamp(useQuality, 1, 100), 0);
  bool ok = failed == 0 && packet_.Assign(jpeg, jpegSize);
  tjFree(jpeg);
  if (!ok) {
    packet_.Free();
    return false;
  }
  packet_.pts = packet_.dts = timeMs;
  packet_.timeBaseNum = 1;
  packet_.timeBaseDen = 1000;
  return true;
}

bool LJpegFrameEncoder::PutFrame(const LVideoFrame& frame) {
  const LImageBuffer& in = frame.buffer;
  if (!in.IsValid()) return false;
  int32_t tj = TurboFormatOf(in.format);
  const LImageBuffer* src = &in;
  LImageBuffer converted;
  if (tj < 0) {
    if (!ConvertLayer(converted, in, kPixelBgr24)) return false;
    src = &converted;
    tj = TJPF_BGR;
  }
  LImageBuffer cpu;
  if (!ImagePlane(*src, 0)) {
    if (!cpu.CopyFrom(*src) || !cpu.EnsureCpuMemory()) return false;
    src = &cpu;
  }
  return Compress(ImagePlane(*src, 0), src->width, src->stride0, src->height, tj, QualityAt(frame.time), frame.time);
}

bool LJpegFrameEncoder::GetPacket(LCodecPacket& packet) {
  if (!packet_.data) return false;
  if (!packet.Assign(packet_.data, packet_.size)) return false;
  packet.pts = packet_.pts;
  packet.dts = packet_.dts;
  packet.timeBaseNum = packet_.timeBaseNum;
  packet.timeBaseDen = packet_.timeBaseDen;
  return true;
}

bool LJpegAlphaEncoder::PutFrame(const LVideoFrame& frame) {
  const LImageBuffer& in = frame.buffer;
  if (!in.IsValid()) return false;
  LImageBuffer red;
  red.Allocate(LImageFormat(kPixelBgr24, in.width, in.height));
  if (!red.IsValid() || !red.EnsureCpuMemory()) return false;
  red.Clear();
  if (in.format == kPixelBgra32 || in.format == kPixelRgba32) {
    LImageBuffer cpu;
    const LImageBuffer* src = &in;
    if (!ImagePlane(in, 0)) {
      if (!cpu.CopyFrom(in) || !cpu.EnsureCpuMemory()) return false;
      src = &cpu;
    }
    uint8_t* dst = red.GetBits();
    for (int32_t y = 0; y < in.height; ++y) {
      const uint8_t* s = ImagePlane(*src, 0) + y * src->stride0 + 3;
      uint8_t* d = dst + y * red.stride0 + 2;
      for (int32_t x = 0; x < in.width; ++x) d[3 * x] = s[4 * x];
    }
  }
  return Compress(red.GetBits(), red.width, red.stride0, red.height, TJPF_BGR, quality, frame.time);
}

LJpegFrameDecoder::LJpegFrameDecoder(int32_t target) : targetFormat(target) { handle_ = tjInitDecompress(); }

LJpegFrameDecoder::~LJpegFrameDecoder() {
  if (handle_) tjDestroy(handle_);
}

bool LJpegFrameDecoder::Decompress(const LCodecPacket& packet, int32_t pixelFormat) {
  hasPicture_ = false;
  if (!handle_ || !packet.data || packet.size == 0 || packet.size > 0x7FFFFFFF) return false;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle_, packet.data, static_cast<unsigned long>(packet.size), &width, &height,
                          &subsampling, &colourspace) != 0)
    return false;
  if (width <= 0 || height <= 0 || width > kMaxCachePictureSide || height > kMaxCachePictureSide) return false;
  if (expectedWidth_ > 0 && (width != expectedWidth_ || height != expectedHeight_)) return false;
  picture_.buffer.Allocate(LImageFormat(pixelFormat, width, height));
  if (!picture_.buffer.IsValid() || !picture_.buffer.EnsureCpuMemory()) return false;
  int tj = pixelFormat == kPixelBgra32 ? TJPF_BGRA : TJPF_BGR;
  if (tjDecompress2(handle_, packet.data, static_cast<unsigned long>(packet.size), picture_.buffer.GetBits(), width,
                    static_cast<int>(picture_.buffer.stride0), height, tj, 0) != 0)
    return false;
  picture_.time = packet.pts;
  picture_.flags = 0;
  hasPicture_ = true;
  return true;
}

bool LJpegFrameDecoder::PutPacket(const LCodecPacket& packet) {
  return Decompress(packet, targetFormat == kPixelBgra32 ? kPixelBgra32 : kPixelBgr24);
}

bool LJpegFrameDecoder::GetFrame(LVideoFrame& frame) {
  if (!hasPicture_ || !picture_.IsValid()) return false;
  frame.Swap(picture_);
  hasPicture_ = false;
  return true;
}

bool LJpegAlphaDecoder::PutPacket(const LCodecPacket& packet) {
  if (!Decompress(packet, kPixelBgra32)) return false;
  LImageBuffer& b = picture_.buffer;
  uint8_t* bits = b.GetBits();
  for (int32_t y = 0; y < b.height; ++y) {
    uint8_t* p = bits + y * b.stride0;
    for (int32_t x = 0; x < b.width; ++x, p += 4) {
      p[3] = p[2];
      p[0] = p[1] = p[2] = 0;
    }
  }
  return true;
}
