// Loading a synthetic project text with the reader of versions 7 to 13 and a
// stand-in media import: at scale 1 about 20 MB with 10,000 media clips
// (2,000 of them sound and video pairs), 50,000 track clips on 100 tracks
// of 10 sequences, 20,000 effect chains of two effects and 5,000
// transitions; scale 2 doubles every count, to show the load is linear.
#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <vector>
#include <string>

#include "ProjectBenchClasses.h"
#include "base/system/SettingsAccess.h"
#include "base/threads/SilentProgressSink.h"
#include "project/Effect.h"
#include "project/EffectFactory.h"
#include "project/Project.h"
#include "project/file/ProjectFileReader.h"
#include "project/file/ProjectLoadServices.h"

namespace {

// Gives a BenchEffect for whatever type number it is asked, so the types 5 and 7 in the generated
// chains need no real effects behind them.
class BenchFactory : public LEffectFactory {
 public:
  LEffect* CreateEffect(int32_t type) override { return new (std::nothrow) BenchEffect(type); }
  void ConvertLegacyBlur(LEffect*, const char*) override {}
  void ConvertLegacySharpen(LEffect*, const char*) override {}
  double GetSpeedRampPercent(const LEffect&) override { return 100.0; }
};

// Makes the clips of a file as the real import would, appending at the end
// of the clip list it keeps track of; paths ending in "v" have sound.
class BenchImport : public LProjectLoadServices {
 public:
  // The last character of the path decides: ".v" gives a sound clip under clipHandle and a video
  // clip under linkedClipHandle, while ".png" gives one picture. The halves of a pair name each
  // other by handle, and the sound clip is the one reported back. The path must hold at least one
  // character, because n - 1 is read.
  int32_t ImportMediaFile(LProgressSink&, LMediaImportRequest& request) override {
    uint64_t n = 0;
    while (request.filePath[n]) ++n;
    const bool pair = request.filePath[n - 1] == u'v';
    BenchClip* first = Make(request, pair ? kClipAudio : kClipImage, request.clipHandle);
    if (pair) {
      BenchClip* second = Make(request, kClipVideo, request.linkedClipHandle);
      first->linkedClip = second->handle;
      second->linkedClip = first->handle;
    }
    request.createdClip = first->handle;
    return 0;
  }
  LClip* MakeClip(int32_t type, int32_t) override {
    if (type == kClipSequence) return new (std::nothrow) LSequence();
    return new (std::nothrow) BenchClip(type);
  }
  // The clip appended last, kept between imports. It belongs to the project being loaded, so
  // RunLoad clears it for each new project; otherwise it would point into a destroyed one.
  LClip* tail = nullptr;

