/*
 * Creates, copies, measures and deletes folder trees by recursion, one LFolderReader for each
 * folder being walked. Only entries reported as folders are entered; links are handled as single
 * entries. Deleting and copying carry on past an entry that fails, so a false result can leave the
 * work partly done.
 */
#include "base/files/DirectoryTree.h"

#include <ctime>

#include "base/files/FileRetry.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "platform/FileSystem.h"

namespace {

// kPlain tries each entry once, kRetrying keeps trying up to a time limit, and kForced makes the
// entry writable first.
enum class DeleteMode { kPlain, kRetrying, kForced };

// folder + separator + name into a growing string: paths inside a tree may
// be longer than the arrays that name the tree.
bool Join(LStringW* out, const char16_t* folder, const char16_t* name) {
  out->Clear();
  uint64_t n = StrLenW(folder);
  if (!out->Append(folder, n)) return false;
  if (n > 0 && !IsPathSeparator(folder[n - 1]) && !out->Append(kPathSeparator)) return false;
  return out->Append(name) != nullptr;
}

bool IsMissing(LFileError error) { return error == kFileErrorNotFound || error == kFileErrorPathNotFound; }

bool DeleteEntry(const char16_t* path, DeleteMode mode, uint32_t timeoutMs) {
  switch (mode) {
    case DeleteMode::kPlain:
      return PlatformDeleteFile(path);
    case DeleteMode::kRetrying:
      return DeleteFileRetrying(path, timeoutMs);
    case DeleteMode::kForced:
      PlatformSetFileWritable(path);
      return PlatformDeleteFile(path);
  }
  return false;
}

// Failures on single entries are not collected: whatever remains makes the removal of the folder
// itself fail, and that is the result. The inner block ends the reader's life before that removal.
bool DeleteTree(const char16_t* folder, DeleteMode mode, uint32_t timeoutMs) {
  // Removing entries needs write permission on the folder that holds them, so this comes before
  // the walk.
  if (mode == DeleteMode::kForced) PlatformSetFileWritable(folder);
  {
    LFolderReader reader;
    LFolderEntry entry;
    LStringW path;
    if (reader.Open(folder)) {
      while (reader.Next(&entry)) {
        if (!Join(&path, folder, entry.name)) continue;
        if (entry.info.kind == kFileKindFolder) DeleteTree(path.c_str(), mode, timeoutMs);
        else DeleteEntry(path.c_str(), mode, timeoutMs);
      }
    }
  }
  // The time limit applies to each file and each folder separately, so a whole tree may take much
  // longer than timeoutMs. Retrying stops early once the folder is reported missing.
  if (mode != DeleteMode::kRetrying) return PlatformRemoveFolder(folder);
  // A folder whose files are still going away is not empty yet: wait for it.
  return RunWithRetriesWhile(timeoutMs, [&] { return PlatformRemoveFolder(folder); },
                             [] { return !IsMissing(GetLastFileError()); });
}

bool IsFolder(const char16_t* path, LFileInfo* info) {
  return PlatformGetFileInfoFollow(path, info) && info->kind == kFileKindFolder;
}

// destinationInfo identifies the topmost destination and is passed down unchanged, so the check
// for it works at every depth.
bool CopyTree(const char16_t* source, const char16_t* destination, const LFileInfo& destinationInfo) {
  LFolderReader reader;
  if (!reader.Open(source)) return false;
  bool ok = true;
  LFolderEntry entry;
  LStringW from;
  LStringW to;
  while (reader.Next(&entry)) {
    if (!Join(&from, source, entry.name) || !Join(&to, destination, entry.name)) {
      ok = false;
      continue;
    }
    switch (entry.info.kind) {
      case kFileKindFolder:
        // Copying "/a" into "/a/b" meets b during the walk; without this test the copy would
        // descend into its own output.
        if (entry.info.device == destinationInfo.device && entry.info.inode == destinationInfo.inode)
          continue;  // the destination itself, inside the source
        // A folder that already exists is merged into.
        if (!PlatformCreateFolder(to.c_str(), false) && GetLastFileError() != kFileErrorAlreadyExists) {
          ok = false;
          continue;
        }
        // The call stands before "&& ok" so that an earlier failure does not skip this copy; the
        // same holds for files below.
        ok = CopyTree(from.c_str(), to.c_str(), destinationInfo) && ok;
        break;
      case kFileKindFile:
      case kFileKindSymlink:  // the file it names is copied; a linked folder fails here, unentered
        ok = PlatformCopyFile(from.c_str(), to.c_str(), false) && ok;
        break;
      default:
        break;  // devices, pipes and sockets are not copied
    }
  }
  return ok;
}

// Links add nothing, and a folder that cannot be opened counts as 0, so the total may be too low
// without any sign of it.
uint64_t SizeOfTree(const char16_t* folder) {
  LFolderReader reader;
  if (!reader.Open(folder)) return 0;
  uint64_t total = 0;
  LFolderEntry entry;
  LStringW path;
  while (reader.Next(&entry)) {
    if (entry.info.kind == kFileKindFile) total += entry.info.size;
    else if (entry.info.kind == kFileKindFolder && Join(&path, folder, entry.name)) total += SizeOfTree(path.c_str());
  }
  return total;
}

}  // namespace

