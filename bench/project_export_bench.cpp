// A whole project exported through the queue against ffmpeg making the same
// edit. Two 30 s 1920x1080 30 fps H.264 clips (with B-frames) with 48 kHz
// stereo AAC tones, made by ffmpeg at set-up; clip B enters 1 s before clip
// A ends with a 1 s cross-fade of picture and sound, 59 s in all. The
// ".kqj" is loaded and exported through the export queue (quality step 3,
// CRF 23; AAC 192 kb/s) in a child of this program, so the wall time, the
// CPU time and the peak memory of the whole process tree (the encoder
// programs included) are measured alike for both; ffmpeg runs xfade and
// acrossfade with libx264 preset medium CRF 23 in the Main profile our
// export writes, and AAC 192 kb/s. Each runs once on all cores and once on
// two (taskset). The outputs must agree: PSNR of at least 35 dB, the same
// frame count and duration (BM_OutputsAgree's label says whether they do).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/Settings.h"
#include "audio/cache/AudioCacheStore.h"
#include "base/threads/SilentProgressSink.h"
#include "base/threads/WorkerThread.h"
#include "export/jobs/ExportList.h"
#include "export/jobs/ExportQueue.h"
#include "export/jobs/NoticeMailbox.h"
#include "export/settings/OutputType.h"
#include "export/tags/TagFiles.h"
#include "main/ProgramServices.h"
#include "media/components/ComponentStore.h"
#include "platform/Thread.h"
#include "project/Project.h"
#include "project/clips/SoundClip.h"
#include "project/clips/VideoClip.h"
#include "project/file/ProjectFileReader.h"
#include "project/file/ProjectFileWriter.h"
#include "project/file/ProjectLoadServices.h"
#include "project/file/ProjectOpen.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/Transition.h"
#include "render/SequenceFrameSource.h"

extern char** environ;

namespace {

const std::string kFolder = "/tmp/project_export_bench";
constexpr int64_t kClipMs = 30000, kOverlapMs = 1000;
std::string gSelf;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void SetPath(char16_t* field, const std::string& path) { CopyMaxPathW(field, Wide(path).c_str()); }

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// The two clips, made once and kept between runs of the benchmark.
bool MakeClips() {
  mkdir(kFolder.c_str(), 0755);
  auto make = [](const std::string& file, const char* picture, int tone) {
    if (Exists(file)) return true;
    return Shell("ffmpeg -v error -y -f lavfi -i " + std::string(picture) +
                 "=size=1920x1080:rate=30:duration=30 -f lavfi -i sine=frequency=" + std::to_string(tone) +
                 ":sample_rate=48000:duration=30 -ac 2 -c:v libx264 -preset veryfast -bf 3 -pix_fmt yuv420p "
                 "-c:a aac -b:a 192k '" + file + ".part.mp4' && mv '" + file + ".part.mp4' '" + file + "'");
  };
  return make(kFolder + "/a.mp4", "testsrc2", 440) && make(kFolder + "/b.mp4", "testsrc", 660);
}

bool AcceptTags(const LTagSet&, const char16_t*) { return true; }

// The registrations main() makes, and the stores an export needs.
void RegisterProgram() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("HOME", kFolder.c_str(), 1);
  RegisterProgramServices();
  RegisterSettingsStore();
  const std::string cache = kFolder + "/cache";
  mkdir(cache.c_str(), 0755);
  SetAudioCacheFolder(Wide(cache).c_str());
  static LTagFormatHandlers mp4;
  mp4.write = AcceptTags;
  SetTagFormatHandlers(LTagFormat::kMp4, &mp4);
  SetComponentProgramFolder(Wide(std::string(RODUVIDO_BUILD_DIR) + "/main").c_str());
}

LHandle TrackOf(const LSequence& s, int32_t kind) {
  for (const LTrack* t = s.GetTracks(); t; t = t->next)
    if (t->GetKind() == kind) return t->GetHandle();
  return 0;
}

// Clip B 1 s before clip A's end, a cross-fade of picture and of sound.
bool MakeProject(const std::string& kqj) {
  RegisterProgram();
  LProject project;
  SetPath(project.projectPath, kqj);
  LSequence& s = *project.GetCurrentSequence();
  const LHandle tracks[2] = {TrackOf(s, kTrackVideo), TrackOf(s, kTrackAudio)};
  LHandle placed[2][2] = {};
  for (int clip = 0; clip < 2; ++clip) {
    LMediaImportRequest request;
    request.project = &project;
    SetPath(request.filePath, kFolder + (clip == 0 ? "/a.mp4" : "/b.mp4"));
    LSilentProgressSink sink;
    if (GetProjectLoadServices().ImportMediaFile(sink, request) != 0) return false;
    LClip* sound = project.FindMediaClip(request.createdClip);
    LClip* video = sound ? project.FindMediaClip(sound->GetLinkedClip()) : nullptr;
    if (!video) return false;
    const int64_t at = clip == 0 ? 0 : kClipMs - kOverlapMs;
    placed[0][clip] = s.AddClipToTrack(&project, *video, tracks[0], at);
    placed[1][clip] = s.AddClipToTrack(&project, *sound, tracks[1], at);
  }
  const int32_t kinds[2] = {kTransitionCrossFade, kTransitionAudioCrossFade};
  for (int t = 0; t < 2; ++t) {
    LTransition* fade = CreateTransition(kinds[t]);
    if (!fade) return false;
    fade->durationA = kOverlapMs;
    fade->durationB = 0;
    fade->duration = kOverlapMs;
    if (!s.FindTrack(tracks[t])->SetTransitionAfter(placed[t][0], fade)) return false;
  }
  s.UpdateLength(false);
  LStringA text;
  WriteProjectText(project, &text, true);
  return SaveProjectText(Wide(kqj).c_str(), text);
}

