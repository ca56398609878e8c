/*
 * Backs a block of shared memory with a mapped temporary file. Create first closes whatever an
 * earlier call set up, then makes a folder, a file inside it and the mapping. The names stay in
 * folder and path, so Close can undo just the steps that succeeded. A failed mapping goes through
 * the same Close.
 */
#include "export/encoders/SharedPictureMemory.h"

#include <atomic>

#include "base/text/Format.h"
#include "base/files/TempFiles.h"
#include "platform/FileSystem.h"
#include "platform/MappedFile.h"
#include "platform/ProcessId.h"
#include "platform/Thread.h"

namespace {

// Shared by all objects and threads of the process; each folder attempt draws a new number from
// it.
std::atomic<int32_t> g_memoryCounter{0};
constexpr uint64_t kMostSharedBytes = 4294967294ull;

// The loop runs to length inclusive to take the terminator along, so the longest name that fits
// has kMaxPath - 1 characters.
bool CopyName(const LStringW& name, char16_t* out) {
  if (!name.data || name.length >= static_cast<uint64_t>(kMaxPath)) return false;
  for (uint64_t i = 0; i <= name.length; ++i) out[i] = name.data[i];
  return true;
}

}  // namespace

bool LSharedPictureMemory::Create(uint64_t bytes) {
  Close();
  if (bytes == 0 || bytes > kMostSharedBytes) return false;
  char16_t temp[kMaxPath];
  if (!GetTempFolder(temp)) return false;
  int64_t process = PlatformCurrentProcessId();
  int64_t thread = PlatformCurrentThreadId();
  // A new private folder each time: an existing name (even a planted one)
  // is never entered, the next number is tried.
  for (int attempt = 0; attempt < 100 && !folder[0]; ++attempt) {
    LStringW name;
    AppendFormatW(&name, u"%senc%I64d-%I64d-%d",
                  FormatArgs(static_cast<const char16_t*>(temp), process, thread, g_memoryCounter.fetch_add(1)).data());
    if (!CopyName(name, folder)) return false;
    if (!PlatformCreateFolder(folder, true)) {
      // Only a taken name is worth another number. Clearing folder keeps the loop going and keeps
      // Close from removing a folder this object did not make.
      bool taken = GetLastFileError() == kFileErrorAlreadyExists;
      folder[0] = 0;
      if (!taken) return false;
    }
  }
  if (!folder[0]) return false;
  LStringW name;
  AppendFormatW(&name, u"%s/shmf%I64d-%I64d-0.bin.tmp",
                FormatArgs(static_cast<const char16_t*>(folder), process, thread).data());
  if (CopyName(name, path))
    file_ = PlatformCreateFile(path, kFileAccessRead | kFileAccessWrite, kFileShareRead | kFileShareWrite,
                               kFileCreateNew, kFileOpenNoFollow | kFileOpenPrivate);
  if (file_ != kInvalidFileHandle) view = static_cast<uint8_t*>(PlatformMapFile(file_, bytes));
  if (!view) {
    Close();
    return false;
  }
  size = bytes;
  return true;
}

void LSharedPictureMemory::Close() {
  // The order matters: unmapping needs size before it is zeroed, and the folder can only go once
  // the file in it is deleted.
  if (view) PlatformUnmapFile(view, size);
  view = nullptr;
  size = 0;
  if (file_ != kInvalidFileHandle) {
    PlatformCloseFile(file_);
    PlatformDeleteFile(path);
  }
  file_ = kInvalidFileHandle;
  path[0] = 0;
  if (folder[0]) PlatformRemoveFolder(folder);
  folder[0] = 0;
}
