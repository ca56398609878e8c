// Helpers of the image codec tests: a sink that records what a codec shows,
// decoding and encoding byte blocks, running the judging tools, and files
// under the build tree.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/containers/CheckedAlloc.h"
#include "base/bytes/MemoryStreams.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"
#include "image/ImageCodec.h"

using Bytes = std::vector<uint8_t>;

// While alive, CheckedMalloc fails for blocks of exactly one size.
class ExactSizeFailure {
 public:
  explicit ExactSizeFailure(size_t size) {
    Size() = size;
    SetRawAllocatorForTesting(&Allocate);
  }
  ~ExactSizeFailure() { SetRawAllocatorForTesting(nullptr); }

 private:
  static size_t& Size() {
    static size_t size = 0;
    return size;
  }
  static void* Allocate(size_t n) { return n == Size() ? nullptr : std::malloc(n); }
};

class RecordingSink : public LProgressSink {
 public:
  std::vector<std::u16string> errors;
  std::vector<std::pair<int32_t, std::u16string>> texts;
  std::vector<double> fractions;
  bool cancel = false;

  bool IsCancelled() override { return cancel; }
  LWaitResult WaitMs(uint32_t) override { return LWaitResult::kSignalled; }
  LWaitResult WaitForHandle(LWaitHandle, uint32_t) override { return LWaitResult::kTimedOut; }
  LWaitResult WaitForHandles(LHandleSet*, uint32_t) override { return LWaitResult::kTimedOut; }
  void ShowError(const char16_t* text) override { errors.emplace_back(text); }
  void SetText(const char16_t* text, int32_t line) override { texts.emplace_back(line, text); }
  void SetProgress(double f) override { fractions.push_back(f); }
};

// Decodes a block as the given type; the result code.
inline int DecodeBytes(const Bytes& data, int32_t type, LImageBuffer& target, int32_t* depth = nullptr,
                       LProgressSink* sink = nullptr) {
  RecordingSink own;
  auto* stream = new LMemoryReadStream(data.data(), data.size());
  LImageDecodeRequest request{stream, type, &target, 0};
  int result = DecodeImage(sink ? *sink : own, request);
  if (depth) *depth = request.sourceBitDepth;
  stream->Release();
  return result;
}

inline int EncodeBytes(const LImageBuffer& source, int32_t type, Bytes& out, const LImageSaveOptions* options = nullptr,
                       LProgressSink* sink = nullptr) {
  RecordingSink own;
  LStringA buffer;
  auto* stream = new LMemoryWriteStream(&buffer);
  LImageEncodeRequest request{&source, type, options, stream};
  int result = EncodeImage(sink ? *sink : own, request);
  stream->Release();
  out.assign(buffer.data, buffer.data + buffer.length);
  return result;
}

inline std::string TestDir() {
  static std::string dir = [] {
    const char* base = std::getenv("RODUVIDO_TEST_DATA");
    std::string d = std::string(base ? base : ".") + "/image";
    std::string cmd = "mkdir -p '" + d + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return d;
  }();
  return dir;
}

inline bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Pillow's decode of a file as RGBA rows (EXIF orientation applied when
// asked), with width and height; empty when Pillow fails.
inline Bytes PillowRgba(const std::string& path, int& width, int& height, bool transpose = false) {
  // Per process: parallel tests may decode the same file.
  std::string raw = path + "." + std::to_string(getpid()) + ".rgba";
  std::string script = std::string("from PIL import Image, ImageOps\nim = Image.open('") + path + "')\n" +
                       (transpose ? "im = ImageOps.exif_transpose(im)\n" : "") +
                       "im = im.convert('RGBA')\nopen('" + raw + "', 'wb').write(im.tobytes())\n"
                       "print(im.size[0], im.size[1])\n";
  std::string cmd = "/usr/bin/python3 -c \"" + script + "\" > '" + raw + ".size'";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream size(raw + ".size");
  size >> width >> height;
  return ReadFileBytes(raw);
}

// ffmpeg's decode of a file as RGBA rows; empty when it fails.
inline Bytes FfmpegRgba(const std::string& path, int& width, int& height) {
  std::string raw = path + "." + std::to_string(getpid()) + ".ff.rgba";
  std::string size = raw + ".size";
  if (std::system(("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of default=nw=1:nk=1 '" + path +
                   "' > '" + size + "'").c_str()) != 0)
    return {};
  std::ifstream in(size);
  in >> width >> height;
  if (!RunTool("ffmpeg -y -v error -i '" + path + "' -pix_fmt rgba -f rawvideo '" + raw + "'")) return {};
  return ReadFileBytes(raw);
}

// The largest channel difference between a BGR24/BGRA32 buffer and RGBA
// rows (alpha compared only for BGRA32); -1 when the sizes differ.
inline int MaxDifference(LImageBuffer& image, const Bytes& rgba, int width, int height) {
  if (image.width != width || image.height != height || rgba.size() != size_t(width) * height * 4) return -1;
  int bpp = image.format == kPixelBgra32 ? 4 : 3;
  const uint8_t* bits = image.GetBits();
  int worst = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = bits + image.stride0 * y + x * bpp;
      const uint8_t* q = rgba.data() + (size_t(y) * width + x) * 4;
      int d[4] = {std::abs(p[2] - q[0]), std::abs(p[1] - q[1]), std::abs(p[0] - q[2]), bpp == 4 ? std::abs(p[3] - q[3]) : 0};
      for (int v : d) worst = std::max(worst, v);
    }
  }
  return worst;
}

// A small test picture: a colour ramp with an alpha ramp.
inline void MakePicture(LImageBuffer& image, int32_t format, int w, int h) {
  image.Allocate(LImageFormat(format, w, h));
  uint8_t* bits = image.GetBits();
  int bpp = format == kPixelBgra32 ? 4 : 3;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = bits + image.stride0 * y + x * bpp;
      p[0] = uint8_t(x * 37 + y * 11);
      p[1] = uint8_t(y * 53 + 7);
      p[2] = uint8_t((x ^ y) * 29);
      if (bpp == 4) p[3] = uint8_t(x * 40 + y * 3);
    }
  }
}
