// The splash picture: a JPEG, PNG, BMP or GIF from the program's resources
// (type 800) or from a local file, held as a 32-bit DIB section.
#pragma once

#include <cstdint>

#include "ui/draw/InterfaceBitmap.h"

inline constexpr uint16_t kSplashResourceType = 800;
// The largest picture file the splash reads.
inline constexpr uint64_t kSplashFileLimit = uint64_t{32} << 20;

class LSplashPicture {
 public:
  // The picture held before goes in either case.
  bool LoadResource(int32_t id);
  // A local regular file only (never an address), at most kSplashFileLimit
  // bytes, through the image readers and their pixel budget.
  bool LoadPath(const char16_t* path);
  PlatformGdiObject bitmap() const { return picture_.bitmap(); }

 private:
  LBitmap picture_;
};
