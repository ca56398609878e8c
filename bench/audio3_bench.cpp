// The GSM reader and the audio transfer against the tools: ten minutes of
// GSM 06.10 decoded by LGsmFileSource and by `untoast`; ten minutes of 44.1
// kHz stereo WAV pumped by TransferAudio into a float WAV sink and converted
// by `sox x.wav -t f32 -`.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TenMinuteWav.h"
#include "audio/AudioTransfer.h"
#include "audio/WavReader.h"
#include "audio/WavWriter.h"
#include "audio/files/GsmFileSource.h"
#include "base/threads/SilentProgressSink.h"

namespace {

// Benchmarks come in pairs, one for the project's code and one for a shell command, both fed from
// the file that TenMinuteWav names. The GSM pair reads a second file, which TenMinuteGsm derives
// from that WAV on first use and keeps for the rest of the process. Functions that need outside
// programs ask Have first and skip if one is absent, since a failed encoding aborts the whole run.
// Paths and commands are built ahead of the timed loops, so preparing the input is not measured.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Ten minutes at 8000 Hz mono, encoded by toast once per run.
const std::string& TenMinuteGsm() {
  static std::string path;
  if (path.empty()) {
    const std::string& wav = TenMinuteWav();
    path = wav.substr(0, wav.rfind('/')) + "/ten-minutes.gsm";
    std::string command = "sox '" + wav + "' -r 8000 -c 1 -t raw -e signed -b 16 - | toast -l -c > '" + path + "'";
    if (std::system(command.c_str()) != 0) std::abort();
    // Registered after path is constructed, so at exit the handler runs before the string is
    // destroyed and can still read the name.
    std::atexit([] { unlink(path.c_str()); });
  }
  return path;
}

void BM_GsmDecode(benchmark::State& state) {
  if (!Have("toast") || !Have("sox")) {
    state.SkipWithError("toast or sox is not installed (scripts/packages.txt)");
    return;
  }
  const std::u16string path = BenchWide(TenMinuteGsm());
  int sinkFd = open("/dev/null", O_WRONLY);
  // Room for 8192 mono frames, the count passed to Read; a stereo stream would need twice as much.
  std::vector<float> block(8192);
  for (auto _ : state) {
    LAudioSourceRef stream;
    OpenGsmFileSource(&stream, path.c_str());
    while (stream->GetPosition() < stream->GetLength()) {
      stream->Read(block.data(), 8192);
      // The full block goes out even when the last read is short, which costs little on /dev/null.
      if (write(sinkFd, block.data(), block.size() * sizeof(float)) < 0) std::abort();
    }
  }
  close(sinkFd);
}
BENCHMARK(BM_GsmDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Untoast(benchmark::State& state) {
  if (!Have("untoast") || !Have("sox")) {
    state.SkipWithError("untoast or sox is not installed (scripts/packages.txt)");
    return;
  }
  const std::string command = "untoast -l -c '" + TenMinuteGsm() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("untoast failed");
  }
}
// Wall time is needed here because the work happens in a child process, whose CPU time the
// benchmark's own clock does not count.
BENCHMARK(BM_Untoast)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TransferToWav(benchmark::State& state) {
  const std::u16string path = BenchWide(TenMinuteWav());
  const std::string out = TenMinuteWav() + ".f32.wav";
  LSilentProgressSink progress;
  for (auto _ : state) {
    LAudioTransferJob job;
    job.title = u"Transfer";
    OpenWavFileSource(&job.source, path.c_str());
    CreateFloatWavFileWriter(&job.sink, BenchWide(out).c_str(), 44100, 2);
    if (TransferAudio(&progress, &job) != 0) state.SkipWithError("transfer failed");
    ReleaseAudioTransferJob(&job);
  }
  // The iterations all write to this one name, so a single removal after the loop is enough.
  unlink(out.c_str());
}
BENCHMARK(BM_TransferToWav)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxWavToF32(benchmark::State& state) {
  if (!Have("sox")) {
    state.SkipWithError("sox is not installed (scripts/packages.txt)");
    return;
  }
  const std::string command = "sox '" + TenMinuteWav() + "' -t f32 - > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
  }
}
BENCHMARK(BM_SoxWavToF32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
