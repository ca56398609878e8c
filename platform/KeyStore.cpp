// The key store over plain files. A key is a folder; its values live in the
// folder's ".values" file, one line per value:
//
//   roduvido-keys 1
//   t <name>\t<text>
//   n <name>\t<decimal number>
//   end <count of values>
//
// Names and texts are written raw except for control bytes, DEL and '%',
// which become %XX. The closing "end" line lets a reader tell a complete file
// from a cut one. Key names are folder names with '/', '%', control bytes and
// a leading '.' written as %XX, so the store's own files (all beginning with
// '.') never clash with a key.
//
// Writers take an exclusive flock on the key's ".lock" file, read the current
// values, change one, write ".values.new", flush it to disk and rename it over
// ".values"; readers need no lock because a rename is atomic.
#include "platform/KeyStore.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// ResolveKeyFolder is not told the size of its output buffer, so its callers must give it this
// many bytes, terminating zero included. A path that does not fit is refused rather than cut.
constexpr size_t kPathCapacity = 4096;
constexpr char kHeader[] = "roduvido-keys 1\n";
// sizeof counts the terminating zero, which is not in the file: 17 - 1 = 16 bytes, the newline
// among them.
constexpr size_t kHeaderLength = sizeof kHeader - 1;

// A null setAsidePath means the damaged file is still in its place, either because the key could
// not be locked or because the rename failed.
void DefaultDamageHandler(const char* damagedPath, const char* setAsidePath) {
  if (setAsidePath) {
    std::fprintf(stderr, "roduvido: the settings file \"%s\" was damaged and has been set aside as \"%s\"\n",
                 damagedPath, setAsidePath);
  } else {
    std::fprintf(stderr, "roduvido: the settings file \"%s\" is damaged; only its readable values are used\n",
                 damagedPath);
  }
}

// Atomic because a handler may be installed while another thread reports damage. The setter stores
// the default for null.
std::atomic<LKeyStoreDamageHandler> g_damageHandler{DefaultDamageHandler};
// Index 0 is the user's tree, 1 the machine's; an empty string means no override. This is plain
// memory without a lock, so it must be set before other threads use the store.
char g_testFolders[2][kPathCapacity];

// ---------------------------------------------------------------------------
// Small owned buffers (no exceptions: a failed allocation is a false result).

struct LBytes {
  char* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;

  LBytes() = default;
  LBytes(const LBytes&) = delete;
  LBytes& operator=(const LBytes&) = delete;
  ~LBytes() { std::free(data); }

  // Grows to at least double, so that appending byte by byte stays cheap. On failure the old block
  // and its contents remain, because data is only replaced once realloc has succeeded.
  bool Reserve(size_t n) {
    if (n <= capacity) return true;
    size_t grown = capacity ? capacity * 2 : 256;
    if (grown < n) grown = n;
    char* p = static_cast<char*>(std::realloc(data, grown));
    if (!p) return false;
    data = p;
    capacity = grown;
    return true;
  }
  bool Append(const char* p, size_t n) {
    // The extra byte holds the terminating zero written below, which length does not count. The
    // source must not point into this buffer, as realloc may move it.
    if (!Reserve(length + n + 1)) return false;
    std::memcpy(data + length, p, n);
    length += n;
    data[length] = 0;
    return true;
  }
  bool AppendChar(char c) { return Append(&c, 1); }
};

// A plain record that owns nothing by itself: name and text are malloc blocks that LValueList
// frees. That lets the list move records with realloc and memmove.
struct LValue {
  char* name;
  int type;
  char* text;  // null for numbers
  size_t textLength;
  uint32_t number;
};