// The child: loads the project and exports it through the queue, as the
// export command does. The exit code is the job's result.
int ExportChild(const std::string& kqj, const std::string& out) {
  RegisterProgram();
  LSilentProgressSink sink;
  LProjectFileBuffer buffer;
  SetPath(buffer.path, kqj);
  if (OpenProjectFile(sink, buffer) != 0) return 10;
  LProject project;
  CopyMaxPathW(project.projectPath, buffer.path);
  LProjectLoadContext context;
  context.project = &project;
  context.text = buffer.text.c_str();
  context.length = buffer.text.length;
  context.version = buffer.version;
  if (LoadProjectBody(project, sink, context) != 0 || context.missingMedia.used != 0) return 11;
  LSequence& s = *project.GetCurrentSequence();
  LVideoFormat format;
  format.image.Set(kPixelBgra32, 1920, 1080);
  format.frameRate = 30.0;
  LNoticeMailbox mailbox;
  LExportList list;
  LExportQueue queue(&mailbox);
  LExportJobInput input;
  input.project = &project;
  input.video = LFrameSourcePtr(new LSequenceFrameSource(s, project, format, LSequenceSourceOptions()));
  input.audio = s.CreateAudioSourceWithFormat(&project, 0, 48000, 2);
  input.settings.outputType = kOutputMp4;
  input.settings.SetDefaults();  // H.264 at quality step 3 (CRF 23), AAC at step 3 (192 kb/s)
  input.settings.frameRate = 30.0;
  SetPath(input.destination.filePath, out);
  if (QueueExport(queue, list, input, 0, 0) == 0) return 12;
  PrQThread* worker = queue.Jobs().Worker(0);
  while (worker->IsIdle()) PlatformSleep(1);
  while (!worker->IsIdle()) PlatformSleep(5);
  return worker->LastResult() == LJobResult::kDone ? 0 : 13;
}

// The resident bytes of a process and all its descendants, from /proc.
uint64_t TreeResidentBytes(pid_t root) {
  std::map<pid_t, pid_t> parents;
  DIR* dir = opendir("/proc");
  if (!dir) return 0;
  while (dirent* e = readdir(dir)) {
    pid_t pid = static_cast<pid_t>(atoi(e->d_name));
    if (pid <= 0) continue;
    char path[64], line[512];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* f = fopen(path, "r");
    if (!f) continue;
    size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = 0;
    const char* close = strrchr(line, ')');
    int ppid = 0;
    char state = 0;
    if (close && sscanf(close + 1, " %c %d", &state, &ppid) == 2) parents[pid] = ppid;
  }
  closedir(dir);
  uint64_t bytes = 0;
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  for (const auto& [pid, parent] : parents) {
    pid_t at = pid;
    for (int depth = 0; at > 1 && at != root && depth < 64; ++depth) {
      auto it = parents.find(at);
      at = it == parents.end() ? 0 : it->second;
    }
    if (at != root) continue;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/statm", pid);
    FILE* f = fopen(path, "r");
    if (!f) continue;
    unsigned long long size = 0, resident = 0;
    if (fscanf(f, "%llu %llu", &size, &resident) == 2) bytes += resident * page;
    fclose(f);
  }
  return bytes;
}

