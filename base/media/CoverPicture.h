// The check every copy of a cover picture passes first: the picture's path
// comes from outside (a project file), so only a small JPEG or PNG is taken,
// never whatever readable file or FIFO the path names.
#pragma once

#include <cstdint>

// The largest cover picture taken, in bytes.
inline constexpr uint64_t kMaxCoverPictureBytes = 16ull * 1024 * 1024;

// Whether the path names a regular file (links followed) of at most
// kMaxCoverPictureBytes that starts like a JPEG or PNG picture.
bool IsAcceptableCoverPicture(const char16_t* path);
