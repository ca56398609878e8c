// The process-wide audio cache store: the cache folder, the id tables with
// their use counts, finding the entry made from a source file, change
// notices, and the clean-up of stale entries by free space and age.
#pragma once

#include <cstdint>

#include "audio/cache/AudioCacheIds.h"
#include "base/media/AudioSource.h"
#include "platform/File.h"

class LProgressSink;

// Notice masks; the same bits choose the analysers to wake.
enum : int32_t {
  kAudioCacheChangeNew = 1,
  kAudioCacheChangeType = 8,
  kAudioCacheChangeTrim = 16,
  kAudioCacheChangeGain = 32,
  kAudioCacheChangeDereverb = 128,
};

enum LAudioCacheCleanPolicy : int32_t {
  kAudioCacheCleanByFreeSpace = 1,
  kAudioCacheCleanRetention = 2,
  kAudioCacheCleanAllIdle = 3,
};

// Sets the folder (kept private to the user); use counts are cleared and the
// present flags are rebuilt before the next allocation. Nothing when unchanged.
void SetAudioCacheFolder(const char16_t* folder);
// Moves the cache files of the current folder into a new one, which becomes
// the folder; the old folder stays when the new one cannot be created.
void MoveAudioCacheFolder(const char16_t* folder);
// The current folder into an array of 260; empty until one is set.
void GetAudioCacheFolder(char16_t* out);

// The folder, the id in decimal and the extension; false (out empty) for
// the silent id, no id or no folder.
bool BuildAudioCachePath(char16_t* out, uint16_t id, const char16_t* extension);
// The id a cache file name stands for: the digits before its extension;
// kAudioCacheNoId outside 0..65535.
uint16_t AudioCacheIdOfName(const char16_t* path);
// Opens a cache file for reading while writers may still append to it,
// waiting out sharing violations; kInvalidFileHandle when it cannot.
LFileHandle OpenCacheFileShared(const char16_t* path);
LFileHandle OpenCacheFileShared(uint16_t id, const char16_t* extension);
// The id's ".aud", ".audinfo" and ".grf" files all exist.
bool AudioCacheFilesExist(uint16_t id);

uint16_t AllocAudioCacheId();  // held once; kAudioCacheNoId when none is free
void AddAudioCacheIdRef(uint16_t id);
// The last holder of an entry whose source changed (or that has none) deletes its files.
void ReleaseAudioCacheId(uint16_t id);
uint16_t GetAudioCacheUseCount(uint16_t id);
void DeleteAudioCacheFiles(uint16_t id);

// The entry decoded from exactly this source (time in UTC seconds), or
// kAudioCacheNoId; a hit stamps its last use and wakes analysers that still
// have work on it.
uint16_t FindAudioCacheId(const char16_t* path, int64_t modificationTime, int64_t size, int32_t streamIndex);
uint16_t GetAudioCacheId(const char16_t* path, int32_t streamIndex);
// The entry of a source file, decoding the stream into a new one when there
// is none (stream index 0); kAudioCacheNoId on failure.
uint16_t GetOrCreateAudioCacheId(LProgressSink* progress, const char16_t* path, const LAudioSourceRef& source);

void CleanAudioCache(LAudioCacheCleanPolicy policy);

// Change notices go to the registered listeners (the windows); a listener
// that answers false is gone and is dropped.
using LAudioCacheListener = bool (*)(void* context, uint16_t id, int32_t mask);
void RegisterAudioCacheListener(LAudioCacheListener listener, void* context);
void NotifyAudioCacheChange(uint16_t id, int32_t mask);
// Sets the work events of the analysers whose wake mask meets the mask; the
// analysers register the waker (tests register a double).
using LAudioAnalyserWaker = void (*)(int32_t mask);
void SetAudioAnalyserWaker(LAudioAnalyserWaker waker);
void WakeAudioAnalysers(int32_t mask);

// Which results the id's ".audinfo" holds (analysis flag bits); reloaded
// from the file on request.
int32_t GetAudioAnalysisFlags(uint16_t id);
void SetAudioAnalysisFlags(uint16_t id, int32_t bits);
int32_t ReloadAudioAnalysisFlags(uint16_t id);

int32_t ReadAudioCacheSampleRate(uint16_t id);
uint8_t ReadAudioCacheChannels(uint16_t id);
int64_t GetAudioCacheFrameCount(uint16_t id);

// The in-memory index of sources: the entry files know their source; the
// index only says where to look first.
void NoteAudioCacheSource(uint16_t id, const char16_t* path, int32_t streamIndex);

// Seconds since 1970, UTC; tests may replace the clock (null restores it).
int64_t AudioCacheNow();
void SetAudioCacheClockForTesting(int64_t (*clock)());
// Free bytes on the cache's volume; tests inject a figure (null restores).
// False when it cannot be read (treated as unlimited).
bool GetAudioCacheFreeSpace(uint64_t* bytes);
void SetAudioCacheFreeSpaceForTesting(bool (*freeSpace)(uint64_t* bytes));