// Folds only A to Z, so bytes of UTF-8 sequences must match exactly and the result does not depend
// on the locale. Equal names therefore have equal lengths, which ResolveKeyFolder relies on.
bool AsciiEqualNoCase(const char* a, size_t an, const char* b, size_t bn) {
  if (an != bn) return false;
  for (size_t i = 0; i < an; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The block always has at least one byte, so null means a failed allocation and never an empty
// text. Set depends on that difference.
char* CopyBytes(const char* p, size_t n) {
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) return nullptr;
  if (n) std::memcpy(copy, p, n);
  copy[n] = 0;
  return copy;
}

// The values of one key, in file order.
struct LValueList {
  LValue* items = nullptr;
  size_t count = 0;
  size_t capacity = 0;

  LValueList() = default;
  LValueList(const LValueList&) = delete;
  LValueList& operator=(const LValueList&) = delete;
  ~LValueList() {
    Clear();
    std::free(items);
  }

  // Frees the strings but keeps the array, so a list can be filled again without growing from
  // nothing.
  void Clear() {
    for (size_t i = 0; i < count; ++i) {
      std::free(items[i].name);
      std::free(items[i].text);
    }
    count = 0;
  }

  // Names compare without regard to ASCII case, so "Color" and "COLOR" are one value. The index
  // holds only until the next Remove or Clear.
  long Find(const char* name, size_t nameLength) const {
    for (size_t i = 0; i < count; ++i) {
      if (AsciiEqualNoCase(items[i].name, std::strlen(items[i].name), name, nameLength)) {
        return static_cast<long>(i);
      }
    }
    return -1;
  }

  // Replaces or appends; false on a failed allocation (list unchanged).
  bool Set(const char* name, size_t nameLength, int type, const char* text, size_t textLength,
           uint32_t number) {
    char* newText = nullptr;
    // The copy is made before anything is freed or changed, so a failure here leaves the old value
    // whole. Numbers keep a null text.
    if (type == kKeyValueText && !(newText = CopyBytes(text, textLength))) return false;
    long at = Find(name, nameLength);
    if (at >= 0) {
      // The stored name keeps its first spelling: setting "COLOR" over "Color" changes the value
      // but not the name in the file.
      LValue& v = items[at];
      std::free(v.text);
      v.type = type;
      v.text = newText;
      v.textLength = type == kKeyValueText ? textLength : 0;
      v.number = number;
      return true;
    }
    char* newName = CopyBytes(name, nameLength);
    // Grow runs only when the array is full and the name has been copied. If either step fails,
    // both new strings are freed, since the list has not taken them over yet.
    if (!newName || (count == capacity && !Grow())) {
      std::free(newName);
      std::free(newText);
      return false;
    }
    items[count++] = {newName, type, newText, type == kKeyValueText ? textLength : 0, number};
    return true;
  }

  void Remove(size_t at) {
    std::free(items[at].name);
    std::free(items[at].text);
    // Closes the gap while keeping file order: removing index 1 of 4 moves the (4 - 1 - 1) = 2
    // records behind it. The two strings must be freed first, because their pointers are
    // overwritten here.
    std::memmove(items + at, items + at + 1, (count - at - 1) * sizeof(LValue));
    --count;
  }

  bool Grow() {
    size_t grown = capacity ? capacity * 2 : 16;
    LValue* p = static_cast<LValue*>(std::realloc(items, grown * sizeof(LValue)));
    if (!p) return false;
    items = p;
    capacity = grown;
    return true;
  }
};

// ---------------------------------------------------------------------------
// Encoding of names and texts.

bool MustEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

// The text "50%" followed by a newline becomes "50%25%0A". Since tabs and newlines never appear
// raw, the parser can use them as separators. Bytes from 0x80 up pass unchanged, so UTF-8 stays
// readable in the file.
bool AppendEscaped(LBytes* out, const char* p, size_t n) {
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (MustEscape(c)) {
      char e[3] = {'%', kHex[c >> 4], kHex[c & 15]};
      if (!out->Append(e, 3)) return false;
    } else if (!out->AppendChar(static_cast<char>(c))) {
      return false;
    }
  }
  return true;
}

// Takes lower case too, although the writer only produces upper case. The -1 for a terminating
// zero is what stops DecodeKeyName at the end of a name.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes into out; false on a malformed escape or a raw
// byte that the writer would have escaped.
bool Unescape(const char* p, size_t n, LBytes* out) {
  out->length = 0;
  // Each decoded byte uses up at least one input byte, so n bytes and a terminator are enough for
  // the whole result and the loop can store without further checks.
  if (!out->Reserve(n + 1)) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '%') {
      // Both digits must lie inside the field: in "a%4" the '%' is at index 1, and 1 + 2 >= 3
      // refuses it before the separator behind the field is read as a digit.
      if (i + 2 >= n) return false;
      int hi = HexDigit(p[i + 1]);
      int lo = HexDigit(p[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out->data[out->length++] = static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (MustEscape(c)) {
      return false;
    } else {
      out->data[out->length++] = static_cast<char>(c);
    }
  }
  out->data[out->length] = 0;
  return true;
}

// Takes digits only: no sign, no spaces, not empty. The limit is tested after each digit; with
// 0xFFFFFFFF, "4294967295" passes and "4294967296" fails at its last digit. *value is written only
// on success.
bool ParseDecimal(const char* p, size_t n, uint64_t limit, uint64_t* value) {
  if (n == 0 || n > 20) return false;
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(p[i] - '0');
    if (v > limit) return false;
  }
  *value = v;
  return true;
}

