// Run-time bound libraries: loading a shared library by its absolute path
// and looking up its symbols, the stand-in for LoadLibrary and
// GetProcAddress. Libraries loaded here are never unloaded.
#pragma once

// Loads the library at path, which must be absolute (a bare or relative name
// would make the loader search folders); null when it is not absolute or
// does not load. Loading the same path again gives the same handle.
void* PlatformLoadLibrary(const char* absolutePath);
// The symbol's address in that library alone; null when it has none.
void* PlatformGetSymbol(void* library, const char* name);
