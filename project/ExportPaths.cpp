/*
 * Builds, renames and moves the output paths of an export configuration, and keeps the folder they
 * default to. Path changes split a path at its last separator with FolderPart or FileNamePart and
 * join the pieces with CombinePath in a local buffer, which is copied back only when the result
 * fits. The default folder is a user setting, not part of a configuration: SetDefaultFolder stores
 * it, GetExportFolder reads it, and SetDefaultOutputNames builds missing paths in it. IsNtscRegion
 * stands apart and gives ReadParams its default for the disc television standard.
 */
#include "project/ExportPaths.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/Settings.h"
#include "base/files/DirectoryTree.h"
#include "base/files/FileFacts.h"
#include "base/files/Paths.h"
#include "base/files/TempFiles.h"
#include "base/text/Strings.h"
#include "base/text/TextCompare.h"
#include "platform/UserDirs.h"
#include "platform/UserRegion.h"
#include "project/ExportConfig.h"

namespace {

// The index of the last separator, or -1.
int64_t LastSeparator(const char16_t* path) {
  int64_t last = -1;
  for (int64_t i = 0; path[i]; ++i)
    if (IsPathSeparator(path[i])) last = i;
  return last;
}

void FolderPart(const char16_t* path, char16_t* folder) {
  int64_t last = LastSeparator(path);
  folder[0] = 0;
  if (last < 0) return;
  int64_t n = last == 0 ? 1 : last;  // "/x" keeps "/"
  for (int64_t i = 0; i < n; ++i) folder[i] = path[i];
  folder[n] = 0;
}

// A bare "C:" gives an empty name, while "C:clip.mp4" has no separator and comes back whole.
const char16_t* FileNamePart(const char16_t* path) {
  int64_t last = LastSeparator(path);
  if (last >= 0) return path + last + 1;
  if (path[0] && path[1] == u':' && !path[2]) return path + 2;  // a bare drive
  return path;
}

// Renames or fills one path with the name (or the base) and extension.
void DefaultPath(char16_t* path, const char16_t* folder, const char16_t* name, const char16_t* base,
                 const char16_t* extension) {
  // An empty path becomes the folder plus the name, or plus the base when there is no name. A
  // filled path changes only for a non-empty name and keeps its own folder: "/v/old.mov" with the
  // name trip and ".mp4" becomes "/v/trip.mp4".
  if (!path[0]) {
    char16_t made[kMaxPath];
    if (CombinePath(made, folder, name[0] ? name : base, extension)) CopyMaxPathW(path, made);
  } else if (name[0]) {
    ReplaceFileNameKeepFolder(path, name, extension);
  }
}

constexpr const char* kNtscCountries[] = {"AG", "BS", "BB", "BZ", "BO", "CA", "CL", "CO", "CR", "CU",
                                          "DM", "DO", "EC", "SV", "GD", "GT", "GY", "HT", "HN", "JM",
                                          "KR", "MH", "MX", "FM", "MM", "NI", "PW", "PA", "PE", "PH",
                                          "KN", "LC", "VC", "SR", "TT", "US", "VE"};

}  // namespace

bool IsNtscRegion() {
  char code[3];
  // An unknown country counts as not NTSC.
  if (!PlatformGetUserCountry(code)) return false;
  for (const char* c : kNtscCountries)
    if (std::strcmp(c, code) == 0) return true;
  return false;
}

bool ReplaceFileNameKeepFolder(char16_t* path, const char16_t* name, const char16_t* extension) {
  char16_t folder[kMaxPath], made[kMaxPath];
  FolderPart(path, folder);
  if (!CombinePath(made, folder, name, extension)) return false;
  CopyMaxPathW(path, made);
  return true;
}

bool MovePathToFolder(char16_t* path, const char16_t* folder) {
  if (!path[0] || !folder[0]) return true;
  char16_t current[kMaxPath];
  FolderPart(path, current);
  if (TextEqualsNoCase(current, folder)) return true;
  char16_t made[kMaxPath];
  if (!CombinePath(made, folder, FileNamePart(path))) return false;
  CopyMaxPathW(path, made);
  return true;
}

