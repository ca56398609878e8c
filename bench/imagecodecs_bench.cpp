// Still-image decode speed: our JPEG and PNG readers (through DecodeImage,
// from memory) against TurboJPEG's own decode and libpng's simplified read
// of the same files. The files are made once by ImageMagick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <png.h>
#include <turbojpeg.h>

#include "base/bytes/MemoryStreams.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/ImageCodec.h"

namespace {

// Times JPEG and PNG decoding wholly inside this process, from bytes already in memory. Picture
// makes a file when it is absent and returns its contents, or an empty vector when the command
// fails; an existing file is reused whatever options are passed. Both decoders of a format ask for
// the same name and options, and so work on identical bytes.
std::vector<unsigned char> Picture(const char* name, const char* options) {
  std::string path = std::string("/tmp/roduvido-bench-") + name;
  std::ifstream probe(path, std::ios::binary);
  if (!probe) {
    std::string cmd = std::string("convert -size 4000x3000 plasma:fractal ") + options + " '" + path + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
  }
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void DecodeOurs(benchmark::State& state, const std::vector<unsigned char>& data, int32_t type) {
  LSilentProgressSink sink;
  LImageBuffer target;
  for (auto _ : state) {
    // The stream is rebuilt for each pass so that reading starts at the first byte, while the
    // target image lives on across passes.
    auto* stream = new LMemoryReadStream(data.data(), data.size());
    LImageDecodeRequest request{stream, type, &target, 0};
    if (DecodeImage(sink, request) != 0) state.SkipWithError("decode failed");
    stream->Release();
  }
}

void BM_JpegOurs(benchmark::State& state) { DecodeOurs(state, Picture("4000.jpg", "-quality 90"), 4); }

void BM_JpegTurbo(benchmark::State& state) {
  auto data = Picture("4000.jpg", "-quality 90");
  // One handle serves all passes, so setting up the decompressor is not timed.
  tjhandle handle = tjInitDecompress();
  for (auto _ : state) {
    // A fresh output block each time, as every decode of a file has.
    std::unique_ptr<unsigned char[]> out(new unsigned char[4000 * 3000 * 3]);
    // A pitch of 0 means tightly packed rows: 4000 x 3 = 12,000 bytes each, 36,000,000 in all,
    // which is exactly the block allocated above.
    if (tjDecompress2(handle, data.data(), data.size(), out.get(), 4000, 0, 3000, TJPF_BGR, 0) != 0)
      state.SkipWithError("tjDecompress2 failed");
  }
  tjDestroy(handle);
}

void BM_PngOurs(benchmark::State& state) { DecodeOurs(state, Picture("4000.png", "-depth 8"), 12); }

void BM_PngLibpngSimplified(benchmark::State& state) {
  auto data = Picture("4000.png", "-depth 8");
  for (auto _ : state) {
    std::unique_ptr<unsigned char[]> out(new unsigned char[4000 * 3000 * 3]);
    // The simplified API requires a zeroed structure with its version set before reading begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, data.data(), data.size());
    // The format must be set between the two calls: the first fills in the file's own format from
    // the header, and the second converts to whatever stands here. A row stride of 0 again means
    // packed rows.
    image.format = PNG_FORMAT_BGR;
    png_image_finish_read(&image, nullptr, out.get(), 0, nullptr);
  }
}

BENCHMARK(BM_JpegOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegTurbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpngSimplified)->Unit(benchmark::kMillisecond);

}  // namespace
