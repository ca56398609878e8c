// The INFO chunk ids of RIFF files (AVI, WAV) and the tag keys they stand
// for, and the tag reader and writer of those files over the base
// library's INFO list code.
#pragma once

#include <cstdint>

class LTagSet;

// The key of an INFO chunk id, "" for an id that is no tag.
const char16_t* RiffInfoCodeToKey(uint32_t id);
// The chunk id of a key (exact case), four blanks for any other key.
uint32_t KeyToRiffInfoCode(const char16_t* key);
bool IsRiffInfoKey(const char16_t* key);

// Adds the INFO tags of the file to the set; true unless it cannot be read.
bool ReadRiffInfoTags(LTagSet& set, const char16_t* path);
// Replaces the file's INFO list (and its CSET chunk) with the set's tags.
bool WriteRiffInfoTags(const LTagSet& set, const char16_t* path);
