#include "ui/window/DroppedFiles.h"

#include <limits.h>

#include <algorithm>
#include <cstring>

#include "platform/ExternalDrop.h"
#include "platform/NativePath.h"

namespace {

// The value of one hex digit in either case, or -1, which LocalPathOfUri uses to recognise a '%'
// that starts no escape.
int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One URI line to a local path (UTF-8); false for anything but a local
// file URI.
bool LocalPathOfUri(const uint8_t* p, size_t n, std::string* path) {
  static const char kScheme[] = "file://";
  if (n < 7) return false;
  for (size_t i = 0; i < 7; ++i) {
    uint8_t c = p[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
    if (c != static_cast<uint8_t>(kScheme[i])) return false;
  }
  size_t slash = 7;
  while (slash < n && p[slash] != '/') ++slash;
  // Another machine's file is no file here.
  const size_t hostLength = slash - 7;
  if (hostLength != 0 && !(hostLength == 9 && std::memcmp(p + 7, "localhost", 9) == 0)) return false;
  if (slash >= n) return false;
  path->clear();
  // Plain bytes are copied in runs: run marks the first byte not yet copied. "/a%20b" appends
  // "/a", then the decoded space, then "b" after the loop.
  size_t run = slash;
  for (size_t i = slash; i < n; ++i) {
    const uint8_t c = p[i];
    if (c != '%' && c != '?' && c != '#') continue;
    path->append(reinterpret_cast<const char*>(p + run), i - run);
    if (c != '%') {
      // A query or fragment ends the path; with run at n the copy after the loop adds nothing.
      run = n;
      break;
    }
    if (i + 2 >= n || HexValue(p[i + 1]) < 0 || HexValue(p[i + 2]) < 0) {
      run = i;  // a lone '%' stays as it is
      continue;
    }
    const char decoded = static_cast<char>(HexValue(p[i + 1]) * 16 + HexValue(p[i + 2]));
    if (decoded == '\0') return false;
    *path += decoded;
    i += 2;
    run = i + 1;
  }
  if (run < n) path->append(reinterpret_cast<const char*>(p + run), n - run);
  return path->size() < PATH_MAX;  // longer ones are dropped, never cut
}

bool IsUnreserved(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~' || c == '/';
}

}  // namespace

std::vector<std::u16string> FilesFromUriList(const uint8_t* data, size_t size) {
  std::vector<std::u16string> out;
  if (!data || size > kDropDataLimit) return out;
  // Each path with its sort key: the UTF-8 bytes with ASCII letters folded,
  // so the order is by code point ignoring case and compares as bytes.
  struct LItem {
    std::string key;
    std::u16string path;
  };
  std::vector<LItem> items;
  size_t start = 0;
  std::string path;
  while (start < size) {
    size_t end = start;
    while (end < size && data[end] != '\n' && data[end] != '\r' && data[end] != '\0') ++end;
    const size_t n = end - start;
    if (n > 0 && data[start] != '#' && LocalPathOfUri(data + start, n, &path)) {
      // UTF-16 never needs more units than UTF-8 has bytes, so size + 1 holds the path and its
      // terminator.
      LItem item{path, std::u16string(path.size() + 1, u'\0')};
      if (NativeToWideN(path.data(), path.size(), item.path.data(), item.path.size())) {
        item.path.resize(std::char_traits<char16_t>::length(item.path.c_str()));
        for (char& c : item.key)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        items.push_back(std::move(item));
      }
    }
    start = end + 1;
  }
  std::stable_sort(items.begin(), items.end(), [](const LItem& a, const LItem& b) { return a.key < b.key; });
  out.reserve(items.size());
  for (LItem& item : items) out.push_back(std::move(item.path));
  return out;
}

std::string UriListFromFiles(const std::vector<std::u16string>& paths) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const std::u16string& p : paths) {
    // One UTF-16 unit becomes at most three UTF-8 bytes, plus the terminator.
    std::string narrow(p.size() * 3 + 1, '\0');
    if (!WideToNative(p.c_str(), narrow.data(), narrow.size())) continue;
    narrow.resize(std::char_traits<char>::length(narrow.c_str()));
    out += "file://";
    // Unsigned, so bytes from 0x80 up index kHex correctly: 0xC3 gives "%C3".
    for (unsigned char c : narrow) {
      if (IsUnreserved(c)) {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    out += "\r\n";
  }
  return out;
}
