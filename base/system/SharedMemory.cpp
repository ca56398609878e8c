/*
 * Opens a named shared block while holding a mutex whose name is derived from the block's. The
 * mutex covers only the opening, not later use of the view. Open first closes an earlier view, so
 * an object can be reused and is empty after a failure.
 */
#include "base/system/SharedMemory.h"

#include "base/text/Format.h"
#include "base/system/NamedMutex.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "platform/FileError.h"
#include "platform/SharedMemory.h"

bool MakeSharedMemoryMutexName(char16_t* out, const char16_t* name) {
  char16_t inner[kMaxPath];
  LFixedStringW innerText(inner, kMaxPath);
  FormatString(&innerText, u"fmm%s", FormatArgs(name ? name : u"").data());
  innerText.Terminate();
  // The name a\b gives Global\fmma_b: replacing comes before the prefix is added, so the prefix
  // keeps its backslash.
  for (uint64_t i = 0; i < innerText.length; ++i) {
    if (inner[i] == u'\\') inner[i] = u'_';
  }
  LFixedStringW target(out, kMaxPath);
  FormatString(&target, u"Global\\%s", FormatArgs(static_cast<const char16_t*>(inner)).data());
  target.Terminate();
  // A cut name would serialise with the wrong block.
  return innerText.length == 3 + StrLenW(name ? name : u"") && target.length == 7 + innerText.length;
}

uint32_t LSharedMemory::Open(const char16_t* name, uint64_t bytes) {
  Close();
  char16_t mutexName[kMaxPath];
  if (!MakeSharedMemoryMutexName(mutexName, name)) return kFileErrorInvalidName;
  LNamedMutex mutex(mutexName);
  if (!mutex.Acquire(kWaitInfinite)) return kFileErrorAccessDenied;
  uint32_t error = 0;
  view = PlatformOpenSharedMemory(name, bytes, &error);
  mutex.Release();
  // The fallback keeps a failure without an error number from returning 0, which means success.
  if (!view) return error ? error : kFileErrorIo;
  size = bytes;
  return 0;
}

void LSharedMemory::Close() {
  PlatformUnmapSharedMemory(view, size);
  view = nullptr;
  size = 0;
}