// Reads a key file's text into list. True when the file is intact; false when
// it is damaged, in which case list keeps every value of the complete lines
// before the first fault.
bool ParseValues(const char* data, size_t n, LValueList* list) {
  list->Clear();
  // An empty file fails here and so counts as damaged, unlike a file that does not exist, which
  // the loaders take as a key without values.
  if (n < kHeaderLength || std::memcmp(data, kHeader, kHeaderLength) != 0) return false;
  LBytes name, text;
  size_t pos = kHeaderLength;
  while (pos < n) {
    const char* line = data + pos;
    // A line only counts once its newline is there. A file cut in the middle of a number would
    // otherwise yield a shorter but valid-looking value.
    const char* end = static_cast<const char*>(std::memchr(line, '\n', n - pos));
    if (!end) return false;  // cut inside a line
    size_t lineLength = static_cast<size_t>(end - line);
    pos += lineLength + 1;
    if (lineLength >= 4 && std::memcmp(line, "end ", 4) == 0) {
      // The closing line must be the last thing in the file and must match the number of distinct
      // names. Set merges repeated names, so lines for "a" and "A" followed by "end 2" leave one
      // value and the file counts as damaged.
      uint64_t count;
      return ParseDecimal(line + 4, lineLength - 4, ~0ull / 10, &count) && count == list->count &&
             pos == n;
    }
    // The shortest valid line has three bytes, "t", a space and a tab: an empty name with an empty
    // text.
    if (lineLength < 3 || (line[0] != 't' && line[0] != 'n') || line[1] != ' ') return false;
    // The first tab is the separator, because a tab inside a name is written as %09.
    const char* tab = static_cast<const char*>(std::memchr(line + 2, '\t', lineLength - 2));
    if (!tab) return false;
    if (!Unescape(line + 2, static_cast<size_t>(tab - line - 2), &name)) return false;
    const char* value = tab + 1;
    size_t valueLength = static_cast<size_t>(end - value);
    if (line[0] == 't') {
      if (!Unescape(value, valueLength, &text)) return false;
      if (!list->Set(name.data, name.length, kKeyValueText, text.data, text.length, 0)) return false;
    } else {
      uint64_t number;
      if (!ParseDecimal(value, valueLength, 0xFFFFFFFFu, &number)) return false;
      if (!list->Set(name.data, name.length, kKeyValueNumber, nullptr, 0, static_cast<uint32_t>(number))) {
        return false;
      }
    }
  }
  return false;  // no closing line
}

// Writes the format that ParseValues reads, in list order, so unchanged values keep their places.
// One text value "Color" gives the header, a "t" line and "end 1".
bool SerializeValues(const LValueList& list, LBytes* out) {
  if (!out->Append(kHeader, kHeaderLength)) return false;
  for (size_t i = 0; i < list.count; ++i) {
    const LValue& v = list.items[i];
    if (!out->Append(v.type == kKeyValueText ? "t " : "n ", 2)) return false;
    if (!AppendEscaped(out, v.name, std::strlen(v.name)) || !out->AppendChar('\t')) return false;
    if (v.type == kKeyValueText) {
      if (!AppendEscaped(out, v.text, v.textLength)) return false;
    } else {
      char digits[16];
      int k = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(v.number));
      if (!out->Append(digits, static_cast<size_t>(k))) return false;
    }
    if (!out->AppendChar('\n')) return false;
  }
  char endLine[32];
  int k = std::snprintf(endLine, sizeof endLine, "end %zu\n", list.count);
  return out->Append(endLine, static_cast<size_t>(k));
}

// ---------------------------------------------------------------------------
// Folders.

LKeyStoreResult ResultFromErrno(int error) {
  if (error == ENOENT || error == ENOTDIR) return kKeyStoreNotFound;
  if (error == EACCES || error == EPERM || error == EROFS) return kKeyStoreDenied;
  return kKeyStoreFailed;
}

// A false result means the joined text did not fit. out then holds a cut text that must not be
// used as a path.
bool CopyText(char* out, size_t capacity, const char* a, const char* b = "") {
  int n = std::snprintf(out, capacity, "%s%s", a, b);
  return n >= 0 && static_cast<size_t>(n) < capacity;
}

bool IsFolder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p; the folders made are private to the user.
LKeyStoreResult MakeFolders(char* path) {
  // Starts behind the first character, so the leading '/' is not taken as an empty folder name.
  // For "/a/b" it makes "/a", then "/a/b", cutting the string at each slash and restoring it
  // afterwards.
  for (char* p = path + 1;; ++p) {
    if (*p == '/' || *p == 0) {
      char saved = *p;
      *p = 0;
      int rc = mkdir(path, 0700);
      int error = errno;
      *p = saved;
      // An existing entry is accepted here whatever it is; the check after the loop finds out
      // whether the full path is really a folder.
      if (rc != 0 && error != EEXIST) return ResultFromErrno(error);
      if (saved == 0) break;
    }
  }
  return IsFolder(path) ? kKeyStoreOk : kKeyStoreFailed;
}

