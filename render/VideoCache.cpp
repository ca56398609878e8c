/*
 * Keeps rendered videos on disk under small numeric ids and fills them on background threads. Each
 * id has state bits that go from in use to requested to complete. The UI thread allocates an id
 * and submits a source, an idle worker renders it through a threaded sink into the cache writer,
 * and the complete bit is set only after the writer has finished. Workers hold back for players
 * and exports, and changes are announced as posted messages. A folder change stops the workers
 * first and starts new ones afterwards, since they write into that folder.
 */
#include "render/VideoCache.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "app/CacheFolder.h"
#include "app/GpuProbe.h"
#include "base/containers/CheckedAlloc.h"
#include "base/files/DirectoryTree.h"
#include "base/files/LockFile.h"
#include "base/text/TextCompare.h"
#include "base/threads/ThreadTable.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/FileSystem.h"
#include "platform/MemoryStatus.h"
#include "platform/NativePath.h"
#include "platform/PrivateFolder.h"
#include "platform/Processors.h"
#include "platform/Thread.h"
#include "platform/Timer.h"
#include "platform/Volume.h"
#include "render/LayerBlend.h"
#include "render/RenderCounters.h"
#include "render/ThreadedFrameSink.h"
#include "render/VideoCacheFiles.h"
#include "render/VideoCacheWriter.h"

namespace {

constexpr uint64_t kPruneTimerId = 1;


void DeleteIdFiles(const char16_t* folder, int32_t id) {
  char16_t indexPath[kMaxPath], cachePath[kMaxPath];
  if (!GetVideoCacheFileNamesIn(folder, id, indexPath, cachePath)) return;
  PlatformDeleteFile(indexPath);
  PlatformDeleteFile(cachePath);
}

// The ids of the "<id>.cache" regular files in the folder.
std::vector<int32_t> ListCacheIds(const char16_t* folder) {
  // The ids are gathered before callers delete files, so the folder is not changed while it is
  // being read.
  std::vector<int32_t> ids;
  LFolderReader reader;
  if (!reader.Open(folder)) return ids;
  LFolderEntry entry;
  while (reader.Next(&entry)) {
    if (entry.info.kind != kFileKindFile) continue;
    int32_t id = VideoCacheIdOfFileName(entry.name, u".cache");
    if (id) ids.push_back(id);
  }
  return ids;
}

bool FolderExists(const char16_t* folder) {
  LFileInfo info;
  return folder[0] && PlatformGetFileInfo(folder, &info) && info.kind == kFileKindFolder;
}

void PruneTimerProc(PlatformTarget target, uint32_t message, uint64_t timerId, uint32_t tick) {
  // The timer would repeat, so it is stopped at its first tick. The cache comes from the context
  // given when the target was created.
  PlatformKillTimer(target, timerId);
  if (auto* cache = static_cast<LVideoCache*>(PlatformTargetContext(target))) cache->PostEvent(cache->pruneCheckCode);
}

// The target exists only to carry the timer, so messages need no handling.
int64_t TimerTargetProc(PlatformTarget, uint32_t, uint64_t, int64_t, void*) { return 0; }

}  // namespace

// ---- the manager

LVideoCache* LVideoCache::Get() {
  // Made once, on first use, and kept until the process ends. It stays null when the allocation
  // fails, which GetVideoCacheQuality allows for.
  static LVideoCache* instance = [] {
    LVideoCache* made = new (std::nothrow) LVideoCache();
    if (!made) ReportAllocationFailure();
    return made;
  }();
  return instance;
}

bool LVideoCache::OnUiThread() const { return PlatformCurrentThreadId() == UiThreadId(); }

// Only the first target is taken. The observer list then passes to the cache and the caller's
// pointer is cleared; when a target is already set, the list stays with the caller.
void LVideoCache::SetNotifyTarget(PlatformTarget target, LVideoCacheObserver** observers) {
  if (notifyTarget.load() != 0) return;
  notifyTarget = target;
  stateChangedCode = kCacheEventStateChanged;
  pruneCheckCode = kCacheEventPruneCheck;
  while (LVideoCacheObserver* o = observerList) {
    observerList = o->next;
    delete o;
  }
  if (observers) {
    observerList = *observers;
    *observers = nullptr;
  }
}

void LVideoCache::PostEvent(int32_t code) {
  PlatformTarget target = notifyTarget.load();
  if (!target || !code) return;
  // A target that is gone never takes the message: give up rather than spin.
  PlatformPostMessage(target, kCacheEventMessageBase + static_cast<uint32_t>(code), 0, 0);
}

