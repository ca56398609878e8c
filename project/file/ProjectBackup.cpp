#include "project/file/ProjectBackup.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/media/CoverPicture.h"
#include "base/files/FileCopy.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "base/files/TempFiles.h"
#include "platform/FileSystem.h"
#include "platform/Volume.h"
#include "project/Project.h"
#include "project/clips/Clip.h"
#include "project/file/ProjectFileWriter.h"
#include "project/file/ProjectLoadServices.h"
#include "project/file/ProjectRecordOps.h"

namespace {

// Room for the project file and what the file system needs beside the copies.
constexpr uint64_t kBackupReserveBytes = 1048576;
constexpr int32_t kBackupNameNumbers = 99;

bool DefaultFreeSpace(const char16_t* folder, uint64_t* freeBytes) {
  return PlatformGetFreeDiskSpace(folder, freeBytes);
}

int32_t CopyClipFile(LProgressSink& progress, const LClip& clip, const char16_t* destination) {
  int32_t result = 2;
  CopyFileWithProgress(&result, &progress, clip.GetMediaPath(), destination);
  return result;
}

LBackupFreeSpaceQuery gFreeSpace = DefaultFreeSpace;
LImageSequenceCopier gSequenceCopier = CopyClipFile;

// One distinct media file of the project, newest first.
struct LBackupFileEntry {
  LBackupFileEntry* next = nullptr;
  LClip* clip = nullptr;  // the first clip found with this file
  uint64_t size = 0;
  char16_t mediaPath[kMaxPath] = {};
  char16_t destination[kMaxPath] = {};  // empty until copied
};

bool IsBackedUpType(int32_t type) {
  return type == kClipImage || type == kClipVideo || type == kClipAudio || type == kClipImageSequence;
}

bool SamePath(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

bool Exists(const char16_t* path) {
  LFileInfo info;
  return PlatformGetFileInfo(path, &info);
}

// The clips of the state showing a file take another path.
void RepointClips(LProjectState& state, const char16_t* from, const char16_t* to) {
  for (LClip* c = state.clips; c; c = c->next)
    if (IsBackedUpType(c->GetType()) && SamePath(c->GetMediaPath(), from))
      GetProjectLoadServices().SetClipFilePath(*c, to);
}

// Restores every path the backup changed and frees the list; the result
// passes through.
int32_t Finish(LProjectState& state, LBackupFileEntry* entries, int32_t result) {
  while (entries) {
    LBackupFileEntry* next = entries->next;
    if (entries->destination[0]) RepointClips(state, entries->destination, entries->mediaPath);
    delete entries;
    entries = next;
  }
  return result;
}

void ShowFailedFile(LProgressSink& progress, const char16_t* path) {
  progress.ShowErrorFormat(u"Failed to backing up file: %s", FormatArgs(path).data());
}

}  // namespace

void SetBackupFreeSpaceQuery(LBackupFreeSpaceQuery query) { gFreeSpace = query ? query : DefaultFreeSpace; }
void SetImageSequenceCopier(LImageSequenceCopier copier) { gSequenceCopier = copier ? copier : CopyClipFile; }

bool MakeBackupFileName(const char16_t* folder, const char16_t* mediaPath, char16_t* out) {
  out[0] = 0;
  char16_t extension[kMaxPath];
  char16_t base[kMaxPath];
  GetFileExtension(extension, mediaPath);
  GetFileNamePart(base, mediaPath);
  // "name.ext" loses its extension; a name that begins with its only dot keeps it.
  int64_t dot = -1;
  for (int64_t i = 0; base[i]; ++i)
    if (base[i] == u'.') dot = i;
  if (dot > 0) base[dot] = 0;
  for (int32_t j = 0; j < kBackupNameNumbers; ++j) {
    char16_t name[kMaxPath];
    LFixedStringW target(name, kMaxPath);
    if (j == 0)
      FormatString(&target, u"%s", FormatArgs(base).data());
    else
      FormatString(&target, u"%s - %i", FormatArgs(base, j).data());
    target.Terminate();
    char16_t candidate[kMaxPath];
    if (!CombinePath(candidate, folder, name, extension)) return false;
    if (!Exists(candidate)) {
      CopyMaxPathW(out, candidate);
      return true;
    }
  }
  return false;  // every numbered name is taken: never overwrite one
}

int32_t BackupProjectWithMedia(LProgressSink& progress, LBackupJob& job) {
  if (!job.project) return 2;
  LProject& project = *job.project;
  LProjectState& state = *project.GetCurrentState();
  progress.SetText(u"Checking project files...", 0);

  LBackupFileEntry* entries = nullptr;
  uint64_t count = 0;
  uint64_t needed = kBackupReserveBytes;
  for (LClip* c = state.clips; c; c = c->next) {
    if (!IsBackedUpType(c->GetType())) continue;
    // A sound clip taken from a video shares the video's file.
    if (c->GetType() == kClipAudio && c->GetLinkedClip() != 0) continue;
    const char16_t* path = c->GetMediaPath();
    LFileInfo info;
    if (!path || !path[0] || !PlatformGetFileInfoFollow(path, &info) || info.kind != kFileKindFile) continue;
    bool known = false;
    for (LBackupFileEntry* e = entries; e && !known; e = e->next) known = SamePath(e->mediaPath, path);
    if (known) continue;
    auto* entry = new (std::nothrow) LBackupFileEntry;
    if (!entry) {
      ReportAllocationFailure();
      return Finish(state, entries, 2);
    }
    entry->clip = c;
    entry->size = info.size;
    CopyMaxPathW(entry->mediaPath, path);
    entry->next = entries;
    entries = entry;
    ++count;
    needed += info.size;
  }

  if (progress.IsCancelled()) return Finish(state, entries, 1);
  uint64_t freeBytes = 0;
  if (gFreeSpace(job.targetFolder, &freeBytes) && needed >= freeBytes) {
    progress.ShowError(u"You do not have enough free space on the selected drive to backup this project.");
    return Finish(state, entries, 2);
  }
  if (progress.IsCancelled()) return Finish(state, entries, 1);

  const double step = 1.0 / static_cast<double>(count + 3);
  double position = step;
  progress.SetProgress(step);

  for (LBackupFileEntry* e = entries; e; e = e->next) {
    if (progress.IsCancelled()) return Finish(state, entries, 1);
    progress.SetTextFormat(u"Backing up: %s", FormatArgs(e->clip->name).data());
    char16_t destination[kMaxPath];
    int32_t result = 2;
    if (MakeBackupFileName(job.targetFolder, e->mediaPath, destination)) {
      LSubProgressSink share(&progress, position, step);
      if (e->clip->GetType() == kClipImageSequence)
        result = gSequenceCopier(share, *e->clip, destination);
      else
        CopyFileWithProgress(&result, &share, e->mediaPath, destination);
    }
    if (result == 1) return Finish(state, entries, 1);
    if (result == 0) {
      CopyMaxPathW(e->destination, destination);
      RepointClips(state, e->mediaPath, destination);
    } else {
      ShowFailedFile(progress, e->mediaPath);
    }
    position += step;
    progress.SetProgress(position);
  }

  // The cover picture goes along under a new name.
  const char16_t* image = state.fileProperties.Get(u"IMAGE", u"");
  if (image && image[0]) {
    char16_t imagePath[kMaxPath];
    CopyMaxPathW(imagePath, image);
    char16_t extension[kMaxPath];
    GetFileExtension(extension, imagePath);
    char16_t copy[kMaxPath];
    int32_t result = 2;
    // Only a picture goes along: the path may name any file. Anything else
    // fails like a missing picture.
    if (IsAcceptableCoverPicture(imagePath) && MakeUniqueFileName(job.targetFolder, copy, extension)) {
      LSubProgressSink share(&progress, position, step);
      CopyFileWithProgress(&result, &share, imagePath, copy);
    }
    if (result == 1) return Finish(state, entries, 1);
    // A failed copy keeps the old picture path rather than naming a file
    // that is not there.
    if (result == 0)
      state.fileProperties.SetString(u"IMAGE", copy);
    else
      ShowFailedFile(progress, imagePath);
  }
  if (progress.IsCancelled()) return Finish(state, entries, 1);

  progress.SetProgress(1.01 - step);
  progress.SetText(u"Backing up project file.", 0);
  char16_t projectFile[kMaxPath];
  if (!CombinePath(projectFile, job.targetFolder, job.projectName.c_str(), u".kqj")) {
    progress.ShowError(u"Project file failed being written.");
    return Finish(state, entries, 2);
  }
  // Relative paths are taken from the backup folder.
  SetProjectSourcePath(project, projectFile);
  LStringA text;
  const bool built = BuildProjectText(project, &text, true);
  // A backup without its whole project file is no backup: that fails it.
  if (!built || !text.length || !SaveProjectText(projectFile, text)) {
    progress.ShowError(u"Project file failed being written.");
    return Finish(state, entries, 2);
  }
  progress.SetProgress(1.0);
  progress.SetText(u"Completed backing up.", 0);
  return Finish(state, entries, 0);
}