// Encodes one key name as a folder name.
bool EncodeKeyName(const char* p, size_t n, char* out, size_t capacity) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    // Escaping '/' keeps a key name to a single folder level, and escaping a leading '.' turns
    // ".." into "%2E.", so a name cannot climb out of the tree. For example ".a/b" becomes
    // "%2Ea%2Fb".
    bool escape = c < 0x20 || c == 0x7F || c == '%' || c == '/' || (i == 0 && c == '.');
    // With >= one byte stays free for the terminating zero.
    if (k + (escape ? 3 : 1) >= capacity) return false;
    if (escape) {
      out[k++] = '%';
      out[k++] = kHex[c >> 4];
      out[k++] = kHex[c & 15];
    } else {
      out[k++] = static_cast<char>(c);
    }
  }
  out[k] = 0;
  return k > 0;
}

// Finds an entry of folder whose name equals name without regard to ASCII
// case; copies it into found.
bool FindNameNoCase(const char* folder, const char* name, char* found, size_t capacity) {
  DIR* dir = opendir(folder);
  if (!dir) return false;
  bool ok = false;
  size_t n = std::strlen(name);
  while (struct dirent* e = readdir(dir)) {
    // The first match in directory order wins if the folder holds several spellings of one name.
    if (AsciiEqualNoCase(e->d_name, std::strlen(e->d_name), name, n)) {
      ok = CopyText(found, capacity, e->d_name);
      break;
    }
  }
  closedir(dir);
  return ok;
}

// The folder of a key, made (with its parents) when create is set.
LKeyStoreResult ResolveKeyFolder(LKeyRoot root, const char* keyPath, bool create, char* out) {
  // Starts with the root folder and adds one encoded folder per part of keyPath. A null or empty
  // path therefore gives the root itself.
  if (!KeyStoreRootFolder(root, out, kPathCapacity)) return kKeyStoreFailed;
  if (create) {
    LKeyStoreResult rc = MakeFolders(out);
    if (rc != kKeyStoreOk) return rc;
  } else if (!IsFolder(out)) {
    return kKeyStoreNotFound;
  }
  const char* p = keyPath ? keyPath : "";
  while (*p) {
    const char* end = std::strchr(p, '\\');
    size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // Empty parts are skipped, so leading, trailing and doubled backslashes make no difference to
    // the key that is found.
    if (n > 0) {
      char encoded[1024];
      if (!EncodeKeyName(p, n, encoded, sizeof encoded)) return kKeyStoreFailed;
      size_t base = std::strlen(out);
      if (base + 1 + std::strlen(encoded) >= kPathCapacity) return kKeyStoreFailed;
      out[base] = '/';
      std::strcpy(out + base + 1, encoded);
      struct stat st;
      // The exact spelling is tried first; only when it does not exist is the parent searched
      // without regard to case.
      if (stat(out, &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return kKeyStoreFailed;
      } else if (errno != ENOENT) {
        return ResultFromErrno(errno);
      } else {
        // Cuts the path back to the parent for the search, and the slash is put back afterwards.
        // If "Fonts" exists and "fonts" is asked for, the path continues with "Fonts".
        out[base] = 0;
        char found[1024];
        bool matched = FindNameNoCase(out, encoded, found, sizeof found);
        out[base] = '/';
        if (matched) {
          // The name found has the same length as the encoded one, so the length check above still
          // covers this copy.
          std::strcpy(out + base + 1, found);
        } else if (!create) {
          return kKeyStoreNotFound;
        } else if (mkdir(out, 0700) != 0 && errno != EEXIST) {
          return ResultFromErrno(errno);
        }
      }
    }
    p += n;
    if (*p == '\\') ++p;
  }
  return kKeyStoreOk;
}

// ---------------------------------------------------------------------------
// Key files.

// Reads the whole file; *missing tells a file that does not exist.
LKeyStoreResult ReadWholeFile(const char* path, LBytes* out, bool* missing) {
  *missing = false;
  out->length = 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      *missing = true;
      return kKeyStoreOk;
    }
    return ResultFromErrno(errno);
  }
  LKeyStoreResult result = kKeyStoreOk;
  for (;;) {
    // Asking for 8192 more bytes each time means read is never given a size of zero, so a result
    // of 0 can only be the end of the file. It also leaves data non-null for an empty file.
    if (!out->Reserve(out->length + 8192)) {
      result = kKeyStoreFailed;
      break;
    }
    ssize_t got = read(fd, out->data + out->length, out->capacity - out->length - 1);
    if (got < 0) {
      if (errno == EINTR) continue;
      result = kKeyStoreFailed;
      break;
    }
    if (got == 0) break;
    out->length += static_cast<size_t>(got);
  }
  close(fd);
  return result;
}