void LVideoCache::PostStateChanged() {
  // Changes that come while a message is pending are folded into it. Without a target the flag is
  // taken back, or later changes would be held up by a message that was not posted.
  if (eventPending.exchange(true)) return;
  if (!notifyTarget.load() || !stateChangedCode) {
    eventPending = false;
    return;
  }
  PostEvent(stateChangedCode);
}

void LVideoCache::StopWorkers() {
  // All workers are told to stop before the first is joined, so they wind down together instead of
  // one after another.
  for (uint32_t i = 0; i < workerCount; ++i) workers[i]->SignalStop();
  for (uint32_t i = 0; i < workerCount; ++i) delete workers[i];  // joins
  delete[] workers;
  workers = nullptr;
  workerCount = 0;
}

void LVideoCache::StartWorkers(uint32_t count) {
  if (count == 0) return;
  StopWorkers();
  workers = new (std::nothrow) LVideoCacheWorker*[count];
  if (!workers) {
    ReportAllocationFailure();
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    LVideoCacheWorker* worker = CheckedNew<LVideoCacheWorker>(this);
    if (!worker) break;
    // Each worker gets its own observer copies before its thread starts, so the threads share no
    // observers and need no lock for them.
    for (LVideoCacheObserver* o = observerList; o; o = o->next) {
      if (LVideoCacheObserver* clone = o->CloneForWorker()) {
        clone->next = worker->observers;
        worker->observers = clone;
      }
    }
    workers[workerCount++] = worker;
    worker->StartBelowNormal();
  }
}

// False means the folder is the same and nothing was touched. After true no worker is running, so
// the caller must set up the states and start the workers again.
bool LVideoCache::SwitchFolder(const char16_t* newFolder) {
  const char16_t* next = newFolder ? newFolder : u"";
  if (TextEquals(folder, next)) return false;
  StopWorkers();
  // An over-long path is refused: the cache goes without a folder rather
  // than writing into a cut path.
  if (TextLength(next) > kMaxPathLength) next = u"";
  size_t n = TextLength(next);
  std::copy(next, next + n, folder);
  folder[n] = 0;
  folderExists = FolderExists(folder);
  return true;
}

// The folder is made only when the first request needs it. It counts as existing only when it was
// also made private, else the next request tries again.
void LVideoCache::EnsureFolder() {
  if (folderExists || !folder[0]) return;
  char native[4 * kMaxPath];
  folderExists = CreateDirectoryTree(folder) && WideToNative(folder, native, sizeof native) &&
                 MakeFolderPrivate(native);
}

// Starts empty: all states are cleared and the files of all ids found are deleted, whereas
// OpenFolder keeps finished files.
void LVideoCache::ResetFolder(const char16_t* newFolder) {
  if (!SwitchFolder(newFolder)) return;
  lastAllocated = 0;
  for (auto& s : states) s = 0;
  if (folderExists) {
    for (int32_t id : ListCacheIds(folder)) DeleteIdFiles(folder, id);
  }
  StartWorkers(workerCountOverride_ ? workerCountOverride_ : GetVideoCacheWorkerCount());
}

void LVideoCache::OpenFolder(const char16_t* newFolder, const uint8_t* inUse) {
  if (!SwitchFolder(newFolder)) return;
  states[0] = 0;
  // Ids start at 1, as 0 means no id.
  for (int32_t id = 1; id <= kVideoCacheMaxId; ++id) states[id] = IsCacheIdInBitmap(inUse, id) ? kCacheIdInUse : 0;
  if (folderExists) {
    for (int32_t id : ListCacheIds(folder)) {
      char16_t indexPath[kMaxPath], cachePath[kMaxPath];
      if (!GetVideoCacheFileNamesIn(folder, id, indexPath, cachePath)) continue;
      if (!IsCompleteVideoCacheFile(cachePath)) {
        // A file another instance is still writing keeps its lock: leave it.
        LFileHandle lock = kInvalidFileHandle;
        // The lock is held while both files are deleted and closed only afterwards, so no other
        // instance can claim the file in between.
        if (!ClaimLockFile(&lock, cachePath)) continue;
        PlatformDeleteFile(indexPath);
        PlatformDeleteFile(cachePath);
        if (lock != kInvalidFileHandle) PlatformCloseFile(lock);
      } else if (IsCacheIdInBitmap(inUse, id)) {
        states[id] = kCacheIdInUse | kCacheIdRequested | kCacheIdComplete;
      }
    }
  }
  lastAllocated = 0;
  for (int32_t id = 1; id <= kVideoCacheMaxId; ++id) {
    if (!(states[id] & kCacheIdInUse)) {
      lastAllocated = static_cast<uint16_t>(id);
      break;
    }
  }
  StartWorkers(workerCountOverride_ ? workerCountOverride_ : GetVideoCacheWorkerCount());
  PostStateChanged();
}

