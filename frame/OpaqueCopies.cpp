/*
 * Runs one row function over the matching rows of two images, or over a single image in place. The
 * copies share one template that checks formats and sizes, allocates a missing destination and
 * walks both images in step, so a public copy supplies just a format and a row function. Greying
 * has a plain loop and one that polls for cancelling and reports progress.
 */
#include "frame/OpaqueCopies.h"

#include <algorithm>
#include <cstring>

#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageRowSpan.h"
#include "frame/PixelFormat.h"
#include "platform/Clock.h"

namespace {

template <typename Row>
int32_t OpaqueCopy(LImageBuffer& destination, const LImageBuffer& source, int32_t format, Row row) {
  if (!source.IsValid() || source.format != format || &source == &destination) return 2;
  if (destination.width != source.width || destination.height != source.height || destination.format != format)
    return 2;
  // Comes after the format and size checks, so a mismatched destination is refused without being
  // allocated. Its validity is tested only afterwards, because until here its memory may be
  // missing.
  if (!destination.store) destination.Allocate(destination.Format());
  if (!destination.IsValid()) return 2;
  LImageRowSpan s, d;
  GetImageRowSpan(s, source, 0);
  GetImageRowSpanForWrite(d, destination, 0);
  if (!s.IsValid() || !d.IsValid()) return 2;
  for (; s.IsValid() && d.IsValid(); s.Next(), d.Next()) row(d.current, s.current, source.width);
  return 0;
}

void Opaque32(uint8_t* d, const uint8_t* s, int32_t w) {
  for (int32_t x = 0; x < w; ++x, d += 4, s += 4) {
    d[0] = s[0], d[1] = s[1], d[2] = s[2];
    d[3] = 255;
  }
}

void GreyRow(uint8_t* p, int32_t w) {
  for (int32_t x = 0; x < w; ++x, p += 4) {
    // The weights sum to 256, so white stays 255. B 100, G 200, R 50 gives 37300 >> 8 = 145. The
    // value is complete before the first of its inputs is overwritten.
    const uint8_t v = uint8_t((25 * p[0] + 155 * p[1] + 76 * p[2]) >> 8);
    p[0] = p[1] = p[2] = v;
  }
}

bool IsGreyable(const LImageBuffer& image) { return image.format == kPixelBgra32 && image.IsValid(); }

}  // namespace

int32_t CopyOpaqueBgra32(LImageBuffer& destination, const LImageBuffer& source) {
  return OpaqueCopy(destination, source, kPixelBgra32, Opaque32);
}

int32_t CopyOpaqueRgba32(LImageBuffer& destination, const LImageBuffer& source) {
  return OpaqueCopy(destination, source, kPixelRgba32, Opaque32);
}

int32_t CopyOpaqueBgr24(LImageBuffer& destination, const LImageBuffer& source) {
  return OpaqueCopy(destination, source, kPixelBgr24,
                    [](uint8_t* d, const uint8_t* s, int32_t w) { std::memcpy(d, s, size_t(w) * 3); });
}

int32_t CopyOpaqueRgb565(LImageBuffer& destination, const LImageBuffer& source) {
  return OpaqueCopy(destination, source, kPixelRgb565,
                    [](uint8_t* d, const uint8_t* s, int32_t w) { std::memcpy(d, s, size_t(w) * 2); });
}

int32_t CopyOpaqueRgb1555(LImageBuffer& destination, const LImageBuffer& source) {
  // An RGB555 source is matched against RGB555 on both sides. Any other source is checked against
  // ARGB1555, so an unrelated format ends in result 2.
  const int32_t format = source.format == kPixelRgb555 ? kPixelRgb555 : kPixelArgb1555;
  return OpaqueCopy(destination, source, format, [](uint8_t* d, const uint8_t* s, int32_t w) {
    for (int32_t x = 0; x < w; ++x, d += 2, s += 2) {
      uint16_t v;
      // Goes through memcpy because a byte row need not be aligned for uint16_t.
      std::memcpy(&v, s, 2);
      v = uint16_t(v | 0x8000);
      std::memcpy(d, &v, 2);
    }
  });
}

int32_t ConvertToGreyBgra32(LImageBuffer& image) {
  if (!IsGreyable(image)) return 2;
  LImageRowSpan span;
  GetImageRowSpanForWrite(span, image, 0);
  if (!span.IsValid()) return 2;
  for (; span.IsValid(); span.Next()) GreyRow(span.current, image.width);
  return 0;
}

int32_t ConvertToGreyBgra32WithProgress(LImageBuffer& image, LProgressSink& sink) {
  sink.SetProgress(0.0);
  if (image.height <= 0 || !IsGreyable(image)) return 2;
  if (sink.IsCancelled()) return 1;
  uint32_t lastTest = PlatformTickCount();
  LImageRowSpan span;
  GetImageRowSpanForWrite(span, image, 0);
  if (!span.IsValid()) return 2;
  // At least 1, since an image of fewer than 10 rows would otherwise cause a modulo by zero.
  const int32_t tenth = std::max(1, image.height / 10);
  int32_t rows = 0;
  for (; span.IsValid(); span.Next()) {
    const uint32_t now = PlatformTickCount();
    // The unsigned difference stays right when the tick count wraps past zero.
    if (now - lastTest > 50) {
      lastTest = now;
      // Stopping here leaves the rows already walked grey and the rest in colour.
      if (sink.IsCancelled()) return 1;
    }
    GreyRow(span.current, image.width);
    if (++rows % tenth == 0) sink.SetProgress(double(rows) / image.height);
  }
  return 0;
}
