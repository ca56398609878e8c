/*
 * Keeps the process-wide state of the audio cache: its folder, the number of holders of each id,
 * which ids are taken on disk and which analysis results they have. An id starts with one use
 * count from AllocAudioCacheId; the last release deletes its files unless the info file names a
 * source. Entries kept that way are found again through an index by FindAudioCacheId, and go when
 * the cache is cleaned or ids run out. Until a folder is set no file path can be built. Separate
 * mutexes guard the main state, the index and the listeners, and none may be taken twice by one
 * thread.
 */
#include "audio/cache/AudioCacheStore.h"

#include <atomic>
#include <chrono>
#include <cwctype>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/cache/AudioInfoFile.h"
#include "base/text/CharsetConversion.h"
#include "base/files/DirectoryTree.h"
#include "base/files/FileRetry.h"
#include "base/files/Paths.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFolder.h"
#include "platform/Volume.h"

namespace {

// Also the time limit passed on when cache files are opened or moved.
constexpr uint32_t kDeleteTimeoutMs = 3000;
constexpr uint16_t kStuckCount = 65534;  // a use count that reaches it stays there
constexpr const char16_t* kExtensions[3] = {kAudExtension, kGrfExtension, kAudInfoExtension};

struct LListener {
  LAudioCacheListener call;
  void* context;
};

// The arrays have a slot for every 16-bit value, so an id can never index outside them; the
// functions themselves turn away the two special ids. Use counts are written under the lock but
// also read without it, which is why they are atomic.
struct LStore {
  std::mutex lock;  // the folder, use counts and present flags
  char16_t folder[kMaxPath] = {};
  std::atomic<uint16_t> useCounts[65536];
  // Set for an id that has an .aud file or was handed out. The use count alone is not enough, as
  // an idle entry has count 0 but still owns its files.
  uint8_t present[65536] = {};
  // A copy in memory of which result chunks the info files hold, so that a lookup need not read
  // the file when the bit is set.
  std::atomic<int32_t> analysisFlags[65536];
  bool rescan = true;
  std::mutex listenerLock;
  std::vector<LListener> listeners;
  std::atomic<LAudioAnalyserWaker> waker{nullptr};
  std::atomic<int64_t (*)()> clock{nullptr};
  std::atomic<bool (*)(uint64_t*)> freeSpace{nullptr};
  // Source index: folded path and stream -> ids that were made from it.
  std::mutex indexLock;
  bool indexBuilt = false;
  std::unordered_multimap<std::u16string, uint16_t> index;
};

LStore& Store() {
  static LStore* store = new LStore();  // lives to the process's end; analysers may outlast statics
  return *store;
}

void CopyFolder(char16_t* out) {
  LStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  CopyMaxPathW(out, s.folder);
}

bool EndsWithNoCase(const char16_t* name, const char16_t* suffix) {
  uint64_t n = StrLenW(name);
  uint64_t m = StrLenW(suffix);
  if (n < m) return false;
  for (uint64_t i = 0; i < m; ++i) {
    if (std::towlower(name[n - m + i]) != std::towlower(suffix[i])) return false;
  }
  return true;
}

// The zero between path and stream cannot occur inside the path, so the two never run together:
// "A1" with stream 2 and "A" with stream 12 get different keys. Paths that differ only in case
// share one.
std::u16string IndexKey(const char16_t* path, int32_t stream) {
  std::u16string key;
  for (const char16_t* p = path; *p; ++p) key.push_back(static_cast<char16_t>(std::towlower(*p)));
  key.push_back(0);
  std::string digits = std::to_string(stream);
  key.append(digits.begin(), digits.end());
  return key;
}

// Calls visit(path, id) for every regular file of the folder with the extension.
template <typename Visit>
void ForEachCacheFile(const char16_t* folder, const char16_t* extension, Visit visit) {
  if (!folder[0]) return;
  LFolderReader reader;
  if (!reader.Open(folder)) return;
  LFolderEntry entry;
  char16_t path[kMaxPath];
  while (reader.Next(&entry)) {
    if (entry.info.kind != kFileKindFile || !EndsWithNoCase(entry.name, extension)) continue;
    if (!CombinePath(path, folder, entry.name)) continue;
    // The id can be one of the two special values when the number is out of range, so visitors
    // check it before use.
    visit(path, AudioCacheIdOfName(entry.name));
  }
}

// A read-only file may refuse deletion, so it is made writable first. Neither result is reported
// to the caller.
void DeleteQuietly(const char16_t* path) {
  PlatformSetFileWritable(path);
  DeleteFileRetrying(path, kDeleteTimeoutMs);
}

// Only .aud files mark an id as taken. The lock is held for single steps, not for the whole folder
// scan, so other threads are not kept waiting by the disk.
void RebuildPresentFlags(const char16_t* folder) {
  LStore& s = Store();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    for (auto& p : s.present) p = 0;
  }
  ForEachCacheFile(folder, kAudExtension, [&](const char16_t*, uint16_t id) {
    if (id >= kAudioCacheNoId) return;
    {
      std::lock_guard<std::mutex> hold(s.lock);
      s.present[id] = 1;
    }
    ReloadAudioAnalysisFlags(id);
  });
  std::lock_guard<std::mutex> hold(s.lock);
  s.rescan = false;
}

