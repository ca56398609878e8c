// Loading, saving and opening of ".dat" parameter sets.
#include "base/formats/ParamFile.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/text/CharsetConversion.h"
#include "base/files/FileRetry.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/text/UrlDecode.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

namespace {

// Readers wait up to 10 s for a writer; a rename waits up to 3 s.
constexpr uint32_t kOpenTimeoutMs = 10000;
constexpr uint32_t kRenameTimeoutMs = 3000;

// Reads the whole file behind the handle from its start.
bool ReadAll(LFileHandle file, LStringA* text) {
  uint64_t size = 0;
  if (!PlatformGetFileSizeOf(file, &size) || !PlatformSeekFile(file, 0, kSeekBegin, nullptr)) return false;
  text->Clear();
  if (!text->Reserve(size + 1)) return false;
  uint64_t done = 0;
  if (!PlatformReadFile(file, text->data, size, &done)) return false;
  text->length = done;
  text->Terminate();
  return true;
}

// Calls add(key, value) for each pair with a non-empty key, in file order.
template <typename Add>
void ForEachPair(const char* p, Add add) {
  while (*p) {
    LStringA key, value;
    p += UrlDecodeKey(&key, p);
    if (*p == '=') {
      ++p;
      p += UrlDecodeValue(&value, p);
    }
    if (*p == '&') ++p;
    key.Terminate();
    value.Terminate();
    if (!key.IsEmpty()) add(key, value);
  }
}

LDatEntry* NewEntry(const LStringA& key, const LStringA& value) {
  LDatEntry* e = new (std::nothrow) LDatEntry;
  if (!e) {
    ReportAllocationFailure();
    return nullptr;
  }
  // Longer keys are cut: the key array never overflows.
  Utf8ToWideN(e->key, key.c_str(), kDatKeyLength + 1);
  e->value.SetUtf8(value.c_str());
  return e;
}

void FreeEntries(LDatEntry* e) {
  while (e) {
    LDatEntry* next = e->next;
    delete e;
    e = next;
  }
}

// Takes over the values another writer put into the file: an entry not
// changed here gets the file's value, a key we do not have is appended.
void Merge(LDatParamFile* file, const char* text) {
  LDatEntry** tail = &file->entries;
  while (*tail) tail = &(*tail)->next;
  ForEachPair(text, [&](const LStringA& key, const LStringA& value) {
    LDatEntry* incoming = NewEntry(key, value);
    if (!incoming) return;
    if (LDatEntry* e = file->Find(incoming->key)) {
      if (!e->changed) e->value = static_cast<LStringW&&>(incoming->value);
      delete incoming;
    } else {
      *tail = incoming;
      tail = &incoming->next;
    }
  });
}

// Percent-encoding of the file: the unreserved ASCII characters stay, other
// ASCII bytes become %XX, bytes from 128 up (UTF-8) are written raw.
void AppendEncoded(LStringA* out, const char16_t* text) {
  static const char kHex[] = "0123456789ABCDEF";
  LUtf8Buf utf8(text);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.text); *p; ++p) {
    unsigned char c = *p;
    bool keep = c >= 128 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~' || c == '!';
    if (keep) {
      out->AppendChar(static_cast<char>(c));
    } else {
      out->AppendChar('%');
      out->AppendChar(kHex[c >> 4]);
      out->AppendChar(kHex[c & 15]);
    }
  }
}

// Renames the set's file from its stored name to its current name without
// replacing another set's file; false when that is not possible.
bool RenameSetFile(const char16_t* folder, LDatParamFile* file) {
  char16_t from[kMaxPath], to[kMaxPath];
  if (!GetDatFilePath(from, folder, file->storedName) || !GetDatFilePath(to, folder, file->currentName)) {
    return false;
  }
  return RunWithFileRetries(kRenameTimeoutMs, [&] {
    LFileInfo info;
    if (PlatformGetFileInfo(to, &info)) {
      SetLastFileError(kFileErrorAlreadyExists);
      return false;
    }
    return PlatformMoveFile(from, to);
  });
}

// Opens the set's file for the merge and holds it, so that other writers wait
// until the new file has replaced it. Deletion stays shared so the new file
// can be renamed over this one.
LFileHandle HoldSetFile(const char16_t* path, LFileDisposition disposition, uint32_t timeoutMs) {
  return CreateFileRetrying(path, kFileAccessRead | kFileAccessWrite, kFileShareDelete, disposition, timeoutMs);
}

// Claims the first free number in the folder as the set's name.
LFileHandle ClaimNumberedName(const char16_t* folder, LDatParamFile* file, char16_t* path) {
  for (int32_t n = 1; n > 0; ++n) {
    char16_t name[16];
    FormatToArrayArgs(name, 16, u"%d", FormatArgs(n).data());
    if (!GetDatFilePath(path, folder, name)) return kInvalidFileHandle;
    LFileHandle held = HoldSetFile(path, kFileCreateNew, 0);
    if (held != kInvalidFileHandle) {
      CopyMaxPathW(file->currentName, name);
      CopyMaxPathW(file->storedName, name);
      return held;
    }
    LFileError error = GetLastFileError();
    if (error != kFileErrorExists && error != kFileErrorAlreadyExists) return kInvalidFileHandle;
  }
  return kInvalidFileHandle;
}

