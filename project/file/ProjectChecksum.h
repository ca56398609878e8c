// The checksum line that closes a project text: a salted SHA-256 of every
// line before it, so that the loader can tell a damaged or hand-edited file
// from one this program wrote.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Appends "checksum=<64 lower-case hex>\n" computed over the whole text as
// it stands. When the text could not be built completely (truncated is
// true) a line that can never verify is written instead, so a cut save is
// never taken for a whole one.
void AppendProjectChecksum(LStringA* text, bool truncated);

// True for version 7 and older (no checksum then), or when the text carries
// a checksum line that matches the lines before it (case-sensitive).
bool VerifyProjectChecksum(const char* text, uint64_t length, int32_t version);
