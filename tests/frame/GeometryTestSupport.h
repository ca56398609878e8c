// Helpers of the geometry tests: smooth test pictures, PSNR, and a plane
// resized by Pillow's bicubic filter as an independent judge.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"

namespace geometry_test {

// Low-frequency content, as in camera pictures: gradients and slow waves.
inline void FillSmooth(LImageBuffer& b) {
  LImagePlanes p;
  if (!GetImagePlanes(p, b)) return;
  int planes = IsI420PixelFormat(b.format) ? 3 : 1;
  int64_t bytes = IsI420PixelFormat(b.format) ? 1 : BytesPerPixel(b.format);
  for (int k = 0; k < planes; ++k) {
    int64_t w = (k == 0 ? p.width : p.chromaWidth) * bytes, h = k == 0 ? p.height : p.chromaRows;
    for (int64_t y = 0; y < h; ++y) {
      for (int64_t x = 0; x < w; ++x) {
        double v = 128 + 60 * std::sin(x * 0.05 + k) * std::cos(y * 0.045) + 40.0 * x / w - 20.0 * y / h;
        p.Row(k, y)[x] = static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, v))));
      }
    }
  }
}

inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * double(a[i] - b[i]);
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / a.size()));
}

// One 8-bit plane (w x h, tight) resized to dw x dh by Pillow's bicubic.
inline std::vector<uint8_t> PillowBicubic(const std::vector<uint8_t>& plane, int w, int h, int dw, int dh) {
  // Names of this process and call: test processes run side by side.
  static int calls = 0;
  std::string stem = testing::TempDir() + "pillow_" + std::to_string(getpid()) + "_" + std::to_string(++calls);
  std::string in = stem + "_in.raw", out = stem + "_out.raw";
  FILE* f = std::fopen(in.c_str(), "wb");
  if (!f) return {};
  std::fwrite(plane.data(), 1, plane.size(), f);
  std::fclose(f);
  std::string script = "from PIL import Image; import sys; "
                       "im = Image.frombytes('L', (" + std::to_string(w) + "," + std::to_string(h) +
                       "), open(sys.argv[1], 'rb').read()); "
                       "open(sys.argv[2], 'wb').write(im.resize((" + std::to_string(dw) + "," + std::to_string(dh) +
                       "), Image.BICUBIC).tobytes())";
  std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + in + "' '" + out + "'";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "Pillow did not run; install python3-pil (scripts/deps.sh does)";
    return {};
  }
  std::vector<uint8_t> result(static_cast<size_t>(dw) * dh);
  f = std::fopen(out.c_str(), "rb");
  if (!f) return {};
  size_t n = std::fread(result.data(), 1, result.size(), f);
  std::fclose(f);
  std::remove(in.c_str());
  std::remove(out.c_str());
  if (n != result.size()) result.clear();
  return result;
}

// Plane k of an image as tight rows.
inline std::vector<uint8_t> PlaneBytes(const LImageBuffer& b, int k) {
  LImagePlanes p;
  std::vector<uint8_t> out;
  if (!GetImagePlanesForRead(p, b)) return out;
  int64_t w = k == 0 ? p.width * (IsI420PixelFormat(b.format) ? 1 : BytesPerPixel(b.format)) : p.chromaWidth;
  int64_t h = k == 0 ? p.height : p.chromaRows;
  for (int64_t y = 0; y < h; ++y) out.insert(out.end(), p.Row(k, y), p.Row(k, y) + w);
  return out;
}

}  // namespace geometry_test
