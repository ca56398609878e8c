/*
 * Encodes video cache frames to JPEG packets and decodes them again, with alpha travelling as the
 * red level of a second picture. An encoder's PutFrame brings the frame to a layout and memory
 * Compress can read, and GetPacket copies the result out; a decoder's PutPacket fills picture_,
 * and GetFrame hands it over. The constructor fixes the path for the object's life: TurboJPEG when
 * its binding is loaded, the stream path otherwise.
 */
#include "render/JpegFrameCodecs.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/bytes/MemoryStreams.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Strings.h"
#include "image/cache/JpegStreamPath.h"
#include "image/cache/TurboJpegApi.h"
#include "render/LayerBlend.h"

namespace {

int32_t TurboFormatOf(int32_t pixelFormat) {
  switch (pixelFormat) {
    case kPixelBgra32: return kTurboPixelBgra;
    case kPixelBgr24: return kTurboPixelBgr;
    case kPixelRgba32: return kTurboPixelRgba;
    case kPixelRgb24: return kTurboPixelRgb;
    case kPixelBgrx32: return kTurboPixelBgrx;
    case kPixelRgbx32: return kTurboPixelRgbx;
    default: return -1;
  }
}

const LTurboJpegApi* UsableApi(const LTurboJpegApi* api) {
  if (!api) api = &SharedTurboJpegApi();
  return api->loaded ? api : nullptr;
}

}  // namespace

LCodecPacket::~LCodecPacket() { Free(); }

void LCodecPacket::Free() {
  CheckedFree(data);
  data = nullptr;
  size = 0;
}

bool LCodecPacket::Assign(const uint8_t* bytes, uint64_t n) {
  // The old data goes first, so bytes must not point into this packet; zero bytes succeed and
  // leave data null.
  Free();
  if (n == 0) return true;
  data = static_cast<uint8_t*>(CheckedMalloc(n));
  if (!data) return false;
  memcpy(data, bytes, n);
  size = n;
  return true;
}

LJpegFrameEncoder::LJpegFrameEncoder(int32_t q, const LTurboJpegApi* api)
    : quality(std::clamp(q, 0, 100)), api_(UsableApi(api)) {
  if (api_) handle_ = api_->initCompress();
}

LJpegFrameEncoder::~LJpegFrameEncoder() {
  if (handle_) api_->destroy(handle_);
}

// The drop starts after 300000 ms, not at it: quality 90 gives 90 at 300000 and 85 at 300001. A
// low quality may fall below 0 here, and Compress clamps it to 1.
int32_t LJpegFrameEncoder::QualityAt(int64_t timeMs) const { return timeMs > 300000 ? quality - 5 : quality; }

bool LJpegFrameEncoder::Compress(const LImageBuffer& picture, int32_t useQuality, int64_t timeMs) {
  // Emptied first, so a compression that fails leaves no older picture for GetPacket.
  packet_.Free();
  const int32_t q = std::clamp(useQuality, 1, 100);
  const int32_t tj = TurboFormatOf(picture.format);
  bool ok = false;
  if (api_) {
    // A binding that is loaded but gave no handle fails here; there is no fall back to the stream
    // path.
    if (!handle_ || tj < 0 || !ImagePlane(picture, 0) || picture.stride0 > 0x7FFFFFFF) return false;
    // Starting from null lets TurboJPEG allocate the output, so it must go back through
    // api_->free, also when Assign has failed.
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    int failed = api_->compress2(handle_, ImagePlane(picture, 0), picture.width, static_cast<int>(picture.stride0),
                                 picture.height, tj, &jpeg, &jpegSize, kTurboSampling420, q, 0);
    ok = failed == 0 && packet_.Assign(jpeg, jpegSize);
    if (jpeg) api_->free(jpeg);
  } else {
    // The codec frame's JPEG writer samples 4:2:0 as well; it takes BGR24
    // rows, so other layouts are brought there first (alpha is not coded).
    LImageBuffer bgr;
    const LImageBuffer* source = &picture;
    if (picture.format != kPixelBgr24) {
      if (!ConvertLayer(bgr, picture, kPixelBgr24)) return false;
      source = &bgr;
    }
    LStringA block;
    LMemoryWriteStream* stream = new (std::nothrow) LMemoryWriteStream(&block);
    if (!stream) return false;
    ok = SaveImageAsJpegToStream(stream, *source, q);
    stream->Release();
    ok = ok && block.length > 0 && packet_.Assign(reinterpret_cast<const uint8_t*>(block.data), block.length);
  }
  if (!ok) {
    packet_.Free();
    return false;
  }
  // Times are in milliseconds, hence the 1/1000 time base: 2500 stands for 2.5 seconds.
  packet_.pts = packet_.dts = timeMs;
  packet_.timeBaseNum = 1;
  packet_.timeBaseDen = 1000;
  return true;
}

