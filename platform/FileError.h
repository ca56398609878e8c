// The error of the last failed file-system call on this thread, with the
// numbering the system's callers test for (the sharing violation that the
// retry rule waits on, missing files and folders, access denied, ...).
#pragma once

#include <cstdint>

enum LFileError : uint32_t {
  kFileErrorNone = 0,
  kFileErrorNotFound = 2,
  kFileErrorPathNotFound = 3,
  kFileErrorTooManyOpenFiles = 4,
  kFileErrorAccessDenied = 5,
  kFileErrorInvalidHandle = 6,
  kFileErrorNotEnoughMemory = 8,
  kFileErrorNotSameDevice = 17,
  kFileErrorWriteProtect = 19,
  kFileErrorSharingViolation = 32,
  kFileErrorHandleEof = 38,
  kFileErrorNotSupported = 50,
  kFileErrorBadNetPath = 53,
  kFileErrorExists = 80,
  kFileErrorInvalidParameter = 87,
  kFileErrorDiskFull = 112,
  kFileErrorInvalidName = 123,
  kFileErrorDirNotEmpty = 145,
  kFileErrorAlreadyExists = 183,
  kFileErrorNameTooLong = 206,
  kFileErrorDirectory = 267,
  kFileErrorSymlinkLoop = 1921,
  kFileErrorIo = 1117,
};

LFileError GetLastFileError();
void SetLastFileError(LFileError error);

// Maps an errno value to the numbering above (unknown values become kFileErrorIo).
LFileError FileErrorFromErrno(int error);
