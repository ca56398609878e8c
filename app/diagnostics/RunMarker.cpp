/*
 * Detects a lost run by means of a file that CheckPreviousRun creates at the start and
 * RemoveRunMarker deletes at a clean end. While the run lasts, its handle stays open in g_marker;
 * a marker that can be opened at the next start is therefore nobody's, and its stored times are
 * compared with the current clocks. MakeRunMarkerPath also fills g_crashPaths, so it must have run
 * before RemoveRunMarkerAtCrash has anything to remove. The time sources go through g_clock, which
 * lets a test replace them one by one.
 */
#include "app/diagnostics/RunMarker.h"

#include <atomic>
#include <cstring>
#include <ctime>

#include "app/diagnostics/DumpFiles.h"
#include "app/diagnostics/ProblemReport.h"
#include "app/diagnostics/ReportServices.h"
#include "base/bytes/ByteOrder.h"
#include "base/files/Paths.h"
#include "base/text/Strings.h"
#include "base/files/TempFiles.h"
#include "platform/CrashSignals.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/SystemInfo.h"
#include "platform/Thread.h"

namespace {

// time (8), milliseconds since boot (8), boot id (36).
constexpr uint32_t kMarkerTimesBytes = 16;
constexpr uint32_t kBootIdBytes = 36;
constexpr uint32_t kMarkerBytes = kMarkerTimesBytes + kBootIdBytes;
// The stored and the current time are whole seconds, so their difference can be off by almost 1000
// ms either way even for a genuine match; the tolerance has to stay above that.
constexpr int64_t kTickToleranceMs = 2000;
constexpr uint32_t kPauseBetweenQuestionsMs = 600;

const char16_t kAbnormalCaption[] = u"Abnormal Termination Detected";
const char16_t kAskReportText[] =
    u"Oops! Roduvido had an abnormal termination. Help us fix this problem by clicking 'Report Bug' below and "
    u"entering a bug report for our developers.\r\n\r\nWe appreciate your help!";
const char16_t kAskCrashedText[] =
    u"Did Roduvido hang or crash when last run?\r\n\r\nClick 'It Crashed' if Roduvido failed. Click 'Something "
    u"Else' if it was because of something else (a hard logoff for example) or if you did not notice anything "
    u"wrong or don't remember.";

// Invalid whenever this run owns no marker: before the check, after finding an existing marker, or
// when none could be created.
LFileHandle g_marker = kInvalidFileHandle;
// What the crash handler unlinks: the marker and the two pre-named dumps.
char g_crashPaths[3][kNativePathMax];
std::atomic<const LRunMarkerClock*> g_clock{nullptr};

int64_t NowSeconds() {
  const LRunMarkerClock* clock = g_clock.load();
  return clock && clock->secondsSince1970 ? clock->secondsSince1970() : static_cast<int64_t>(std::time(nullptr));
}

uint64_t SinceBootMs() {
  const LRunMarkerClock* clock = g_clock.load();
  return clock && clock->millisecondsSinceBoot ? clock->millisecondsSinceBoot() : PlatformMillisecondsSinceBoot();
}

bool BootId(char* out) {
  const LRunMarkerClock* clock = g_clock.load();
  return clock && clock->bootId ? clock->bootId(out) : PlatformReadBootId(out);
}

// Converts the path ahead of time so that the crash handler has no such work to do. An empty
// string stands for a slot without a path, and it also replaces whatever a failed conversion left
// behind.
void PrepareCrashPath(int slot, const char16_t* path) {
  if (!path || !WideToNative(path, g_crashPaths[slot], kNativePathMax)) g_crashPaths[slot][0] = 0;
}

void DeleteDump(const char16_t* name) {
  char16_t path[kMaxPath];
  if (GetDumpFilePath(name, path)) PlatformDeleteFile(path);
}

// The stored run comes from this boot and its clocks agree with ours: it
// was still running on this machine when it ended.
bool SameBootRun(const uint8_t* stored, uint32_t storedBytes, int64_t now, uint64_t sinceBoot) {
  // Example: stored time 1000 s and tick 50000 ms, now 1600 s, gives an expected tick of 600 *
  // 1000 + 50000 = 650000. A current tick of 651500 agrees; one of 30000, after a restart, does
  // not. Setting the wall clock by more than the tolerance between the runs also makes them
  // disagree, and then no question is asked.
  int64_t storedTime = static_cast<int64_t>(LoadLE64(stored));
  int64_t storedTick = static_cast<int64_t>(LoadLE64(stored + 8));
  int64_t expected = (now - storedTime) * 1000 + storedTick;
  int64_t current = static_cast<int64_t>(sinceBoot);
  if (!(current > expected - kTickToleranceMs && current < expected + kTickToleranceMs)) return false;
  if (storedBytes < kMarkerBytes) return true;  // an older marker without a boot id
  char bootId[37];
  // If the boot id cannot be read now, the marker counts as coming from another boot.
  return BootId(bootId) && std::memcmp(bootId, stored + kMarkerTimesBytes, kBootIdBytes) == 0;
}

}  // namespace

