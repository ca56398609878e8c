// Modules bound by name (LoadLibrary and GetProcAddress) over in-process
// tables: "comctl32.dll" (DllGetVersion answers 6.10) and "shell32.dll" are
// there; "UxTheme.dll", "dwmapi.dll" and "oleacc.dll" are absent, so code
// that binds them takes its paths for a system without them. Tests
// register fakes. Names match without regard to ASCII case.
#pragma once

#include <cstdint>

// 0 is "not loaded".
using PlatformModule = uint64_t;

struct LModuleEntry {
  const char* name = nullptr;
  void* address = nullptr;
};

// DllGetVersion's record.
struct LDllVersionInfo {
  uint32_t size = sizeof(LDllVersionInfo);
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platform = 0;
};
using PlatformDllGetVersionProc = int32_t (*)(LDllVersionInfo* info);

// Each load of a present module gives the same handle; 0 for an absent one.
PlatformModule PlatformLoadModule(const char* name);
// Null for an export the module lacks, or a stale handle.
void* PlatformGetModuleProc(PlatformModule module, const char* name);
bool PlatformFreeModule(PlatformModule module);

// Registers a module with its entry points (entries must outlive the
// registration), replacing one of the same name; an unregistered name
// returns to its built-in answer.
void PlatformRegisterModule(const char* name, const LModuleEntry* entries, int32_t count);
void PlatformUnregisterModule(const char* name);
