// Small media routines other subsystems call: the caption of a video
// format in format lists, and the grey-scale copy disc menus make of an
// image.
#pragma once

#include <cstdint>
#include <string>

class LProgressSink;
struct LImageBuffer;

// "1920 x 1080 [16:9], 29.97 fps, MJPG"; without an aspect text
// "1920 x 1080, 29.97 fps, MJPG". At most 259 characters.
std::u16string FormatVideoFormatText(int32_t width, int32_t height, const char16_t* aspect, double fps,
                                     const char16_t* formatName);
std::u16string FormatVideoFormatTextNoAspect(int32_t width, int32_t height, double fps, const char16_t* formatName);

// 32-bit pixels to grey g = (25 b + 155 g + 76 r) >> 8, alpha kept. 0 done,
// 1 cancelled (checked before each row), 2 failed: an invalid source, other
// sizes or a pixel format without 32-bit pixels (the destination untouched).
int ConvertImageToGrey(LImageBuffer& destination, const LImageBuffer& source, LProgressSink& progress);
