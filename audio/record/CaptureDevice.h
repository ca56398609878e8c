// What the recorder's inputs share: their error codes and the opening of
// capture PCMs by name (the sound system's, or a programmed device that a
// test puts in its place).
#pragma once

#include <cstdint>

#include "platform/PcmInput.h"

// Error codes of the inputs, reported by the recorder (0 none).
enum : int32_t {
  kRecordErrorFormat = 1,      // the device takes no format the sink can be adapted to
  kRecordErrorNoChannels = 2,  // a sink without channels
  kRecordErrorNoDevice = 5,    // no device chosen, or it cannot be opened
  kRecordErrorCapture = 6,     // the device failed while capturing
  kRecordErrorStalled = 7,     // the device stopped delivering
};

// Opens capture PCMs by name; null restores PlatformOpenSoundInput.
using LSoundInputOpener = LPcmInput* (*)(const char* pcmName);
void SetSoundInputOpener(LSoundInputOpener opener);
// Through the opener in place; null when the PCM cannot be opened.
LPcmInput* OpenCapturePcm(const char* pcmName);
