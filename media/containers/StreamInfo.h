// The stream lists a reader fills for stream selection: one singly linked
// node per video stream (its size) and per audio stream (its format, the id
// the reader understands and its language).
#pragma once

#include <cstdint>

struct LVideoStreamInfo {
  LVideoStreamInfo* next = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

struct LAudioStreamInfo {
  LAudioStreamInfo* next = nullptr;
  uint32_t channels = 0;
  uint32_t sampleRate = 0;
  int32_t streamId = -1;  // what the reader that listed it takes back
  char16_t language[260] = {};  // ISO 639-2 code; empty when unknown
};

// Appends a node at the end of the list (walked from head); false when it
// cannot be allocated, the list unchanged.
bool AppendVideoStreamInfo(LVideoStreamInfo*& head, int32_t width, int32_t height);
bool AppendAudioStreamInfo(LAudioStreamInfo*& head, uint32_t channels, uint32_t sampleRate, int32_t streamId,
                           const char16_t* language);
// Frees every node and empties the list.
void FreeStreamInfoList(LVideoStreamInfo*& head);
void FreeStreamInfoList(LAudioStreamInfo*& head);
