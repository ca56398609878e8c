// Opening an Audacity project (".aup") as one mono stream at 44100 Hz: the
// sum of its tracks, each assembled from its block files (decoded into the
// audio cache) at the positions the project gives. The block files are read
// from the project's data folder only: names that would lead elsewhere are
// refused, and a project places at most kAudacityMaxBlocks blocks.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LProgressSink;

// Each block becomes a cache entry, whose ids are few (16 bits): blocks past
// this many are left out (silence in their place).
inline constexpr int32_t kAudacityMaxBlocks = 16384;

// 0 with *out the stream (the shared silent stream when nothing was built:
// an unreadable project, no "project" element, no readable blocks); 1 when
// the user cancelled (*out the shared silent stream). maxBlocks bounds the
// blocks placed.
int32_t OpenAudacityProjectSource(LAudioSourceRef* out, LProgressSink* progress, const char16_t* path,
                                  int32_t maxBlocks = kAudacityMaxBlocks);

// The block file of a project: folder/projname/eXX/dYY/filename, where XX and
// YY are the two hexadecimal numbers after the "e" that begins the file name
// (0 and 0 when it does not begin so). False (out empty) when projname or
// filename is empty, "." or "..", or holds a separator, or the path does not
// fit 260 characters.
bool AudacityBlockPath(const char16_t* projectPath, const char16_t* projname, const char16_t* filename,
                       char16_t* out);