uint16_t LVideoCache::AllocRequestId() {
  // Testing an id and marking it are two separate steps, so allocation is kept to one thread;
  // otherwise two callers could get the same id.
  if (!OnUiThread()) return 0;
  int32_t start = lastAllocated;
  // Every id is looked at once, the last allocated one last, so a full table
  // ends the search and a single free id is found wherever it lies.
  for (int32_t i = 0; i < kVideoCacheMaxId; ++i) {
    // After id 4 the search begins at 5; after kVideoCacheMaxId the remainder is 0 and it goes on
    // at 1, so 0 is not handed out.
    int32_t id = (start + i) % kVideoCacheMaxId + 1;
    if (states[id] & kCacheIdInUse) continue;
    lastAllocated = static_cast<uint16_t>(id);
    states[id].fetch_or(kCacheIdInUse);
    PostStateChanged();
    return static_cast<uint16_t>(id);
  }
  lastAllocated = 0;
  return 0;
}

void LVideoCache::SubmitRequest(uint16_t id, const LFrameSourcePtr& source, bool observe) {
  if (!OnUiThread() || id == 0 || id > kVideoCacheMaxId || (states[id] & kCacheIdRequested)) return;
  EnsureFolder();
  // There is no queue. When every worker is busy the requested bit stays clear, so the same id can
  // be submitted again later.
  for (uint32_t i = 0; i < workerCount; ++i) {
    if (workers[i]->id.load() != 0) continue;
    states[id].fetch_or(kCacheIdRequested);
    workers[i]->Assign(id, source, observe);
    return;
  }
}

void LVideoCache::ScheduleRequest(uint16_t id) {
  if (!OnUiThread() || id == 0 || id > kVideoCacheMaxId || (states[id] & kCacheIdComplete)) return;
  if (!timerTarget) timerTarget = PlatformCreateTarget(TimerTargetProc, this);
  if (!timerTarget) return;
  // Restarting the timer on each call joins a burst of calls into one event, sent after the last
  // of them.
  PlatformKillTimer(timerTarget, kPruneTimerId);
  PlatformSetTimer(timerTarget, kPruneTimerId, kCachePruneDelayMs, PruneTimerProc);
}

void LVideoCache::CancelRequestsNotInUse(const uint8_t* inUse) {
  if (!OnUiThread()) return;
  for (uint32_t i = 0; i < workerCount; ++i) {
    uint16_t id = workers[i]->id.load();
    // Only asks the worker to stop; the worker looks at the flag between frames, so its id stays
    // set for a while.
    if (id != 0 && !IsCacheIdInBitmap(inUse, id)) workers[i]->stopRequest = true;
  }
}

void LVideoCache::ReleaseIdsNotInUse(const uint8_t* inUse) {
  for (int32_t id = 1; id <= kVideoCacheMaxId; ++id) {
    uint8_t s = states[id];
    if (IsCacheIdInBitmap(inUse, id)) continue;
    // A requested id that is not complete may still be in a worker's hands, so its state and files
    // are left alone.
    if ((s & kCacheIdRequested) && !(s & kCacheIdComplete)) continue;
    if (s & kCacheIdComplete) DeleteIdFiles(folder, id);
    states[id] = 0;
  }
}

bool LVideoCache::IsBusy() {
  for (uint32_t i = 0; i < workerCount; ++i)
    if (workers[i]->id.load() != 0) return true;
  return false;
}

float LVideoCache::GetProgress(uint16_t id) {
  uint8_t s = State(id);
  if (!(s & kCacheIdRequested)) return 0.0f;
  if (s & kCacheIdComplete) return 1.0f;
  // Reached only for a requested, unfinished id. If no worker holds it any more, its render was
  // given up and the answer is 0.
  for (uint32_t i = 0; i < workerCount; ++i)
    if (workers[i]->id.load() == id) return workers[i]->progress.load();
  return 0.0f;
}

