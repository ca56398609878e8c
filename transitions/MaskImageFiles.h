// Reading and writing the pictures of the transition masks: the PNG cache
// files in the user data folder ("TransitionMasks") and the picture files
// users choose. Reads check the file (a regular file within a byte cap)
// and the picture (within a pixel cap) before anything is decoded; the
// cache is written to a new file and renamed over the old one.
#pragma once

#include <cstdint>

struct LImageBuffer;

// Largest picture file read, and most pixels of a decoded picture.
inline constexpr uint64_t kMaskFileByteCap = 256ull << 20;
inline constexpr uint64_t kMaskPixelCap = 1ull << 26;

// The folder "<user data>/TransitionMasks", created when missing, into an
// array of 260; false when there is no such folder.
bool GetTransitionMaskFolder(char16_t* out);
// Decodes the picture file (type by extension) into picture; false when the
// path is not a regular file within the caps or the decoding fails.
bool LoadMaskPicture(LImageBuffer& picture, const char16_t* path);
// Writes the picture as a PNG file, replacing an older file in one step.
bool SaveMaskPng(const LImageBuffer& picture, const char16_t* path);
// Reads a cache file of exactly width x height into mask (BGRA32); false
// when it is missing, unreadable or of another size.
bool ReadCachedMask(LImageBuffer& mask, const char16_t* path, int32_t width, int32_t height);