bool CreateDirectoryTree(const char16_t* path) {
  char16_t parent[kMaxPath];
  if (!GetFolderOfPath(parent, path)) return false;
  LFileInfo info;
  // For "/a/b/c" with only "/a" present, the call for "/a/b" finds its parent and creates b, then
  // c follows here. An empty parent ends the recursion.
  if (parent[0] && !PlatformGetFileInfoFollow(parent, &info) && !CreateDirectoryTree(parent)) return false;
  return PlatformCreateFolder(path, false);
}

bool CopyDirectoryTree(const char16_t* source, const char16_t* destination) {
  LFileInfo info;
  if (!IsFolder(source, &info)) return false;
  // A destination just created is looked up again because CopyTree needs its device and inode.
  if (!IsFolder(destination, &info)) {
    if (!CreateDirectoryTree(destination) || !IsFolder(destination, &info)) return false;
  }
  return CopyTree(source, destination, info);
}

uint64_t GetFolderSize(const char16_t* folder) {
  if (!folder || !folder[0]) return 0;
  return SizeOfTree(folder);
}

bool DeleteDirectoryTree(const char16_t* folder) { return DeleteTree(folder, DeleteMode::kPlain, 0); }

bool DeleteDirectoryTreeRetrying(const char16_t* folder, uint32_t timeoutMs) {
  LFileInfo info;
  if (!PlatformGetFileInfo(folder, &info) || info.kind != kFileKindFolder) return false;
  return DeleteTree(folder, DeleteMode::kRetrying, timeoutMs);
}

bool DeleteDirectoryTreeForced(const char16_t* folder) { return DeleteTree(folder, DeleteMode::kForced, 0); }

// Works on one level only: a subfolder is left alone and makes the final removal fail, so false
// can come back although the files are gone.
bool DeleteFolderFiles(const char16_t* folder) {
  {
    LFolderReader reader;
    LFolderEntry entry;
    LStringW path;
    if (reader.Open(folder)) {
      while (reader.Next(&entry)) {
        if (entry.info.kind != kFileKindFolder && Join(&path, folder, entry.name)) PlatformDeleteFile(path.c_str());
      }
    }
  }
  return PlatformRemoveFolder(folder);
}

// Calls itself for subfolders, with the result telling the outer call what to do: 0 tries to
// remove the subfolder, 1 ends the whole walk, 2 leaves it and goes on. The folder passed in at
// the top is itself never removed.
void DeleteOldFilesInTree(int32_t* result, LProgressSink* sink, const char16_t* folder, int64_t ageSeconds) {
  LFileInfo info;
  if (!folder || !folder[0] || !PlatformGetFileInfo(folder, &info) || info.kind != kFileKindFolder) {
    *result = 2;
    return;
  }
  sink->SetText(u"Please wait...", 0);
  if (sink->IsCancelled()) {
    *result = 1;
    return;
  }
  // A first pass counts the entries so that each gets an equal share of the progress: with 4
  // entries a step is 0.25, and a subfolder reports within its own quarter.
  uint64_t count = 0;
  {
    LFolderReader counter;
    LFolderEntry entry;
    if (counter.Open(folder))
      while (counter.Next(&entry)) ++count;
  }
  const int64_t now = static_cast<int64_t>(time(nullptr));
  const double step = count ? 1.0 / static_cast<double>(count) : 0.0;
  double progress = 0.0;
  LFolderReader reader;
  LFolderEntry entry;
  LStringW path;
  if (reader.Open(folder)) {
    while (reader.Next(&entry)) {
      // Files deleted before a cancel stay deleted.
      if (sink->IsCancelled()) {
        *result = 1;
        return;
      }
      if (Join(&path, folder, entry.name)) {
        if (entry.info.kind == kFileKindFolder) {
          LSubProgressSink stage(sink, progress, step);
          int32_t inner = 0;
          DeleteOldFilesInTree(&inner, &stage, path.c_str(), ageSeconds);
          if (inner == 1) {
            *result = 1;
            return;
          }
          if (inner == 0) PlatformRemoveFolder(path.c_str());  // stays while young files remain
        } else if (FileTimeToUnixSeconds(entry.info.writeTime) <= now - ageSeconds) {
          // Reached by files written at or before now - ageSeconds: with 3600, one exactly an hour
          // old goes.
          PlatformSetFileWritable(path.c_str());
          PlatformDeleteFile(path.c_str());
        }
      }
      // Advances for kept and failed entries too, so the progress still reaches the end.
      progress += step;
      sink->SetProgress(progress);
    }
  }
  *result = 0;
}
