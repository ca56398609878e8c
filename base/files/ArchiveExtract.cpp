// Unpacking archives with the tool: into a private folder first, checked,
// then moved into place.
#include "base/files/ArchiveTool.h"
#include "base/files/DirectoryTree.h"
#include "base/files/FileRetry.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "base/files/TempFiles.h"
#include "platform/FileSystem.h"

namespace {

constexpr uint32_t kMoveRetryMs = 5000;
constexpr int kStagingAttempts = 100;

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// The tool reads '*' in its output folder as the archive's name.
bool HasWildcard(const char16_t* path) {
  for (; *path; ++path) {
    if (*path == u'*' || *path == u'?') return true;
  }
  return false;
}

bool AddOutputSwitch(LStrList* arguments, const char16_t* folder) {
  char16_t* added = arguments->AddBuffer(StrLenW(folder) + 3);
  if (!added) return false;
  added[0] = u'-';
  added[1] = u'o';
  uint64_t i = 0;
  for (; folder[i]; ++i) added[2 + i] = folder[i];
  added[2 + i] = 0;
  return true;
}

// Safe names, and no entry below a symbolic link the archive makes itself
// (the tool would write through the link it has just made).
bool EntriesAreSafe(const LArchiveEntry* items) {
  for (const LArchiveEntry* entry = items; entry; entry = entry->next) {
    if (!IsSafeArchiveEntryName(entry->name)) return false;
    if (entry->kind != LArchiveEntry::kLink) continue;
    uint64_t n = StrLenW(entry->name);
    for (const LArchiveEntry* other = items; other; other = other->next) {
      if (StrCompareNW(other->name, entry->name, n) == 0 && IsSeparator(other->name[n])) return false;
    }
  }
  return true;
}

// Every symbolic link below folder (depth: its folders below the root)
// names something inside the root, judged on its text alone.
bool LinksStayInside(const char16_t* folder, int depth) {
  LFolderReader reader;
  if (!reader.Open(folder)) return false;
  LFolderEntry entry;
  while (reader.Next(&entry)) {
    char16_t path[kMaxPath];
    if (!CombinePath(path, folder, entry.name)) return false;
    if (entry.info.kind == kFileKindFolder) {
      if (!LinksStayInside(path, depth + 1)) return false;
    } else if (entry.info.kind == kFileKindSymlink) {
      char16_t target[kMaxPath];
      if (!PlatformReadSymlink(path, target, kMaxPath) || target[0] == u'/') return false;
      int level = depth;
      for (const char16_t* part = target; *part;) {
        uint64_t n = 0;
        while (part[n] && part[n] != u'/') ++n;
        if (n == 2 && part[0] == u'.' && part[1] == u'.') {
          if (--level < 0) return false;
        } else if (n > 0 && !(n == 1 && part[0] == u'.')) {
          ++level;
        }
        part += part[n] ? n + 1 : n;
      }
    } else if (entry.info.kind != kFileKindFile) {
      return false;  // devices, pipes and sockets have no place in an unpacked archive
    }
  }
  return true;
}

// Moves the contents of from into to: folders merge, files and links
// replace what is there; nothing is moved into or over a link or file of
// the target where a folder belongs, or over a folder.
bool MergeInto(const char16_t* from, const char16_t* to) {
  LFolderReader reader;
  if (!reader.Open(from)) return false;
  LFolderEntry entry;
  bool ok = true;
  while (ok && reader.Next(&entry)) {
    char16_t source[kMaxPath], target[kMaxPath];
    if (!CombinePath(source, from, entry.name) || !CombinePath(target, to, entry.name)) return false;
    LFileInfo there;
    PlatformGetFileInfo(target, &there);
    if (entry.info.kind == kFileKindFolder && there.kind == kFileKindFolder) {
      ok = MergeInto(source, target);
    } else if (there.kind == kFileKindFolder) {
      ok = false;
    } else if (entry.info.kind == kFileKindFolder && there.kind != kFileKindNone) {
      ok = false;
    } else {
      ok = MoveFileRetrying(source, target, kMoveRetryMs);
    }
  }
  return ok;
}

// A new private folder inside folder, so that moving out of it is a rename.
bool MakeStagingFolder(const char16_t* folder, char16_t* out) {
  char16_t base[kMaxPath];
  if (!CombinePath(base, folder, u"")) return false;
  for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
    if (!MakeUniqueFileName(base, out, u".extracting")) return false;
    if (PlatformCreateFolder(out, true)) return true;
  }
  return false;
}

}  // namespace

