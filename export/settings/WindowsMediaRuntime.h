// What the export settings ask of the Windows Media runtime (its version and
// its audio codec list). This system has no such runtime of its own: the
// answers come from a table that a Windows Media writer may register from
// above; without one the version is 0 and no audio format is known.
#pragma once

#include <cstdint>

struct LWindowsMediaRuntime {
  // 0x90000 for version 9, 0x80000 for 8, 0 none.
  int32_t (*version)();
  // The default audio codec and format index (44100 Hz stereo 128 kbit/s).
  bool (*defaultAudioFormat)(int64_t* codecIndex, int64_t* formatIndex);
  // The wave format tag of the audio codec at the index.
  bool (*audioCodecFormatTag)(int64_t codecIndex, uint16_t* formatTag);
  // Rate, channels and bit/s of a codec's format.
  bool (*audioFormatDetails)(int64_t codecIndex, int64_t formatIndex, int32_t* sampleRate, int32_t* channels,
                             int32_t* bitsPerSecond);
};

// The table stays valid while registered; null removes it.
void SetWindowsMediaRuntime(const LWindowsMediaRuntime* runtime);

int32_t GetWindowsMediaVersion();
// Leaves both indices as they are when no runtime answers.
void GetDefaultWmaFormat(int64_t* codecIndex, int64_t* formatIndex);
// The stored Windows Media video codec's default: 1 (WMV3) with a version 9
// runtime, else 0 (WMV2).
int32_t DefaultWmvVideoCodec();
const LWindowsMediaRuntime* GetWindowsMediaRuntime();