bool LJpegFrameEncoder::PutFrame(const LVideoFrame& frame) {
  const LImageBuffer& in = frame.buffer;
  if (!in.IsValid()) return false;
  const LImageBuffer* src = &in;
  LImageBuffer converted;
  if (TurboFormatOf(in.format) < 0) {
    if (!ConvertLayer(converted, in, kPixelBgr24)) return false;
    src = &converted;
  }
  LImageBuffer cpu;
  // Null here means the pixels are not in CPU memory, which Compress needs; src then moves to a
  // local copy.
  if (!ImagePlane(*src, 0)) {
    if (!cpu.CopyFrom(*src) || !cpu.EnsureCpuMemory()) return false;
    src = &cpu;
  }
  return Compress(*src, QualityAt(frame.time), frame.time);
}

bool LJpegFrameEncoder::GetPacket(LCodecPacket& packet) {
  // The packet is copied and kept, so repeated calls give the same picture until the next
  // compression.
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
  // Both layouts hold alpha in byte 3, so one loop serves them; byte 2 of a BGR24 pixel is red.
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
  // Uses quality itself rather than QualityAt, so late frames keep the same alpha quality.
  return Compress(red, quality, frame.time);
}

LJpegFrameDecoder::LJpegFrameDecoder(int32_t target, const LTurboJpegApi* api)
    : targetFormat(target), api_(UsableApi(api)) {
  if (api_) handle_ = api_->initDecompress();
}

LJpegFrameDecoder::~LJpegFrameDecoder() {
  if (handle_) api_->destroy(handle_);
}

bool LJpegFrameDecoder::SizeAccepted(int width, int height) const {
  if (width <= 0 || height <= 0 || width > kMaxCachePictureSide || height > kMaxCachePictureSide) return false;
  // Without an expected width any size within the limit passes; with one, both sides must match.
  return expectedWidth_ <= 0 || (width == expectedWidth_ && height == expectedHeight_);
}

bool LJpegFrameDecoder::Decompress(const LCodecPacket& packet, int32_t pixelFormat) {
  // Dropped at once: after a failure GetFrame has nothing to give, not the picture before.
  hasPicture_ = false;
  if (!packet.data || packet.size == 0 || packet.size > 0x7FFFFFFF) return false;
  if (api_) {
    if (!handle_) return false;
    const unsigned long size = static_cast<unsigned long>(packet.size);
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    // The header is read first because the size must be judged, and the buffer allocated, before
    // decompress2 writes rows into it.
    if (api_->decompressHeader3(handle_, packet.data, size, &width, &height, &subsampling, &colourspace) != 0 ||
        !SizeAccepted(width, height))
      return false;
    picture_.buffer.Allocate(LImageFormat(pixelFormat, width, height));
    if (!picture_.buffer.IsValid() || !picture_.buffer.EnsureCpuMemory()) return false;
    const int tj = pixelFormat == kPixelBgra32 ? kTurboPixelBgra : kTurboPixelBgr;
    if (api_->decompress2(handle_, packet.data, size, picture_.buffer.GetBits(), width,
                          static_cast<int>(picture_.buffer.stride0), height, tj, 0) != 0)
      return false;
  } else {
    LMemoryReadStream* stream = new (std::nothrow) LMemoryReadStream(packet.data, packet.size);
    if (!stream) return false;
    LImageBuffer stored;
    const bool read = LoadImageFromStream(stream, stored);
    stream->Release();
    if (!read || !SizeAccepted(stored.width, stored.height)) return false;
    if (stored.format == pixelFormat) {
      picture_.buffer.MoveFrom(stored);
    } else {
      picture_.buffer.Allocate(LImageFormat(pixelFormat, stored.width, stored.height));
      if (!picture_.buffer.IsValid() || !picture_.buffer.ConvertFrom(stored)) return false;
    }
    if (!picture_.buffer.EnsureCpuMemory()) return false;
  }
  // pts is taken as milliseconds without looking at the time base, which suits the packets
  // Compress makes.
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
  // The swap leaves the caller's old frame in picture_, so the flag must be cleared to keep it
  // from being handed out next.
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
      // Red must be read before the colour is cleared: B, G, R, A of 0, 0, 200, 255 becomes 0, 0,
      // 0, 200.
      p[3] = p[2];
      p[0] = p[1] = p[2] = 0;
    }
  }
  return true;
}
