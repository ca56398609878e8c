// Open files: a descriptor-backed handle with the open modes, sharing rules
// and dispositions the system's file code expects, and reads, writes, seeks
// and sizes on it. Sharing is honoured among our own processes: a handle that
// does not share reading, writing or deleting makes a conflicting open (or a
// delete or rename, see FileSystem.h) fail with kFileErrorSharingViolation.
#pragma once

#include <cstdint>

#include "platform/FileError.h"

using LFileHandle = int;
inline constexpr LFileHandle kInvalidFileHandle = -1;

enum LFileAccess : uint32_t {
  kFileAccessRead = 1,
  kFileAccessWrite = 2,
};

enum LFileShare : uint32_t {
  kFileShareNone = 0,
  kFileShareRead = 1,
  kFileShareWrite = 2,
  kFileShareDelete = 4,
};

enum LFileDisposition : uint32_t {
  kFileCreateNew = 1,         // fails when the file exists
  kFileCreateAlways = 2,      // creates, or empties an existing file
  kFileOpenExisting = 3,      // fails when the file is missing
  kFileOpenAlways = 4,        // opens, or creates an empty file
  kFileTruncateExisting = 5,  // empties an existing file; needs write access
};

enum LFileOpenFlags : uint32_t {
  kFileOpenNoFollow = 1,      // a symbolic link as last component is refused
  kFileOpenDeleteOnClose = 2, // the name is removed when the handle is closed
  kFileOpenPrivate = 4,       // a created file gets mode 0600 instead of 0666 & ~umask
};

// Opens or creates a file. Folders, pipes and sockets are refused (access
// denied), as are the paths NativePath.h refuses. Emptying an existing file happens only once the
// sharing test has passed, so a refused open never touches the file.
// kInvalidFileHandle on failure, with GetLastFileError() set.
LFileHandle PlatformCreateFile(const char16_t* path, uint32_t access, uint32_t share,
                               LFileDisposition disposition, uint32_t flags = 0);
// Closes the handle (removing the name first for kFileOpenDeleteOnClose).
bool PlatformCloseFile(LFileHandle file);

// Read and write at the file pointer. Both return true unless the system
// call failed; *done (when given) holds the bytes moved: fewer than n on a
// read means the end of the file. n up to 2^63.
bool PlatformReadFile(LFileHandle file, void* buffer, uint64_t n, uint64_t* done);
bool PlatformWriteFile(LFileHandle file, const void* data, uint64_t n, uint64_t* done);
// The same at an absolute offset, leaving the file pointer alone.
bool PlatformReadFileAt(LFileHandle file, void* buffer, uint64_t n, uint64_t offset, uint64_t* done);
bool PlatformWriteFileAt(LFileHandle file, const void* data, uint64_t n, uint64_t offset,
                         uint64_t* done);

enum LSeekOrigin : uint32_t { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };
// Moves the file pointer; *position (when given) receives the new position.
bool PlatformSeekFile(LFileHandle file, int64_t distance, LSeekOrigin origin, uint64_t* position);
bool PlatformGetFileSizeOf(LFileHandle file, uint64_t* size);
// Sets the file's length (extends with zero bytes); the file pointer stays.
bool PlatformSetFileSize(LFileHandle file, uint64_t size);
// Writes the file's data and metadata through to the disk.
bool PlatformFlushFile(LFileHandle file);
