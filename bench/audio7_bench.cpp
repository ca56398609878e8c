// Our own MP3 and FLAC readers against the reference tools on ten minutes of
// 44.1 kHz stereo: the whole stream read as floats by LMpegAudioFileSource
// and LFlacFileSource beside `mpg123 -s` and `flac -d -c` writing to
// /dev/null, and the cost of seeks (MP3: pre-roll from the frame index;
// FLAC: from the frame offsets recorded while reading).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TenMinuteWav.h"
#include "audio/flac/FlacFileSource.h"
#include "audio/mpeg/MpegAudioFileSource.h"

namespace {

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The ten-minute WAV encoded once per run by lame (V2) or flac (-5).
const std::string& Encoded(const char* extension) {
  static std::string mp3, flac;
  std::string& path = std::string(extension) == "mp3" ? mp3 : flac;
  if (path.empty()) {
    const std::string& wav = TenMinuteWav();
    path = wav.substr(0, wav.rfind('/')) + "/ten-minutes." + extension;
    std::string command = std::string(extension) == "mp3"
                              ? "lame --quiet -V 2 '" + wav + "' '" + path + "'"
                              : "flac -s -f -5 -o '" + path + "' '" + wav + "'";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  return path;
}

void ReadAll(LAudioSourceRef& stream) {
  std::vector<float> block(2 * 8192);
  while (stream->GetPosition() < stream->GetLength()) {
    stream->Read(block.data(), 8192);
    benchmark::DoNotOptimize(block.data());
  }
}

void BM_Mp3Decode(benchmark::State& state) {
  if (!Have("lame")) return state.SkipWithError("lame is not installed (scripts/packages.txt)");
  const std::u16string path = BenchWide(Encoded("mp3"));
  for (auto _ : state) {
    LAudioSourceRef stream;
    OpenMp3FileSource(&stream, path.c_str());
    ReadAll(stream);
  }
}
BENCHMARK(BM_Mp3Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mpg123Decode(benchmark::State& state) {
  if (!Have("mpg123") || !Have("lame")) return state.SkipWithError("mpg123 or lame is not installed");
  const std::string command = "mpg123 -q -s '" + Encoded("mp3") + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("mpg123 failed");
}
BENCHMARK(BM_Mpg123Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlacDecode(benchmark::State& state) {
  if (!Have("flac")) return state.SkipWithError("flac is not installed (scripts/packages.txt)");
  const std::u16string path = BenchWide(Encoded("flac"));
  for (auto _ : state) {
    LAudioSourceRef stream;
    OpenFlacFileSource(&stream, path.c_str());
    ReadAll(stream);
  }
}
BENCHMARK(BM_FlacDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlacToolDecode(benchmark::State& state) {
  if (!Have("flac")) return state.SkipWithError("flac is not installed");
  const std::string command = "flac -s -d -c '" + Encoded("flac") + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("flac failed");
}
BENCHMARK(BM_FlacToolDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// Seeks back and forth over a stream read once (so the index is full).
template <void (*kOpen)(LAudioSourceRef*, const char16_t*)>
void SeekAround(benchmark::State& state, const char* extension) {
  if (!Have(extension[0] == 'm' ? "lame" : "flac")) return state.SkipWithError("encoder not installed");
  const std::u16string path = BenchWide(Encoded(extension));
  LAudioSourceRef stream;
  kOpen(&stream, path.c_str());
  ReadAll(stream);
  std::vector<float> block(2 * 1024);
  int64_t at = 0;
  for (auto _ : state) {
    at = (at + 7919 * 1153) % (stream->GetLength() - 1024);
    stream->Seek(at);
    stream->Read(block.data(), 1024);
    benchmark::DoNotOptimize(block.data());
  }
}
void BM_Mp3Seek(benchmark::State& state) { SeekAround<OpenMp3FileSource>(state, "mp3"); }
void BM_FlacSeek(benchmark::State& state) { SeekAround<OpenFlacFileSource>(state, "flac"); }
BENCHMARK(BM_Mp3Seek)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlacSeek)->Unit(benchmark::kMicrosecond);

}  // namespace