// Each call refreshes all three crash slots, even when the marker path cannot be made, so no path
// from an earlier call stays in them. The caller's array is then an empty string.
bool MakeRunMarkerPath(char16_t* out) {
  char16_t folder[kMaxPath];
  char16_t user[128];
  bool made = GetTempFolder(folder) && PlatformGetUserName(user, 128) && CombinePath(out, folder, u"_roduvido_rl_", user);
  if (!made) out[0] = 0;
  PrepareCrashPath(0, made ? out : nullptr);
  char16_t dump[kMaxPath];
  PrepareCrashPath(1, GetDumpFilePath(kInvalidParameterDumpName, dump) ? dump : nullptr);
  PrepareCrashPath(2, GetDumpFilePath(kHangDumpName, dump) ? dump : nullptr);
  return made;
}

void CheckPreviousRun() {
  // Both clocks are read together before any file work, because the comparison relies on the pair
  // describing one moment. The same pair is stored in a new marker.
  int64_t now = NowSeconds();
  uint64_t sinceBoot = SinceBootMs();
  // Releases the handle of an earlier call; held unshared, it would block the open for reading
  // below.
  if (g_marker != kInvalidFileHandle) {
    PlatformCloseFile(g_marker);
    g_marker = kInvalidFileHandle;
  }
  char16_t path[kMaxPath];
  if (!MakeRunMarkerPath(path)) return;

  // Create-new tests for the file and makes it in one step, so two copies starting at once cannot
  // both take the marker for their own.
  LFileHandle created = PlatformCreateFile(path, kFileAccessRead | kFileAccessWrite, kFileShareNone, kFileCreateNew,
                                           kFileOpenPrivate | kFileOpenNoFollow);
  if (created != kInvalidFileHandle) {
    uint8_t bytes[kMarkerBytes] = {};
    StoreLE64(bytes, static_cast<uint64_t>(now));
    StoreLE64(bytes + 8, sinceBoot);
    char bootId[37] = {};
    if (BootId(bootId)) std::memcpy(bytes + kMarkerTimesBytes, bootId, kBootIdBytes);
    uint64_t done = 0;
    PlatformWriteFile(created, bytes, sizeof bytes, &done);
    g_marker = created;
    return;
  }

  // A marker is there: another copy's (held, so unreadable) or a lost run's.
  LFileHandle old = PlatformCreateFile(path, kFileAccessRead, kFileShareRead, kFileOpenExisting, kFileOpenNoFollow);
  if (old == kInvalidFileHandle) return;
  uint8_t stored[kMarkerBytes] = {};
  uint64_t got = 0;
  // The two times are enough for a verdict, so a file of 16 bytes or more is accepted; SameBootRun
  // is told how many bytes came in.
  bool read = PlatformReadFile(old, stored, sizeof stored, &got) && got >= kMarkerTimesBytes;
  PlatformCloseFile(old);
  // Deleted before the questions, so one lost run is asked about once, even if this run ends while
  // a question is still open.
  PlatformDeleteFile(path);
  if (!read || !SameBootRun(stored, static_cast<uint32_t>(got), now, sinceBoot)) return;

  // Without a registered question box the answer is the second button, so the check ends silently
  // here.
  if (!AskYesNoSystemModal(kAskCrashedText, kAbnormalCaption, u"It Crashed", u"Something Else")) return;
  PlatformSleep(kPauseBetweenQuestionsMs);
  if (AskYesNoSystemModal(kAskReportText, kAbnormalCaption, u"Report Bug", u"No")) {
    SendProblemReport(false, u"AbTerm");
  }
}

// The two dumps are deleted even when the marker path cannot be made.
void RemoveRunMarker() {
  if (g_marker != kInvalidFileHandle) {
    PlatformCloseFile(g_marker);
    g_marker = kInvalidFileHandle;
  }
  char16_t path[kMaxPath];
  if (MakeRunMarkerPath(path)) PlatformDeleteFile(path);
  DeleteDump(kInvalidParameterDumpName);
  DeleteDump(kHangDumpName);
}

// Runs inside a crash, so it builds no paths and uses only the buffers filled earlier. The open
// handle in g_marker is left to the end of the process.
void RemoveRunMarkerAtCrash() {
  for (const char* path : g_crashPaths) PlatformRemoveFileAtCrash(path);
}

// The marker goes first: should the process die while asking or reporting, the next start does not
// ask about the same end again.
void OnPureVirtualCall() {
  RemoveRunMarker();
  if (AskYesNoSystemModal(kAskReportText, kAbnormalCaption, u"Report Bug", u"No")) {
    SendProblemReport(true, u"PureVirtualCall");
  }
}

// Keeps only the pointer, so the clock object must outlive its use; null brings back the system's
// clocks.
void SetRunMarkerClockForTesting(const LRunMarkerClock* clock) { g_clock.store(clock); }

void AbandonRunMarkerForTesting() {
  if (g_marker != kInvalidFileHandle) PlatformCloseFile(g_marker);
  g_marker = kInvalidFileHandle;
}
