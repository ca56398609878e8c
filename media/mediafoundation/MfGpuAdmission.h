// The shared admission of the Media Foundation video decoders to the GPU:
// the first three live decoders always, then one more per four further
// decoders. The GPU subsystem, above this library, registers its one-time
// usability probe; without it the GPU counts as unusable.
#pragma once

#include <cstdint>

using LGpuUsableTest = bool (*)();
void SetMfGpuUsableTest(LGpuUsableTest test);

// Counts one more live decoder and says whether it may decode on the GPU
// (never with software decoding asked, or without a usable GPU); a grant
// counts one more admitted decoder.
bool TryAdmitGpuDecoder(bool softwareDecoding);
// Gives an admission back (a decoder that did not end with GPU output).
void ReturnGpuAdmission();
// Counts a live decoder out at its end.
void CountOutGpuDecoder();

struct LGpuAdmissionCounts {
  int32_t live;
  int32_t admitted;
};
LGpuAdmissionCounts GetGpuAdmissionCounts();
