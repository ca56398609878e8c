// Facts about files by name (size, existence, times), setting the write
// time, whether a file is in use, moving a file to the trash and resolving
// a link to its target.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/FileSystem.h"

// The full 64-bit size; 0 when the file is missing.
uint64_t GetFileSizeByName(const char16_t* path);
// True when anything (a folder too) has that name.
bool FileExists(const char16_t* path);

// Times as seconds since 1970 (time_t); 0 when the file is missing. The
// creation time is the birth time where the file system keeps one, else the
// write time.
time_t GetFileCreationTimeLocal(const char16_t* path);
time_t GetFileWriteTimeLocal(const char16_t* path);
time_t FileTimeToTimeT(LFileTime time);
void TimeTToFileTime(LFileTime* out, time_t seconds);

// Opens the file for reading and writing without sharing (creating it empty
// when missing) and sets its last-write time.
bool SetFileWriteTime(LFileTime time, const char16_t* path);
bool SetFileWriteTimeLocal(time_t seconds, const char16_t* path);

// Moves a file or folder to the desktop's trash, from where the user can
// restore it.
bool MoveToRecycleBin(const char16_t* path);

// True only when opening the file for writing meets a sharing violation:
// another handle of ours holds it.
bool IsFileInUse(const char16_t* path);
// The same open under the retry schedule with a 3000 ms budget: true when
// the budget ran out while the file was still held.
bool IsFileInUseWaiting(const char16_t* path);

// When path is a symbolic link, its final target (an array of 260); true
// then. The output is empty otherwise.
bool ResolveShortcut(char16_t* target, const char16_t* path);
