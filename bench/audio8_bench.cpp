// The decoder program standing for "oggdec" turning ten minutes of Ogg
// Vorbis into a WAV file, through the decoder-program road the audio opener
// takes (component look-up, argument vector, the process awaited), against
// `ffmpeg -i x.ogg -f wav` on the same file in the same run. The file is
// made once per run with ffmpeg; the programs are those of this build tree
// (<build>/main, beside the program).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "audio/decoders/DecoderPrograms.h"
#include "base/threads/SilentProgressSink.h"
#include "media/components/ComponentStore.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    char path[] = "/tmp/audio8_benchXXXXXX";
    if (!mkdtemp(path)) std::abort();
    return std::string(path);
  }();
  return folder;
}

const std::string& TenMinuteOgg() {
  static const std::string file = [] {
    std::string path = Folder() + "/ten.ogg";
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i "
                          "'aevalsrc=0.4*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=44100:d=600' -c:a libvorbis '" +
                          path + "'";
    if (std::system(command.c_str()) != 0) std::abort();
    return path;
  }();
  return file;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void BM_DecoderProgramOgg10Min(benchmark::State& state) {
  const std::string& file = TenMinuteOgg();
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) std::abort();
  std::string exe(self, static_cast<size_t>(n));
  std::string programs = exe.substr(0, exe.rfind('/')) + "/../main";
  InstallComponentStore();
  SetComponentProgramFolder(Wide(programs).c_str());
  std::u16string source = Wide(file), output = Wide(Folder() + "/ours.wav");
  LSilentProgressSink sink;
  for (auto _ : state) {
    if (DecodeWithPlugin(&sink, source.c_str(), output.c_str()) != 0) std::abort();
  }
  SetComponentProgramFolder(nullptr);
}
BENCHMARK(BM_DecoderProgramOgg10Min)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegWavOgg10Min(benchmark::State& state) {
  const std::string command =
      "ffmpeg -nostdin -v error -y -i '" + TenMinuteOgg() + "' -f wav '" + Folder() + "/ffmpeg.wav'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) std::abort();
  }
}
BENCHMARK(BM_FfmpegWavOgg10Min)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
