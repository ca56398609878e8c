// Files and folders by name: facts (kind, size, times), deleting, moving and
// copying files, creating and removing folders, reading a folder's entries
// and resolving symbolic links. Nothing here follows a symbolic link unless
// it says so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/File.h"

// 100-nanosecond units since 1601-01-01 UTC, the unit of the system's file times.
struct LFileTime {
  uint64_t ticks = 0;
};
// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr int64_t kFileTimeUnixEpochSeconds = 11644473600LL;

enum LFileKind : uint8_t {
  kFileKindNone = 0,  // nothing of that name
  kFileKindFile,
  kFileKindFolder,
  kFileKindSymlink,
  kFileKindOther,  // device, pipe, socket
};

struct LFileInfo {
  LFileKind kind = kFileKindNone;
  uint64_t size = 0;
  LFileTime writeTime;
  // The birth time where the file system keeps one, else the write time.
  LFileTime creationTime;
  bool readOnly = false;  // no write permission bit for the owner
  uint64_t device = 0;
  uint64_t inode = 0;
};

// Facts about the name itself (a symbolic link reports kFileKindSymlink).
// False, with kind kFileKindNone and the error set, when nothing is there.
bool PlatformGetFileInfo(const char16_t* path, LFileInfo* info);
// The same, following symbolic links to what they name.
bool PlatformGetFileInfoFollow(const char16_t* path, LFileInfo* info);
bool PlatformGetFileInfoOf(LFileHandle file, LFileInfo* info);

bool PlatformSetFileWriteTimeOf(LFileHandle file, LFileTime time);
// Gives the owner write permission (what clearing the read-only attribute
// is); a folder gets read, write and search permission, so its entries can
// be listed and deleted.
bool PlatformSetFileWritable(const char16_t* path);

// Removes a file or symbolic link; folders are refused (access denied). A
// handle of ours that does not share deletion makes it a sharing violation.
bool PlatformDeleteFile(const char16_t* path);
// Renames, replacing an existing file. A file that must cross to another
// file system is copied (times and mode kept, see PlatformCopyFile) and then
// deleted. Sharing violations as for deleting, for the source and for an
// existing destination.
bool PlatformMoveFile(const char16_t* from, const char16_t* to);
// Copies content, permission bits and modification time. The copy is written
// beside the destination and renamed over it, so an existing destination is
// replaced whole or not at all. A file copied onto itself is refused.
// failIfExists: an existing destination gives kFileErrorExists.
bool PlatformCopyFile(const char16_t* from, const char16_t* to, bool failIfExists);

// Creates one folder (0777 & ~umask, or 0700 when private); an existing name
// gives kFileErrorAlreadyExists.
bool PlatformCreateFolder(const char16_t* path, bool privateFolder);
// Removes an empty folder; a symbolic link is not followed.
bool PlatformRemoveFolder(const char16_t* path);

// The absolute path a symbolic link finally names (all links resolved) into
// n wide characters; false when path is no link, is dangling or does not fit.
bool PlatformResolveSymlink(const char16_t* path, char16_t* out, size_t n);
// The absolute path of an existing file or folder with every link, "." and
// ".." resolved, into n wide characters; false when it does not exist or
// does not fit. What a trust check compares.
bool PlatformCanonicalPath(const char16_t* path, char16_t* out, size_t n);
// The target text stored in a symbolic link itself (nothing resolved), into
// n wide characters; false when path is no link or the text does not fit.
bool PlatformReadSymlink(const char16_t* path, char16_t* out, size_t n);

// The process's working folder as an absolute path into n wide characters;
// false when it cannot be read or does not fit.
bool PlatformGetWorkingFolder(char16_t* out, size_t n);

// Longest entry name, in UTF-16 units, with its NUL.
inline constexpr size_t kFolderEntryNameMax = 256;

struct LFolderEntry {
  char16_t name[kFolderEntryNameMax];
  LFileInfo info;  // of the entry itself, links not followed
};

// The entries of one folder, without "." and "..".
class LFolderReader {
 public:
  LFolderReader() = default;
  ~LFolderReader();
  LFolderReader(const LFolderReader&) = delete;
  LFolderReader& operator=(const LFolderReader&) = delete;

  // False (error set) when the folder cannot be read or is a symbolic link.
  bool Open(const char16_t* folder);
  // The next entry; false at the end. Names that do not fit are skipped.
  bool Next(LFolderEntry* entry);
  void Close();

 private:
  void* dir_ = nullptr;
};

// Converts between file times and seconds since 1970 (UTC).
int64_t FileTimeToUnixSeconds(LFileTime time);
LFileTime UnixSecondsToFileTime(int64_t seconds);