// write may take only part of the data or be interrupted by a signal, so the loop goes on from
// where it stopped.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t put = write(fd, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// The rename is an entry in the folder, which the flush of the file itself does not cover. This is
// best effort: the new values are already in place, so a failure here is not reported.
void SyncFolder(const char* folder) {
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// New file, flush, rename: a reader sees the old values or the new, never a mix.
LKeyStoreResult WriteValuesFile(const char* folder, const LValueList& list) {
  char path[kPathCapacity], temp[kPathCapacity];
  // The temporary name is fixed, so the caller must hold the key's lock; two writers at once would
  // write into the same file. It lies in the same folder because rename cannot cross file systems.
  if (!CopyText(path, sizeof path, folder, "/.values") || !CopyText(temp, sizeof temp, folder, "/.values.new")) {
    return kKeyStoreFailed;
  }
  LBytes text;
  if (!SerializeValues(list, &text)) return kKeyStoreFailed;
  int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // ENOENT is turned into kKeyStoreFailed here, because kKeyStoreNotFound would tell the caller
  // that the key or value does not exist.
  if (fd < 0) return ResultFromErrno(errno) == kKeyStoreDenied ? kKeyStoreDenied : kKeyStoreFailed;
  // The flush has to come before the rename. Otherwise a crash could leave ".values" naming a file
  // whose contents never reached the disk.
  bool ok = WriteAll(fd, text.data, text.length) && fsync(fd) == 0;
  // close stands first so that it runs even when writing failed; its own error counts as a failed
  // write.
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp, path) != 0) {
    unlink(temp);
    return kKeyStoreFailed;
  }
  SyncFolder(folder);
  return kKeyStoreOk;
}

// Moves a damaged file out of the way under a name that keeps it for the user.
bool SetAside(const char* folder, const char* path, char* aside, size_t capacity) {
  char stamp[32];
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // The first try has no number; if that name is taken, "-1" to "-99" follow, so several damaged
  // files from the same second are all kept.
  for (int i = 0; i < 100; ++i) {
    int n = i == 0 ? std::snprintf(aside, capacity, "%s/.values.damaged-%s", folder, stamp)
                   : std::snprintf(aside, capacity, "%s/.values.damaged-%s-%d", folder, stamp, i);
    if (n < 0 || static_cast<size_t>(n) >= capacity) return false;
    struct stat st;
    // rename would silently replace an existing file, hence the check. lstat also sees a link
    // whose target is gone.
    if (lstat(aside, &st) == 0) continue;
    return rename(path, aside) == 0;
  }
  return false;
}

// LoadLocked calls this with the key's lock held, so a handler must not write to the same key: its
// flock would wait for this one. The paths are in the caller's stack buffers and must be copied if
// they are needed later.
void ReportDamage(const char* path, const char* aside) {
  LKeyStoreDamageHandler handler = g_damageHandler.load();
  if (handler) handler(path, aside);
}

// Loads the values under the key's lock; a damaged file is set aside and
// reported, and the readable values are returned. When it cannot be set
// aside the result is kKeyStoreFailed (after the report), so that no write
// replaces the only copy of the damaged file.
LKeyStoreResult LoadLocked(const char* folder, LValueList* list, bool* repaired) {
  *repaired = false;
  char path[kPathCapacity];
  if (!CopyText(path, sizeof path, folder, "/.values")) return kKeyStoreFailed;
  LBytes data;
  bool missing;
  LKeyStoreResult rc = ReadWholeFile(path, &data, &missing);
  // On a read error the list is left as it was, so LoadForRead keeps the values from its own first
  // parse.
  if (rc != kKeyStoreOk) return rc;
  list->Clear();
  if (missing || ParseValues(data.data, data.length, list)) return kKeyStoreOk;
  char aside[kPathCapacity];
  bool moved = SetAside(folder, path, aside, sizeof aside);
  ReportDamage(path, moved ? aside : nullptr);
  *repaired = moved;
  return moved ? kKeyStoreOk : kKeyStoreFailed;
}

// An exclusive lock on the key, across threads and processes; -1 and errno on failure.
int LockKey(const char* folder) {
  char path[kPathCapacity];
  if (!CopyText(path, sizeof path, folder, "/.lock")) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // Each call opens the file anew, and flock belongs to the open file, so two threads of one
  // process exclude each other as well. For the same reason a thread that holds the lock must not
  // ask for it again.
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      // close may change errno, which ChangeValue reads to choose its result.
      int error = errno;
      close(fd);
      errno = error;
      return -1;
    }
  }
  return fd;
}