void LVideoCache::Shutdown() {
  // The target goes first so that ending workers post nothing. They are joined before the folder
  // and states are cleared, as they use both.
  notifyTarget = 0;
  stateChangedCode = pruneCheckCode = 0;
  StopWorkers();
  if (timerTarget) PlatformDestroyTarget(timerTarget);
  timerTarget = 0;
  folder[0] = 0;
  folderExists = false;
  lastAllocated = 0;
  for (auto& s : states) s = 0;
  eventPending = false;
}

// ---- workers

LVideoCacheWorker::LVideoCacheWorker(LVideoCache* owner) : owner_(owner) {
  SetName("VidCache");
  wake = PlatformCreateEvent(true, false);
}

LVideoCacheWorker::~LVideoCacheWorker() {
  // The thread must have ended before the observers and the event it uses are freed.
  StopAndWait();
  while (LVideoCacheObserver* o = observers) {
    observers = o->next;
    delete o;
  }
  PlatformCloseHandle(wake);
}

void LVideoCacheWorker::Assign(uint16_t cacheId, const LFrameSourcePtr& renderSource, bool observe) {
  // Cleared here, before the worker can see the id: a cancel that comes
  // before the worker starts rendering must not be wiped out.
  stopRequest = false;
  source = renderSource;
  observerFlag = observe;
  // Stored after the source and the flag, because a nonzero id tells Run that the job is ready and
  // SubmitRequest that the worker is taken.
  id = cacheId;
  PlatformSetEvent(wake);
}

void LVideoCacheWorker::Run() {
  SetThreadActivityMark(Name());
  LThreadMarkSave save;
  PushThreadActivityMark(&save, "vidc");
  while (!IsCancelled()) {
    if (WaitForHandle(wake, kWaitInfinite) != LWaitResult::kSignalled) break;
    PlatformResetEvent(wake);
    if (id.load() == 0 || source.get() == GetSharedNullFrameSource()) continue;
    Render();
  }
  PopThreadActivityMark(save);
}

// Called before the first frame and after each one to leave time for playback and exports. An
// export alone delays a frame by about 250 ms at most, a player alone by about 1000 ms; while both
// are running there is no limit. False means the render should stop.
bool LVideoCacheWorker::YieldToPlayback() {
  if (stopRequest) return false;
  uint32_t start = PlatformTickCount();
  for (;;) {
    bool players = PlayingPlayerCount.load() > 0;
    bool exports = RunningExportCount.load() > 0;
    if (!players && !exports) return true;
    uint32_t now = PlatformTickCount();
    // Unsigned subtraction stays right when the tick counter wraps around.
    uint32_t elapsed = now - start;
    uint32_t wait = 50;
    if (exports && !players) {
      if (elapsed >= 250) return true;
      wait = std::min<uint32_t>(250 - elapsed, 50);
    } else if (players && !exports) {
      // The signed difference is the time left until the player's next frame. With that frame due
      // at 1020, tick 1010 leaves 10 ms and rendering goes on, 1017 leaves 3 and waits 10, and
      // 1022 is late and waits 5.
      int32_t d = static_cast<int32_t>(PlayerNextFrameTick.load() - now);
      if (d >= 5 || elapsed >= 1000) return true;
      wait = d >= 0 ? 10 : 5;
    }
    if (WaitMs(wait) == LWaitResult::kCancelled || stopRequest) return false;
  }
}

