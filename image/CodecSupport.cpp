/*
 * Moves through a byte stream and reads it with exact success tests, passes status text and
 * throttled progress to a sink, and checks and prepares the image a decoder fills. Dimensions
 * claimed by a file go through the pixel budget before any memory is taken for them.
 * AllocateDecodeTarget resets the target, so SetDecodedResolution has to come after it. The only
 * state kept between calls is the last reported fraction in LProgressSteps.
 */
#include "image/CodecSupport.h"

#include <cstring>

#include "base/bytes/ByteStream.h"
#include "base/text/Format.h"
#include "base/containers/MemoryCheck.h"
#include "base/threads/ProgressSink.h"
#include "base/math/Rational.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageFormat.h"

bool ReadStreamBytes(LByteStream* stream, void* buffer, uint64_t n) {
  uint64_t done = 0;
  stream->Read(buffer, n, &done);
  if (done < n) std::memset(static_cast<uint8_t*>(buffer) + done, 0, n - done);
  return done == n;
}

uint64_t StreamPosition(LByteStream* stream) {
  uint64_t position = 0;
  // A relative move by zero changes nothing and reports where the stream stands.
  stream->Seek(0, 1, &position);
  return position;
}

uint64_t StreamSize(LByteStream* stream) {
  LStreamStat stat;
  stream->Stat(&stat);
  return stat.size;
}

void SeekStream(LByteStream* stream, uint64_t position) {
  uint64_t size = StreamSize(stream);
  stream->Seek(static_cast<int64_t>(position < size ? position : size), 0, nullptr);
}

bool SkipStream(LByteStream* stream, uint64_t n) {
  uint64_t position = StreamPosition(stream);
  uint64_t size = StreamSize(stream);
  // Comparing n with the bytes left, rather than adding it to the position, cannot overflow for a
  // huge n; the first test keeps the subtraction from wrapping. On failure the stream is left at
  // its end.
  if (position > size || n > size - position) {
    SeekStream(stream, size);
    return false;
  }
  SeekStream(stream, position + n);
  return true;
}

bool ReadStreamRest(LByteStream* stream, LStringA& data) {
  uint64_t position = StreamPosition(stream);
  uint64_t size = StreamSize(stream);
  uint64_t n = position < size ? size - position : 0;
  if (!IsMemoryAvailableFor(n) || !data.Reserve(n + 1)) return false;
  uint64_t done = 0;
  stream->Read(data.data, n, &done);
  // The length is what actually arrived, so a short read still returns true with less data. The
  // extra byte reserved above holds the terminator.
  data.length = done;
  data.data[done] = 0;
  return true;
}

namespace {
void ShowCodecText(LProgressSink& sink, const char16_t* format, const char16_t* name, int32_t line) {
  LStringW text;
  AppendFormatString(&text, format, FormatArgs(name).data());
  text.Append(u"");  // terminates
  sink.SetText(text.data ? text.data : u"", line);
}
}  // namespace

void ShowDecodingText(LProgressSink& sink, const char16_t* name, int32_t line) {
  ShowCodecText(sink, u"Decoding %s image", name, line);
}

void ShowEncodingText(LProgressSink& sink, const char16_t* name, int32_t line) {
  ShowCodecText(sink, u"Encoding %s image", name, line);
}

bool LProgressSteps::Report(double fraction) {
  // Between steps this returns before the cancel test, so a cancel is noticed only when the next
  // step is due. After a report at 0.995 a final 1.0 is not shown.
  if (fraction - last_ < 0.01) return true;
  if (sink_.IsCancelled()) return false;
  sink_.SetProgress(fraction);
  last_ = fraction;
  return true;
}

bool FitsPixelBudget(int64_t width, int64_t height) {
  // With both sides below 2^31 the product cannot overflow 64 bits, and callers may narrow them to
  // int32_t. 32768 x 32768 is exactly the budget and passes.
  if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMaxDecodedPixels;
}

bool AllocateDecodeTarget(LImageBuffer& target, int32_t format, int64_t width, int64_t height) {
  target.Reset();
  target.aspectNum = target.aspectDen = 1;
  if (!FitsPixelBudget(width, height)) return false;
  LImageFormat layout(format, static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (!IsMemoryAvailableFor(layout.GetImageSize())) return false;
  target.Allocate(layout);
  if (!target.IsValid()) {
    target.Reset();
    return false;
  }
  return true;
}

void SetDecodedResolution(LImageBuffer& target, int32_t xPelsPerMeter, int32_t yPelsPerMeter) {
  target.xPelsPerMeter = xPelsPerMeter;
  target.yPelsPerMeter = yPelsPerMeter;
  target.aspectNum = target.aspectDen = 1;
  if (xPelsPerMeter > 0 && yPelsPerMeter > 0) {
    // For 2000 horizontal and 1000 vertical the divisor is 1000, giving aspect 1:2.
    uint32_t g = GreatestCommonDivisor(static_cast<uint32_t>(xPelsPerMeter), static_cast<uint32_t>(yPelsPerMeter));
    target.aspectNum = yPelsPerMeter / static_cast<int32_t>(g);
    target.aspectDen = xPelsPerMeter / static_cast<int32_t>(g);
  }
}

int WriteEncodedBlock(LProgressSink& sink, LByteStream* stream, const void* data, uint64_t n) {
  uint64_t written = 0;
  stream->Write(data, n, &written);
  if (written != n) return 2;
  sink.SetProgress(1.0);
  return 0;
}

bool SaveResolutionDpi(const LImageBuffer& image, double& xdpi, double& ydpi) {
  if (image.xPelsPerMeter <= 0 || image.yPelsPerMeter <= 0) return false;
  double ratio = image.aspectDen != 0 ? static_cast<double>(image.aspectNum) / image.aspectDen : 0.0;
  // An inch is 0.0254 metres, so 10000 pixels per metre become 254 dpi; with aspect 1:2 the
  // horizontal value is then 508.
  ydpi = image.yPelsPerMeter * 0.0254;
  xdpi = ratio > 0 ? ydpi / ratio : image.xPelsPerMeter * 0.0254;
  return true;
}

bool FitsCompressedData(int64_t width, int64_t height, uint64_t bytes) {
  if (!FitsPixelBudget(width, height)) return false;
  // 32768 is 8 bits times 4096 pixels, so 16384 x 16384 needs at least 8192 bytes. The division
  // rounds down, so images under 32768 pixels pass with any size.
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) / 32768 <= bytes;
}
