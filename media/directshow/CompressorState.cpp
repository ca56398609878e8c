/*
 * Builds the path of a compressor's settings file, and reads and writes such files. Reader and
 * writer share an 8-byte head and the same size limits, so what one writes the other accepts. A
 * caller gets either the complete state or an empty one, and a failed write leaves the old file in
 * place.
 */
#include "media/directshow/CompressorState.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/files/DataFolders.h"
#include "base/files/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

namespace {

constexpr uint32_t kMaxStateBytes = 31999999;

uint32_t Le32(const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }

void PutLe32(uint8_t* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i));
}

}  // namespace

bool HasCodecConfigDialog(const char16_t*) { return false; }

bool GetCodecStatePath(const char16_t* filterName, char16_t* path) {
  if (!filterName) return false;
  char16_t name[260] = {};
  MakeValidFileName(filterName, name);  // a reserved name comes back empty
  char16_t folder[260];
  if (!GetUserDataFolder(folder)) return false;
  std::u16string full(folder);
  if (full.empty() || full.back() != u'/') full += u'/';
  full += name;
  full += u".cfg";
  // Leaves room for the terminator in the caller's 260 units.
  full.resize(std::min<size_t>(full.size(), 259));
  std::copy(full.begin(), full.end(), path);
  path[full.size()] = 0;
  return true;
}

bool ReadCodecState(const char16_t* path, uint32_t fourcc, std::vector<uint8_t>* state) {
  state->clear();
  LNativePath native(path);
  FILE* file = native.ok() ? std::fopen(native.c_str(), "rb") : nullptr;
  if (!file) return false;
  uint8_t head[8];
  bool ok = std::fread(head, 1, 8, file) == 8 && Le32(head) == fourcc;
  const uint32_t size = ok ? Le32(head + 4) : 0;
  // Checked before the resize, so a damaged head cannot ask for a huge buffer.
  ok = ok && size >= 1 && size <= kMaxStateBytes;
  if (ok) {
    state->resize(size);
    ok = std::fread(state->data(), 1, size, file) == size;
  }
  std::fclose(file);
  // A short read would otherwise leave a half-filled state behind.
  if (!ok) state->clear();
  return ok;
}

bool WriteCodecState(const char16_t* path, uint32_t fourcc, const std::vector<uint8_t>& state) {
  if (state.empty() || state.size() > kMaxStateBytes) return false;
  const std::u16string temporary = std::u16string(path) + u".new";
  LNativePath native(temporary.c_str());
  FILE* file = native.ok() ? std::fopen(native.c_str(), "wb") : nullptr;
  if (!file) return false;
  uint8_t head[8];
  PutLe32(head, fourcc);
  PutLe32(head + 4, uint32_t(state.size()));
  bool ok = std::fwrite(head, 1, 8, file) == 8 && std::fwrite(state.data(), 1, state.size(), file) == state.size();
  // fclose stands first so that the file is closed even after a failed write. Its result counts
  // because buffered bytes may reach the disk only then.
  ok = std::fclose(file) == 0 && ok;
  if (ok && PlatformMoveFile(temporary.c_str(), path)) return true;
  PlatformDeleteFile(temporary.c_str());
  return false;
}
