/*
 * Keeps one error value per thread and translates errno values into the same numbering. The two
 * halves are independent: FileErrorFromErrno only returns its result, and the caller stores it
 * with SetLastFileError.
 */
#include "platform/FileError.h"

#include <cerrno>

namespace {
thread_local LFileError lastFileError = kFileErrorNone;
}  // namespace

LFileError GetLastFileError() { return lastFileError; }

void SetLastFileError(LFileError error) { lastFileError = error; }

LFileError FileErrorFromErrno(int error) {
  switch (error) {
    case 0: return kFileErrorNone;
    case ENOENT: return kFileErrorNotFound;
    case ENOTDIR: return kFileErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kFileErrorTooManyOpenFiles;
    case EACCES:
    case EPERM: return kFileErrorAccessDenied;
    case EBADF: return kFileErrorInvalidHandle;
    case ENOMEM: return kFileErrorNotEnoughMemory;
    case EXDEV: return kFileErrorNotSameDevice;
    case EROFS: return kFileErrorWriteProtect;
    // A busy file or a running executable counts as a sharing violation, so callers that retry on
    // one retry here too.
    case EBUSY:
    case ETXTBSY: return kFileErrorSharingViolation;
    // ENOTSUP equals EOPNOTSUPP on Linux; a second case for it would not compile.
    case EOPNOTSUPP: return kFileErrorNotSupported;
    case EEXIST: return kFileErrorAlreadyExists;
    case EINVAL: return kFileErrorInvalidParameter;
    case ENOSPC:
    case EDQUOT: return kFileErrorDiskFull;
    case ENOTEMPTY: return kFileErrorDirNotEmpty;
    case ENAMETOOLONG: return kFileErrorNameTooLong;
    case EISDIR: return kFileErrorDirectory;
    case ELOOP: return kFileErrorSymlinkLoop;
    default: return kFileErrorIo;
  }
}
