// Copying one file with progress and cancel.
#pragma once

#include <cstdint>

class LProgressSink;

// Copies source to destination in pieces of 32768 bytes. The sink shows
// "Copy File" and the destination's name (shortened to 49 characters) and
// the fraction copied (in steps of at least 0.01, and 1.0 at the end). The
// copy is written beside the destination and renamed over it at the end, so
// a cancelled or failed copy leaves no partial file and an existing
// destination untouched; the copy keeps the source's modification time. A
// file copied onto itself is refused.
// *result: 0 done, 1 cancelled, 2 failed (also when the destination's folder
// does not exist).
void CopyFileWithProgress(int32_t* result, LProgressSink* sink, const char16_t* source,
                          const char16_t* destination);
