#include "platform/FileManager.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <pthread.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/NativePath.h"

extern char** environ;

namespace {

void* Reap(void* argument) {
  pid_t child = static_cast<pid_t>(reinterpret_cast<intptr_t>(argument));
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return nullptr;
}

}  // namespace

bool PlatformShowInFileManager(const char16_t* path) {
  LNativePath native(path);
  if (!native.ok()) return false;
  char folder[kNativePathMax];
  std::strcpy(folder, native.c_str());
  struct stat st;
  if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
    char* slash = std::strrchr(folder, '/');
    if (!slash) std::strcpy(folder, ".");
    else if (slash == folder) folder[1] = 0;
    else *slash = 0;
  }
  char program[] = "xdg-open";
  char* argv[] = {program, folder, nullptr};
  pid_t child;
  if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped in the background so no zombie is left; nobody waits for the result.
  pthread_t reaper;
  if (pthread_create(&reaper, nullptr, Reap, reinterpret_cast<void*>(static_cast<intptr_t>(child))) == 0)
    pthread_detach(reaper);
  return true;
}