void UnlockKey(int fd) {
  // Unlocking explicitly frees the key even if a forked child still holds a copy of the
  // descriptor; close alone would not.
  flock(fd, LOCK_UN);
  close(fd);
}

// Loads the values for reading. A damaged file is repaired under the lock when
// the tree is writable (set aside, readable values written back) and only
// reported when it is not.
LKeyStoreResult LoadForRead(const char* folder, LValueList* list) {
  char path[kPathCapacity];
  if (!CopyText(path, sizeof path, folder, "/.values")) return kKeyStoreFailed;
  LBytes data;
  bool missing;
  LKeyStoreResult rc = ReadWholeFile(path, &data, &missing);
  if (rc != kKeyStoreOk) return rc;
  if (missing || ParseValues(data.data, data.length, list)) return kKeyStoreOk;
  // The first read took no lock, so the file is read again under it. If another process has
  // repaired it in the meantime, LoadLocked finds it intact and nothing is set aside twice.
  int lock = LockKey(folder);
  if (lock < 0) {
    ReportDamage(path, nullptr);
    return kKeyStoreOk;
  }
  bool repaired;
  rc = LoadLocked(folder, list, &repaired);
  // After the set-aside there is no ".values" file, so the readable values must be written back or
  // the next reader would find the key empty.
  if (rc == kKeyStoreOk && repaired) rc = WriteValuesFile(folder, *list);
  UnlockKey(lock);
  // Reading still succeeds with the readable values when the repair failed.
  return kKeyStoreOk;
}

// The values of an existing key, for reading.
LKeyStoreResult LoadKey(LKeyRoot root, const char* keyPath, LValueList* list) {
  char folder[kPathCapacity];
  LKeyStoreResult rc = ResolveKeyFolder(root, keyPath, false, folder);
  return rc == kKeyStoreOk ? LoadForRead(folder, list) : rc;
}

// Loads the key and finds the value of that type in it.
LKeyStoreResult FindValue(LKeyRoot root, const char* keyPath, const char* valueName, int type, LValueList* list,
              const LValue** value) {
  // *value will point into list, so it is valid only while the list lives and is not changed. A
  // null valueName means the value with the empty name.
  LKeyStoreResult rc = LoadKey(root, keyPath, list);
  if (rc != kKeyStoreOk) return rc;
  const char* name = valueName ? valueName : "";
  long at = list->Find(name, std::strlen(name));
  if (at < 0) return kKeyStoreNotFound;
  if (list->items[at].type != type) return kKeyStoreWrongType;
  *value = &list->items[at];
  return kKeyStoreOk;
}

enum class LChange { kSet, kDelete };

LKeyStoreResult ChangeValue(LKeyRoot root, const char* keyPath, const char* valueName, LChange change, int type,
                const char* text, uint32_t number) {
  char folder[kPathCapacity];
  // Setting makes the key if needed, while deleting from an absent key returns kKeyStoreNotFound
  // and creates nothing. This must come before locking, since the lock file lies in the key's
  // folder.
  LKeyStoreResult rc = ResolveKeyFolder(root, keyPath, change == LChange::kSet, folder);
  if (rc != kKeyStoreOk) return rc;
  int lock = LockKey(folder);
  if (lock < 0) return ResultFromErrno(errno) == kKeyStoreDenied ? kKeyStoreDenied : kKeyStoreFailed;
  LValueList list;
  bool repaired;
  // The values are read only after the lock is held. A list read earlier could miss another
  // writer's change, and writing it back would undo that change.
  rc = LoadLocked(folder, &list, &repaired);
  const char* name = valueName ? valueName : "";
  size_t nameLength = std::strlen(name);
  if (rc == kKeyStoreOk) {
    long at = list.Find(name, nameLength);
    // After a repair the file has to be written even when the value is unchanged or not found,
    // because the damaged original has been moved away and only this list holds the readable
    // values.
    bool write = repaired;
    if (change == LChange::kDelete) {
      if (at >= 0) {
        list.Remove(static_cast<size_t>(at));
        write = true;
      } else {
        rc = kKeyStoreNotFound;
      }
    } else {
      size_t textLength = type == kKeyValueText ? std::strlen(text ? text : "") : 0;
      const LValue* old = at >= 0 ? &list.items[at] : nullptr;
      // Storing what is already there skips the write and its disk flushes. A change of type
      // always counts as a difference.
      bool same = old && old->type == type &&
                  (type == kKeyValueText
                       ? old->textLength == textLength && std::memcmp(old->text, text ? text : "", textLength) == 0
                       : old->number == number);
      if (!same) {
        if (list.Set(name, nameLength, type, text ? text : "", textLength, number)) {
          write = true;
        } else {
          rc = kKeyStoreFailed;
        }
      }
    }
    if (write) {
      LKeyStoreResult written = WriteValuesFile(folder, list);
      // The first failure wins: a delete that found nothing still returns kKeyStoreNotFound after
      // the repaired values have been written.
      if (rc == kKeyStoreOk) rc = written;
    }
  }
  UnlockKey(lock);
  return rc;
}

