// Listing archives: the tool's technical listing read back, and the names
// an archive may hold.
#include <new>

#include "base/files/ArchiveTool.h"
#include "base/files/FileFacts.h"
#include "base/files/FileRetry.h"
#include "base/text/NumberParse.h"
#include "base/threads/ProgressSink.h"
#include "base/files/TempFiles.h"
#include "base/files/TextFile.h"

namespace {

constexpr uint32_t kCaptureDeleteMs = 500;

// Bounded by n because a line inside the listing ends at its line break, not at a NUL; a text
// shorter than the prefix never matches.
bool StartsWith(const char16_t* text, uint64_t n, const char16_t* prefix) {
  uint64_t k = 0;
  for (; prefix[k]; ++k) {
    if (k >= n || text[k] != prefix[k]) return false;
  }
  return true;
}

bool IsDashLine(const char16_t* line, uint64_t n) {
  if (n < 10) return false;
  for (uint64_t i = 0; i < n; ++i) {
    if (line[i] != u'-') return false;
  }
  return true;
}

// The Unix mode in the attributes ("D drwxr-xr-x", " lrwxrwxrwx", "A_ -rw-r--r--"):
// its first letter, or 0 when there is none.
char16_t ModeLetter(const char16_t* value, uint64_t n) {
  // Takes the last word after trailing spaces: "D drwxr-xr-x" gives 'd', while a lone "A" is one
  // character, not ten, and gives 0.
  uint64_t end = n;
  while (end > 0 && value[end - 1] == u' ') --end;
  uint64_t start = end;
  while (start > 0 && value[start - 1] != u' ') --start;
  return end - start == 10 ? value[start] : 0;
}

int32_t ParseSize(const char16_t* value, uint64_t n) {
  uint64_t size = 0;
  for (uint64_t i = 0; i < n && value[i] >= u'0' && value[i] <= u'9'; ++i) {
    size = size * 10 + (value[i] - u'0');
    // Clamping after each digit keeps the next multiplication far from overflow, however long the
    // number: "3000000000" gives 2147483647. An empty value gives 0.
    if (size > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(size);
}

}  // namespace

bool IsSafeArchiveEntryName(const char16_t* name) {
  if (!name || !name[0] || name[0] == u'/' || name[0] == u'\\') return false;
  if (name[1] == u':') return false;  // a drive
  uint64_t partStart = 0;
  for (uint64_t i = 0;; ++i) {
    char16_t c = name[i];
    if (c != 0 && c < 0x20) return false;
    if (c == 0 || c == u'/' || c == u'\\') {
      // Only a part of exactly two dots is refused: in "a/../b" the part starts at 2 and ends at
      // 4. "a..b" and "..." pass. The terminating zero ends a part too, so "a/.." is caught before
      // the return below.
      if (i - partStart == 2 && name[partStart] == u'.' && name[partStart + 1] == u'.') return false;
      if (c == 0) return true;
      partStart = i + 1;
    }
  }
}

// Walks the text line by line; a "Path = " line starts an entry and the lines after it fill in
// that entry. On false the entries read so far stay in the list, and the caller frees them.
bool ParseSevenZipListing(const char16_t* text, LArchiveEntry** list) {
  FreeArchiveList(list);
  LArchiveEntry** tail = list;
  LArchiveEntry* current = nullptr;
  bool inEntries = false;
  for (const char16_t* line = text; line && *line;) {
    uint64_t n = 0;
    while (line[n] && line[n] != u'\n') ++n;
    const char16_t* next = line[n] ? line + n + 1 : line + n;
    uint64_t length = n > 0 && line[n - 1] == u'\r' ? n - 1 : n;
    if (!inEntries) {
      // A "Path = " line before the first dashes makes no entry, and a second dashed line ends the
      // walk.
      inEntries = IsDashLine(line, length);
    } else if (IsDashLine(line, length)) {
      break;
    } else if (StartsWith(line, length, u"Path = ")) {
      uint64_t nameLength = length - 7;
      if (nameLength == 0 || nameLength > kMaxPath - 1) return false;
      current = new (std::nothrow) LArchiveEntry;
      if (!current) return false;
      // No terminator is written: the name array starts zeroed and the length check leaves room
      // for one.
      for (uint64_t i = 0; i < nameLength; ++i) current->name[i] = line[7 + i];
      *tail = current;
      tail = &current->next;
    } else if (current && StartsWith(line, length, u"Folder = +")) {
      current->kind = LArchiveEntry::kFolder;
    } else if (current && StartsWith(line, length, u"Size = ")) {
      current->size = ParseSize(line + 7, length - 7);
    } else if (current && StartsWith(line, length, u"Attributes = ")) {
      // With an empty value this points at the line end or the final NUL, so reading value[0]
      // below stays inside the text.
      const char16_t* value = line + 13;
      char16_t mode = ModeLetter(value, length - 13);
      if (value[0] == u'D' || mode == u'd') current->kind = LArchiveEntry::kFolder;
      else if (mode == u'l') current->kind = LArchiveEntry::kLink;
    }
    line = next;
  }
  return true;
}

void ListArchiveItems(int32_t* result, LProgressSink* sink, const char16_t* archive, LArchiveEntry** list) {
  FreeArchiveList(list);
  *result = 2;
  if (!archive || !FileExists(archive)) return;
  char16_t capture[kMaxPath];
  if (!MakeTempFileName(capture)) return;
  LStrList arguments;
  if (arguments.Add(u"l") && arguments.Add(u"-slt") && arguments.Add(u"-spd") && arguments.Add(u"--") &&
      arguments.Add(archive)) {
    int32_t ran = 2;
    RunSevenZip(&ran, sink, arguments, capture);
    LStringW text;
    // Entries hold copies of their names, so the list outlives the text. A parse that stops
    // halfway ends in the branch that frees the partial list.
    if (ran == 0 && ReadTextFileW(capture, &text) && ParseSevenZipListing(text.c_str(), list)) {
      *result = 0;
    } else {
      FreeArchiveList(list);
    }
  }
  DeleteFileRetrying(capture, kCaptureDeleteMs);
}

void ListArchive(int32_t* result, LProgressSink* sink, const char16_t* archive, LArchiveEntry** list) {
  ListArchiveItems(result, sink, archive, list);
  // Only files and links are listed.
  for (LArchiveEntry** link = list; *link;) {
    LArchiveEntry* entry = *link;
    if (entry->kind == LArchiveEntry::kFolder) {
      *link = entry->next;
      delete entry;
    } else {
      link = &entry->next;
    }
  }
}
