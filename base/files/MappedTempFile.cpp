/*
 * Backs a block of shared memory with a file in the temporary folder. MakeSharedMemoryTempFileName
 * proposes a free name, Create claims it by exclusive creation and maps the file, and Close undoes
 * both. Create begins with Close, which clears deleteOnClose, so that flag has to be set after
 * Create. If mapping fails, handle and path stay set until the next Close.
 */
#include "base/files/MappedTempFile.h"

#include <atomic>

#include "base/files/FileFacts.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/files/TempFiles.h"
#include "platform/FileSystem.h"
#include "platform/MappedFile.h"
#include "platform/ProcessId.h"
#include "platform/Thread.h"

namespace {

std::atomic<int32_t> sharedMemoryNameCounter{0};

}  // namespace

bool MakeSharedMemoryTempFileName(char16_t* out, uint64_t room) {
  if (room == 0) return false;
  out[0] = 0;
  char16_t temp[kMaxPath];
  if (!GetTempFolder(temp)) return false;
  uint64_t n = StrLenW(temp);
  const char16_t* separator = n > 0 && IsPathSeparator(temp[n - 1]) ? u"" : u"/";
  LStringW pattern;
  AppendFormatW(&pattern, u"%s%sshmf%I64d-%I64d-%%d.bin.tmp",
                     FormatArgs(static_cast<const char16_t*>(temp), separator,
                                static_cast<int64_t>(PlatformCurrentProcessId()),
                                static_cast<int64_t>(PlatformCurrentThreadId()))
                         .data());
  for (;;) {
    LStringW name;
    // Each pass takes a new number, so a name found taken is not tried again.
    AppendFormatW(&name, pattern.c_str(), FormatArgs(sharedMemoryNameCounter.fetch_add(1)).data());
    // The length must stay below room to leave space for the NUL: with room 256, 255 characters
    // fit and 256 are refused.
    if (!name.data || name.length >= room || name.length > kMaxPathLength) return false;  // never cut
    if (FileExists(name.c_str())) continue;
    for (uint64_t i = 0; i <= name.length; ++i) out[i] = name.data[i];
    return true;
  }
}

bool LMappedTempFile::Create(uint64_t bytes) {
  Close();
  // The name is claimed by creating the file exclusively; a name taken in
  // between moves on to the next one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!MakeSharedMemoryTempFileName(path, 256)) break;
    file = PlatformCreateFile(path, kFileAccessRead | kFileAccessWrite, kFileShareRead | kFileShareWrite,
                              kFileCreateNew, kFileOpenNoFollow | kFileOpenPrivate);
    if (file != kInvalidFileHandle) break;
    // Only a taken name is worth another try; other errors would most likely meet the next name
    // too.
    if (GetLastFileError() != kFileErrorAlreadyExists) break;
  }
  if (file == kInvalidFileHandle) {
    path[0] = 0;
    return false;
  }
  view = PlatformMapFile(file, bytes);
  if (!view) return false;
  size = bytes;
  return true;
}

void LMappedTempFile::Close() {
  // Unmapping needs size and deleting needs path, so the fields are reset last. That also makes a
  // second Close do nothing.
  if (view) PlatformUnmapFile(view, size);
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
  if (deleteOnClose && path[0] && FileExists(path)) PlatformDeleteFile(path);
  file = kInvalidFileHandle;
  view = nullptr;
  size = 0;
  path[0] = 0;
  deleteOnClose = false;
}
