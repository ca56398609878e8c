// The project's undo snapshots and lookups on a large synthetic project:
// 2,000 bin clips and 10 sequences of 8 tracks with 500 track clips each,
// every track clip with two effects. Measures one edit with its snapshot,
// the snapshot alone, the same snapshot made as a full deep copy (what
// sharing the tracks saves), the memory that 96 states take, and the common
// lookups.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "ProjectBenchClasses.h"
#include "base/text/Format.h"
#include "project/Effect.h"
#include "project/Project.h"
#include "project/bins/Folder.h"

namespace {

constexpr int kBinClips = 2000;
constexpr int kSequences = 10;
constexpr int kTracks = 8;
constexpr int kClipsPerTrack = 500;

struct BigProject {
  std::unique_ptr<LProject> project = std::make_unique<LProject>();
  LHandle lastBinClip = 0;
  LHandle lastTrackClip = 0;  // the last clip of the last track of the last sequence
  LHandle lastSequence = 0;
  LHandle someClips[kSequences][kTracks] = {};
};

std::unique_ptr<BigProject> MakeBigProject() {
  auto big = std::make_unique<BigProject>();
  LProject& p = *big->project;
  for (int i = 0; i < kBinClips; ++i) {
    const int32_t type = i % 4 == 3 ? kClipAudio : kClipVideo;
    auto* clip = new BenchClip(type);
    clip->name.Clear();
    AppendFormatString(&clip->name, u"clip_%04d.mp4", FormatArgs(i).data());
    clip->name.Terminate();
    clip->path.Clear();
    AppendFormatString(&clip->path, u"/home/editor/Videos/Holiday %d/clip_%04d.mp4", FormatArgs(i % 17, i).data());
    clip->path.Terminate();
    clip->out = clip->length = 10000;
    p.ResolveClipFolder(&clip->folder, type);
    p.AddClip(clip);
    big->lastBinClip = clip->GetHandle();
  }
  for (int s = 0; s < kSequences; ++s) {
    LSequence* sequence = s == 0 ? p.GetCurrentSequence() : p.AddNewSequence();
    big->lastSequence = sequence->GetHandle();
    while (sequence->CountTracks(kTrackVideo) < kTracks / 2) sequence->AddTrack(kTrackVideo);
    while (sequence->CountTracks(kTrackAudio) < kTracks / 2) sequence->AddTrack(kTrackAudio);
    int t = 0;
    for (LTrack* track = sequence->GetTracks(); track; track = track->next, ++t) {
      // Built straight into the track: placing clips one by one would run
      // the length update 500 times per track.
      for (int c = 0; c < kClipsPerTrack; ++c) {
        LClip* source = p.FindMediaClip(big->lastBinClip - (c % kBinClips));
        auto* clip = new LTrackClip(*source, static_cast<int64_t>(c) * 2000, true);
        clip->GetEffectChain().AppendEffect(new BenchEffect(30));
        clip->GetEffectChain().AppendEffect(new BenchEffect(500 + c % 4));
        track->InsertClipSorted(clip);
        if (c == kClipsPerTrack / 2) big->someClips[s][t] = clip->GetHandle();
        big->lastTrackClip = clip->GetHandle();
      }
    }
    sequence->UpdateLength(true);
  }
  // The last sequence stands behind every bin clip: the longest walk.
  p.SetCurrentSequence(big->lastSequence);
  return big;
}

BigProject& Shared() {
  static std::unique_ptr<BigProject> big = MakeBigProject();
  return *big;
}

// One recorded edit: the snapshot, then moving one clip (its track takes
// its own copy of the shared clips).
void EditOneClip(BigProject& big, int64_t i) {
  LProject& p = *big.project;
  p.PushUndoState(p.CreateUndoState(u"Move"));
  const LHandle h = big.someClips[i % kSequences][(i / kSequences) % kTracks];
  if (LTrackClip* clip = p.FindTrackClip(h)) clip->SetTimelinePosition(clip->GetPosition() + 1);
}

size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_EditWithUndoSnapshot(benchmark::State& state) {
  BigProject& big = Shared();
  int64_t i = 0;
  for (auto _ : state) EditOneClip(big, i++);
}
BENCHMARK(BM_EditWithUndoSnapshot)->Unit(benchmark::kMillisecond);

void BM_UndoSnapshotOnly(benchmark::State& state) {
  LProject& p = *Shared().project;
  for (auto _ : state) p.PushUndoState(p.CreateUndoState(u"Snapshot"));
}
BENCHMARK(BM_UndoSnapshotOnly)->Unit(benchmark::kMillisecond);

// What a snapshot costs when every track is copied, as a plain deep copy
// would do (the tracks are made to copy by asking for their clips).
void BM_DeepCopySnapshotForComparison(benchmark::State& state) {
  LProject& p = *Shared().project;
  for (auto _ : state) {
    LProjectState* copy = p.CreateUndoState(u"Deep");
    for (LClip* c = copy->clips; c; c = c->next)
      if (c->GetType() == kClipSequence)
        for (LTrack* t = static_cast<LSequence*>(c)->GetTracks(); t; t = t->next) benchmark::DoNotOptimize(t->GetClips());
    delete copy;
  }
}
BENCHMARK(BM_DeepCopySnapshotForComparison)->Unit(benchmark::kMillisecond);

// The heap that 96 states take after 96 edits, against one state.
void BM_MemoryOf96States(benchmark::State& state) {
  for (auto _ : state) {
    const size_t before = HeapInUse();
    std::unique_ptr<BigProject> big = MakeBigProject();
    const size_t one = HeapInUse() - before;
    for (int i = 0; i < 96; ++i) EditOneClip(*big, i);
    const size_t all = HeapInUse() - before;
    state.counters["one_state_MB"] = static_cast<double>(one) / 1e6;
    state.counters["96_states_MB"] = static_cast<double>(all) / 1e6;
    state.counters["states"] = static_cast<double>(big->project->CountStates());
  }
}
BENCHMARK(BM_MemoryOf96States)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FindClipOnTheLastTrack(benchmark::State& state) {
  BigProject& big = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(big.project->FindClip(big.lastTrackClip));
}
BENCHMARK(BM_FindClipOnTheLastTrack)->Unit(benchmark::kMicrosecond);

void BM_FindMediaClip(benchmark::State& state) {
  BigProject& big = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(big.project->FindMediaClip(big.lastBinClip));
}
BENCHMARK(BM_FindMediaClip)->Unit(benchmark::kMicrosecond);

void BM_GetCurrentSequence(benchmark::State& state) {
  BigProject& big = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(big.project->GetCurrentSequence());
}
BENCHMARK(BM_GetCurrentSequence)->Unit(benchmark::kMicrosecond);

void BM_FindClipByName(benchmark::State& state) {
  BigProject& big = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(big.project->FindClipByName(u"no such clip.mp4", 0));
}
BENCHMARK(BM_FindClipByName)->Unit(benchmark::kMicrosecond);

void BM_CollectTrackClipsOf(benchmark::State& state) {
  BigProject& big = Shared();
  const LClip* clip = big.project->FindMediaClip(big.lastBinClip);
  for (auto _ : state) {
    LHandleItem* list = nullptr;
    big.project->CollectTrackClipsOf(clip, list);
    FreeHandleList(list);
  }
}
BENCHMARK(BM_CollectTrackClipsOf)->Unit(benchmark::kMicrosecond);

}  // namespace
