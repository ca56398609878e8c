#include "export/settings/WaveFormatFile.h"

#include <cstdint>
#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/files/DataFolders.h"
#include "base/files/FileOps.h"
#include "base/files/Paths.h"

namespace {
constexpr uint32_t kWaveFormatFileSize = 1028;
}  // namespace

bool DefaultWaveFormatPath(const char16_t* section, const char16_t* suffix, char16_t* out) {
  out[0] = 0;
  char16_t folder[260];
  if (!GetUserDataFolder(folder)) return false;
  char16_t name[260];
  int n = 0;
  for (const char16_t* s = section ? section : u""; *s && n < 200; ++s) {
    // The section names a settings key; keep its separators out of the file name.
    name[n++] = (*s == u'/' || *s == u'\\') ? u'_' : *s;
  }
  for (const char16_t* s = suffix; *s && n < 250; ++s) name[n++] = *s;
  name[n] = 0;
  return CombinePath(out, folder, name, u".wff");
}

bool WriteDefaultWaveFormatFile(const char16_t* path) {
  uint8_t bytes[kWaveFormatFileSize] = {};
  StoreLE16(bytes + 0, 1);       // PCM
  StoreLE16(bytes + 2, 2);       // channels
  StoreLE32(bytes + 4, 44100);   // samples per second
  StoreLE32(bytes + 8, 176400);  // average bytes per second
  StoreLE16(bytes + 12, 4);      // block alignment
  StoreLE16(bytes + 14, 16);     // bits per sample
  StoreLE16(bytes + 16, 0);      // no extra bytes
  return WriteWholeFile(path, bytes, kWaveFormatFileSize);
}