// Takes the lowest id with no holders and no files: if 0 and 1 are idle entries and 2 is held, the
// result is 3. The rescan runs between two holds of the lock because it takes the lock itself.
uint16_t FindFreeId() {
  LStore& s = Store();
  char16_t folder[kMaxPath];
  bool rescan;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    rescan = s.rescan;
    CopyMaxPathW(folder, s.folder);
  }
  if (rescan) RebuildPresentFlags(folder);
  std::lock_guard<std::mutex> hold(s.lock);
  for (uint32_t id = 0; id < kAudioCacheIdCount; ++id) {
    if (s.useCounts[id].load() == 0 && !s.present[id]) {
      // Marked in the same hold as the search, so two threads never share an id.
      s.useCounts[id].store(1);
      s.present[id] = 1;
      s.analysisFlags[id].store(0);  // a new entry has no results, whatever an old one had
      return static_cast<uint16_t>(id);
    }
  }
  return kAudioCacheNoId;
}

// Starts from the .audinfo files: an entry whose .aud or .grf is missing loses the rest too.
void DeleteIncompleteEntries(const char16_t* folder) {
  ForEachCacheFile(folder, kAudInfoExtension, [&](const char16_t*, uint16_t id) {
    if (id < kAudioCacheNoId && !AudioCacheFilesExist(id)) DeleteAudioCacheFiles(id);
  });
}

// Works file by file, so a stray .aud or .grf without an info file goes as well. The analysis
// flags are left alone, since FindFreeId clears them when the id is handed out again.
void DeleteIdleFiles(const char16_t* folder) {
  LStore& s = Store();
  for (const char16_t* extension : kExtensions) {
    ForEachCacheFile(folder, extension, [&](const char16_t* path, uint16_t id) {
      if (id >= kAudioCacheNoId || s.useCounts[id].load() != 0) return;
      DeleteQuietly(path);
      std::lock_guard<std::mutex> hold(s.lock);
      s.present[id] = 0;
    });
  }
}

void DeleteUnusedSince(const char16_t* folder, int64_t cutOff) {
  LStore& s = Store();
  ForEachCacheFile(folder, kAudInfoExtension, [&](const char16_t* path, uint16_t id) {
    int64_t lastUsed = 0;
    // An entry without a last-used time is kept: its age is unknown.
    if (id >= kAudioCacheNoId || !ReadAudioInfoLastUsed(path, &lastUsed)) return;
    if (lastUsed <= cutOff && s.useCounts[id].load() == 0) DeleteAudioCacheFiles(id);
  });
}

// The caller holds the index lock. The index is only a hint: deleting an entry does not take its
// key out, so a candidate must still be compared with its info file.
void BuildIndexLocked(const char16_t* folder) {
  LStore& s = Store();
  s.index.clear();
  ForEachCacheFile(folder, kAudInfoExtension, [&](const char16_t* path, uint16_t id) {
    LAudioSourceIdentity identity;
    if (id < kAudioCacheNoId && ReadAudioInfoSource(path, &identity)) {
      s.index.emplace(IndexKey(identity.path, identity.streamIndex), id);
    }
  });
  s.indexBuilt = true;
}

// The ids the index names for the source, built from the folder on first use.
std::vector<uint16_t> IndexCandidates(const char16_t* folder, const char16_t* path, int32_t stream) {
  LStore& s = Store();
  std::lock_guard<std::mutex> hold(s.indexLock);
  if (!s.indexBuilt) BuildIndexLocked(folder);
  // The ids are copied out so that the candidates' files are read without the index lock.
  std::vector<uint16_t> ids;
  auto range = s.index.equal_range(IndexKey(path, stream));
  for (auto it = range.first; it != range.second; ++it) ids.push_back(it->second);
  return ids;
}