int RemoveEntry(const char* path, const struct stat*, int flag, struct FTW*) {
  // With FTW_DEPTH a folder is reported as FTW_DP after its contents, so it is empty when rmdir
  // gets it. A nonzero result stops the walk.
  return flag == FTW_DP ? rmdir(path) : unlink(path);
}

bool DecodeKeyName(const char* name, char* out, size_t capacity) {
  size_t k = 0;
  for (size_t i = 0; name[i]; ++i) {
    if (k + 1 >= capacity) return false;
    // Unlike Unescape this never refuses an escape: a '%' without two hex digits is kept as it
    // stands, so a folder "50%" made by hand is listed as "50%". The second digit is only looked
    // at when the first is valid, which keeps the index inside the string.
    int hi = name[i] == '%' ? HexDigit(name[i + 1]) : -1;
    int lo = hi >= 0 ? HexDigit(name[i + 2]) : -1;
    if (lo >= 0) {
      out[k++] = static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out[k++] = name[i];
    }
  }
  out[k] = 0;
  return true;
}

// scandir keeps entries for which this is nonzero. It drops ".", ".." and the store's own files,
// and no key is lost because EncodeKeyName never writes a leading dot.
int SkipDotEntries(const struct dirent* e) { return e->d_name[0] != '.'; }

}  // namespace

bool KeyStoreRootFolder(LKeyRoot root, char* buffer, size_t capacity) {
  int index = root == kKeyRootLocalMachine ? 1 : 0;
  if (g_testFolders[index][0]) return CopyText(buffer, capacity, g_testFolders[index]);
  if (root == kKeyRootLocalMachine) return CopyText(buffer, capacity, "/etc/roduvido/keys");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // The base directory specification says relative values are to be ignored.
  if (config && config[0] == '/') return CopyText(buffer, capacity, config, "/roduvido/keys");
  const char* home = std::getenv("HOME");
  // pw_dir points into this buffer, so the buffer must live until the path has been built. The
  // user database is asked only when HOME is unset or not absolute.
  char pwBuffer[4096];
  struct passwd pw, *found = nullptr;
  if ((!home || home[0] != '/') && getpwuid_r(getuid(), &pw, pwBuffer, sizeof pwBuffer, &found) == 0 && found) {
    home = found->pw_dir;
  }
  if (!home || home[0] != '/') return false;
  int n = std::snprintf(buffer, capacity, "%s/.config/roduvido/keys", home);
  return n >= 0 && static_cast<size_t>(n) < capacity;
}

void SetKeyStoreFolderForTesting(LKeyRoot root, const char* folder) {
  int index = root == kKeyRootLocalMachine ? 1 : 0;
  // A null or too long folder ends the override. Clearing the first byte also discards the cut
  // text that CopyText leaves behind.
  if (!folder || !CopyText(g_testFolders[index], kPathCapacity, folder)) g_testFolders[index][0] = 0;
}

void SetKeyStoreDamageHandler(LKeyStoreDamageHandler handler) {
  g_damageHandler.store(handler ? handler : DefaultDamageHandler);
}

