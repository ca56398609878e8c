// Three small looks into an AVI file's RIFF headers without opening it as
// media: the main header's frame time and size with the video handler, the
// OpenDML test (a second RIFF list "AVIX") and the count of stream lists.
#pragma once

#include <cstdint>

inline constexpr uint32_t kAviNoHandler = 0xFFFFFFFFu;

struct LAviHeaderInfo {
  uint32_t microsecondsPerFrame = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  // The video stream's handler as its four bytes read little-endian, each
  // letter upper-cased; kAviNoHandler until a video stream header is found.
  uint32_t videoHandler = kAviNoHandler;
};

// True for a path whose extension is ".avi" in any letter case.
bool HasAviExtension(const char16_t* path);
// Fills in what the headers hold; leaves the rest as it was.
void ReadAviHeaderInfo(LAviHeaderInfo* info, const char16_t* path);
// True for a path ending ".avi" (any letter case) whose file has a RIFF list
// of form "AVIX" after the first.
bool IsOpenDmlAvi(const char16_t* path);
// The number of "strl" lists in the header list; 0 when the file cannot be
// read or is no AVI.
uint32_t CountAviStreams(const char16_t* path);