void ForgetIndex() {
  LStore& s = Store();
  std::lock_guard<std::mutex> hold(s.indexLock);
  s.index.clear();
  s.indexBuilt = false;
}

// The cache holds what the user listens to: only the user may read it.
bool MakePrivateCacheFolder(const char16_t* folder) {
  CreateDirectoryTree(folder);  // false for a folder that exists already, which is fine
  LUtf8Buf narrow(folder);
  return MakeFolderPrivate(narrow.text);
}

int64_t RealNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

void SetAudioCacheFolder(const char16_t* folder) {
  LStore& s = Store();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // Setting the same folder again must not reach the resets below, which would wipe the counts
    // of ids still held.
    if (StrCompareW(s.folder, folder ? folder : u"") == 0) return;
    CopyMaxPathW(s.folder, folder ? folder : u"");
    for (auto& count : s.useCounts) count.store(0);
    for (auto& flags : s.analysisFlags) flags.store(0);  // they described the old folder's files
    s.rescan = true;
  }
  if (folder && folder[0]) MakePrivateCacheFolder(folder);
  // Comes after the new folder is stored, so the next lookup builds the index from there.
  ForgetIndex();
}

// Unlike SetAudioCacheFolder this keeps use counts, present flags and analysis flags, because the
// files keep their names and so their ids.
void MoveAudioCacheFolder(const char16_t* folder) {
  LFileInfo info;
  // Asked before the next call, which may create the folder and would make the answer meaningless.
  const bool existed = PlatformGetFileInfoFollow(folder, &info) && info.kind == kFileKindFolder;
  if (!MakePrivateCacheFolder(folder) && !existed) return;
  char16_t old[kMaxPath];
  CopyFolder(old);
  if (old[0]) {
    char16_t to[kMaxPath];
    LFolderEntry entry;
    LFolderReader reader;
    if (reader.Open(old)) {
      char16_t from[kMaxPath];
      while (reader.Next(&entry)) {
        if (entry.info.kind != kFileKindFile) continue;
        bool ours = false;
        for (const char16_t* extension : kExtensions) {
          const char16_t* dot = nullptr;
          for (const char16_t* p = entry.name; *p; ++p) {
            if (*p == u'.') dot = p;
          }
          // Equal length turns the suffix test into a comparison without case: "7.AUD" is taken,
          // while "7.aud.bak" has ".bak" after its last dot and is not.
          if (dot && EndsWithNoCase(dot, extension) && StrLenW(dot) == StrLenW(extension)) ours = true;
        }
        if (!ours || !CombinePath(from, old, entry.name) || !CombinePath(to, folder, entry.name)) continue;
        // When the move fails a copy is tried, and the old file stays where it was.
        if (!MoveFileRetrying(from, to, kDeleteTimeoutMs)) PlatformCopyFile(from, to, false);
      }
    }
  }
  LStore& s = Store();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    CopyMaxPathW(s.folder, folder);
  }
  ForgetIndex();
}

void GetAudioCacheFolder(char16_t* out) { CopyFolder(out); }

bool BuildAudioCachePath(char16_t* out, uint16_t id, const char16_t* extension) {
  out[0] = 0;
  if (id >= kAudioCacheNoId) return false;
  char16_t folder[kMaxPath];
  CopyFolder(folder);
  if (!folder[0]) return false;
  char16_t name[32];
  int n = 0;
  char digits[8];
  int d = 0;
  // Collects the digits from the last to the first, 407 as 7, 0, 4, and the next loop turns them
  // round. The test for d == 0 makes id 0 give "0" instead of an empty name.
  for (uint32_t v = id; d == 0 || v; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
  while (d) name[n++] = static_cast<char16_t>(digits[--d]);
  name[n] = 0;
  if (CombinePath(out, folder, name, extension)) return true;
  out[0] = 0;
  return false;
}

// Reads the number between the last slash and the last dot, so "cache/123.aud" gives 123. Negative
// numbers and those above 65535 give kAudioCacheNoId.
uint16_t AudioCacheIdOfName(const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* p = path; *p; ++p) {
    if (*p == u'/' || *p == u'\\') name = p + 1;
  }
  const char16_t* end = nullptr;
  for (const char16_t* p = name; *p; ++p) {
    if (*p == u'.' && p != name) end = p;
  }
  if (!end) end = name + StrLenW(name);
  const char16_t* p = name;
  while (p < end && (*p == u' ' || *p == u'\t')) ++p;
  bool negative = false;
  if (p < end && (*p == u'+' || *p == u'-')) negative = *p++ == u'-';
  // The loop below stops once the value passes 65535, so a long row of digits cannot overflow:
  // "9999999" stops at 99999 and is refused.
  int64_t value = 0;
  while (p < end && *p >= u'0' && *p <= u'9' && value <= 65535) value = value * 10 + (*p++ - u'0');
  if (negative) value = -value;
  return value < 0 || value > 65535 ? kAudioCacheNoId : static_cast<uint16_t>(value);
}

