/*
 * Keeps INI files as linked lists of sections and entries and writes them out as UTF-8 text. Set
 * edits the lists and marks the file changed; WriteIniFile renders the lists in order and swaps
 * the result into place. RegisterIniFile hands a file to the process-wide list, whose lock covers
 * registering and flushing but not Set. A flush deletes the listed files, so a registered pointer
 * must not be used after FlushIniFiles.
 */
#include "base/files/IniFile.h"

#include <mutex>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/text/CharsetConversion.h"
#include "base/files/FileRetry.h"
#include "base/text/Format.h"
#include "platform/AtomicFile.h"

namespace {

// b is cut the way Set cuts the names it stores, so an overlong name finds its earlier entry
// instead of adding another one on each call.
bool SameName(const char16_t* a, const char16_t* b) {
  char16_t cut[260];
  CopyMaxPathW(cut, b);
  return StrCompareW(a, cut) == 0;
}

// Formats one line and appends its UTF-8 and CR LF. A line longer than 550
// characters is cut before its line end, never through it, so a cut line
// cannot swallow the next one.
void AppendLine(LStringA* text, const char16_t* format, const LFormatArg* args) {
  char16_t line[549];
  FormatToArrayArgs(line, 549, format, args);
  LUtf8Buf utf8(line);
  text->AppendText(utf8.text);
  text->AppendText("\r\n");
}

// The process-wide list and its lock. The list is flushed by the destructor
// of this object when the process ends.
struct LIniList {
  std::mutex lock;
  LIniFile** files = nullptr;
  uint64_t count = 0;
  uint64_t capacity = 0;
  ~LIniList() { Flush(); }

  void Flush() {
    std::lock_guard<std::mutex> hold(lock);
    for (uint64_t i = 0; i < count; ++i) {
      if (files[i]->changed) WriteIniFile(files[i]);
      delete files[i];
    }
    CheckedFree(files);
    // Leaves the list empty but usable: a later registration starts a new array, and the
    // destructor's flush after an explicit one finds nothing to free twice.
    files = nullptr;
    count = capacity = 0;
  }
};

LIniList& IniList() {
  // Built on first use, which the language makes safe across threads, and destroyed at normal
  // process exit.
  static LIniList list;
  return list;
}

}  // namespace

LIniFile::~LIniFile() {
  while (LIniSection* s = sections) {
    sections = s->next;
    while (LIniEntry* e = s->entries) {
      s->entries = e->next;
      delete e;
    }
    delete s;
  }
}

bool LIniFile::Set(const char16_t* section, const char16_t* key, const char16_t* value) {
  // sp points at the link, not the section. When the search ends, *sp is either the match or the
  // null link at the end, so storing there appends without a special case for an empty list.
  LIniSection** sp = &sections;
  while (*sp && !SameName((*sp)->name, section)) sp = &(*sp)->next;
  bool newSection = !*sp;
  if (newSection) {
    LIniSection* s = new (std::nothrow) LIniSection;
    if (!s) {
      ReportAllocationFailure();
      return false;
    }
    CopyMaxPathW(s->name, section);
    *sp = s;
  }
  LIniEntry** ep = &(*sp)->entries;
  while (*ep && !SameName((*ep)->key, key)) ep = &(*ep)->next;
  if (!*ep) {
    LIniEntry* e = new (std::nothrow) LIniEntry;
    if (!e) {
      ReportAllocationFailure();
      return false;
    }
    CopyMaxPathW(e->key, key);
    *ep = e;
  }
  (*ep)->value.Assign(value ? value : u"");
  // Set even when the new value equals the old one, so the next flush rewrites the file.
  changed = true;
  return true;
}

bool WriteIniFile(LIniFile* file) {
  LStringA text;
  for (LIniSection* s = file->sections; s; s = s->next) {
    AppendLine(&text, u"[%s]", FormatArgs(s->name).data());
    for (LIniEntry* e = s->entries; e; e = e->next) {
      AppendLine(&text, u"%s=%s", FormatArgs(e->key, e->value).data());
    }
    AppendLine(&text, u"", FormatArgs().data());
  }
  // The old file stays in place until the commit, so each failure return leaves it and the changed
  // flag alone and a later write can try again.
  LPlatformAtomicFile out;
  if (!out.Begin(file->path)) return false;
  uint64_t written = 0;
  if (!PlatformWriteFile(out.handle(), text.c_str(), text.length, &written) || written != text.length) {
    return false;
  }
  if (!CommitAtomicFileRetrying(&out, 1000)) return false;
  // The new text is already in place here; if the query fails, the old time and attribute stay and
  // the write still counts as done.
  LFileInfo info;
  if (PlatformGetFileInfoFollow(file->path, &info)) {
    file->writeTime = info.writeTime;
    file->readOnly = info.readOnly;
  }
  file->changed = false;
  return true;
}

// The file must come from new and be registered once, since a flush deletes each listed pointer.
// When the array cannot grow, the file is deleted before this returns.
void RegisterIniFile(LIniFile* file) {
  if (!file) return;
  LIniList& list = IniList();
  std::lock_guard<std::mutex> hold(list.lock);
  if (list.count == list.capacity) {
    uint64_t grown = list.capacity ? list.capacity * 2 : 8;
    auto* files = static_cast<LIniFile**>(CheckedMalloc(grown * sizeof(LIniFile*)));
    if (!files) {
      // Not listed means never written at the end: write it now rather than lose it.
      if (file->changed) WriteIniFile(file);
      delete file;
      return;
    }
    for (uint64_t i = 0; i < list.count; ++i) files[i] = list.files[i];
    CheckedFree(list.files);
    list.files = files;
    list.capacity = grown;
  }
  list.files[list.count++] = file;
}

void FlushIniFiles() { IniList().Flush(); }