void LVideoCacheWorker::Render() {
  uint16_t cacheId = id.load();
  // While this flag is set, a render waits for the others to finish, looking every 200 ms. A
  // cancel here must free the worker itself, as the clean-up at the end is not reached.
  if (ExportSerializesCache.load()) {
    while (ActiveCacheRenderCount.load() >= 1 && ExportSerializesCache.load()) {
      if (WaitMs(200) == LWaitResult::kCancelled) {
        source.Clear();
        id = 0;
        return;
      }
    }
  }
  ActiveCacheRenderCount.fetch_add(1);
  int64_t sourceLength = source->length;
  LVideoCacheWriter* writer = CreateVideoCacheWriter(cacheId, source->format, GetVideoCacheQuality(sourceLength));
  // This reference keeps the writer alive after the sink thread is gone, since Finish and IsNull
  // are called on it later.
  LFrameSinkRef writerRef(writer);
  auto* sinkThread = CheckedNew<LThreadedFrameSink>(writerRef);
  LFrameSinkRef sinkRef(sinkThread);
  if (observerFlag)
    for (LVideoCacheObserver* o = observers; o; o = o->next) o->Begin(cacheId);

  bool ended = false;  // the source delivered all it had
  if (sinkThread && YieldToPlayback()) {
    LVideoFrame frame;
    for (;;) {
      if (!source->ReadFrame(*this, frame, kWaitInfinite)) {
        // A read cut short by a cancel also lands here, so complete tests for cancellation again
        // below.
        ended = true;
        break;
      }
      if (IsCancelled() || stopRequest) break;
      if (sourceLength > 0) SetProgress(static_cast<double>(frame.time) / static_cast<double>(sourceLength));
      // Must be asked before the conversion, because BGRA32 has alpha whatever the source had.
      bool hadAlpha = PixelFormatHasAlpha(frame.buffer.format);
      LImageBuffer bgra;
      if (!ConvertLayer(bgra, frame.buffer, kPixelBgra32) || !bgra.EnsureCpuMemory()) break;
      frame.buffer.MoveFrom(bgra);
      if (observerFlag)
        for (LVideoCacheObserver* o = observers; o; o = o->next) o->OnFrame(frame, frame.time);
      // Opaque sources are stored without an alpha picture.
      if (!hadAlpha) frame.buffer.format = kPixelBgrx32;
      // The swap hands back the buffer of an earlier frame, so the same few buffers go round
      // during the render.
      sinkThread->PutFrameSwap(frame);
      if (!YieldToPlayback()) break;
    }
  }
  if (observerFlag)
    for (LVideoCacheObserver* o = observers; o; o = o->next) o->End();
  bool complete = ended && !IsCancelled() && sinkThread;
  if (complete) sinkThread->SetDuration(sourceLength);
  source.Clear();
  // Has to come before Finish: it joins the sink thread, so no frame is still being written when
  // the file is completed.
  sinkRef.Attach(nullptr);  // delivers the last frame, then the end time
  ActiveCacheRenderCount.fetch_sub(1);
  if (complete && writer) {
    writer->Finish(true);
    // Only a writer that never failed makes the id complete.
    if (!writer->IsNull()) owner_->SetStateBits(cacheId, kCacheIdComplete);
  }
  // No message is posted during a stop, when the cache itself is taking the workers down.
  if (!IsCancelled()) owner_->PostStateChanged();
  progress = 0.0f;
  // Cleared last, because from here on SubmitRequest may give this worker a new job.
  id = 0;
}

// ---- figures

uint32_t GetVideoCacheWorkerCount() {
  static const uint32_t processors = std::max<uint32_t>(PlatformProcessorCount(), 1);
  uint32_t n = processors;
  // One worker per processor, at least two, with a usable GPU, else half as many again, and no
  // more than one per GiB of address space. Eight processors without a GPU give 12, but only 4 in
  // 4 GiB.
  uint32_t b = InitGpuCapabilities().usable ? std::max<uint32_t>(n, 2) : n + n / 2;
  uint64_t m = std::max<uint64_t>(TotalAddressSpace() >> 30, 1);
  return static_cast<uint32_t>(std::min<uint64_t>(b, m));
}

int32_t VideoCacheQualityFor(uint64_t lengthMs, uint64_t freeMiB) {
  // Longer videos lose quality in steps, one point per 40 seconds up to 20 minutes. Ten minutes
  // give a drop of 15 and a quality of 65; with 50000 MiB free that becomes 55, and with 5000 MiB
  // both deductions apply and leave 45. Results lie between 30 and 80.
  uint64_t drop = lengthMs * 30 / 1200000;
  int32_t q = 50 + static_cast<int32_t>(drop >= 30 ? 0 : 30 - drop);
  q = std::min(q, 100);
  if (freeMiB < 102400) q -= 10;
  if (freeMiB < 10240) q -= 10;
  return q;
}

int32_t GetVideoCacheQuality(int64_t lengthMs) {
  uint64_t freeBytes = 0;
  LVideoCache* cache = LVideoCache::Get();
  // Unknown free space counts as unlimited, so only the length lowers the quality then.
  uint64_t freeMiB = cache && cache->folder[0] && PlatformGetFreeDiskSpace(cache->folder, &freeBytes)
                         ? freeBytes >> 20
                         : UINT64_MAX;
  return VideoCacheQualityFor(static_cast<uint64_t>(lengthMs), freeMiB);
}

bool GetVideoCacheRoot(char16_t* out) {
  char16_t base[kMaxPath];
  char native[4 * kMaxPath];
  if (!GetCacheFolder(base) || !CombinePath(out, base, u"VideoCache")) return false;
  // The path is written to out even when making the folder private fails, so callers must go by
  // the result.
  return WideToNative(out, native, sizeof native) && MakeFolderPrivate(native);
}
