// Small project operations beside the project file code: the source path,
// moving an export destination into another folder, and finding the clips
// whose short parameter record equals a given text.
#pragma once

#include <cstdint>

#include "project/HandleList.h"

class LProject;

// Copies at most 259 characters of path into the project's source path;
// the number copied (an empty or null path empties it).
int64_t SetProjectSourcePath(LProject& project, const char16_t* path);

// path becomes the target folder joined with path's file name: the target
// itself when it is an existing folder, else the folder part of it.
void MoveFileToFolder(char16_t* path, const char16_t* target);

// Append the handles of the sequences (and the track clips on their video
// tracks) / of the clips of the current state whose short record has
// exactly the bytes of text.
void FindSequencesByParams(const LProject& project, LHandleItem*& list, const char* text);
void FindClipsByParams(const LProject& project, LHandleItem*& list, const char* text);
