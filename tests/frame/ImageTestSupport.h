// Helpers shared by the frame tests.
#pragma once

#include "frame/ImageFormat.h"

// A record of the format and size with the default layout.
inline LImageFormat MakeFormat(int32_t format, int32_t width, int32_t height) {
  LImageFormat f;
  f.Set(format, width, height);
  return f;
}