 private:
  // Handle 0 leaves the clip with the handle its constructor gave it.
  BenchClip* Make(LMediaImportRequest& request, int32_t type, LHandle handle) {
    auto* clip = new BenchClip(type);
    if (handle) clip->handle = handle;
    clip->out = clip->length = 600000;
    LClip*& head = request.project->GetCurrentState()->clips;
    // Walks the list only when no tail is known or when something else has appended behind it.
    // Other imports append in constant time, so 10,000 clips don't cost 10,000 walks of a growing
    // list.
    if (!tail || tail->next) {
      tail = head;
      while (tail && tail->next) tail = tail->next;
    }
    (tail ? tail->next : head) = clip;
    tail = clip;
    return clip;
  }
};

// Sections refer back to handles written earlier, and each kind has its own number range:
// sequences from 100, media from 1000, tracks from 500000, track clips from 1000000. At scale 1
// media ends at 10999. A larger scale must keep the ranges apart.
std::string MakeProjectText(int scale) {
  const int sequences = 10 * scale, tracksPerSequence = 10;
  const int pairs = 2000 * scale, singles = 6000 * scale;
  const int trackClips = 50000 * scale, chains = 20000 * scale, transitions = 5000 * scale;
  std::string t = "version=13\nhindex=100000000\nfolders=4\n";
  for (int f = 1; f <= 4; ++f)
    t += "h=" + std::to_string(f) + "&name=Folder&hfolder=0&open=0&type=" + std::to_string(f + 1) + "&foldertype=0\n";
  // The count covers the sequences too: 10 + 2 * 2000 + 6000 = 10010 at scale 1.
  t += "clips=" + std::to_string(sequences + pairs * 2 + singles) + "&relativepaths=0\n";
  int64_t handle = 1000;
  for (int s = 0; s < sequences; ++s)
    t += "h=" + std::to_string(100 + s) + "&type=6&name=Sequence%20" + std::to_string(s) +
         "&hfolder=4&in=0&out=0&duration=0&thumbpos=0&mcpcount=0&mcenabled=0&timelinepos=0&vchhd=0\n";
  std::vector<int64_t> media;
  for (int i = 0; i < pairs; ++i, handle += 2) {
    const std::string h = std::to_string(handle), l = std::to_string(handle + 1);
    const std::string path = "&path=%2Fhome%2Fuser%2FVideos%2Fholiday%2Fclip" + std::to_string(i) + ".v";
    t += "h=" + h + "&type=5&name=clip" + std::to_string(i) + "&hfolder=3&in=0&out=600000&duration=600000&thumbpos=4500&hlinked=" + l + path + "\n";
    t += "h=" + l + "&type=3&name=clip" + std::to_string(i) + "&hfolder=2&in=0&out=600000&duration=600000&thumbpos=4500&hlinked=" + h + path + "\n";
    // Only the second clip of a pair is offered for placing, so media holds 2000 + 6000 = 8000
    // handles at scale 1.
    media.push_back(handle + 1);
  }
  for (int i = 0; i < singles; ++i, ++handle) {
    t += "h=" + std::to_string(handle) + "&type=2&name=picture" + std::to_string(i) +
         "&hfolder=1&in=0&out=5000&duration=5000&thumbpos=0&path=%2Fhome%2Fuser%2FPictures%2Fpicture" +
         std::to_string(i) + ".png\n";
    media.push_back(handle);
  }
  t += "tracks=" + std::to_string(sequences * tracksPerSequence) + "\n";
  std::vector<int64_t> trackHandles;
  for (int s = 0; s < sequences; ++s)
    for (int k = 0; k < tracksPerSequence; ++k) {
      // Track 7 of sequence 3 gets 500307; the step of 100 leaves room for 100 tracks in a
      // sequence.
      const int64_t h = 500000 + s * 100 + k;
      trackHandles.push_back(h);
      t += "h=" + std::to_string(h) + "&type=" + (k < 5 ? "1" : "2") + "&name=Track&hsequence=" + std::to_string(100 + s) + "\n";
    }
  t += "trackclips=" + std::to_string(trackClips) + "\n";
  // Clips and tracks grow together with the scale, so this is 500 at scale 1 and at scale 2.
  const int perTrack = trackClips / static_cast<int>(trackHandles.size());
  std::vector<int64_t> placed;
  for (size_t k = 0; k < trackHandles.size(); ++k)
    for (int c = 0; c < perTrack; ++c) {
      // Clip c of track k lands at placed[k * perTrack + c], which the transitions below rely on
      // to find neighbours.
      const int64_t h = 1000000 + static_cast<int64_t>(k) * perTrack + c;
      placed.push_back(h);
      t += "h=" + std::to_string(h) + "&type=7&name=placed%20clip%20from%20the%20holiday%20camera&note=kept%20for%20the%20final%20cut%2C%20colour%20graded%20in%20the%20second%20pass&hfolder=2&in=0&out=4000&duration=4000&thumbpos=0" +
           "&horiginalclip=" + std::to_string(media[(k * perTrack + c) % media.size()]) + "&offset=" +
           std::to_string(c * 4000) + "&in=0&out=4000&fadeinduration=0&tlstart=0&tlend=0&htrack=" +
           std::to_string(trackHandles[k]) + "\n";
    }
  t += "subtitletracks=0\nsubtitleclips=0\n";
  t += "transitions=" + std::to_string(transitions) + "\n";
  for (int i = 0; i < transitions; ++i) {
    const size_t k = static_cast<size_t>(i) % 50;  // video tracks of the first sequences
    // Turns k into an index among all tracks, skipping the five type 2 tracks of each sequence: k
    // = 12 is sequence 2, track 2, so index 22.
    const size_t track = (k / 5) * tracksPerSequence + k % 5;
    // Steps by two, so at scales 1 and 2 no clip is shared by two transitions, and the modulo
    // keeps c + 1 on the same track. For i = 112, k is 12 and c is 4, joining placed[11004] and
    // placed[11005].
    const size_t c = static_cast<size_t>(i / 50) * 2 % (perTrack - 1);
    t += "data=0.5&hclipa=" + std::to_string(placed[track * perTrack + c]) + "&hclipb=" +
         std::to_string(placed[track * perTrack + c + 1]) + "&kqdurationa=0&kqdurationb=0&kqduration=0&type=2&htrack=" +
         std::to_string(trackHandles[track]) + "\n";
  }
  t += "effectchains=" + std::to_string(chains) + "\n";
  // Every second placed clip gets a chain. The parameters inside data0 and data1 have their own &
  // and = escaped as %26 and %3D, so they don't split the outer line.
  for (int i = 0; i < chains; ++i)
    t += "size=2&type0=5&preset0=Custom&data0=brightness%3D0.150000%26contrast%3D1.200000%26keys%3D0%3A0.1%2C1%3A0.2"
         "&type1=7&preset1=Custom&data1=saturation%3D0.950000%26radius%3D3&voll=0&volr=0&hclip=" +
         std::to_string(placed[static_cast<size_t>(i) * 2 % placed.size()]) + "\n";
  t += "groups=0\nbookmarks=0\nexportdialog=1\nvideooutput=1&resizetype=0\r\ntags=0\nwizardused=0\ncacheid=5\n";
  return t;
}

// Every clip reads two settings as it is made; the key store behind the
// settings reads folders for each (measured apart below), so the load is
// measured with settings answered from memory.
const LSettingsFunctions kMemorySettings = {
    nullptr, [](const char16_t*, const char16_t*, int32_t value) { return value; }, nullptr, nullptr, nullptr};

// The text is built once, before timing. The factory and the import are locals registered through
// global setters, so they are taken out again before the function returns.
void RunLoad(benchmark::State& state, bool memorySettings) {
  const std::string text = MakeProjectText(static_cast<int>(state.range(0)));
  BenchFactory factory;
  BenchImport import;
  SetEffectFactory(&factory);
  SetProjectLoadServices(&import);
  if (memorySettings) SetSettingsFunctions(&kMemorySettings);
  for (auto _ : state) {
    state.PauseTiming();
    // Each round loads into a fresh project, made while the clock is stopped.
    auto project = std::make_unique<LProject>();
    import.tail = nullptr;
    state.ResumeTiming();
    LSilentProgressSink sink;
    LProjectLoadContext context;
    context.text = text.data();
    context.length = text.size();
    LArray<uint16_t> stale;
    if (ReadProjectFile(*project, sink, context, stale) != 0) state.SkipWithError("load failed");
    state.PauseTiming();
    project.reset();  // destroying the loaded project is not the load's cost
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  SetProjectLoadServices(nullptr);
  SetEffectFactory(nullptr);
  if (memorySettings) SetSettingsFunctions(nullptr);
}

void BM_LoadProject(benchmark::State& state) { RunLoad(state, true); }
BENCHMARK(BM_LoadProject)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same with the settings as the program registers them (when the
// program's settings store is linked in and registered).
void BM_LoadProjectWithSettingsStore(benchmark::State& state) { RunLoad(state, false); }
BENCHMARK(BM_LoadProjectWithSettingsStore)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
