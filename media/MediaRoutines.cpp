/*
 * Builds the one-line descriptions of a video format and turns a 32-bit image into grey row by
 * row. Both text functions assemble narrow pieces, widen them and cut the result to 259
 * characters.
 */
#include "media/MediaRoutines.h"

#include <cstdio>

#include "base/media/PixelSizes.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"

namespace {

std::u16string Widen(const std::string& text) {
  std::u16string out;
  // Going through unsigned char keeps bytes above 127 from turning into negative values. Each byte
  // becomes one character, which is right for ASCII only.
  for (unsigned char c : text) out += char16_t(c);
  return out;
}

std::u16string Limit(std::u16string text) {
  if (text.size() > 259) text.resize(259);
  return text;
}

std::string Rate(double fps) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", fps);
  return buffer;
}

}  // namespace

// 1920, 1080, "16:9", 29.97 and "H.264" give "1920 x 1080 [16:9], 29.97 fps, H.264".
std::u16string FormatVideoFormatText(int32_t width, int32_t height, const char16_t* aspect, double fps,
                                     const char16_t* formatName) {
  std::u16string text = Widen(std::to_string(width) + " x " + std::to_string(height) + " [");
  text += aspect ? aspect : u"";
  text += Widen("], " + Rate(fps) + " fps, ");
  text += formatName ? formatName : u"";
  return Limit(text);
}

std::u16string FormatVideoFormatTextNoAspect(int32_t width, int32_t height, double fps, const char16_t* formatName) {
  std::u16string text = Widen(std::to_string(width) + " x " + std::to_string(height) + ", " + Rate(fps) + " fps, ");
  text += formatName ? formatName : u"";
  return Limit(text);
}

// Returns 0 when done, 1 when cancelled, with the finished rows left in the destination, and 2
// when the images do not fit together or have no pixels.
int ConvertImageToGrey(LImageBuffer& destination, const LImageBuffer& source, LProgressSink& progress) {
  if (!source.IsValid() || source.width != destination.width || source.height != destination.height ||
      BytesPerPixel(source.format) != 4)
    return 2;
  if (!destination.store) destination.Allocate(destination.Format());
  if (!destination.IsValid() || BytesPerPixel(destination.format) != 4) return 2;
  const uint8_t* from = const_cast<LImageBuffer&>(source).GetBits();
  uint8_t* to = destination.GetBits();
  if (!from || !to) return 2;
  // At least 1, because an image under ten rows would otherwise divide by zero below. 1080 rows
  // report every 108.
  int32_t tenth = source.height / 10 > 0 ? source.height / 10 : 1;
  for (int32_t y = 0; y < source.height; ++y) {
    if (progress.IsCancelled()) return 1;
    const uint8_t* s = from + uint64_t(y) * source.stride0;
    uint8_t* d = to + uint64_t(y) * destination.stride0;
    for (int32_t x = 0; x < source.width; ++x, s += 4, d += 4) {
      // The weights add up to 256, so a pixel that is already grey keeps its value: 200 gives
      // 51200 >> 8 = 200.
      uint8_t g = uint8_t((25 * s[0] + 155 * s[1] + 76 * s[2]) >> 8);
      d[0] = d[1] = d[2] = g;
      d[3] = s[3];
    }
    if ((y + 1) % tenth == 0) progress.SetProgress(double(y + 1) / source.height);
  }
  return 0;
}
