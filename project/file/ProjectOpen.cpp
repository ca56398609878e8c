/*
 * Takes a project file from its path to a filled project. OpenProjectFile checks name and kind,
 * reads the whole file, drops a byte-order mark, and then parses the version that both the
 * checksum test and the choice of reader depend on. LoadProjectBody runs that reader and, only
 * when it succeeds, settles the cache id and folder before the ids in use are handed on and
 * renewed. Both return 0, 1 for cancelled or 2 for failed, and CleanCacheRoot is their helper for
 * when no free cache id is found.
 */
#include "project/file/ProjectOpen.h"

#include <cstring>

#include "app/LogFile.h"
#include "base/files/DirectoryTree.h"
#include "base/files/FileOps.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "project/Project.h"
#include "project/file/OldProjectReader.h"
#include "project/file/ProjectChecksum.h"
#include "project/file/ProjectFileReader.h"
#include "project/file/ProjectLineReader.h"
#include "project/file/ProjectLoadServices.h"
#include "project/file/RenderCacheIds.h"

namespace {

// Counts the three dots of a shortened name, but not the terminating NUL.
constexpr int kDisplayNameLength = 41;

int32_t Refuse(LProgressSink& progress, const char16_t* message) {
  progress.ShowError(message);
  return 2;
}

// "version=%d" at the very start: blanks may stand before the number only.
bool ParseVersionLine(const char* text, int32_t* version) {
  // The comparison stops at a NUL, so a text shorter than the prefix is not read past its end.
  if (std::strncmp(text, "version=", 8) != 0) return false;
  const char* at = text + 8;
  while (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n' || *at == '\v' || *at == '\f') ++at;
  bool negative = false;
  // Takes one sign at most; with "--5" the digit test below meets the second "-" and fails.
  if (*at == '-' || *at == '+') negative = *at++ == '-';
  if (*at < '0' || *at > '9') return false;
  int64_t value = 0;
  // Once the value reaches INT32_MAX further digits are passed over but not added, so the 64-bit
  // sum cannot overflow. "99999999999" stops growing at 9999999999 and is then cut to 2147483647,
  // whose negative fits an int32_t as well.
  for (; *at >= '0' && *at <= '9'; ++at)
    if (value < INT32_MAX) value = value * 10 + (*at - '0');
  if (value > INT32_MAX) value = INT32_MAX;
  *version = static_cast<int32_t>(negative ? -value : value);
  return true;
}

}  // namespace

void ShortenNameForDisplay(const char16_t* path, char16_t* out) {
  char16_t name[kMaxPath];
  const char16_t* start = path;
  for (const char16_t* p = path; *p; ++p)
    if (*p == u'/' || *p == u'\\') start = p + 1;
  uint64_t n = 0;
  // A bare drive such as "C:" has no file name and gives an empty text.
  if (!(path[0] && path[1] == u':' && path[2] == 0))
    while (start[n] && n < kMaxPath - 1) {
      name[n] = start[n];
      ++n;
    }
  name[n] = 0;
  if (n <= kDisplayNameLength) {
    CopyMaxPathW(out, name);
    return;
  }
  // A name of 41 characters was copied whole above; one of 42 becomes its first 38 and three dots.
  for (int i = 0; i < kDisplayNameLength - 3; ++i) out[i] = name[i];
  out[kDisplayNameLength - 3] = out[kDisplayNameLength - 2] = out[kDisplayNameLength - 1] = u'.';
  out[kDisplayNameLength] = 0;
}

int32_t OpenProjectFile(LProgressSink& progress, LProjectFileBuffer& file) {
  // Reset first, so that a buffer used before cannot show the text, version or damage of an
  // earlier file after a refusal.
  file.text.Clear();
  file.version = -1;
  file.damaged = false;
  if (progress.IsCancelled()) return 1;
  char16_t name[kMaxPath];
  ShortenNameForDisplay(file.path, name);
  progress.SetTextFormat(u"Loading %s", FormatArgs(name).data());
  if (progress.IsCancelled()) return 1;

  char16_t extension[kMaxPath];
  GetFileExtension(extension, file.path);
  if (StrCompareW(extension, u".kqj") != 0)
    return Refuse(progress, u"Couldn't open a project file.\nNot a valid Roduvido project file.");
  // Only a regular file is opened: a FIFO or a device would block or never end.
  LFileInfo info;
  if (!PlatformGetFileInfoFollow(file.path, &info) || info.kind != kFileKindFile)
    return Refuse(progress, u"Could not find the project file.");
  LFileHandle handle = kInvalidFileHandle;
  if (!OpenReadHandle(&handle, file.path)) return Refuse(progress, u"Could not find the project file.");
  // While the handle is open, outcomes are gathered in result instead of being returned, so that
  // every path reaches the one PlatformCloseFile below.
  int32_t result = 0;
  uint64_t size = 0;
  // An unreadable size counts as 0: at most an empty text then reaches the version check, which
  // refuses it.
  if (!PlatformGetFileSizeOf(handle, &size)) size = 0;
  if (progress.IsCancelled()) {
    result = 1;
  } else if (size > kMaxProjectFileSize) {
    // No project comes near this size; reading it would only exhaust memory.
    result = Refuse(progress, u"The file format is not supported.");
  } else if (!file.text.Reserve(size + 1)) {
    result = Refuse(progress, u"Could not read the project file.");
  } else {
    ReadWithProgress(&result, &progress, handle, file.text.data, size);
    if (result == 2) {
      progress.ShowError(u"Could not read the project file.");
    } else if (result == 0 && progress.IsCancelled()) {
      result = 1;
    }
  }
  PlatformCloseFile(handle);
  if (result != 0) {
    file.text.Clear();
    return result;
  }
  // The read filled the raw buffer, so the length is set by hand. The one byte reserved beyond
  // size takes the NUL of Terminate().
  file.text.length = size;
  // The mark is no part of the project text: readers, the checksum and the
  // version line all start after it.
  if (const uint64_t mark = ByteOrderMarkLength(file.text.data, size)) {
    // Source and target overlap, hence memmove: with 100 bytes and a mark of 3, the last 97 move
    // to the front.
    std::memmove(file.text.data, file.text.data + mark, size - mark);
    file.text.length = size - mark;
  }
  file.text.Terminate();
  int32_t version = 0;
  // A refusal from here on leaves the text in the buffer and the version at -1, so callers must go
  // by the return value.
  if (!ParseVersionLine(file.text.c_str(), &version))
    return Refuse(progress, u"The file provided is not a valid Roduvido project file.");
  if (version >= 14)
    return Refuse(progress, u"This version of the project file is not supported.\nTry to update Roduvido to the latest version.");
  file.version = version;
  // A mismatch does not refuse the file: the result is still 0, and the caller has to look at
  // damaged.
  file.damaged = !VerifyProjectChecksum(file.text.c_str(), file.text.length, version);
  if (file.damaged) LogTwoTexts(u"The provided file may be damaged: ", file.path);
  return 0;
}

int32_t CleanCacheRoot(LProgressSink& progress, const char16_t* root) {
  char16_t sound[kMaxPath];
  if (CombinePath(sound, root, kSoundCacheFolderName)) CreateDirectoryTree(sound);
  LFolderReader reader;
  if (!reader.Open(root)) return 0;
  LFolderEntry entry;
  while (reader.Next(&entry)) {
    if (entry.info.kind != kFileKindFolder) continue;  // files, and links, stay
    // Joined to the root, these two would name the root itself and its parent.
    if (StrCompareW(entry.name, u".") == 0 || StrCompareW(entry.name, u"..") == 0) continue;
    if (StrCompareW(entry.name, kSoundCacheFolderName) == 0) continue;
    char16_t folder[kMaxPath];
    if (!CombinePath(folder, root, entry.name) || GetFolderSize(folder) != 0) continue;
    DeleteDirectoryTree(folder);
    // Polled only after a deletion; what was deleted until then stays deleted.
    if (progress.IsCancelled()) return 1;
  }
  return 0;
}

int32_t LoadProjectBody(LProject& project, LProgressSink& progress, LProjectLoadContext& context) {
  // Only the reader for version 7 and up fills this; for older files it stays empty.
  LArray<uint16_t> stale;
  const int32_t read = context.version < 7 ? ReadOldProjectFile(project, progress, context)
                                          : ReadProjectFile(project, progress, context, stale);
  if (read != 0) return read;

  LProjectLoadServices& services = GetProjectLoadServices();
  char16_t root[kMaxPath];
  const bool haveRoot = services.GetCacheRoot(root);
  if (project.cacheId == 0 && haveRoot) {
    int64_t id = services.NewCacheId();
    // Deleting empty cache folders frees their ids for one more try. If that fails too, the load
    // still succeeds, with cacheId left at 0.
    if (id == 0) {
      if (CleanCacheRoot(progress, root) == 1) return 1;
      id = services.NewCacheId();
    }
    if (id != 0) {
      project.cacheId = id;
      CacheFolderOfId(root, id, project.cacheFolder);
    }
  } else if (haveRoot) {
    CacheFolderOfId(root, project.cacheId, project.cacheFolder);
  }
  if (project.cacheFolder[0]) CreateDirectoryTree(project.cacheFolder);

  // 8192 bytes are 65536 bits, one for each value of a 16-bit id. They are marked before the two
  // renewal calls below, so the video cache receives the ids as loaded.
  uint8_t inUse[8192] = {};
  project.MarkCacheIdsInUse(inUse, 0);
  services.SetVideoCacheFolder(project.cacheFolder, inUse);

  AssignCacheIdsAfterLoad(project);
  RekeyStaleCacheIds(project, stale);
  return 0;
}
