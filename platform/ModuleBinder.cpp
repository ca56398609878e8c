/*
 * Answers module loads and export lookups from tables in memory. One process-wide binder, filled
 * with the built-in modules on first use, keeps a slot per module name under a single lock. A
 * handle combines a slot's position with its generation, and both are checked when it is used, so
 * a handle from before a replacement or removal no longer matches. Slots are marked not live
 * rather than erased, which keeps the positions in other handles valid.
 */
#include "platform/ModuleBinder.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/controls/TaskDialog.h"

namespace {

int32_t FillVersion(LDllVersionInfo* info, uint32_t major, uint32_t minor) {
  // A record smaller than this one is refused before anything is written to it; a larger size
  // passes, and the same fields are filled.
  if (!info || info->size < sizeof(LDllVersionInfo)) return -1;
  info->major = major;
  info->minor = minor;
  info->build = 19041;
  info->platform = 2;  // Windows NT
  return 0;
}

int32_t CommonControlsVersion(LDllVersionInfo* info) { return FillVersion(info, 6, 10); }
int32_t ShellVersion(LDllVersionInfo* info) { return FillVersion(info, 6, 0); }

const LModuleEntry kCommonControls[] = {
    {"DllGetVersion", reinterpret_cast<void*>(&CommonControlsVersion)},
    {"TaskDialogIndirect", reinterpret_cast<void*>(&PlatformTaskDialogIndirect)},
};
const LModuleEntry kShell[] = {{"DllGetVersion", reinterpret_cast<void*>(&ShellVersion)}};

struct LModule {
  std::string name;
  const LModuleEntry* entries = nullptr;
  int32_t count = 0;
  uint32_t generation = 0;
  bool live = false;
};

struct LBinder {
  std::mutex lock;
  std::vector<LModule> modules;  // a module's handle: index + 1 and its generation
};

// Folds ASCII capitals only. The end of b is noticed before the index moves on, so b is not read
// past its null; for "ab" against "abc" the loop passes and the last test refuses.
bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (!y) return false;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return b[i] == 0;
}

// Takes over the slot of that name even when it is not live, so a name has one slot. The entries
// are kept by pointer, not copied.
void RegisterLocked(LBinder& binder, const char* name, const LModuleEntry* entries, int32_t count) {
  for (LModule& m : binder.modules) {
    if (SameName(m.name, name)) {
      m.entries = entries;
      m.count = count;
      m.generation++;
      m.live = true;
      return;
    }
  }
  binder.modules.push_back({name, entries, count, 1, true});
}

void RegisterBuiltInsLocked(LBinder& binder, const char* only) {
  if (!only || SameName("comctl32.dll", only)) RegisterLocked(binder, "comctl32.dll", kCommonControls, 2);
  if (!only || SameName("shell32.dll", only)) RegisterLocked(binder, "shell32.dll", kShell, 1);
}

// The binder is never deleted, so it stays usable while static objects are destroyed at exit. The
// static's initialization runs once even with several threads, so the built-ins are registered
// without the lock.
LBinder& Binder() {
  static LBinder* binder = [] {
    auto* b = new LBinder;
    RegisterBuiltInsLocked(*b, nullptr);
    return b;
  }();
  return *binder;
}

// Handle 0x200000001 means slot 1 at generation 2. Positions count from 1, so handle 0 finds
// nothing.
LModule* FindLocked(LBinder& binder, PlatformModule module) {
  uint64_t index = module & 0xFFFFFFFF;
  if (index == 0 || index > binder.modules.size()) return nullptr;
  LModule& m = binder.modules[index - 1];
  return m.live && m.generation == (module >> 32) ? &m : nullptr;
}

}  // namespace

PlatformModule PlatformLoadModule(const char* name) {
  if (!name) return 0;
  LBinder& binder = Binder();
  std::lock_guard<std::mutex> hold(binder.lock);
  for (size_t i = 0; i < binder.modules.size(); ++i) {
    const LModule& m = binder.modules[i];
    if (m.live && SameName(m.name, name)) return (static_cast<uint64_t>(m.generation) << 32) | (i + 1);
  }
  return 0;
}

void* PlatformGetModuleProc(PlatformModule module, const char* name) {
  if (!name) return nullptr;
  LBinder& binder = Binder();
  std::lock_guard<std::mutex> hold(binder.lock);
  LModule* m = FindLocked(binder, module);
  if (!m) return nullptr;
  for (int32_t i = 0; i < m->count; ++i) {
    // Export names must match exactly, case included, unlike module names.
    if (m->entries[i].name && std::string(m->entries[i].name) == name) return m->entries[i].address;
  }
  return nullptr;
}

bool PlatformFreeModule(PlatformModule module) {
  LBinder& binder = Binder();
  std::lock_guard<std::mutex> hold(binder.lock);
  // Modules stay bound for the process, as the loader's did for ours.
  return FindLocked(binder, module) != nullptr;
}

void PlatformRegisterModule(const char* name, const LModuleEntry* entries, int32_t count) {
  if (!name || !name[0] || count < 0) return;
  LBinder& binder = Binder();
  std::lock_guard<std::mutex> hold(binder.lock);
  RegisterLocked(binder, name, entries, count);
}

void PlatformUnregisterModule(const char* name) {
  if (!name) return;
  LBinder& binder = Binder();
  std::lock_guard<std::mutex> hold(binder.lock);
  for (LModule& m : binder.modules) {
    if (SameName(m.name, name) && m.live) {
      m.live = false;
      // With a built-in at generation 1, a fake registered over it makes 2, its removal 3 and the
      // returning built-in 4, so handles from the earlier stages are all stale.
      m.generation++;
    }
  }
  RegisterBuiltInsLocked(binder, name);
}
