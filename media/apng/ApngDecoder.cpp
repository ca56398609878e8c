/*
 * Turns each packet, a 38-byte fcTL chunk followed by a complete PNG, into a full picture.
 * SendPacket decodes the PNG into image_, draws it on next_, copies next_ to shown_ and only then
 * applies the dispose rule to next_, ready for the following packet. ReceiveFrame hands out
 * shown_. Only one picture is held, so a caller fetches it before sending more, and calls Flush
 * before packets from a new position.
 */
#include "media/apng/ApngDecoder.h"

#include <png.h>

#include <cstring>

#include "frame/PixelFormat.h"
#include "frame/VideoFrame.h"

namespace {

constexpr uint64_t kMaxPixels = 1ull << 28;

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// Division by 255 rounded to nearest, for products of two bytes: 32640 gives (32768 + 128) >> 8 =
// 128.
uint8_t Div255(uint32_t v) { return uint8_t((v + 128 + ((v + 128) >> 8)) >> 8); }

bool AllocateCleared(LImageBuffer& buffer, const LImageFormat& format) {
  buffer.Reset();
  buffer.Allocate(format);
  if (!buffer.IsValid() || !buffer.GetBits()) return false;
  std::memset(buffer.GetBits(), 0, buffer.GetDataSize());
  return true;
}

}  // namespace

bool DecodePngToBgra(const uint8_t* data, uint64_t size, LImageBuffer& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) return false;
  // A product of at most 2^28 also keeps either side within the int32_t casts below. Leaving
  // before the finishing read needs the explicit png_image_free.
  if (png.width == 0 || png.height == 0 || uint64_t(png.width) * png.height > kMaxPixels) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_BGRA;
  image.Reset();
  image.Allocate(LImageFormat(kPixelBgra32, int32_t(png.width), int32_t(png.height)));
  if (!image.IsValid() || !image.GetBits()) {
    png_image_free(&png);
    return false;
  }
  return png_image_finish_read(&png, nullptr, image.GetBits(), int32_t(image.stride0), nullptr) != 0;
}

bool ComposeApngRegion(LImageBuffer& canvas, const LImageBuffer& image, int32_t x, int32_t y, bool over) {
  // With x and y known not to be negative, the subtractions cannot overflow, while x + image.width
  // could.
  if (canvas.format != kPixelBgra32 || image.format != kPixelBgra32 || x < 0 || y < 0 ||
      image.width > canvas.width - x || image.height > canvas.height - y)
    return false;
  uint8_t* dst = canvas.GetBits();
  const uint8_t* src = const_cast<LImageBuffer&>(image).GetBits();
  if (!dst || !src) return false;
  for (int32_t row = 0; row < image.height; ++row) {
    uint8_t* d = dst + uint64_t(y + row) * canvas.stride0 + uint64_t(x) * 4;
    const uint8_t* s = src + uint64_t(row) * image.stride0;
    if (!over) {
      std::memcpy(d, s, uint64_t(image.width) * 4);
      continue;
    }
    for (int32_t col = 0; col < image.width; ++col, d += 4, s += 4) {
      uint32_t fa = s[3], ba = d[3];
      if (fa == 255) {
        std::memcpy(d, s, 4);
        continue;
      }
      if (fa == 0) continue;
      // Alpha is not premultiplied, so colours are weighted by it and divided by the result. With
      // fa = ba = 128, oa = 128 + 64 = 192, and a colour of 200 over 100 becomes 8153600 / 48960 =
      // 166.
      uint32_t oa = fa + Div255((255 - fa) * ba);
      for (int c = 0; c < 3; ++c) {
        if (oa == 0) d[c] = 0;
        else if (ba == 255) d[c] = Div255(fa * s[c] + (255 - fa) * d[c]);
        else d[c] = uint8_t((255 * fa * s[c] + (255 - fa) * ba * d[c]) / (255 * oa));
      }
      d[3] = uint8_t(oa);
    }
  }
  return true;
}

// format_ stays, so the next packet finds a known canvas size but no valid shown_, and SendPacket
// starts it on cleared canvases.
void LApngDecoder::Flush() {
  pending_ = false;
  pendingMs_ = 0;
  shown_.Reset();
  next_.Reset();
}

bool LApngDecoder::SendPacket(LMediaPacket* packet) {
  if (!packet || !packet->data || packet->size <= 38 + 32) return false;
  const uint8_t* p = packet->data;
  const uint8_t* d = p + 8;  // the fcTL's data
  int32_t width = int32_t(Be32(d + 4)), height = int32_t(Be32(d + 8));
  int32_t x = int32_t(Be32(d + 12)), y = int32_t(Be32(d + 16));
  uint8_t dispose = d[24], blend = d[25];
  const uint8_t* png = p + 38;
  uint64_t pngSize = uint64_t(packet->size) - 38;
  int32_t ihdrWidth = int32_t(Be32(png + 16)), ihdrHeight = int32_t(Be32(png + 20));
  if (!DecodePngToBgra(png, pngSize, image_) || image_.width != ihdrWidth || image_.height != ihdrHeight) return false;
  if (dispose > 2) return false;
  // The first packet's fcTL sets the canvas size for good; later frames are placed by their
  // decoded size.
  LImageFormat& canvas = format_.image;
  if (canvas.format == kPixelNone || canvas.width <= 0 || canvas.height <= 0) {
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxPixels) return false;
    canvas.Set(kPixelBgra32, width, height);
    format_.frameRate = format_.upperRate = 30.0;
    if (!AllocateCleared(shown_, canvas) || !AllocateCleared(next_, canvas)) return false;
  } else if (!shown_.IsValid()) {
    if (!AllocateCleared(shown_, canvas) || !AllocateCleared(next_, canvas)) return false;
  }
  // The shown picture: the next canvas with this frame on it.
  LImageBuffer before;
  // PREVIOUS needs next_ as it was before this frame is drawn, so the copy is taken first and
  // swapped back at the end.
  if (dispose == 2 && !before.CopyFrom(next_)) return false;
  if (!ComposeApngRegion(next_, image_, x, y, blend == 1)) return false;
  if (!shown_.CopyPixels(next_)) return false;
  // What the following frame composes on.
  if (dispose == 1) {
    uint8_t* bits = next_.GetBits();
    for (int32_t row = 0; row < image_.height; ++row)
      std::memset(bits + uint64_t(y + row) * next_.stride0 + uint64_t(x) * 4, 0, uint64_t(image_.width) * 4);
  } else if (dispose == 2) {
    next_.Swap(before);
  }
  image_.Reset();
  // After a seek to 250 with frames at 0, 100 and 200, the packets carry pts/dts 0/200, 100/200
  // and 200/200, so only the last becomes pending.
  if (packet->pts == packet->dts) {
    pending_ = true;
    pendingMs_ = packet->dts;
  }
  return true;
}

bool LApngDecoder::ReceiveFrame(LProgressSink*, LVideoFrame* frame) {
  if (!frame || !pending_ || !shown_.IsValid()) return false;
  frame->buffer.Reset();
  if (!frame->buffer.CopyFrom(shown_)) return false;
  frame->time = pendingMs_;
  frame->flags = 0;
  pending_ = false;
  return true;
}
