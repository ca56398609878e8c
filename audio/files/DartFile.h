// Dart dictation files (".dart"): TrueSpeech audio behind a 1024-byte
// header, rewrapped as a WAV file (format tag 34, 8000 Hz mono) that the
// WAV path decodes through its codec readers.
#pragma once

#include <cstdint>

class LProgressSink;

// Bytes of the WAV header written before the coded data.
inline constexpr uint64_t kDartWavHeaderSize = 78;
// Bytes of the Dart header skipped.
inline constexpr uint64_t kDartHeaderSize = 1024;

// Writes the WAV rewrapping of source into tempPath (replacing it): 0
// written, 1 cancelled (the file holds what was copied), 2 the source cannot
// be opened or the temporary file cannot be created or written. The RIFF
// and "data" sizes describe what is written.
int32_t LoadDartFile(LProgressSink* progress, const char16_t* source, const char16_t* tempPath);
