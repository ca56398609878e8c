/*
 * Works out where the user's processes meet on disk. The folder is chosen from the environment or
 * the user id, created if needed and checked; an object name is escaped into one file name; the
 * path function joins the two. A failure after the buffer check leaves the output an empty string.
 */
#include "platform/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Internal.h"
#include "platform/NativePath.h"
#include "platform/Utf8Codec.h"

namespace {

// The mode test rejects any group or other permission: 0700 & 077 is 0, while 0750 & 077 is 050
// and fails.
bool IsUsableBase(const char* path) {
  struct stat st;
  return path && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

bool PlatformGetRuntimeFolder(char* out, size_t n) {
  if (!out || n == 0) return false;
  out[0] = 0;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  int w;
  if (IsUsableBase(runtime)) {
    w = std::snprintf(out, n, "%s/roduvido", runtime);
  } else {
    // Every process of the user must find the same folder, so there is no
    // random fallback: a name held by another user means no folder.
    w = std::snprintf(out, n, "/tmp/roduvido-run-%lu", static_cast<unsigned long>(geteuid()));
  }
  // snprintf returns the length it wanted, so w >= n means the path was cut; a cut path would name
  // a different folder.
  if (w < 0 || static_cast<size_t>(w) >= n) {
    out[0] = 0;
    return false;
  }
  // The result is ignored because the folder usually exists already; the check that follows
  // decides either way.
  mkdir(out, 0700);
  if (!IsPrivateFolder(out)) {
    out[0] = 0;
    return false;
  }
  return true;
}

bool PlatformEncodeObjectName(const char16_t* name, char* out, size_t limit) {
  if (!out || limit == 0) return false;
  out[0] = 0;
  if (!name || !*name) return false;
  size_t units = 0;
  while (name[units]) ++units;
  char utf8[1024];
  LCodecResult converted = Utf16ToUtf8(name, units, utf8, sizeof utf8);
  if (!converted.complete) return false;
  static const char kHex[] = "0123456789ABCDEF";
  size_t at = 0;
  for (size_t i = 0; i < converted.written; ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    size_t need = plain ? 1 : 3;
    // The extra 1 keeps room for the NUL. An escape is written whole or not at all, as a shortened
    // name could match another object's.
    if (at + need + 1 > limit) {
      out[0] = 0;
      return false;
    }
    if (plain) {
      out[at++] = static_cast<char>(c);
    } else {
      out[at++] = '%';
      // High half first: '/' is 0x2F, so "a/b" becomes "a%2Fb". '%' is escaped as well, which
      // keeps the encoding unambiguous.
      out[at++] = kHex[c >> 4];
      out[at++] = kHex[c & 15];
    }
  }
  out[at] = 0;
  return true;
}

bool PlatformRuntimeObjectPath(const char16_t* name, const char* suffix, char* out, size_t n) {
  char folder[kNativePathMax];
  char encoded[256];
  if (!out || n == 0) return false;
  out[0] = 0;
  if (!PlatformGetRuntimeFolder(folder, sizeof folder) || !PlatformEncodeObjectName(name, encoded, sizeof encoded))
    return false;
  int w = std::snprintf(out, n, "%s/%s%s", folder, encoded, suffix ? suffix : "");
  if (w < 0 || static_cast<size_t>(w) >= n) {
    out[0] = 0;
    return false;
  }
  return true;
}
