// Image operations on a 1080p frame: the octree palette with
// Floyd-Steinberg dithering against Pillow's quantize(256, FASTOCTREE,
// FLOYDSTEINBERG) (timed inside Python, around the call alone), and the
// stereoscopic side-by-side split and join against libyuv's ARGBCopy of
// the same bytes. The photo is made once by ImageMagick.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <libyuv/planar_functions.h>

#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/indexed/ColorPalette.h"
#include "image/indexed/IndexedConversion.h"
#include "image/indexed/PaletteGeneration.h"
#include "image/layout/StereoFrames.h"

namespace {

// Times palette making, dithering and stereo layout on full frames. The palette benchmarks share
// one photo, made on first use and kept on disk, and report an error without entering the loop
// when it cannot be loaded. The stereo ones need no photo and work on constant fills, with a plain
// copy of a full frame as their yardstick. The frame size is also written out as text in the
// ImageMagick command and the Python script, so a change to these constants must be repeated
// there.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The photo as raw BGRA rows; empty when ImageMagick fails.
const std::string& PhotoPath() {
  // The lambda runs once per process and its result is kept, an empty one included, so a failed
  // conversion is not tried again by later benchmarks.
  static const std::string path = [] {
    const std::string p = "/tmp/roduvido-bench-photo-1080.bgra";
    if (!std::ifstream(p)) {
      const std::string cmd = "convert -size 1920x1080 -seed 3 plasma:fractal -blur 0x2 -depth 8 'bgra:" + p +
                              "' 2>/dev/null";
      if (std::system(cmd.c_str()) != 0) return std::string();
    }
    return p;
  }();
  return path;
}

// Returns false unless the file holds exactly 1920 x 1080 x 4 = 8,294,400 bytes. That one check
// covers a failed conversion too: an empty path opens nothing and yields zero bytes.
bool LoadPhoto(LImageBuffer& image) {
  std::ifstream in(PhotoPath(), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() != size_t{kWidth} * kHeight * 4) return false;
  image.Allocate(LImageFormat(kPixelBgra32, kWidth, kHeight));
  // The file's rows are packed at 7680 bytes but the image's may be wider, so they are copied one
  // by one.
  for (int y = 0; y < kHeight; ++y)
    std::copy_n(bytes.data() + size_t{kWidth} * 4 * y, kWidth * 4, image.GetBits() + image.stride0 * y);
  return true;
}

void BM_OctreeDitherOurs(benchmark::State& state) {
  LImageBuffer photo;
  if (!LoadPhoto(photo)) return state.SkipWithError("no photo");
  LSilentProgressSink sink;
  for (auto _ : state) {
    // Palette and output are new in each pass, so no pass starts from the results of an earlier
    // one.
    LColorPalette palette;
    LPaletteRequest request{&photo, 256, kPaletteOctree, 1, &palette};
    LImageBuffer indexed;
    LIndexedConversion conversion{&photo, &palette, &indexed};
    // The order matters: the dithering reads the palette that the first call fills, and is not
    // reached if that call fails.
    if (GeneratePalette(sink, request) != 0 || ConvertToIndexedDithered(sink, conversion) != 0)
      state.SkipWithError("quantize failed");
  }
}
BENCHMARK(BM_OctreeDitherOurs)->Unit(benchmark::kMillisecond);

// The two halves of the above.
void BM_OctreePaletteOurs(benchmark::State& state) {
  LImageBuffer photo;
  if (!LoadPhoto(photo)) return state.SkipWithError("no photo");
  LSilentProgressSink sink;
  for (auto _ : state) {
    LColorPalette palette;
    LPaletteRequest request{&photo, 256, kPaletteOctree, 1, &palette};
    if (GeneratePalette(sink, request) != 0) state.SkipWithError("palette failed");
  }
}
BENCHMARK(BM_OctreePaletteOurs)->Unit(benchmark::kMillisecond);

void BM_DitherOurs(benchmark::State& state) {
  LImageBuffer photo;
  if (!LoadPhoto(photo)) return state.SkipWithError("no photo");
  LSilentProgressSink sink;
  // The palette is made once, outside the loop, so the dithering alone is timed.
  LColorPalette palette;
  LPaletteRequest request{&photo, 256, kPaletteOctree, 1, &palette};
  if (GeneratePalette(sink, request) != 0) return state.SkipWithError("palette failed");
  for (auto _ : state) {
    LImageBuffer indexed;
    LIndexedConversion conversion{&photo, &palette, &indexed};
    if (ConvertToIndexedDithered(sink, conversion) != 0) state.SkipWithError("dither failed");
  }
}
BENCHMARK(BM_DitherOurs)->Unit(benchmark::kMillisecond);

// One Python process per iteration; the time is Pillow's call alone.
void BM_OctreeDitherPillow(benchmark::State& state) {
  if (PhotoPath().empty()) return state.SkipWithError("no photo");
  // The script uses only single quotes, because the shell command wraps it in double quotes.
  // Loading the file and converting it to RGB happen before the clock starts; the last line prints
  // the elapsed seconds.
  const std::string script =
      "import time\nfrom PIL import Image\n"
      "im = Image.frombytes('RGBA', (1920, 1080), open('" + PhotoPath() + "', 'rb').read(), 'raw', 'BGRA')\n"
      "im = im.convert('RGB')\nt = time.perf_counter()\n"
      "im.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.FLOYDSTEINBERG)\n"
      "print(time.perf_counter() - t)\n";
  for (auto _ : state) {
    FILE* pipe = popen(("/usr/bin/python3 -c \"" + script + "\"").c_str(), "r");
    double seconds = 0;
    // Reads the printed seconds. If Python fails there is no number to parse, and seconds stays 0.
    if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1) state.SkipWithError("Pillow failed");
    // Closing the pipe also waits for the Python process to end, so two of them never overlap.
    if (pipe) pclose(pipe);
    state.SetIterationTime(seconds);
  }
}
// Manual time makes the benchmark use the seconds passed to SetIterationTime and leave out the
// start of Python. A run therefore lasts much longer than the time it reports.
BENCHMARK(BM_OctreeDitherPillow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StereoSplitSideBySide(benchmark::State& state) {
  LImageBuffer frame;
  frame.Allocate(LImageFormat(kPixelBgra32, kWidth, kHeight));
  // Fills whole strides, padding included, so the frame's memory has been written before timing
  // starts.
  std::fill_n(frame.GetBits(), frame.stride0 * kHeight, uint8_t{77});
  // Both halves are kept across passes, so later passes are handed the images that the first one
  // filled.
  LImageBuffer left;
  LImageBuffer right;
  for (auto _ : state) {
    if (!SplitStereoFrame({1, 3}, frame, left, right)) state.SkipWithError("split failed");
    benchmark::DoNotOptimize(left.GetBits());
  }
}
BENCHMARK(BM_StereoSplitSideBySide)->Unit(benchmark::kMicrosecond);

void BM_StereoJoinSideBySide(benchmark::State& state) {
  LImageBuffer left;
  LImageBuffer right;
  // Two halves of 960 x 1080 make up one 1920 x 1080 frame.
  left.Allocate(LImageFormat(kPixelBgra32, kWidth / 2, kHeight));
  right.Allocate(LImageFormat(kPixelBgra32, kWidth / 2, kHeight));
  std::fill_n(left.GetBits(), left.stride0 * kHeight, uint8_t{5});
  std::fill_n(right.GetBits(), right.stride0 * kHeight, uint8_t{9});
  LImageBuffer joined;
  for (auto _ : state) {
    // The output comes before the two inputs, and is handed over unallocated on the first pass.
    if (!JoinStereoFrame({3, 0}, joined, left, right)) state.SkipWithError("join failed");
    benchmark::DoNotOptimize(joined.GetBits());
  }
}
BENCHMARK(BM_StereoJoinSideBySide)->Unit(benchmark::kMicrosecond);

void BM_LibyuvArgbCopy(benchmark::State& state) {
  // Rows are packed at 7680 bytes, so the copy moves 8,294,400 bytes. Both vectors are written
  // when constructed, which keeps first-touch page faults out of the timing.
  std::vector<uint8_t> from(size_t{kWidth} * kHeight * 4, 77);
  std::vector<uint8_t> to(from.size());
  for (auto _ : state) {
    libyuv::ARGBCopy(from.data(), kWidth * 4, to.data(), kWidth * 4, kWidth, kHeight);
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_LibyuvArgbCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