LKeyStoreResult KeyStoreReadText(LKeyRoot root, const char* keyPath, const char* valueName, char* buffer,
                     size_t capacity, size_t* length) {
  // Buffer and length are reset first, so every failure leaves an empty text. With capacity 0 the
  // buffer is not touched and the call only reports the length.
  if (capacity > 0) buffer[0] = 0;
  if (length) *length = 0;
  LValueList list;
  const LValue* v;
  LKeyStoreResult rc = FindValue(root, keyPath, valueName, kKeyValueText, &list, &v);
  if (rc != kKeyStoreOk) return rc;
  // This is the full length even when the buffer gets less, so a caller can detect a cut text and
  // ask again with length + 1 bytes.
  if (length) *length = v->textLength;
  if (capacity > 0) {
    size_t n = v->textLength;
    // Worked example: the bytes 61 62 C3 A9 with capacity 4 give n = 3. Byte 3 (A9) is a
    // continuation byte, so n drops to 2; byte 2 (C3) starts a sequence, so the buffer gets "ab".
    if (n >= capacity) {
      n = capacity - 1;
      // Never end inside a UTF-8 sequence.
      while (n > 0 && (static_cast<unsigned char>(v->text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(buffer, v->text, n);
    buffer[n] = 0;
  }
  return kKeyStoreOk;
}

LKeyStoreResult KeyStoreReadNumber(LKeyRoot root, const char* keyPath, const char* valueName, uint32_t* value) {
  LValueList list;
  const LValue* v;
  LKeyStoreResult rc = FindValue(root, keyPath, valueName, kKeyValueNumber, &list, &v);
  // *value stays untouched on failure, so a caller can put its default there beforehand.
  if (rc == kKeyStoreOk) *value = v->number;
  return rc;
}

// A null text is stored as an empty one, not as a deletion.
LKeyStoreResult KeyStoreWriteText(LKeyRoot root, const char* keyPath, const char* valueName, const char* text) {
  return ChangeValue(root, keyPath, valueName, LChange::kSet, kKeyValueText, text, 0);
}

LKeyStoreResult KeyStoreWriteNumber(LKeyRoot root, const char* keyPath, const char* valueName, uint32_t value) {
  return ChangeValue(root, keyPath, valueName, LChange::kSet, kKeyValueNumber, nullptr, value);
}

LKeyStoreResult KeyStoreDeleteValue(LKeyRoot root, const char* keyPath, const char* valueName) {
  return ChangeValue(root, keyPath, valueName, LChange::kDelete, 0, nullptr, 0);
}

// Makes only the folders. Without a ".values" file the key reads as one that has no values.
LKeyStoreResult KeyStoreCreateKey(LKeyRoot root, const char* keyPath) {
  char folder[kPathCapacity];
  return ResolveKeyFolder(root, keyPath, true, folder);
}

// False also covers a key that cannot be reached, for example for lack of permission.
bool KeyStoreKeyExists(LKeyRoot root, const char* keyPath) {
  char folder[kPathCapacity];
  return ResolveKeyFolder(root, keyPath, false, folder) == kKeyStoreOk;
}

LKeyStoreResult KeyStoreDeleteKey(LKeyRoot root, const char* keyPath) {
  char folder[kPathCapacity], rootFolder[kPathCapacity];
  LKeyStoreResult rc = ResolveKeyFolder(root, keyPath, false, folder);
  if (rc != kKeyStoreOk) return rc;
  // The tree's own root is not a key that can be deleted.
  if (!KeyStoreRootFolder(root, rootFolder, sizeof rootFolder) || std::strcmp(folder, rootFolder) == 0) {
    return kKeyStoreFailed;
  }
  // Removes the key with its values and all subkeys. FTW_PHYS keeps the walk from following links,
  // so a link is removed but its target stays. A failure midway leaves the entries not yet
  // removed.
  if (nftw(folder, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) != 0) return ResultFromErrno(errno);
  return kKeyStoreOk;
}

LKeyStoreResult KeyStoreListValues(LKeyRoot root, const char* keyPath, LKeyValueVisitor visitor, void* context) {
  LValueList list;
  LKeyStoreResult rc = LoadKey(root, keyPath, &list);
  if (rc != kKeyStoreOk) return rc;
  // Walks a private copy with no lock held, so the visitor may itself change the key without
  // affecting this loop. The strings it gets are freed with the list and must be copied to be
  // kept.
  for (size_t i = 0; i < list.count; ++i) {
    const LValue& v = list.items[i];
    visitor(context, v.name, v.type, v.text ? v.text : "", v.textLength, v.number);
  }
  return kKeyStoreOk;
}

LKeyStoreResult KeyStoreListSubkeys(LKeyRoot root, const char* keyPath, LKeyNameVisitor visitor, void* context) {
  char folder[kPathCapacity];
  LKeyStoreResult rc = ResolveKeyFolder(root, keyPath, false, folder);
  if (rc != kKeyStoreOk) return rc;
  struct dirent** entries = nullptr;
  // The order is that of the encoded folder names, not of the decoded ones that the visitor sees.
  int n = scandir(folder, &entries, SkipDotEntries, alphasort);
  if (n < 0) return ResultFromErrno(errno);
  int dirFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < n; ++i) {
    struct stat st;
    char name[1024];
    // Only real folders count as subkeys: AT_SYMLINK_NOFOLLOW makes a link show as a link, so it
    // is left out. The name handed on lives in a buffer that the next round overwrites.
    if (dirFd >= 0 && fstatat(dirFd, entries[i]->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        DecodeKeyName(entries[i]->d_name, name, sizeof name)) {
      visitor(context, name);
    }
    // scandir allocates each entry and the array separately, so entries that were skipped have to
    // be freed here too.
    std::free(entries[i]);
  }
  std::free(entries);
  if (dirFd >= 0) close(dirFd);
  return kKeyStoreOk;
}