LFileHandle OpenCacheFileShared(const char16_t* path) {
  return CreateFileRetrying(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting,
                            kDeleteTimeoutMs);
}

LFileHandle OpenCacheFileShared(uint16_t id, const char16_t* extension) {
  char16_t path[kMaxPath];
  return BuildAudioCachePath(path, id, extension) ? OpenCacheFileShared(path) : kInvalidFileHandle;
}

bool AudioCacheFilesExist(uint16_t id) {
  char16_t path[kMaxPath];
  LFileInfo info;
  for (const char16_t* extension : {kAudExtension, kAudInfoExtension, kGrfExtension}) {
    if (!BuildAudioCachePath(path, id, extension) || !PlatformGetFileInfo(path, &info) ||
        info.kind != kFileKindFile) {
      return false;
    }
  }
  return true;
}

// The id comes with one use count that the caller must release. When every id is taken, all idle
// files are deleted whatever their age, and the search runs once more.
uint16_t AllocAudioCacheId() {
  uint16_t id = FindFreeId();
  if (id != kAudioCacheNoId) return id;
  char16_t folder[kMaxPath];
  CopyFolder(folder);
  DeleteIncompleteEntries(folder);
  DeleteIdleFiles(folder);
  return FindFreeId();
}

void AddAudioCacheIdRef(uint16_t id) {
  if (id >= kAudioCacheNoId) return;
  LStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  uint16_t count = s.useCounts[id].load();
  // A count of 65533 goes to 65534 and then stays, through adds and releases alike. Wrapping round
  // to 0 would make a held entry look idle.
  if (count != kStuckCount) s.useCounts[id].store(static_cast<uint16_t>(count + 1));
}

void ReleaseAudioCacheId(uint16_t id) {
  if (id == kAudioCacheNoId) return;
  LStore& s = Store();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.folder[0]) return;
    if (id == kAudioCacheSilentId) return;
    uint16_t count = s.useCounts[id].load();
    if (count > 1) {
      if (count != kStuckCount) s.useCounts[id].store(static_cast<uint16_t>(count - 1));
      return;
    }
    // Only the last holder gets past the early return above. The file work below waits until the
    // lock is free, because BuildAudioCachePath takes the same lock.
    s.useCounts[id].store(0);
  }
  char16_t path[kMaxPath];
  LAudioSourceIdentity identity;
  if (!BuildAudioCachePath(path, id, kAudInfoExtension) || !ReadAudioInfoSource(path, &identity)) {
    // Rendered audio (no source) or a changed source cannot be found again.
    DeleteAudioCacheFiles(id);
  }
}

uint16_t GetAudioCacheUseCount(uint16_t id) { return id < kAudioCacheNoId ? Store().useCounts[id].load() : 0; }

// Does not look at the use count; that is the caller's part. The present flag is cleared after the
// deletions, so the id is not handed out while its old files are being removed.
void DeleteAudioCacheFiles(uint16_t id) {
  if (id >= kAudioCacheNoId) return;
  char16_t path[kMaxPath];
  for (const char16_t* extension : kExtensions) {
    if (BuildAudioCachePath(path, id, extension)) DeleteQuietly(path);
  }
  LStore& s = Store();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.present[id] = 0;
  }
  s.analysisFlags[id].store(0);
}

