// The audio cache against its yardsticks: decoding ten minutes of WAV, and
// of 48 kHz stereo AAC, MP3 and FLAC through the clip import's opening, into
// a cache entry (samples and peaks) against `ffmpeg -i x -f f32le`, and
// finding one source's entry among 5,000.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "TenMinuteWav.h"
#include "audio/WavReader.h"
#include "audio/cache/AudioCacheDecode.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/AudioInfoFile.h"
#include "base/threads/SilentProgressSink.h"
#include "media/components/ComponentStore.h"
#include "media/open/MediaOpen.h"

namespace {

// Measures filling and searching an audio cache that lives in a temporary folder made for this
// process. CacheFolder creates the folder and points the cache store at it, so it has to run
// before an id is allocated; the benchmarks reach it directly or through the helpers that build
// their files. The decode benchmarks open a source, allocate an id, process the audio into that
// entry and release the id again, so entries do not pile up between iterations. The lookup
// benchmark instead keeps its 5,000 entries. Input files stay in the same folder and are reused by
// later benchmarks.
const std::string& CacheFolder() {
  static std::string folder;
  if (folder.empty()) {
    char pattern[] = "/tmp/roduvido-cache-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
    SetAudioCacheFolder(BenchWide(folder).c_str());
  }
  return folder;
}

void BM_DecodeIntoCache(benchmark::State& state) {
  // Called for its side effect: the store must have its folder before the first id is allocated
  // below.
  CacheFolder();
  const std::u16string path = BenchWide(TenMinuteWav());
  for (auto _ : state) {
    LAudioSourceRef stream;
    OpenWavFileSource(&stream, path.c_str());
    uint16_t id = AllocAudioCacheId();
    int64_t frames = 0;
    if (ProcessAudioIntoCache(nullptr, stream, id, &frames) != 0) state.SkipWithError("decoding failed");
    ReleaseAudioCacheId(id);  // no source chunk: the entry goes
  }
}
BENCHMARK(BM_DecodeIntoCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// Records the skip reason itself, so a caller only has to return, and does so before trying to
// make a file with ffmpeg.
bool HaveFfmpeg(benchmark::State& state) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") == 0) return true;
  state.SkipWithError("ffmpeg is not installed (scripts/packages.txt)");
  return false;
}

// Decodes to floats on /dev/null, so unlike the cache side it stores no samples and computes no
// peaks.
void BM_FfmpegToF32(benchmark::State& state) {
  if (!HaveFfmpeg(state)) return;
  const std::string command = "ffmpeg -nostdin -loglevel error -i '" + TenMinuteWav() + "' -f f32le - > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
}
BENCHMARK(BM_FfmpegToF32)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten minutes of a 48 kHz stereo tone with noise in one codec, made by
// ffmpeg once per run beside the cache folder; empty when ffmpeg failed.
std::string TenMinuteCodecFile(const std::string& extension, const std::string& codec) {
  const std::string path = CacheFolder() + "/ten-minutes." + extension;
  // The shell runs ffmpeg only if the file is absent or empty. The first benchmark of a codec
  // makes it and the others reuse it. The name depends on the extension alone, so two codecs must
  // not share one.
  const std::string command = "test -s '" + path +
                              "' || ffmpeg -nostdin -loglevel error -f lavfi -i "
                              "\"aevalsrc=0.4*sin(2*PI*440*t)+0.05*(random(0)-0.5)|0.4*sin(2*PI*660*t):s=48000:d=600\" "
                              "-c:a " + codec + " '" + path + "'";
  return std::system(command.c_str()) == 0 ? path : std::string();
}

// The extension picks the file name and the codec picks ffmpeg's encoder; both come from the
// BENCHMARK_CAPTURE lines below.
void BM_DecodeCodecIntoCache(benchmark::State& state, const char* extension, const char* codec) {
  if (!HaveFfmpeg(state)) return;
  InstallComponentStore();  // the FFmpeg binding loads Debian's libraries through it
  const std::string file = TenMinuteCodecFile(extension, codec);
  if (file.empty()) {
    state.SkipWithError("ffmpeg could not make the file");
    return;
  }
  const std::u16string path = BenchWide(file);
  for (auto _ : state) {
    LSilentProgressSink sink;
    LAudioSourceRef stream = OpenMediaAudioSource(sink, path.c_str(), -1);
    uint16_t id = AllocAudioCacheId();
    int64_t frames = 0;
    // A full file has 48000 * 600 = 28,800,000 frames; at least 28,752,000 are required. The
    // second of slack allows for codecs that change the length slightly, while a decode that stops
    // early still counts as failed.
    if (ProcessAudioIntoCache(nullptr, stream, id, &frames) != 0 || frames < 48000LL * 599)
      state.SkipWithError("decoding failed");
    ReleaseAudioCacheId(id);
  }
}
BENCHMARK_CAPTURE(BM_DecodeCodecIntoCache, aac, "m4a", "aac")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DecodeCodecIntoCache, mp3, "mp3", "libmp3lame")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DecodeCodecIntoCache, flac, "flac", "flac")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegCodecToF32(benchmark::State& state, const char* extension, const char* codec) {
  if (!HaveFfmpeg(state)) return;
  const std::string file = TenMinuteCodecFile(extension, codec);
  const std::string command = "ffmpeg -nostdin -loglevel error -i '" + file + "' -f f32le - > /dev/null";
  for (auto _ : state) {
    // An empty name means the file could not be made, and the test short-circuits before ffmpeg is
    // started.
    if (file.empty() || std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
}
BENCHMARK_CAPTURE(BM_FfmpegCodecToF32, aac, "m4a", "aac")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FfmpegCodecToF32, mp3, "mp3", "libmp3lame")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FfmpegCodecToF32, flac, "flac", "flac")->Unit(benchmark::kMillisecond)->UseRealTime();

