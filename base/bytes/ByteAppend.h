// Appending to a growing byte buffer (an LStringA holding bytes, not text),
// for writers that collect index entries and chunks in memory before they
// go to the file; RIFF chunks come whole, with their pad byte.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Appends n bytes after the buffer's length; false (the buffer unchanged)
// when the memory cannot be had.
bool AppendBytes(LStringA* buffer, const void* bytes, uint64_t n);
// Appends the chunk {id, size, data, a zero byte after an odd size}.
bool AppendRiffChunk(LStringA* buffer, uint32_t id, const void* data, uint32_t size);
