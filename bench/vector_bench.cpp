// Vector graphics: the program's SVG artwork rendered 1024 pixels wide
// against rsvg-convert -w 1024 on the same file (its whole process), and a
// 1080p picture mapped to a 256-colour palette through the nearest-colour
// cache against Pillow's quantize(palette=..., dither=NONE) (timed inside
// Python, around the call alone).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "frame/ImageBuffer.h"
#include "image/indexed/ColorPalette.h"
#include "image/indexed/NearestColorCache.h"
#include "image/svg/SvgResources.h"
#include "platform/Resources.h"

namespace {

// Compares two pieces of the program's image code with outside tools that get the same input. For
// SVG, ResourceFile writes an embedded resource to disk so that rsvg-convert can render what
// RenderSvgResource draws from the resource itself. For palettes, both runs take their pixels and
// colours from the one PaletteWork held by Work; the program maps them in memory, while Pillow
// reads them from two files and reports its own time, which is used in place of the measured one.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The resource's text in a file for rsvg-convert.
std::string ResourceFile(int32_t id) {
  RegisterSvgSteps();
  const uint8_t* data = nullptr;
  size_t size = 0;
  // An id that is not found gives an empty path, which the caller turns into a skipped run.
  if (!PlatformFindResource(RT_RCDATA, id, &data, &size)) return "";
  const std::string path = "/tmp/roduvido-bench-" + std::to_string(id) + ".svg";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before another process opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

void BM_RenderSvgResourceOurs(benchmark::State& state) {
  RegisterSvgSteps();
  const int32_t id = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    LImageBuffer image;
    if (RenderSvgResource(id, 1024, 1024 * 4, 96, &image) != 0) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(image.GetBits());
  }
}
// The arguments are resource ids; they must match those of the rsvg-convert run for the results to
// be comparable in pairs.
BENCHMARK(BM_RenderSvgResourceOurs)->Arg(426)->Arg(2530)->Unit(benchmark::kMillisecond);

void BM_RenderSvgRsvgConvert(benchmark::State& state) {
  const std::string path = ResourceFile(static_cast<int32_t>(state.range(0)));
  if (path.empty()) return state.SkipWithError("no resource");
  const std::string command = "rsvg-convert -w 1024 -o /tmp/roduvido-bench-rsvg.png '" + path + "'";
  // Each iteration pays for a shell, the start of the process, the reading of the file and the
  // writing of the PNG.
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("rsvg-convert failed");
  }
}
BENCHMARK(BM_RenderSvgRsvgConvert)->Arg(426)->Arg(2530)->Unit(benchmark::kMillisecond);

// A picture of smooth areas with noise and a fixed random palette.
struct PaletteWork {
  std::vector<uint8_t> pixels, entries;
  PaletteWork() : pixels(size_t{kWidth} * kHeight * 3), entries(256 * 3) {
    // The fixed seed gives the same palette and picture in each run. The palette takes the first
    // 768 values, so filling the pixels first would change both.
    uint32_t seed = 777;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      // The top byte is taken because the low bits of such a generator repeat after short periods.
      return static_cast<uint8_t>(seed >> 24);
    };
    for (uint8_t& b : entries) b = next();
    for (size_t i = 0; i < pixels.size(); i += 3) {
      const size_t p = i / 3;
      // A ramp along the row plus noise of 0 to 7: at the right edge 1919 / 8 = 239, so the sum is
      // at most 246 and fits a byte.
      pixels[i] = static_cast<uint8_t>((p % kWidth) / 8 + (next() & 7));
      pixels[i + 1] = static_cast<uint8_t>((p / kWidth) / 5 + (next() & 7));
      pixels[i + 2] = static_cast<uint8_t>((p % kWidth + p / kWidth) / 12 + (next() & 7));
    }
  }
};

// Built on the first call and shared after that; both callers fetch it before their timed loops.
const PaletteWork& Work() {
  static const PaletteWork work;
  return work;
}

void BM_PaletteMapCached(benchmark::State& state) {
  const PaletteWork& w = Work();
  LColorPalette palette(256);
  for (int i = 0; i < 256; ++i) palette.entries[i] = {w.entries[i * 3], w.entries[i * 3 + 1], w.entries[i * 3 + 2]};
  std::vector<uint8_t> out(size_t{kWidth} * kHeight);
  for (auto _ : state) {
    // Made inside the loop, so an iteration also pays for building the cache and cannot profit
    // from lookups in an earlier one.
    LNearestColorCache cache(palette);
    for (size_t p = 0; p < out.size(); ++p)
      out[p] = static_cast<uint8_t>(cache.FindNearestCached(w.pixels[p * 3], w.pixels[p * 3 + 1], w.pixels[p * 3 + 2]));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PaletteMapCached)->Unit(benchmark::kMillisecond);

void BM_PaletteMapPillow(benchmark::State& state) {
  const PaletteWork& w = Work();
  const std::string base = "/tmp/roduvido-bench-palette";
  std::ofstream(base + ".rgb", std::ios::binary)
      .write(reinterpret_cast<const char*>(w.pixels.data()), static_cast<std::streamsize>(w.pixels.size()));
  std::ofstream(base + ".pal", std::ios::binary)
      .write(reinterpret_cast<const char*>(w.entries.data()), static_cast<std::streamsize>(w.entries.size()));
  // The pixels' bytes are read as RGB; the palette's in the same order.
  const std::string script =
      "import time\nfrom PIL import Image\n"
      "im = Image.frombytes('RGB', (1920, 1080), open('" + base + ".rgb', 'rb').read())\n"
      "pal = Image.new('P', (1, 1))\npal.putpalette(list(open('" + base + ".pal', 'rb').read()))\n"
      "t = time.perf_counter()\nim.quantize(palette=pal, dither=Image.Dither.NONE)\n"
      "print(time.perf_counter() - t)\n";
  // The script is passed to the shell in double quotes, so its own strings use single ones; a
  // double quote, dollar sign or backtick in it would be taken by the shell.
  for (auto _ : state) {
    FILE* pipe = popen(("/usr/bin/python3 -c \"" + script + "\"").c_str(), "r");
    double seconds = 0;
    // A script that fails prints no number, so the scan does not return 1 and the run is marked as
    // failed.
    if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1) state.SkipWithError("Pillow failed");
    if (pipe) pclose(pipe);
    // Manual time is in seconds, as perf_counter delivers it; interpreter start, import and file
    // reading stay out of it.
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_PaletteMapPillow)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
