/*
 * Gives a preset list its own wave-format file and redirects the caller's path to it.
 * PresetWaveFormatPath turns the list name into a usable file name in the user data folder;
 * CopyPresetWaveFormat takes that as its target, reads the source whole into memory and replaces
 * the target through an atomic file. The caller's path is changed last, so a failure on the way
 * leaves it as it was.
 */
#include "exportui/PresetWaveFormat.h"

#include <cstdint>

#include "base/files/DataFolders.h"
#include "base/files/FileNames.h"
#include "base/files/Paths.h"
#include "export/settings/ExportSettings.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"

namespace {

constexpr uint64_t kMaxWaveFormatBytes = 1028;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SamePathNoCase(const char16_t* a, const char16_t* b) {
  int i = 0;
  // Only A to Z are folded; other letters must match exactly.
  for (; i < 260 && a[i] && b[i]; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return i == 260 || a[i] == b[i];
}

}  // namespace

bool PresetWaveFormatPath(const char16_t* listName, char16_t* out) {
  out[0] = 0;
  std::u16string raw = std::u16string(listName ? listName : u"") + u"_Custom_AVI";
  std::u16string name;
  for (char16_t c : raw) {
    if (c < 32) continue;
    if (std::u16string_view(u":*?\"<>|\\/").find(c) != std::u16string_view::npos) continue;
    name += c;
  }
  // 259 characters leave room for the terminator. The cut comes before the trimming because it can
  // expose a new trailing space or dot.
  if (name.size() > 259) name.resize(259);
  while (!name.empty() && (name.back() == u' ' || name.back() == u'.')) name.pop_back();
  if (name.empty() || IsReservedFileName(name.c_str())) return false;
  char16_t folder[260];
  if (!GetUserDataFolder(folder)) return false;
  return CombinePath(out, folder, name.c_str(), u".wff");
}

bool CopyPresetWaveFormat(const char16_t* listName, char16_t* path) {
  char16_t target[260];
  if (!PresetWaveFormatPath(listName, target)) return false;
  if (SamePathNoCase(target, path)) return true;
  const LFileHandle source = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite,
                                                kFileOpenExisting, kFileOpenNoFollow);
  if (source == kInvalidFileHandle) return false;
  uint8_t bytes[kMaxWaveFormatBytes];
  uint64_t size = 0, done = 0;
  // The size is checked before the read because it is also the number of bytes put into the fixed
  // buffer.
  const bool read = PlatformGetFileSizeOf(source, &size) && size > 0 && size <= kMaxWaveFormatBytes &&
                    PlatformReadFile(source, bytes, size, &done) && done == size;
  PlatformCloseFile(source);
  if (!read) return false;
  // Written anew and renamed: an existing copy is never changed in place.
  LPlatformAtomicFile out;
  uint64_t written = 0;
  if (!out.Begin(target) || !PlatformWriteFile(out.handle(), bytes, size, &written) || written != size ||
      !out.Commit())
    return false;
  CopySettingsText(path, target);
  return true;
}
