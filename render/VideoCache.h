// LVideoCache: the one video cache manager of the process. It owns the cache
// folder of the current project, a state byte per cache id, the "VidCache"
// worker threads that render requested sources into cache files, and the
// prune timer; the main window drives it from the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/files/Paths.h"
#include "base/threads/Thread.h"
#include "frame/FrameSource.h"
#include "platform/MessageQueue.h"

// State bits of a cache id.
inline constexpr uint8_t kCacheIdInUse = 0x01;
inline constexpr uint8_t kCacheIdRequested = 0x02;
inline constexpr uint8_t kCacheIdComplete = 0x04;

inline constexpr int32_t kCacheEventStateChanged = 4800;
inline constexpr int32_t kCacheEventPruneCheck = 4801;
// Window events are posted as this base + code.
inline constexpr uint32_t kCacheEventMessageBase = 0x8000 + 200;
// One bit per id: bit (id & 7) of byte id / 8.
inline constexpr int32_t kCacheInUseBitmapBytes = 8192;
inline constexpr uint32_t kCachePruneDelayMs = 700;

inline bool IsCacheIdInBitmap(const uint8_t* bitmap, int32_t id) { return (bitmap[id >> 3] >> (id & 7)) & 1; }

// Told about cached frames as they arrive; one clone per worker.
class LVideoCacheObserver {
 public:
  virtual ~LVideoCacheObserver() = default;
  virtual void Begin(uint16_t cacheId) { id = cacheId; }
  // A BGRA32 frame in CPU memory and its time (ms).
  virtual bool OnFrame(const LVideoFrame& frame, int64_t timeMs) = 0;
  virtual void End() {}
  virtual LVideoCacheObserver* CloneForWorker() = 0;

  LVideoCacheObserver* next = nullptr;
  uint16_t id = 0;
};

class LVideoCache;

class LVideoCacheWorker : public LThread {
 public:
  explicit LVideoCacheWorker(LVideoCache* owner);
  ~LVideoCacheWorker() override;

  void Run() override;
  void SetProgress(double fraction) override { progress.store(static_cast<float>(fraction)); }
  void Assign(uint16_t cacheId, const LFrameSourcePtr& renderSource, bool observe);
  // Waits while players or exports need the processor; false when the render
  // is to end.
  bool YieldToPlayback();

  PlatformHandle wake = nullptr;
  std::atomic<uint16_t> id{0};
  LFrameSourcePtr source;
  bool observerFlag = false;
  LVideoCacheObserver* observers = nullptr;
  std::atomic<float> progress{0.0f};
  std::atomic<bool> stopRequest{false};

 private:
  void Render();
  LVideoCache* owner_;
};

class LVideoCache {
 public:
  // The manager, made on the first call; null when it cannot be allocated.
  static LVideoCache* Get();

  // Only while no notify target is set: keeps the target and takes the
  // observer list (*observers becomes null).
  void SetNotifyTarget(PlatformTarget target, LVideoCacheObserver** observers);
  // Switches to the folder and deletes every cache file in it.
  void ResetFolder(const char16_t* newFolder);
  // Switches to a loaded project's folder, keeping the complete files of the
  // ids in use (8192-byte bitmap) and deleting incomplete ones.
  void OpenFolder(const char16_t* newFolder, const uint8_t* inUse);
  // UI thread only: the next free id, 0 when none is left.
  uint16_t AllocRequestId();
  // UI thread only: gives the source to an idle worker (dropped when none).
  void SubmitRequest(uint16_t id, const LFrameSourcePtr& source, bool observe);
  // UI thread only: (re)starts the one prune timer for an id given up.
  void ScheduleRequest(uint16_t id);
  // UI thread only: stops renders of ids not in the bitmap.
  void CancelRequestsNotInUse(const uint8_t* inUse);
  // Forgets ids neither in use nor mid-render, deleting their files.
  void ReleaseIdsNotInUse(const uint8_t* inUse);
  bool IsBusy();
  float GetProgress(uint16_t id);
  void PostStateChanged();
  void Shutdown();

  uint8_t State(int32_t id) const { return id >= 0 && id <= 65534 ? states[id].load() : 0; }
  void SetStateBits(int32_t id, uint8_t bits) { states[id].fetch_or(bits); }

  // Test seams: the worker count StartWorkers uses (0: the machine's).
  void SetWorkerCountForTesting(uint32_t count) { workerCountOverride_ = count; }

  char16_t folder[kMaxPath] = {};
  bool folderExists = false;
  std::atomic<bool> eventPending{false};
  std::atomic<uint8_t> states[65535] = {};
  uint16_t lastAllocated = 0;
  int32_t stateChangedCode = 0;
  int32_t pruneCheckCode = 0;
  std::atomic<PlatformTarget> notifyTarget{0};
  PlatformTarget timerTarget = 0;
  LVideoCacheWorker** workers = nullptr;
  uint32_t workerCount = 0;
  LVideoCacheObserver* observerList = nullptr;

  // Posts the event to the notify target; a target that is gone gives up.
  void PostEvent(int32_t code);

 private:
  LVideoCache() = default;
  bool OnUiThread() const;
  void StopWorkers();
  void StartWorkers(uint32_t count);
  bool SwitchFolder(const char16_t* newFolder);
  void EnsureFolder();
  uint32_t workerCountOverride_ = 0;
};

// The worker count: processors (counted once), n + n / 2 without a usable
// GPU (else max(n, 2)), capped by the process's address space in GiB.
uint32_t GetVideoCacheWorkerCount();
// The JPEG quality for a source of that length on a disk with that much free
// space (MiB; UINT64_MAX for unknown).
int32_t VideoCacheQualityFor(uint64_t lengthMs, uint64_t freeMiB);
// The same with the free space of the cache folder's drive.
int32_t GetVideoCacheQuality(int64_t lengthMs);
// The private folder for video caches under the user's cache folder
// ($XDG_CACHE_HOME or ~/.cache, then "roduvido/videocache"), created with
// mode 0700; false when it cannot be had.
bool GetVideoCacheRoot(char16_t* out);