// The text of the file; entries saved as deleted leave the list.
void BuildText(LDatParamFile* file, LStringA* text) {
  text->Reserve(16384);
  for (LDatEntry* e = file->entries; e; e = e->next) {
    if (e->changed && e->deleted) continue;
    if (text->length) text->AppendChar('&');
    AppendEncoded(text, e->key);
    text->AppendChar('=');
    AppendEncoded(text, e->value.c_str());
  }
  text->Terminate();
}

// After a successful write: nothing is changed any more, and what was
// deleted is gone (left in the list it would come back at the next save).
void SettleEntries(LDatParamFile* file) {
  LDatEntry** link = &file->entries;
  while (LDatEntry* e = *link) {
    if (e->deleted) {
      *link = e->next;
      delete e;
      continue;
    }
    e->changed = false;
    link = &e->next;
  }
}

// Replaces the file at path with the text (a new file renamed over it).
bool ReplaceFile(const char16_t* path, const LStringA& text) {
  LPlatformAtomicFile out;
  if (!out.Begin(path)) return false;
  uint64_t written = 0;
  if (!PlatformWriteFile(out.handle(), text.c_str(), text.length, &written) || written != text.length) return false;
  return CommitAtomicFileRetrying(&out, kRenameTimeoutMs);
}

}  // namespace

bool GetDatFilePath(char16_t* out, const char16_t* folder, const char16_t* name) {
  out[0] = 0;
  if (!name || !name[0] || StrCompareW(name, u".") == 0 || StrCompareW(name, u"..") == 0) return false;
  for (const char16_t* p = name; *p; ++p) {
    if (IsPathSeparator(*p)) return false;
  }
  return CombinePath(out, folder, name, u".dat");
}

bool LDatSaver::Save(LDatParamFile* file) { return SaveDatParamFile(folder_, file); }

bool LoadDatParamFile(const char16_t* folder, const char16_t* name, LDatParamFile* file) {
  char16_t path[kMaxPath];
  if (!GetDatFilePath(path, folder, name)) return false;
  LFileHandle in = CreateFileRetrying(path, kFileAccessRead, kFileShareRead, kFileOpenExisting, kOpenTimeoutMs);
  if (in == kInvalidFileHandle) return false;
  LStringA text;
  bool read = ReadAll(in, &text);
  PlatformCloseFile(in);
  if (!read) return false;
  FreeEntries(file->entries);
  file->entries = nullptr;
  LDatEntry** tail = &file->entries;
  ForEachPair(text.c_str(), [&](const LStringA& key, const LStringA& value) {
    if (LDatEntry* e = NewEntry(key, value)) {
      *tail = e;
      tail = &e->next;
    }
  });
  return true;
}

bool SaveDatParamFile(const char16_t* folder, LDatParamFile* file) {
  const char16_t* target = file->currentName;
  if (file->storedName[0] && StrCompareW(file->storedName, file->currentName) != 0) {
    if (RenameSetFile(folder, file)) {
      CopyMaxPathW(file->storedName, file->currentName);
    } else {
      target = file->storedName;  // the data stays under the old name
    }
  }
  char16_t path[kMaxPath];
  LFileHandle held;
  if (target[0]) {
    if (!GetDatFilePath(path, folder, target)) return false;
    held = HoldSetFile(path, kFileOpenAlways, kOpenTimeoutMs);
    if (held == kInvalidFileHandle) return false;
    LStringA old;
    if (!ReadAll(held, &old)) {
      PlatformCloseFile(held);
      return false;
    }
    Merge(file, old.c_str());
    if (!file->storedName[0]) CopyMaxPathW(file->storedName, target);
  } else {
    held = ClaimNumberedName(folder, file, path);
    if (held == kInvalidFileHandle) return false;
  }
  LStringA text;
  BuildText(file, &text);
  bool written = ReplaceFile(path, text);
  PlatformCloseFile(held);
  if (written) SettleEntries(file);
  return written;
}

bool OpenDatParamFile(const char16_t* folder, LDatParamFile* file, const char16_t* name) {
  bool closed = file->Close();
  bool loaded = name && name[0] && LoadDatParamFile(folder, name, file);
  file->saver = new (std::nothrow) LDatSaver(folder);
  if (!file->saver) ReportAllocationFailure();
  CopyMaxPathW(file->currentName, name);
  if (loaded) CopyMaxPathW(file->storedName, name);
  return closed;
}

bool OpenExistingDatParamFile(const char16_t* folder, LDatParamFile* file, const char16_t* name) {
  file->Close();
  if (!name || !name[0] || !LoadDatParamFile(folder, name, file)) return false;
  file->saver = new (std::nothrow) LDatSaver(folder);
  if (!file->saver) ReportAllocationFailure();
  CopyMaxPathW(file->currentName, name);
  CopyMaxPathW(file->storedName, name);
  return true;
}