// The returned id has no use count added for the caller. A hit also wakes the analysers for
// results the entry still lacks.
uint16_t FindAudioCacheId(const char16_t* path, int64_t modificationTime, int64_t size, int32_t streamIndex) {
  char16_t folder[kMaxPath];
  CopyFolder(folder);
  if (!folder[0] || !path || !path[0]) return kAudioCacheNoId;
  LAudioSourceIdentity request;
  CopyMaxPathW(request.path, path);
  request.modificationTime = modificationTime;
  request.size = size;
  request.streamIndex = streamIndex;
  for (uint16_t id : IndexCandidates(folder, path, streamIndex)) {
    // The index key covers only path and stream; the modification time and size are compared here.
    if (!AudioInfoMatchesSource(id, request)) continue;
    // The new last-used time keeps the entry from being cleaned by age.
    StampAudioInfoLastUsed(id);
    LStore& s = Store();
    // A set bit is believed at once; a missing one is checked against the info file first, as the
    // result may have been stored since.
    auto has = [&](int32_t bit) {
      if (!(s.analysisFlags[id].load() & bit)) ReloadAudioAnalysisFlags(id);
      return (s.analysisFlags[id].load() & bit) != 0;
    };
    if (!has(kAudioCacheChangeType)) {
      WakeAudioAnalysers(kAudioCacheChangeNew);
      return id;
    }
    // A missing dereverb result matters only for voice. An entry typed as voice, with its trim
    // result but no dereverb, causes just the type wake.
    bool wakeType = !has(kAudioCacheChangeDereverb) && ReadAudioInfoTypeClass(id) == kAudioTypeVoice;
    if (!has(kAudioCacheChangeTrim)) WakeAudioAnalysers(kAudioCacheChangeNew);
    if (wakeType) WakeAudioAnalysers(kAudioCacheChangeType);
    return id;
  }
  return kAudioCacheNoId;
}

uint16_t GetAudioCacheId(const char16_t* path, int32_t streamIndex) {
  int64_t time = 0;
  int64_t size = 0;
  if (!GetSourceFileIdentity(path, &time, &size)) return kAudioCacheNoId;
  return FindAudioCacheId(path, time, size, streamIndex);
}

void CleanAudioCache(LAudioCacheCleanPolicy policy) {
  char16_t folder[kMaxPath];
  CopyFolder(folder);
  if (!folder[0]) return;
  DeleteIncompleteEntries(folder);
  uint64_t bytes = 0;
  // Unknown free space counts as unlimited, so it does not shorten the age.
  uint64_t freeMiB = GetAudioCacheFreeSpace(&bytes) ? bytes >> 20 : UINT64_MAX;
  int64_t age = -1;  // -1: every idle file
  if (policy == kAudioCacheCleanByFreeSpace) {
    // Under 500 MiB every idle file goes. From there up to 1000 MiB entries unused for an hour go,
    // up to 2000 MiB those unused for a day, and above that those unused for 28 days.
    if (freeMiB >= 500) age = freeMiB < 1000 ? 3600 : freeMiB < 2000 ? 86400 : 2419200;
  } else if (policy == kAudioCacheCleanRetention) {
    int64_t days = ReadSettingInt(u"Cache", u"RetentionDays", 28);
    if (days < 0) days = 0;
    // Zero days, or less than 2000 MiB free, leaves the age at -1, so all idle files are deleted.
    if (days != 0 && freeMiB >= 2000) {
      // With 28 days set and 50000 MiB free the middle case gives 14 days, which the next line
      // turns into 1209600 seconds.
      age = freeMiB < 10000 ? 1 : freeMiB < 100000 ? (days < 14 ? days : 14) : days;
      age *= 86400;
    }
  }
  if (age < 0) {
    DeleteIdleFiles(folder);
  } else {
    DeleteUnusedSince(folder, AudioCacheNow() - age);
  }
}

void RegisterAudioCacheListener(LAudioCacheListener listener, void* context) {
  LStore& s = Store();
  std::lock_guard<std::mutex> hold(s.listenerLock);
  // Inserted at the front, so the newest listener is called first.
  s.listeners.insert(s.listeners.begin(), LListener{listener, context});
}

// Listeners run while the listener lock is held, so a callback must not register a listener or
// send a change itself: it would wait for its own lock. The analysers are woken after the lock is
// released.
void NotifyAudioCacheChange(uint16_t id, int32_t mask) {
  LStore& s = Store();
  {
    std::lock_guard<std::mutex> hold(s.listenerLock);
    // A listener whose window is gone answers false and is dropped, never retried.
    for (size_t i = 0; i < s.listeners.size();) {
      if (s.listeners[i].call(s.listeners[i].context, id, mask)) {
        ++i;
      } else {
        // The next listener has moved into slot i, so i is not advanced.
        s.listeners.erase(s.listeners.begin() + static_cast<ptrdiff_t>(i));
      }
    }
  }
  WakeAudioAnalysers(mask);
}