bool MakeUniqueFilePath(char16_t* path) {
  char16_t folder[kMaxPath];
  FolderPart(path, folder);
  // Nothing to rename: the folder is made if needed and must accept files. A path without a folder
  // part is tested against the current directory.
  if (!FileExists(path)) {
    if (folder[0] && !CreateDirectoryTree(folder)) return false;
    return IsFolderWritable(folder[0] ? folder : u".");
  }
  const char16_t* name = FileNamePart(path);
  char16_t base[kMaxPath], extension[kMaxPath];
  CopyMaxPathW(base, name);
  GetFileExtension(extension, name);
  // Cuts the extension off the copy: "clip.mp4" leaves "clip", and the first name tried is then
  // "clip 1.mp4".
  base[TextLength(base) - TextLength(extension)] = 0;
  uint64_t length = TextLength(base);
  while (length && base[length - 1] <= 32) base[--length] = 0;
  for (int n = 1; n < 1000000; ++n) {
    char16_t numbered[kMaxPath], made[kMaxPath];
    char digits[16];
    int count = std::snprintf(digits, sizeof digits, " %d", n);
    if (length + static_cast<uint64_t>(count) >= kMaxPath) return false;
    for (uint64_t i = 0; i < length; ++i) numbered[i] = base[i];
    for (int i = 0; i <= count; ++i) numbered[length + static_cast<uint64_t>(i)] = static_cast<char16_t>(digits[i]);
    if (!CombinePath(made, folder, numbered, extension)) return false;
    if (!FileExists(made)) {
      CopyMaxPathW(path, made);
      return true;
    }
  }
  return false;
}

void GetExportFolder(char16_t* out) {
  out[0] = 0;
  if (ReadSettingString(u"ExportDialog", u"DefaultFolder", u"", out) && out[0]) return;
  out[0] = 0;
  if (PlatformGetUserDir("VIDEOS", out, kMaxPath) && out[0]) return;
  if (!PlatformGetUserDir("DOCUMENTS", out, kMaxPath)) out[0] = 0;
}

void SetDefaultFolder(LExportConfig* config, const char16_t* folder) {
  char16_t stored[kMaxPath] = {};
  if (!ReadSettingString(u"ExportDialog", u"DefaultFolder", u"", stored)) stored[0] = 0;
  if (TextEqualsNoCase(stored, folder)) return;
  // The result of each move is ignored, so a path that would not fit in the new folder stays where
  // it is while the others move.
  for (char16_t* path : {config->Computer_FilePath, config->Portable_FilePath, config->Disc_ImagePath,
                         config->ImageSequence_FilePath, config->Upload_FilePath, config->Dropbox_FilePath,
                         config->GoogleDrive_FilePath, config->OneDrive_FilePath, config->Stereoscopic_FilePath,
                         config->Video360_FilePath})
    MovePathToFolder(path, folder);
  // An empty folder moves no path, but storing it makes GetExportFolder fall back to the videos
  // folder.
  WriteSettingString(u"ExportDialog", u"DefaultFolder", folder);
}

void LExportConfig::SetDefaultOutputNames(const char16_t* name) {
  if (!name) name = u"";
  char16_t folder[kMaxPath];
  GetExportFolder(folder);
  for (char16_t* path : {Computer_FilePath, Portable_FilePath, Video360_FilePath, Upload_FilePath,
                         Stereoscopic_FilePath})
    DefaultPath(path, folder, name, u"movie", u".mp4");
  DefaultPath(Disc_ImagePath, folder, name, u"mydvd", u".iso");
  DefaultPath(ImageSequence_FilePath, folder, name, u"movie", u"");
  // A disc name already present is kept, so a later call with a real name does not replace the
  // DiscName that a call with an empty name filled in.
  if (!Disc_Name[0]) CopyMaxPathW(Disc_Name, name[0] ? name : u"DiscName");
  if (!Youtube_Title[0] && name[0]) CopyMaxPathW(Youtube_Title, name);
  char16_t file[kMaxPath];
  // Shared by youTubeLocalFile, which is replaced on each call, and the cloud paths, which take it
  // only while empty. A new name reaches the cloud destinations through the remote names below.
  if (!CombinePath(file, folder, name[0] ? name : u"movie", u".mp4")) file[0] = 0;
  CopyMaxPathW(youTubeLocalFile, file);
  for (char16_t* path : {Dropbox_FilePath, GoogleDrive_FilePath, OneDrive_FilePath})
    if (!path[0]) CopyMaxPathW(path, file);
  if (name[0])
    for (char16_t* remote : {dropboxRemoteName, googleDriveRemoteName, oneDriveRemoteName})
      CopyMaxPathW(remote, name);
}