struct LTreeRun {
  bool ok = false;
  double wallSeconds = 0, cpuSeconds = 0;
  uint64_t peakBytes = 0;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Runs the arguments as a child and measures its whole tree: wall time,
// CPU time of every process reaped below it, and the peak of the summed
// resident memory (sampled every 20 ms).
LTreeRun RunTree(const std::vector<std::string>& arguments) {
  LTreeRun run;
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  rusage before;
  getrusage(RUSAGE_CHILDREN, &before);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
  std::atomic<bool> done{false};
  std::atomic<uint64_t> peak{0};
  std::thread sampler([&] {
    while (!done.load()) {
      const uint64_t bytes = TreeResidentBytes(pid);
      if (bytes > peak.load()) peak.store(bytes);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  int status = 0;
  waitpid(pid, &status, 0);
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  done.store(true);
  sampler.join();
  rusage after;
  getrusage(RUSAGE_CHILDREN, &after);
  run.cpuSeconds = Seconds(after.ru_utime) - Seconds(before.ru_utime) + Seconds(after.ru_stime) -
                   Seconds(before.ru_stime);
  run.peakBytes = peak.load();
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

std::vector<std::string> OnCores(int64_t cores, std::vector<std::string> command) {
  if (cores <= 0) return command;
  std::string list;
  for (int64_t i = 0; i < cores; ++i) {
    if (i) list += ',';
    list += std::to_string(i);
  }
  command.insert(command.begin(), {"taskset", "-c", list});
  return command;
}

std::string OurOutput(int64_t cores) { return kFolder + "/ours-" + std::to_string(cores) + ".mp4"; }
std::string FfmpegOutput(int64_t cores) { return kFolder + "/ffmpeg-" + std::to_string(cores) + ".mp4"; }

void Report(benchmark::State& state, const LTreeRun& run) {
  state.SetIterationTime(run.wallSeconds);
  state.counters["wall_s"] = run.wallSeconds;
  state.counters["cpu_s"] = run.cpuSeconds;
  state.counters["peak_MiB"] = static_cast<double>(run.peakBytes) / (1 << 20);
}

bool Prepared(benchmark::State& state) {
  static const bool ready = MakeClips() && MakeProject(kFolder + "/project.kqj");
  if (!ready) state.SkipWithError("ffmpeg could not make the clips, or the project could not be built");
  return ready;
}

// range(0): the cores the tree may use, 0 for all.
void BM_ProjectExportThroughQueue(benchmark::State& state) {
  if (!Prepared(state)) return;
  for (auto _ : state) {
    LTreeRun run = RunTree(OnCores(state.range(0), {gSelf, "--export-child", kFolder + "/project.kqj",
                                                    OurOutput(state.range(0))}));
    if (!run.ok) state.SkipWithError("the export failed");
    Report(state, run);
  }
}
BENCHMARK(BM_ProjectExportThroughQueue)->Arg(0)->Arg(2)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

double Number(const std::string& text, const char* key) {
  size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + strlen(key));
}

// The same edit by ffmpeg, held to the edit's 59 s (its xfade would add a
// frame past the end).
void BM_FfmpegSameEdit(benchmark::State& state) {
  if (!Prepared(state)) return;
  const int64_t cores = state.range(0);
  const std::string offset = std::to_string((kClipMs - kOverlapMs) / 1000);
  const std::string length = std::to_string((2 * kClipMs - kOverlapMs) / 1000);
  for (auto _ : state) {
    LTreeRun run = RunTree(OnCores(
        cores, {"ffmpeg", "-v", "error", "-y", "-i", kFolder + "/a.mp4", "-i", kFolder + "/b.mp4", "-filter_complex",
                "[0:v][1:v]xfade=transition=fade:duration=1:offset=" + offset +
                    ",format=yuv420p[v];[0:a][1:a]acrossfade=d=1[a]",
                "-map", "[v]", "-map", "[a]", "-t", length, "-c:v", "libx264", "-preset", "medium", "-crf", "23",
                "-profile:v", "main", "-c:a", "aac", "-b:a", "192k", FfmpegOutput(cores)}));
    if (!run.ok) state.SkipWithError("ffmpeg failed");
    Report(state, run);
  }
}
BENCHMARK(BM_FfmpegSameEdit)->Arg(0)->Arg(2)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The two outputs of a core count frame for frame: PSNR of at least 35 dB,
// the same frame count and duration. The label says whether they agree.
void BM_OutputsAgree(benchmark::State& state) {
  const std::string ours = OurOutput(state.range(0)), theirs = FfmpegOutput(state.range(0));
  if (!Exists(ours) || !Exists(theirs)) {
    state.SkipWithError("an output is missing");
    return;
  }
  auto probe = [](const std::string& file) {
    return Capture("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                   "stream=nb_read_frames:format=duration -of default=nw=1 '" + file + "'");
  };
  double framesA = 0, framesB = 0, durationA = 0, durationB = 0, average = 0;
  for (auto _ : state) {
    const std::string a = probe(ours), b = probe(theirs);
    framesA = Number(a, "nb_read_frames=");
    framesB = Number(b, "nb_read_frames=");
    durationA = Number(a, "duration=");
    durationB = Number(b, "duration=");
    const std::string psnr = Capture("ffmpeg -v info -i '" + ours + "' -i '" + theirs +
                                     "' -lavfi '[0:v][1:v]psnr' -f null - 2>&1 | grep -o 'average:[0-9.inf]*'");
    average = psnr.find("inf") != std::string::npos ? 100.0 : Number(psnr, "average:");
  }
  state.counters["frames_ours"] = framesA;
  state.counters["frames_ffmpeg"] = framesB;
  state.counters["duration_ours"] = durationA;
  state.counters["duration_ffmpeg"] = durationB;
  state.counters["psnr_dB"] = average;
  const bool agree = framesA == framesB && std::abs(durationA - durationB) <= 0.05 && average >= 35.0;
  state.SetLabel(agree ? "outputs agree" : "OUTPUTS DIFFER (frames, duration or PSNR below 35 dB)");
}
BENCHMARK(BM_OutputsAgree)->Arg(0)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  gSelf = argc > 0 ? argv[0] : "project_export_bench";
  if (gSelf.find('/') == std::string::npos) gSelf = "./" + gSelf;
  if (argc == 4 && std::strcmp(argv[1], "--export-child") == 0) return ExportChild(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
