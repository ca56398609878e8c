// Asking an image file for its size or pixel format from its header alone,
// without decoding the picture (JPEG, PNG, BMP and GIF headers; other types
// answer false so that callers fall back to a full read).
#pragma once

#include <cstdint>

#include "frame/PixelFormat.h"

// The size as the picture is shown: EXIF orientations 5 to 8 (a JPEG's
// APP1 block, a PNG's eXIf chunk) exchange width and height.
bool QueryImageFileDimensions(const char16_t* path, int32_t* width, int32_t* height);
// Camera raw kinds answer BGR24 at once; otherwise the header's stored
// format when it is one the system keeps as it is (BGRA32, BGR24, RGB565,
// RGB555), else kPixelNone and false.
bool QueryImageFilePixelFormat(const char16_t* path, LPixelFormat* format);
