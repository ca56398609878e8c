/*
 * Maps named POSIX shared memory for processes of the same user. Create and open share one
 * routine, which builds the object name, opens it, checks owner, mode and size, and then maps it.
 * The caller keeps only the view, and must unmap it with the same size.
 */
#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/FileError.h"
#include "platform/RuntimeFolder.h"

namespace {

// "/roduvido-<uid>-<encoded name>": one component, as shm_open wants.
bool ObjectName(const char16_t* name, char* out, size_t n) {
  char encoded[200];
  if (!PlatformEncodeObjectName(name, encoded, sizeof encoded)) return false;
  int w = std::snprintf(out, n, "/roduvido-%lu-%s", static_cast<unsigned long>(geteuid()), encoded);
  return w > 0 && static_cast<size_t>(w) < n;
}

// Create and open differ only when the object is missing or too small: for 8192 bytes of a
// 4096-byte object, create grows it and open fails. A larger object is never shrunk.
void* Map(const char16_t* name, uint64_t size, bool create, uint32_t* error) {
  uint32_t ignored;
  if (!error) error = &ignored;
  char object[256];
  // The upper bound is there because ftruncate takes a signed off_t.
  if (size == 0 || size > static_cast<uint64_t>(INT64_MAX) || !ObjectName(name, object, sizeof object)) {
    *error = kFileErrorInvalidParameter;
    return nullptr;
  }
  // There is no O_EXCL, so create also accepts an existing object, whose owner and mode are then
  // unknown until fstat.
  int fd = shm_open(object, O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0) {
    *error = FileErrorFromErrno(errno);
    return nullptr;
  }
  struct stat st;
  void* view = nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    // Another user's object under a name of ours: never share with it.
    *error = kFileErrorAccessDenied;
  } else if (static_cast<uint64_t>(st.st_size) < size && !(create && ftruncate(fd, static_cast<off_t>(size)) == 0)) {
    *error = create ? FileErrorFromErrno(errno) : kFileErrorInvalidParameter;
  } else {
    view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
      view = nullptr;
      *error = FileErrorFromErrno(errno);
    } else {
      *error = kFileErrorNone;
    }
  }
  // The mapping outlives the descriptor, so it is closed on success and failure alike.
  close(fd);
  return view;
}

}  // namespace

void* PlatformCreateSharedMemory(const char16_t* name, uint64_t size, uint32_t* error) {
  return Map(name, size, true, error);
}

void* PlatformOpenSharedMemory(const char16_t* name, uint64_t size, uint32_t* error) {
  return Map(name, size, false, error);
}

void PlatformUnmapSharedMemory(void* view, uint64_t size) {
  if (view && size) munmap(view, size);
}

bool PlatformDeleteSharedMemory(const char16_t* name) {
  char object[256];
  return ObjectName(name, object, sizeof object) && shm_unlink(object) == 0;
}
