// The subtitle editor on a 10,000-cue channel: opening it (working copy and
// list), ffprobe reading the same cues as SRT (the yardstick the opening
// must beat), a format change on every cue (one copy of the project: one
// undo state) and a typing burst (one preview refresh after 50 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/File.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "subtitleui/SubtitlesDialog.h"
#include "text/subtitles/SrtFile.h"

namespace {

constexpr int kCues = 10000;

// Stands in for the user: choosers and name prompts return false at once and no window is opened.
// Time comes from `now`, so it moves only when a benchmark adds to it and no real waiting enters
// the measurement.
class BenchHost final : public LSubtitleEditorHost {
 public:
  uint64_t NowMs() override { return now; }
  int32_t Ask(const char16_t*, const char16_t*, LSubtitleIcon, const char16_t* const*, int32_t) override { return 0; }
  bool ChooseOpenFile(const std::u16string&, std::u16string*) override { return false; }
  bool ChooseSaveFile(const std::u16string&, const char16_t*, std::u16string*) override { return false; }
  bool AskFileDetails(std::u16string*, std::u16string*) override { return false; }
  bool AskChannelName(std::u16string*) override { return false; }
  int32_t RunSpeechJob(LProject&, LSpeechTranscript*) override { return 1; }
  std::u16string UserName() override { return u""; }
  uint64_t now = 1000;
};

LProject& CueProject() {
  // Built on the first call and then shared by all the benchmarks here, which call this before
  // their timed loops. It lives until the process ends.
  static LProject* project = [] {
    auto* p = new LProject;
    LSequence& sequence = *p->GetCurrentSequence();
    sequence.length = int64_t{kCues} * 3000;
    // Cue i starts at i * 3000 and lasts 2500, which leaves a gap of 500 before the next. The last
    // one starts at 29,997,000 and ends at 29,999,500, inside the sequence length of 30,000,000.
    // Cues are added from last to first, so each new one starts before those already there.
    for (int i = kCues - 1; i >= 0; --i) {
      auto* clip = new LSubtitleClip;
      clip->offset = int64_t{i} * 3000;
      clip->length = clip->out = 2500;
      clip->SetText(u"A line of subtitle text\r\nand its second line");
      sequence.AddMainSubtitleClip(clip);
    }
    return p;
  }();
  return *project;
}

void BM_OpenEditorAndRefillList(benchmark::State& state) {
  LProject& project = CueProject();
  BenchHost host;
  for (auto _ : state) {
    // The editor is made and destroyed in every iteration, so its construction, the filling of the
    // list and its destruction are all in the time.
    LSubtitlesDialog editor(project, &host, 16, 9);
    editor.FillSubtitleList();
    benchmark::DoNotOptimize(editor.Rows().size());
  }
  state.counters["cues"] = kCues;
}
BENCHMARK(BM_OpenEditorAndRefillList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FfprobeReadsTheSameCuesAsSrt(benchmark::State& state) {
  LProject& project = CueProject();
  char path[] = "/tmp/subtitles2_benchXXXXXX.srt";
  // The 4 is the length of ".srt", which mkstemps leaves alone while it replaces the six X before
  // it. It edits the name in place, so path has to be a writable array.
  const int fd = mkstemps(path, 4);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  // Only the unique name is needed; the file is opened again below through the platform layer.
  close(fd);
  // Copying char by char is a correct widening because the path is plain ASCII.
  std::u16string wide(path, path + std::char_traits<char>::length(path));
  LFileHandle file = PlatformCreateFile(wide.c_str(), kFileAccessWrite, kFileShareNone, kFileCreateAlways);
  WriteSrtFile(project.GetCurrentSequence()->GetMainSubtitleTrack(), file);
  // The cues are written and the file closed before the loop, so the loop times only the shell and
  // ffprobe, including their start.
  PlatformCloseFile(file);
  const std::string command = std::string("ffprobe -v error -show_packets '") + path + "' > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffprobe failed");
  }
  std::remove(path);
}
BENCHMARK(BM_FfprobeReadsTheSameCuesAsSrt)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FormatChangeOnEveryCue(benchmark::State& state) {
  LProject& project = CueProject();
  BenchHost host;
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.SelectRows({0});  // format changes push undo states from here on
  editor.FormatPanel().SetScope(0);
  int32_t size = 10;
  int64_t changes = 0;
  // Counted after the selection and the scope are set, so undo states from the set-up stay out of
  // the result.
  const int64_t statesBefore = editor.WorkingProject().CountStates();
  for (auto _ : state) {
    // The size alternates between 11 and 10, starting with 11, so no call repeats the value set by
    // the one before.
    size = size == 10 ? 11 : 10;
    editor.FormatPanel().SetSpin(kFmtSizeSpin, size);
    ++changes;
  }
  // The states added, divided by the changes made: 1 means that a change to all the cues costs one
  // undo state.
  state.counters["undo_states_per_change"] =
      static_cast<double>(editor.WorkingProject().CountStates() - statesBefore) / static_cast<double>(changes);
}
// A fixed number of iterations bounds the undo states that pile up in the one editor.
BENCHMARK(BM_FormatChangeOnEveryCue)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TypingBurstRefreshesOnce(benchmark::State& state) {
  LProject& project = CueProject();
  BenchHost host;
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.SelectRows({0});
  int64_t refreshes = 0, bursts = 0;
  for (auto _ : state) {
    const int64_t before = editor.PreviewRefreshCount();
    std::u16string text;
    // Twenty keystrokes 20 ms apart. Each passes the whole text so far, from one x up to twenty,
    // and the timers get a chance to run after each.
    for (int i = 0; i < 20; ++i) {
      text += u'x';
      editor.TypeText(text);
      host.now += 20;
      editor.RunDueTimers();
    }
    // With the 20 ms added after the last keystroke, 70 ms have now passed since it, which is
    // beyond the 50 ms delay of the preview. A result of 1 refresh per burst means that none ran
    // between the keystrokes.
    host.now += 50;
    editor.RunDueTimers();
    refreshes += editor.PreviewRefreshCount() - before;
    ++bursts;
  }
  state.counters["refreshes_per_burst"] = static_cast<double>(refreshes) / static_cast<double>(bursts);
}
BENCHMARK(BM_TypingBurstRefreshesOnce)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
