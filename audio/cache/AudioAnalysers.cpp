/*
 * Runs one thread per analysis kind over the cache ids in use. A wake whose mask matches the
 * kind's traits sets a flag; the thread then walks the ids, holding each one while
 * AnalyseAudioCacheEntry works on it. That function skips finished entries, runs the analysis for
 * the kind, and on success records the flag and announces the change. A failed analysis leaves the
 * flag unset, so a later pass tries again.
 */
#include "audio/cache/AudioAnalysers.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/AudioTypeClassifier.h"
#include "audio/cache/PeakLevelScan.h"
#include "audio/cache/SilenceDetection.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"

namespace {

// Atomic because analyser threads load these while another thread may register. A null detector
// selects DetectTrimRegions; a null estimator makes the dereverb analysis fail without marking the
// entry.
std::atomic<LTrimDetector> gTrimDetector{nullptr};
std::atomic<LDereverbEstimator> gDereverbEstimator{nullptr};

struct LKindTraits {
  int32_t bit;
  int32_t wakeMask;
  uint16_t chunk;
  const char16_t* setting;
};

// Indexed by the enum value, so the rows must keep the order of LAnalyserKind. Dereverb alone
// wakes on the type change rather than on new entries, which places it after type classification.
const LKindTraits& Traits(LAnalyserKind kind) {
  static const LKindTraits kTraits[4] = {
      {kAudioCacheChangeGain, kAudioCacheChangeNew, kAudInfoGain, u"EnableGainLevelAnalyzer"},
      {kAudioCacheChangeType, kAudioCacheChangeNew, kAudInfoTypeClass, u"EnableTypeAnalyzer"},
      {kAudioCacheChangeTrim, kAudioCacheChangeNew, kAudInfoTrim, u"EnableTrimAnalyzer"},
      {kAudioCacheChangeDereverb, kAudioCacheChangeType, kAudInfoDereverb, u"EnableDereverbAnalyzer"},
  };
  return kTraits[static_cast<int>(kind)];
}

// The whole entry as one segment list; false when its format cannot be read.
bool WholeEntry(uint16_t id, std::vector<LAudioSegment>* segments, int32_t* rate, int32_t* channels) {
  char16_t path[kMaxPath];
  if (!BuildAudioCachePath(path, id, kAudInfoExtension) || !ReadAudioInfoFormat(path, rate, channels)) return false;
  segments->assign(1, LAudioSegment{id, GetAudioCacheFrameCount(id), 1.0f, 0});
  return true;
}

bool AnalyseGain(uint16_t id) {
  std::vector<LAudioSegment> segments;
  int32_t rate = 0, channels = 0;
  float level = 0.0f;
  if (!WholeEntry(id, &segments, &rate, &channels)) return false;
  if (ScanPeakLevel(segments, rate, channels, LPeakLevelScanOptions{}, nullptr, &level) != 0) return false;
  // Aims the measured level at 6 dB below 100, about 50.12: a level of 25 gives a gain near 2.005.
  // A level of 0 gets gain 0, which avoids the division.
  double gain = level == 0.0f ? 0.0 : 100.0 * std::pow(10.0, -6.0 / 20.0) / level;
  WriteAudioInfoGainLevel(id, gain, level);
  return true;
}

bool AnalyseType(uint16_t id) {
  char16_t grf[kMaxPath];
  char16_t info[kMaxPath];
  int32_t rate = 0, channels = 0;
  if (!AudioCacheFilesExist(id) || !BuildAudioCachePath(grf, id, kGrfExtension) ||
      !BuildAudioCachePath(info, id, kAudInfoExtension) || !ReadAudioInfoFormat(info, &rate, &channels)) {
    return false;
  }
  WriteAudioTypeClass(id, ClassifyAudioType(channels, rate, grf));
  return true;
}

bool AnalyseTrim(uint16_t id) {
  // Loaded once, so the null test and the call see the same pointer even if registration changes
  // meanwhile.
  LTrimDetector detector = gTrimDetector.load();
  std::vector<LAudioSegment> segments;
  int32_t rate = 0, channels = 0;
  if (!WholeEntry(id, &segments, &rate, &channels)) return false;
  // Index 0 is the end region and index 1 the start region, as in the detector's signature; they
  // are stored in that order.
  LTrimRegion regions[2];
  int32_t status = detector ? detector(segments, rate, channels, &regions[0], &regions[1])
                            : DetectTrimRegions(segments, rate, channels, nullptr, &regions[0], &regions[1]);
  if (status != 0) return false;
  WriteAudioInfoTrimRegions(id, regions, 2);
  return true;
}

bool AnalyseDereverb(uint16_t id) {
  LDereverbEstimator estimator = gDereverbEstimator.load();
  std::vector<LAudioSegment> segments;
  int32_t rate = 0, channels = 0;
  if (!estimator || !WholeEntry(id, &segments, &rate, &channels)) return false;
  LAudioSourceRef stream(new (std::nothrow) LCachedAudioSource(segments.data(), static_cast<int32_t>(segments.size()),
                                                               rate, channels));
  // The division drops fractions, so 1.9 seconds counts as 1 and is refused, while exactly 2
  // seconds passes.
  if (stream->GetLength() / stream->sampleRate <= 1) return false;  // under two seconds: looked at again later
  float value = 0.0f;
  int32_t level = 0;
  // Only a finished estimate is stored: a failed one would stand for good.
  if (estimator(stream, &value, &level) != 0) return false;
  WriteAudioInfoDereverb(id, value, level);
  return true;
}

// One worker with a sticky wake flag. Wakes that arrive before Start or during a pass are kept in
// work_, and several of them merge into one further pass.
class LAnalyserThread {
 public:
  explicit LAnalyserThread(LAnalyserKind kind) : kind_(kind) {}
  void Start() {
    // A thread that is already started is left alone. Stop joins it, after which Start can launch
    // a new one.
    if (thread_.joinable()) return;
    stop_.store(false);
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    {
      // Storing under the lock keeps the worker from testing its condition just before the store
      // and then sleeping through the notification.
      std::lock_guard<std::mutex> hold(lock_);
      stop_.store(true);
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void Wake(int32_t mask) {
    if (!(mask & Traits(kind_).wakeMask)) return;
    {
      std::lock_guard<std::mutex> hold(lock_);
      work_ = true;
    }
    wake_.notify_all();
  }

 private:
  void Run() {
    while (!stop_.load()) {
      {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [this] { return work_ || stop_.load(); });
        if (stop_.load()) return;
        // Cleared before the pass, not after it, so a wake that comes in midway causes another
        // pass over the ids.
        work_ = false;
      }
      // Read at each wake, so a changed setting takes effect without a restart. While it is off,
      // the wake is used up with no work done.
      if (!ReadSettingBool(u"Analyzers", Traits(kind_).setting, true)) continue;
      // The stop flag is looked at between entries, so Stop waits for the analysis in progress to
      // end.
      for (uint32_t id = 0; id < kAudioCacheIdCount && !stop_.load(); ++id) {
        // A stale count only makes the analyser skip or visit an id once more.
        if (GetAudioCacheUseCount(static_cast<uint16_t>(id)) == 0) continue;
        AddAudioCacheIdRef(static_cast<uint16_t>(id));
        AnalyseAudioCacheEntry(kind_, static_cast<uint16_t>(id));
        ReleaseAudioCacheId(static_cast<uint16_t>(id));
      }
    }
  }

  LAnalyserKind kind_;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool work_ = false;
  std::atomic<bool> stop_{false};
};

LAnalyserThread gAnalysers[4] = {LAnalyserThread(LAnalyserKind::kGainLevel), LAnalyserThread(LAnalyserKind::kType),
                                 LAnalyserThread(LAnalyserKind::kTrim), LAnalyserThread(LAnalyserKind::kDereverb)};

void WakeAll(int32_t mask) {
  for (LAnalyserThread& analyser : gAnalysers) analyser.Wake(mask);
}

}  // namespace

void SetTrimDetector(LTrimDetector detector) { gTrimDetector.store(detector); }
void SetDereverbEstimator(LDereverbEstimator estimator) { gDereverbEstimator.store(estimator); }

bool AnalyseAudioCacheEntry(LAnalyserKind kind, uint16_t id) {
  const LKindTraits& traits = Traits(kind);
  if (id >= kAudioCacheNoId) return false;
  if (GetAudioAnalysisFlags(id) & traits.bit) return true;
  // Reloads the flags before any costly work, in case the result is there but the first lookup
  // didn't show it.
  if (ReloadAudioAnalysisFlags(id) & traits.bit) return true;
  char16_t path[kMaxPath];
  LAudioSourceIdentity identity;
  if (!BuildAudioCachePath(path, id, kAudInfoExtension) || !ReadAudioInfoSource(path, &identity)) {
    // -1 has every bit set, so while these flags stand, later calls of each kind return true at
    // the tests above.
    SetAudioAnalysisFlags(id, -1);  // no intact source: nothing to analyse
    return false;
  }
  bool stored = false;
  switch (kind) {
    case LAnalyserKind::kGainLevel: stored = AnalyseGain(id); break;
    case LAnalyserKind::kType: stored = AnalyseType(id); break;
    case LAnalyserKind::kTrim: stored = AnalyseTrim(id); break;
    case LAnalyserKind::kDereverb: stored = AnalyseDereverb(id); break;
  }
  if (!stored) return false;
  // Set before the notification, so whoever reacts to the change already finds the flag.
  SetAudioAnalysisFlags(id, traits.bit);
  NotifyAudioCacheChange(id, traits.bit);
  return true;
}

void StartAudioAnalysers() {
  // Registered before the threads run; a wake in between is kept in work_ and served once the
  // thread starts.
  SetAudioAnalyserWaker(WakeAll);
  for (LAnalyserThread& analyser : gAnalysers) analyser.Start();
}

void StopAudioAnalysers() {
  // Unregistered first, so the cache is no longer given a waker while the threads wind down.
  SetAudioAnalyserWaker(nullptr);
  for (LAnalyserThread& analyser : gAnalysers) analyser.Stop();
}
