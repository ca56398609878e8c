// Reading a picture file that an effect names (mask pictures, particle
// sprites): only regular files under a size cap, decoded pictures under a
// pixel cap, so a project cannot make a node read a device or a huge file.
#pragma once

#include <cstdint>

struct LImageBuffer;

inline constexpr uint64_t kMaxEffectPictureBytes = 256ull << 20;
inline constexpr int64_t kMaxEffectPicturePixels = 64ll << 20;
inline constexpr int32_t kMaxEffectPictureSide = 16384;

// False (out emptied) for a missing or non-regular file, one over the caps,
// or one that does not decode.
bool LoadEffectPicture(const char16_t* path, LImageBuffer& out);
