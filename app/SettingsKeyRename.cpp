// The settings key record and the rename of a stored item's own key.
#include "app/Settings.h"

#include "app/TextCompare.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"

namespace {

struct LCopyJob {
  LKeyRoot root;
  LStringA from;
  LStringA to;
  bool ok = true;
};

bool CopyKeyTree(LKeyRoot root, const char* from, const char* to);

void CopyValue(void* context, const char* name, int type, const char* text, size_t, uint32_t number) {
  LCopyJob* job = static_cast<LCopyJob*>(context);
  LKeyStoreResult rc = type == kKeyValueNumber ? KeyStoreWriteNumber(job->root, job->to.c_str(), name, number)
                                               : KeyStoreWriteText(job->root, job->to.c_str(), name, text);
  if (rc != kKeyStoreOk) job->ok = false;
}

void CopySubkey(void* context, const char* name) {
  LCopyJob* job = static_cast<LCopyJob*>(context);
  LStringA from(job->from), to(job->to);
  from.Append("\\");
  from.Append(name);
  to.Append("\\");
  to.Append(name);
  if (!from.data || !to.data || !CopyKeyTree(job->root, from.c_str(), to.c_str())) job->ok = false;
}

// Copies every value and subkey of from into to (which exists).
bool CopyKeyTree(LKeyRoot root, const char* from, const char* to) {
  LCopyJob job{root, LStringA(from), LStringA(to)};
  if (KeyStoreCreateKey(root, to) != kKeyStoreOk) return false;
  if (KeyStoreListValues(root, from, CopyValue, &job) != kKeyStoreOk) return false;
  if (KeyStoreListSubkeys(root, from, CopySubkey, &job) != kKeyStoreOk) return false;
  return job.ok;
}

// True when path names the key base or a key below it.
bool IsSameOrBelow(const char16_t* path, const char16_t* base) {
  uint64_t n = StrLenW(base);
  for (uint64_t i = 0; i < n; ++i) {
    if (LowerAsciiW(path[i]) != LowerAsciiW(base[i])) return false;
  }
  return path[n] == 0 || path[n] == u'\\';
}

}  // namespace

LSettingsKey* InitSettingsKey(LSettingsKey* target, const char16_t* section) {
  target->root = kKeyRootLocalMachine;
  CopyMaxPathW(target->section, section);
  GetSettingsKeyPath(section, target->path);
  return target;
}

void RenameSettingsKey(LSettingsKey* key, const char16_t* newName) {
  if (!newName || EqualsNoCaseW(newName, key->section)) return;

  // The parent: the path up to its last separator ('/' at the very start
  // stands for itself).
  char16_t parent[260];
  int64_t last = -1;
  for (int64_t i = 0; key->path[i]; ++i) {
    if (key->path[i] == u'\\' || key->path[i] == u'/') last = i;
  }
  int64_t keep = last == 0 && key->path[0] == u'/' ? 1 : (last < 0 ? 0 : last);
  for (int64_t i = 0; i < keep; ++i) parent[i] = key->path[i];
  parent[keep] = 0;

  char16_t newPath[260];
  LFixedStringW target(newPath, 260);
  FormatString(&target, u"%s\\%s", FormatArgs(parent, newName).data());
  target.Terminate();
  // A new name that lands inside the old key would be deleted with it.
  if (key->path[0] && IsSameOrBelow(newPath, key->path)) return;

  LUtf8Buf from(key->path), to(newPath);
  if (KeyStoreCreateKey(key->root, to.text) != kKeyStoreOk) return;
  if (!CopyKeyTree(key->root, from.text, to.text)) return;
  if (key->path[0]) (void)KeyStoreDeleteKey(key->root, from.text);
  CopyMaxPathW(key->section, newName);
  CopyMaxPathW(key->path, newPath);
}