// 5,000 complete entries, each made from its own (existing) source file.
const std::string& FiveThousandEntries() {
  // Static, because the harness may call a benchmark function several times while it settles the
  // iteration count, and the entries must be built only once.
  static std::string source;
  if (source.empty()) {
    source = CacheFolder() + "/source.bin";
    FILE* f = fopen(source.c_str(), "wb");
    fputs("x", f);
    fclose(f);
    int64_t time = 0, size = 0;
    // Read once, since the entries all name this one file and share its time and size; only the
    // stream index tells them apart.
    GetSourceFileIdentity(BenchWide(source).c_str(), &time, &size);
    for (int i = 0; i < 5000; ++i) {
      uint16_t id = AllocAudioCacheId();
      char16_t path[260];
      for (const char16_t* extension : {kAudExtension, kGrfExtension}) {
        BuildAudioCachePath(path, id, extension);
        // Narrows each UTF-16 unit to one char, which is right only for ASCII paths such as those
        // under the temporary folder. The file is left empty, as no samples or peaks are read
        // here.
        FILE* g = fopen(std::string(path, path + std::char_traits<char16_t>::length(path)).c_str(), "wb");
        fclose(g);
      }
      BuildAudioCachePath(path, id, kAudInfoExtension);
      // The info file is created first, then the next call fills in its source by id.
      CreateAudioInfoFile(path, 48000, 2);
      WriteAudioInfoSource(id, BenchWide(source).c_str(), time, size, i);  // one stream index each
    }
  }
  return source;
}

void BM_FindAmong5000(benchmark::State& state) {
  const std::u16string source = BenchWide(FiveThousandEntries());
  for (auto _ : state) {
    // Index 4999 belongs to the last entry made, as the setup loop numbers them from 0.
    if (GetAudioCacheId(source.c_str(), 4999) == kAudioCacheNoId) state.SkipWithError("not found");
  }
}
BENCHMARK(BM_FindAmong5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