void ExtractArchive(int32_t* result, LProgressSink* sink, const char16_t* archive, const char16_t* folder) {
  *result = 2;
  LArchiveEntry* items = nullptr;
  int32_t listed = 2;
  ListArchiveItems(&listed, sink, archive, &items);
  bool safe = listed == 0 && EntriesAreSafe(items);
  FreeArchiveList(&items);
  if (!safe) return;
  CreateDirectoryTree(folder);
  LFileInfo info;
  char16_t staging[kMaxPath];
  if (!PlatformGetFileInfoFollow(folder, &info) || info.kind != kFileKindFolder ||
      !MakeStagingFolder(folder, staging))
    return;
  LStrList arguments;
  int32_t ran = 2;
  if (!HasWildcard(staging) && arguments.Add(u"x") && arguments.Add(u"-aoa") && arguments.Add(u"-y") &&
      arguments.Add(u"-spd") && AddOutputSwitch(&arguments, staging) && arguments.Add(u"--") &&
      arguments.Add(archive)) {
    RunSevenZip(&ran, sink, arguments, nullptr);
  }
  bool placed = ran == 0 && LinksStayInside(staging, 0) && MergeInto(staging, folder);
  DeleteDirectoryTree(staging);
  *result = ran != 0 ? ran : placed ? 0 : 2;
}

void ExtractArchiveFile(int32_t* result, LProgressSink* sink, const char16_t* archive, const char16_t* entry,
                        const char16_t* target) {
  *result = 2;
  if (!entry || !entry[0] || !target) return;
  for (const char16_t* c = entry; *c; ++c) {
    if (*c < 0x20) return;
  }
  char16_t temp[kMaxPath];
  if (!MakeTempFolder(temp)) return;
  LStrList arguments;
  int32_t ran = 2;
  if (!HasWildcard(temp) && arguments.Add(u"e") && arguments.Add(u"-aoa") && arguments.Add(u"-y") &&
      arguments.Add(u"-spd") && AddOutputSwitch(&arguments, temp) && arguments.Add(u"--") &&
      arguments.Add(archive) && arguments.Add(entry)) {
    RunSevenZip(&ran, sink, arguments, nullptr);
  }
  bool moved = false;
  if (ran == 0) {
    // Extraction drops the entry's folders: the file is its last name part.
    const char16_t* last = entry;
    for (const char16_t* c = entry; *c; ++c) {
      if (IsSeparator(*c)) last = c + 1;
    }
    char16_t extracted[kMaxPath];
    LFileInfo info;
    // Only a regular file passes: a link would lead wherever it likes.
    moved = *last && CombinePath(extracted, temp, last) && PlatformGetFileInfo(extracted, &info) &&
            info.kind == kFileKindFile && MoveFileRetrying(extracted, target, kMoveRetryMs);
  }
  DeleteDirectoryTree(temp);
  *result = ran != 0 ? ran : moved ? 0 : 2;
}

void ExtractZipWithProgress(int32_t* result, LProgressSink* sink, const char16_t* archive,
                            const char16_t* destination) {
  sink->SetProgress(0);
  LArchiveEntry* list = nullptr;
  int32_t listed = 2;
  ListArchive(&listed, sink, archive, &list);
  if (listed != 0) {
    sink->ShowErrorFormat(u"Zip file could not be opened: %s", FormatArgs(archive).data());
    *result = 2;
    return;
  }
  uint64_t count = 0;
  for (LArchiveEntry* entry = list; entry; entry = entry->next) ++count;
  *result = 0;
  uint64_t index = 0;
  for (LArchiveEntry* entry = list; entry; entry = entry->next, ++index) {
    if (sink->IsCancelled()) {
      *result = 1;
      break;
    }
    char16_t namePart[kMaxPath];
    GetFileNamePart(namePart, entry->name);
    sink->SetText(namePart, 0);
    char16_t output[kMaxPath], folder[kMaxPath];
    int32_t extracted = 2;
    if (IsSafeArchiveEntryName(entry->name) && CombinePath(output, destination, entry->name) &&
        GetFolderOfPath(folder, output)) {
      CreateDirectoryTree(folder);
      ExtractArchiveFile(&extracted, sink, archive, entry->name, output);
    }
    if (extracted != 0) {
      sink->ShowErrorFormat(u"File could not be extracted from Zip file: %s",
                            FormatArgs(static_cast<const char16_t*>(entry->name)).data());
      *result = 2;
      break;
    }
    sink->SetProgress(static_cast<double>(index) / static_cast<double>(count));
  }
  FreeArchiveList(&list);
}
