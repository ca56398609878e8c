/*
 * Maps the start of an open file as shared read-write memory, extending a short file first, and
 * unmaps it again.
 */
#include "platform/MappedFile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

void* PlatformMapFile(LFileHandle file, uint64_t size) {
  if (size == 0 || size > static_cast<uint64_t>(INT64_MAX)) {
    SetLastFileError(kFileErrorInvalidParameter);
    return nullptr;
  }
  struct stat st;
  if (fstat(file, &st) != 0) {
    SetLastFileError(FileErrorFromErrno(errno));
    return nullptr;
  }
  // Touching a mapped page past the end of the file raises SIGBUS, so the file must cover the
  // whole view first.
  if (static_cast<uint64_t>(st.st_size) < size && ftruncate(file, static_cast<off_t>(size)) != 0) {
    SetLastFileError(FileErrorFromErrno(errno));
    return nullptr;
  }
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (view == MAP_FAILED) {
    SetLastFileError(FileErrorFromErrno(errno));
    return nullptr;
  }
  return view;
}

bool PlatformUnmapFile(void* view, uint64_t size) {
  if (!view) return false;
  return munmap(view, size) == 0;
}
