// The image sequence list (".isq"): an "lsdf" chunk file naming the picture
// files of a sequence, one per frame, relative to the list's folder, with
// the frame rate; and the frame source that plays it.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "base/text/Strings.h"
#include "frame/FrameSource.h"

struct LImageList {
  double frameRate = 30.0;  // 30 when the file has none, or one of 0 or less
  LArray<LStringW> names;
  LStringW folder;  // the list's folder, with its trailing separator
};

// Reads the list. strict also asks the header's version 1 and kind "imsq"
// (the clip's own questions); the frame source asks only the magic. Names
// that are absolute, carry a drive prefix or have a ".." component refuse
// the whole list: a list must not reach outside its folder. False for a
// missing, damaged or refused file.
bool ReadImageList(const char16_t* path, bool strict, LImageList* list);

// The full path of entry index: the folder and the name, at most 259
// characters.
void ImageListEntryPath(const LImageList& list, uint64_t index, LStringW* path);

// A source playing the list's pictures fitted with black bars into the
// format's size and converted to its pixel format; the null source when the
// list cannot be read.
LFrameSourcePtr OpenImageListSource(const char16_t* path, const LImageFormat& format);
