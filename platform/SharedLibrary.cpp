#include "platform/SharedLibrary.h"

#include <dlfcn.h>

void* PlatformLoadLibrary(const char* absolutePath) {
  if (!absolutePath || absolutePath[0] != '/') return nullptr;
  // Local binding: the library's symbols do not leak into later look-ups of
  // other libraries.
  return dlopen(absolutePath, RTLD_NOW | RTLD_LOCAL);
}

void* PlatformGetSymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}
