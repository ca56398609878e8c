// The Blu-ray clip information file (".clpi") written beside an M2TS
// stream: clip, sequence and program information, the EP map of the video
// key frames, and an empty clip mark. All numbers big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LClipKeyFrame {
  int64_t pts = 0;   // 90 kHz, the stream's own clock
  uint32_t spn = 0;  // source packet number of the frame's first packet
};

struct LClipInfo {
  uint32_t recordingRate = 0;   // bytes per second
  uint32_t sourcePackets = 0;
  int64_t presentationStart = 0;  // 90 kHz
  int64_t presentationEnd = 0;    // 90 kHz, the largest presentation time
  double frameRate = 0.0;
  bool wideScreen = true;
  std::vector<LClipKeyFrame> keyFrames;  // in stream order
};

// High nibble: 6 (1080p) below 25 fps, else 4 (1080i); low nibble the rate
// code (1 for 24000/1001, 3 for 25, 4 for 30000/1001, else 0).
uint8_t ClipVideoFormatByte(double frameRate);

// The whole file. The first key frame is left out of the EP map when there
// are more than one.
void BuildClipInfo(const LClipInfo& info, std::vector<uint8_t>* out);

// The stream's path with its extension replaced by ".clpi" (appended when
// the name has none); empty when the result passes 259 characters.
std::u16string ClipInfoPath(const std::u16string& streamPath);

// Writes the file anew and renames it over the target; a target held by
// another handle is retried for about a second. False when it could not be
// written.
bool WriteClipInfoFile(const std::u16string& path, const std::vector<uint8_t>& bytes);
