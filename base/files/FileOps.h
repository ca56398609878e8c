// Everyday file operations on handles: the openers that replace a held
// handle, whole-file reads and writes, reads and writes with progress and
// cancel, and writing wide text as UTF-8.
#pragma once

#include <cstdint>

#include "platform/File.h"

class LProgressSink;

// Each closes the handle held in *file (unless invalid), stores the new one
// and returns true when it is valid. None retries.
bool OpenReadHandle(LFileHandle* file, const char16_t* path);        // read; others may read
bool OpenReadHandleShared(LFileHandle* file, const char16_t* path);  // read; others may read and write
bool CreateWriteHandle(LFileHandle* file, const char16_t* path);     // create or empty; no sharing
bool CreateWriteHandleShareRead(LFileHandle* file, const char16_t* path);  // the same; others may read

// One read of exactly n bytes from the start of the file.
bool ReadWholeFile(const char16_t* path, void* buffer, uint32_t n);
// Replaces the file with n bytes: written beside it, flushed and renamed
// over it, so a crash or a full disk never leaves it cut. Waits up to
// 1000 ms while another handle of ours holds the old file.
bool WriteWholeFile(const char16_t* path, const void* data, uint32_t n);

// Converts the text to UTF-8 and writes it without a terminator.
bool WriteUtf8Text(LFileHandle file, const char16_t* text);

// Move n bytes in pieces of at most 10240 bytes. Before each piece the
// sink's cancel test may end with *result 1; a short piece ends with 2;
// after each piece the sink gets done / n. *result 0 when all moved.
void ReadWithProgress(int32_t* result, LProgressSink* sink, LFileHandle file, void* buffer, uint64_t n);
void WriteWithProgress(int32_t* result, LProgressSink* sink, LFileHandle file, const void* data, uint64_t n);
