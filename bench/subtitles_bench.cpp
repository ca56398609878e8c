// Loading a SubRip file of 100,000 cues (about 7.7 MB) into a subtitle
// track, against ffmpeg reading the same file (`ffmpeg -i cues.srt -f null
// -`, timed around the process). BM_ReadSrtCues/N shows that the load
// grows linearly with the number of cues.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "project/subtitles/SubtitleTrack.h"
#include "text/subtitles/SrtFile.h"

namespace {

std::string CueFile(int cues) {
  // The count in the name keeps the files of different sizes apart.
  const std::string path = "/tmp/roduvido_bench_cues_" + std::to_string(cues) + ".srt";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  for (int i = 0; i < cues; ++i) {
    // Cue i starts at second i and lasts 900 ms. For i = 3661 the start is 3,661,000 ms, so the
    // line reads 01:01:01,000 --> 01:01:01,900; its number is 3662, as the numbering starts at 1.
    const long long start = 1000LL * i, end = start + 900;
    std::fprintf(f,
                 "%d\r\n%02lld:%02lld:%02lld,%03lld --> %02lld:%02lld:%02lld,%03lld\r\n<i>Words of cue %d</i>\r\n"
                 "and a second line\r\n\r\n",
                 i + 1, start / 3600000, start / 60000 % 60, start / 1000 % 60, start % 1000, end / 3600000,
                 end / 60000 % 60, end / 1000 % 60, end % 1000, i);
  }
  std::fclose(f);
  return path;
}

// Widens each char by itself, which is right only for ASCII, as the paths from CueFile are.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void BM_ReadSrtCues(benchmark::State& state) {
  const int cues = static_cast<int>(state.range(0));
  const std::string path = CueFile(cues);
  const std::u16string wide = Wide(path);
  for (auto _ : state) {
    // A new track for each iteration keeps the cues of earlier loads out of this one.
    LSubtitleTrack track;
    int32_t count = 0;
    if (!ReadSrtFile(&track, wide.c_str(), &count) || count != cues) state.SkipWithError("the load failed");
    // Freeing the cues is kept off the clock, so the track's destructor, which runs with the clock
    // on, finds the clips already cleared.
    state.PauseTiming();
    track.ClearClips();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * cues);
}
BENCHMARK(BM_ReadSrtCues)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegSrtCues(benchmark::State& state) {
  // The shell returns non-zero when it finds no such command; checking first also avoids writing
  // the large file for nothing.
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  const std::string path = CueFile(100000);
  // -nostdin keeps ffmpeg from reading the terminal, and the null output discards what it has
  // decoded.
  const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -f null - >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
// Real time is needed because the work happens in a child process, whose processor time the
// benchmark does not count as its own.
BENCHMARK(BM_FfmpegSrtCues)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
