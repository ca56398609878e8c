// The ".kqj" project text (format version 13) built from a project in
// memory, closed by its checksum line, and saving it over the project file
// safely (new file, flush, rename, under a lock file).
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LClip;
class LProject;

inline constexpr int32_t kProjectFileVersion = 13;

// Writes a file clip's record with its path relative to folder; false when
// the clip keeps its absolute record. The media clips register the real one.
using LRelativeClipRecordWriter = bool (*)(const LClip& clip, LStringA* text, const char16_t* folder);
void SetRelativeClipRecordWriter(LRelativeClipRecordWriter writer);

// Replaces text with the complete file, reserving from the project's size
// hint, and updates the hint to 5/4 of the length. False when the text
// could not be built whole (memory ran out): it must not be saved.
bool BuildProjectText(LProject& project, LStringA* text, bool relativePaths);
// Clears text and writes every line, the checksum line last; false (and a
// checksum line that never verifies) when any append was dropped.
bool WriteProjectText(const LProject& project, LStringA* text, bool relativePaths);
// Appends the lines from the folders to the cache id. False when an append
// was dropped (memory ran out): the text is then incomplete.
bool WriteProjectBody(const LProject& project, LStringA* text, bool relativePaths);

// The folder relative paths are taken against: the source path cut at its
// last separator ("/" for a root path, empty without a separator).
void GetProjectFolder(const char16_t* sourcePath, char16_t* folder);

// Builds the text with absolute paths and saves it over the project path.
bool SaveProjectFile(LProject& project);
// Writes the text to a new file beside path, flushes it and renames it over
// path, holding the path's lock file meanwhile; any failure leaves the old
// file untouched and returns false. New files that killed saves left beside
// path are deleted first.
bool SaveProjectText(const char16_t* path, const LStringA& text);
