/*
 * Makes names, files and folders for temporary use and clears out old ones. Names are formatted
 * from ids or a given name plus a number, then joined to a folder; a name that does not fit is
 * refused. MakeTempFolder, MakeTempFileName and IsFolderWritable claim a name by creating it
 * exclusively. MakeUniqueFileName and MakeNumberedFileName only test that it is free, so their
 * callers must still create the file and cope with a name taken meanwhile.
 */
#include "base/files/TempFiles.h"

#include <atomic>

#include "base/files/DirectoryTree.h"
#include "base/files/FileFacts.h"
#include "base/files/FileRetry.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "platform/FileSystem.h"
#include "platform/KnownFolders.h"
#include "platform/ProcessId.h"
#include "platform/Thread.h"

namespace {

constexpr uint32_t kProbeTimeoutMs = 5000;
constexpr int64_t kOldTempFileAgeSeconds = 2592000;  // 30 days

// Shared by all threads: each fetch_add hands out a different number, so threads do not compete
// for the same one.
std::atomic<uint32_t> uniqueNameCounter{0};

// Formats into a growing string, then copies into an array of 260: a name
// that does not fit is refused rather than cut.
bool FormatPath(char16_t* out, const char16_t* format, const LFormatArg* args) {
  LStringW text;
  AppendFormatW(&text, format, args);
  if (text.length > kMaxPathLength || !text.data) {
    out[0] = 0;
    return false;
  }
  for (uint64_t i = 0; i < text.length; ++i) out[i] = text.data[i];
  out[text.length] = 0;
  return true;
}

}  // namespace

bool GetTempFolder(char16_t* out) { return PlatformGetTempFolder(out, kMaxPath); }

bool MakeTempFolder(char16_t* out) {
  char16_t temp[kMaxPath];
  if (!GetTempFolder(temp)) return false;
  const uint32_t thread = PlatformCurrentThreadId();
  for (int32_t n = 1; n < 1000000; ++n) {
    char16_t name[kMaxPath];
    if (!FormatPath(name, u"Roduvido-%lu-%d", FormatArgs(thread, n).data()) || !CombinePath(out, temp, name))
      return false;
    // Created directly: an existing name fails the creation, no test first.
    if (PlatformCreateFolder(out, true)) return true;
    // Only a taken name leads to the next number; another error, such as a missing folder, would
    // repeat for each of them.
    if (GetLastFileError() != kFileErrorAlreadyExists) break;
  }
  out[0] = 0;
  return false;
}

bool MakeUniqueFileName(const char16_t* folder, char16_t* out, const char16_t* extension) {
  char16_t pattern[kMaxPath];
  // "%%d" comes out of this first formatting as "%d", so process 1200 and thread 77 give the
  // pattern "1200-77-%d", and the loop fills in only the counter.
  if (!FormatPath(pattern, u"%u-%lu-%%d",
                  FormatArgs(PlatformCurrentProcessId(), PlatformCurrentThreadId()).data()))
    return false;
  for (;;) {
    char16_t name[kMaxPath];
    int32_t counter = static_cast<int32_t>(uniqueNameCounter.fetch_add(1));
    if (!FormatPath(name, pattern, FormatArgs(counter).data()) || !CombinePath(out, folder, name, extension))
      return false;
    if (!FileExists(out)) return true;
  }
}

bool MakeTempFileName(char16_t* out) {
  char16_t temp[kMaxPath];
  if (!GetTempFolder(temp)) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!MakeUniqueFileName(temp, out, u".tmp")) return false;
    LFileHandle file = PlatformCreateFile(out, kFileAccessRead | kFileAccessWrite, kFileShareRead | kFileShareWrite,
                                          kFileCreateNew, kFileOpenNoFollow | kFileOpenPrivate);
    if (file != kInvalidFileHandle) {
      // Only the handle goes: the empty file stays on disk to hold the name, and the caller has to
      // delete it in the end.
      PlatformCloseFile(file);
      return true;
    }
    if (GetLastFileError() != kFileErrorAlreadyExists) break;
  }
  out[0] = 0;
  return false;
}

// With "clip.mp4" taken, the tries are "clip_0.mp4", "clip_1.mp4" and so on. folder and name are
// read again on each pass after out has been written, so neither may be the out array.
bool MakeNumberedFileName(char16_t* out, const char16_t* folder, const char16_t* name,
                          const char16_t* extension) {
  if (!CombinePath(out, folder, name, extension)) return false;
  for (uint32_t n = 0; FileExists(out); ++n) {
    char16_t numbered[kMaxPath];
    if (!FormatPath(numbered, u"%s_%u", FormatArgs(name, n).data()) ||
        !CombinePath(out, folder, numbered, extension))
      return false;
    // Ends the search before ++n wraps to 0 and the same names come round again.
    if (n == UINT32_MAX) return false;
  }
  return true;
}

// Answers by really creating a file, which takes permissions and read-only media into account
// without examining them. Thread id 500 probes "1f4__wt" first, then "1f4__wt1".
bool IsFolderWritable(const char16_t* folder) {
  char16_t probe[kMaxPath];
  const uint32_t thread = PlatformCurrentThreadId();
  // Created exclusively and never through a link, so a planted name cannot
  // make the probe empty somebody's file; a taken name moves to the next.
  for (int32_t n = 0; n < 100; ++n) {
    char16_t name[kMaxPath];
    bool formatted = n == 0 ? FormatPath(name, u"%Ix__wt", FormatArgs(static_cast<uint64_t>(thread)).data())
                            : FormatPath(name, u"%Ix__wt%d", FormatArgs(static_cast<uint64_t>(thread), n).data());
    if (!formatted || !CombinePath(probe, folder, name)) return false;
    LFileHandle file = kInvalidFileHandle;
    // The timeout applies to each name tried, not to the whole probe.
    bool created = RunWithFileRetries(kProbeTimeoutMs, [&] {
      file = PlatformCreateFile(probe, kFileAccessRead | kFileAccessWrite, kFileShareNone, kFileCreateNew,
                                kFileOpenNoFollow | kFileOpenPrivate);
      return file != kInvalidFileHandle;
    });
    if (created) {
      PlatformCloseFile(file);
      // The answer rests on the creation alone, so a failed removal does not change it.
      PlatformDeleteFile(probe);
      return true;
    }
    if (GetLastFileError() != kFileErrorAlreadyExists) return false;
  }
  return false;
}

void DeleteOldTempFiles(LProgressSink* sink) {
  char16_t temp[kMaxPath];
  if (!GetTempFolder(temp)) return;
  // The call needs a place for its result, but the value is dropped: the cleanup is best effort
  // and the caller learns nothing of a failure.
  int32_t result = 0;
  DeleteOldFilesInTree(&result, sink, temp, kOldTempFileAgeSeconds);
}