void SetAudioAnalyserWaker(LAudioAnalyserWaker waker) { Store().waker.store(waker); }

void WakeAudioAnalysers(int32_t mask) {
  // Loaded once, so that the test and the call use the same pointer.
  LAudioAnalyserWaker waker = Store().waker.load();
  if (waker) waker(mask);
}

int32_t GetAudioAnalysisFlags(uint16_t id) { return id < kAudioCacheNoId ? Store().analysisFlags[id].load() : 0; }

void SetAudioAnalysisFlags(uint16_t id, int32_t bits) {
  // Only adds bits, in one atomic step, so analysers that finish together do not lose each other's
  // results.
  if (id < kAudioCacheNoId) Store().analysisFlags[id].fetch_or(bits);
}

int32_t ReloadAudioAnalysisFlags(uint16_t id) {
  if (id >= kAudioCacheNoId) return 0;
  // Tags and bits belong together by position; a new result needs an entry in both arrays and a
  // higher count.
  static const uint16_t kTags[4] = {kAudInfoTypeClass, kAudInfoTrim, kAudInfoGain, kAudInfoDereverb};
  static const int32_t kBits[4] = {kAudioCacheChangeType, kAudioCacheChangeTrim, kAudioCacheChangeGain,
                                   kAudioCacheChangeDereverb};
  bool present[4];
  ScanAudioInfoChunks(id, kTags, present, 4);
  int32_t flags = 0;
  for (int i = 0; i < 4; ++i) {
    if (present[i]) flags |= kBits[i];
  }
  // Replaces the whole set, so a bit set in memory without its chunk in the file is lost here.
  Store().analysisFlags[id].store(flags);
  return flags;
}

namespace {
// The format of a held entry; false for an entry without holders or format.
bool HeldEntryFormat(uint16_t id, int32_t* rate, int32_t* channels) {
  char16_t path[kMaxPath];
  // The use count is tested first: an idle id reads no file and leaves the callers with their
  // defaults of 44100 Hz and one channel.
  return GetAudioCacheUseCount(id) != 0 && BuildAudioCachePath(path, id, kAudInfoExtension) &&
         ReadAudioInfoFormat(path, rate, channels);
}
}  // namespace

int32_t ReadAudioCacheSampleRate(uint16_t id) {
  int32_t rate = 0;
  int32_t channels = 0;
  return HeldEntryFormat(id, &rate, &channels) ? rate : 44100;
}

uint8_t ReadAudioCacheChannels(uint16_t id) {
  int32_t rate = 0;
  int32_t channels = 0;
  return HeldEntryFormat(id, &rate, &channels) ? static_cast<uint8_t>(channels) : 1;
}

int64_t GetAudioCacheFrameCount(uint16_t id) {
  char16_t path[kMaxPath];
  int32_t rate = 0;
  int32_t channels = 0;
  LFileInfo info;
  if (!BuildAudioCachePath(path, id, kAudInfoExtension) || !ReadAudioInfoFormat(path, &rate, &channels)) return 0;
  if (!BuildAudioCachePath(path, id, kAudExtension) || !PlatformGetFileInfo(path, &info)) return 0;
  // A frame takes four bytes per channel: 1411200 bytes of stereo are 176400 frames. Unlike the
  // rate and channel reads, this works for an entry without holders.
  return static_cast<int64_t>(info.size / (static_cast<uint64_t>(channels) * 4));
}

void NoteAudioCacheSource(uint16_t id, const char16_t* path, int32_t streamIndex) {
  LStore& s = Store();
  std::lock_guard<std::mutex> hold(s.indexLock);
  // An index not built yet needs no entry, as the first lookup reads the sources from the info
  // files.
  if (s.indexBuilt) s.index.emplace(IndexKey(path, streamIndex), id);
}

int64_t AudioCacheNow() {
  auto clock = Store().clock.load();
  return clock ? clock() : RealNow();
}

void SetAudioCacheClockForTesting(int64_t (*clock)()) { Store().clock.store(clock); }

bool GetAudioCacheFreeSpace(uint64_t* bytes) {
  auto freeSpace = Store().freeSpace.load();
  if (freeSpace) return freeSpace(bytes);
  char16_t folder[kMaxPath];
  CopyFolder(folder);
  return folder[0] && PlatformGetFreeDiskSpace(folder, bytes);
}

void SetAudioCacheFreeSpaceForTesting(bool (*freeSpace)(uint64_t* bytes)) { Store().freeSpace.store(freeSpace); }
