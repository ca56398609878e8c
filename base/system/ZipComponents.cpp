/*
 * Installs a named component from a local package whose SHA-256 matches a pinned digest, and
 * returns the component's folder. EnsureZipComponentInstalled checks the name, finds the root and
 * uses an existing folder at once; otherwise it looks up the pin, hashes the package, unpacks into
 * a staging folder and renames that into place. Pins and folder override are shared state under
 * g_lock and have to be set before the first request that depends on them.
 */
#include "base/system/ZipComponents.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "base/digests/Sha256.h"
#include "base/files/ArchiveTool.h"
#include "base/files/DataFolders.h"
#include "base/files/DirectoryTree.h"
#include "base/files/Paths.h"
#include "base/text/Strings.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

namespace {

// Guards the three variables below. It is held only for a lookup or a change, not while a package
// is hashed or unpacked.
std::mutex g_lock;
const LZipComponentPin* g_pins = nullptr;
int32_t g_pinCount = 0;
char16_t g_folder[kMaxPath] = {};

// The result points into the caller's table and is used after the lock is released, so the table
// must outlive the whole installation, not just this lookup.
const char* PinOf(const char16_t* name) {
  std::lock_guard<std::mutex> hold(g_lock);
  for (int32_t i = 0; i < g_pinCount; ++i) {
    if (g_pins[i].name && g_pins[i].sha256 && StrCompareW(g_pins[i].name, name) == 0) return g_pins[i].sha256;
  }
  return nullptr;
}

bool ComponentRoot(char16_t* out) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_folder[0]) {
      // Copies the whole array, so out must hold kMaxPath characters.
      std::memcpy(out, g_folder, sizeof g_folder);
      return true;
    }
  }
  return GetSharedDataSubfolder(u"Components", out);
}

// A plain name: no separators, no "..", not empty, short enough.
bool IsPlainComponentName(const char16_t* name) {
  // The name is joined to the root as a single path element; a separator, a colon or a dot name
  // would make it mean something else.
  uint64_t n = StrLenW(name);
  if (n == 0 || n > 64) return false;
  if (StrCompareW(name, u".") == 0 || StrCompareW(name, u"..") == 0) return false;
  for (uint64_t i = 0; i < n; ++i) {
    if (IsPathSeparator(name[i]) || name[i] < 0x20 || name[i] == u':') return false;
  }
  return true;
}

bool IsFolder(const char16_t* path) {
  LFileInfo info;
  return PlatformGetFileInfo(path, &info) && info.kind == kFileKindFolder;
}

}  // namespace

void SetZipComponentPins(const LZipComponentPin* pins, int32_t count) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_pins = pins;
  g_pinCount = pins ? count : 0;
}

void SetZipComponentFolder(const char16_t* folder) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_folder[0] = 0;
  // A folder too long for the array leaves it empty, which selects the default folder again.
  if (folder && StrLenW(folder) < kMaxPath) std::memcpy(g_folder, folder, (StrLenW(folder) + 1) * sizeof(char16_t));
}

bool Sha256OfFile(const char16_t* path, char* hex) {
  hex[0] = 0;
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead, kFileOpenExisting);
  if (file == kInvalidFileHandle) return false;
  LSha256 hash;
  uint8_t buffer[65536];
  bool ok = true;
  for (;;) {
    uint64_t got = 0;
    if (!PlatformReadFile(file, buffer, sizeof buffer, &got)) {
      ok = false;
      break;
    }
    // A successful read of zero bytes marks the end of the file. A failed read takes the other
    // exit, so the digest of a partly read file is not reported.
    if (got == 0) break;
    hash.Update(buffer, static_cast<size_t>(got));
  }
  PlatformCloseFile(file);
  if (!ok) return false;
  hash.Finish();
  uint8_t digest[32];
  hash.DigestBytes(digest);
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) {
    // The high half of each byte comes first: 0xA7 gives "a7". Pins are compared with strcmp, so
    // the lower-case digits matter.
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 15];
  }
  hex[64] = 0;
  return true;
}

bool EnsureZipComponentInstalled(const char16_t* name, LProgressSink* sink, char16_t* folder) {
  if (!folder) return false;
  folder[0] = 0;
  if (!name || !IsPlainComponentName(name)) return false;
  char16_t root[kMaxPath];
  char16_t installed[kMaxPath];
  if (!ComponentRoot(root) || !CombinePath(installed, root, name)) return false;
  // An installed folder needs neither package nor pin.
  if (!IsFolder(installed)) {
    char16_t package[kMaxPath];
    if (!CombinePath(package, root, name, u".zip")) return false;
    const char* pin = PinOf(name);
    char digest[65];
    // A package is unpacked only with its pinned digest.
    if (!pin || !Sha256OfFile(package, digest) || std::strcmp(digest, pin) != 0) return false;
    // Unpacked beside the target and moved into place only when complete,
    // so a refused or cut package never looks installed.
    char16_t staging[kMaxPath];
    if (!CombinePath(staging, root, name, u".unpacking")) return false;
    // Leftovers of an interrupted run would otherwise mix with the new files.
    DeleteDirectoryTree(staging);
    int32_t result = 2;
    ExtractArchive(&result, sink, package, staging);
    if (result != 0 || !IsFolder(staging) || !PlatformMoveFile(staging, installed)) {
      DeleteDirectoryTree(staging);
      return false;
    }
  }
  uint64_t n = StrLenW(installed);
  // Two more characters must fit, the separator and the NUL.
  if (n + 2 > kMaxPath) return false;
  std::memcpy(folder, installed, n * sizeof(char16_t));
  folder[n] = u'/';
  folder[n + 1] = 0;
  return true;
}
