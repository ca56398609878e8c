// The image sequence list: an "lsdf" file of kind "imsq" holding a rate
// value and the names of the image files of a sequence, as the media bins
// keep it.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Chunk 1000 {1001 the rate (double), 1002 the name count (int32)}, then
// chunk 2000 {2001 per name, UTF-8}. The file is written beside the path and
// renamed over it once complete. False when it could not be written.
bool WriteImageSequenceList(const char16_t* path, double rate, const LStrList& names);

// The header of such a file: only chunk 1000 is read (its 1001 and 1002;
// anything else is skipped). False when the file is missing, of another
// kind, damaged or without a header; *rate and *count are then 0.
bool ReadImageSequenceHeader(const char16_t* path, double* rate, int32_t* count);
