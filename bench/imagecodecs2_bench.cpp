// Decode speed of the PNM, TGA, Sun raster and PSD readers (through
// DecodeImage, from memory) on 4000 x 3000 files, against ffmpeg decoding
// the same files (the whole process, one thread). The files are made once
// by ImageMagick and netpbm.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/bytes/MemoryStreams.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/ImageCodec.h"

namespace {

// Times decoding from memory against an outside program started anew in each iteration. One large
// picture is made first and then converted into each format under test; the resulting files stay
// on disk and are found by name on later runs. A changed command therefore has no effect until the
// old file is deleted. Our side loads the file before timing starts, while the outside program
// opens it within the timed part.
const std::string kSource = "/tmp/roduvido-bench2-4000.ppm";

// Returns the path of the converted file, or an empty string when a command exits with an error.
// Both steps are skipped for a file that can already be opened.
std::string Picture(const char* name, const char* command) {
  if (!std::ifstream(kSource)) {
    std::string make = "convert -size 4000x3000 plasma:fractal -blur 0x2 -depth 8 '" + kSource + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) return {};
  }
  std::string path = std::string("/tmp/roduvido-bench2-") + name;
  if (!std::ifstream(path)) {
    // The command text is followed by the quoted source path and a redirect into the target. So
    // "cat" receives the source as an argument, while a command ending in "<" receives it on
    // standard input.
    std::string cmd = "sh -c \"" + std::string(command) + " '" + kSource + "' > '" + path + "'\" 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
  }
  return path;
}

void DecodeOurs(benchmark::State& state, const std::string& path, int32_t type) {
  std::ifstream in(path, std::ios::binary);
  // The whole file is read ahead of the loop, so disk reads are not timed. A path that cannot be
  // opened gives an empty vector.
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
  LSilentProgressSink sink;
  LImageBuffer target;
  for (auto _ : state) {
    // A new stream for each pass starts again at the first byte. It is given up through Release,
    // not delete.
    auto* stream = new LMemoryReadStream(data.data(), data.size());
    LImageDecodeRequest request{stream, type, &target, 0};
    if (DecodeImage(sink, request) != 0) state.SkipWithError("decode failed");
    stream->Release();
  }
}

void DecodeFfmpeg(benchmark::State& state, const std::string& path) {
  // The null output makes ffmpeg decode the picture and discard the result, so no encoding or file
  // writing is timed.
  std::string cmd = "ffmpeg -v error -threads 1 -i '" + path + "' -f null - >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
}

const char* kPnm = "cat";
const char* kTga = "convert - -compress RLE tga:- <";
const char* kRas = "pnmtorast -rle";
const char* kPsd = "convert - -compress RLE psd:- <";

// Both sides of a pair must pass the same name and command, so that they decode the same file.
// Picture runs before the timed loop begins.
void BM_PnmOurs(benchmark::State& s) { DecodeOurs(s, Picture("p6.ppm", kPnm), 16); }
void BM_PnmFfmpeg(benchmark::State& s) { DecodeFfmpeg(s, Picture("p6.ppm", kPnm)); }
void BM_TgaRleOurs(benchmark::State& s) { DecodeOurs(s, Picture("rle.tga", kTga), 36); }
void BM_TgaRleFfmpeg(benchmark::State& s) { DecodeFfmpeg(s, Picture("rle.tga", kTga)); }
void BM_RasRleOurs(benchmark::State& s) { DecodeOurs(s, Picture("rle.ras", kRas), 18); }
void BM_RasRleFfmpeg(benchmark::State& s) { DecodeFfmpeg(s, Picture("rle.ras", kRas)); }
void BM_PsdPackBitsOurs(benchmark::State& s) { DecodeOurs(s, Picture("rle.psd", kPsd), 17); }
// Image.open reads little more than the header; load() is what forces the pixels to be decoded.
// The time includes starting Python and importing Pillow.
void BM_PsdPackBitsPillow(benchmark::State& s) {
  // ffmpeg cannot read ImageMagick's PackBits documents; Pillow stands in.
  std::string cmd = "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + Picture("rle.psd", kPsd) +
                    "').load()\" >/dev/null 2>&1";
  for (auto _ : s) {
    if (std::system(cmd.c_str()) != 0) s.SkipWithError("Pillow failed");
  }
}

}  // namespace

// Wall time is needed because the CPU time of a child process is not charged to this one; the
// ffmpeg and Pillow rows would otherwise look almost free.
BENCHMARK(BM_PnmOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PnmFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TgaRleOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TgaRleFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RasRleOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RasRleFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PsdPackBitsOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PsdPackBitsPillow)->Unit(benchmark::kMillisecond)->UseRealTime();
