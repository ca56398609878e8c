// The name the export offers for a sequence: the project's name for the
// only sequence of a project while it keeps a default name ("Sequence 2"),
// "project (sequence)" for one of several, and any name the user gave it as
// it is.
#pragma once

#include <cstdint>

// Into an array of 260 characters: at most 259 and a NUL.
void ComposeSequenceExportName(const char16_t* projectName, const char16_t* sequenceName, int64_t sequenceCount,
                               char16_t* out);
