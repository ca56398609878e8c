// The one sound input interface of the recorders: a PCM that delivers
// interleaved frames. Opened by name through alsa-lib; an overrun (the
// reader fell behind and the device's buffer filled) is recovered inside
// Read and counted, never reported as a failure.
#pragma once

#include <cstdint>

#include "platform/PcmOutput.h"

class LPcmInput {
 public:
  virtual ~LPcmInput() = default;
  // Sets the format exactly (rate, channels, sample format; the buffer and
  // period sizes are asked for and written back); 0, kPcmErrorFormat or
  // kPcmErrorDevice.
  virtual int32_t Configure(LPcmConfig* config) = 0;
  // Starts capturing into the device's buffer.
  virtual bool Start() = 0;
  // Stops and throws away what is buffered.
  virtual void Stop() = 0;
  // Waits up to ms for frames, then reads at most `frames`: the frames read,
  // 0 when none came in time, negative when the device failed and could not
  // be recovered.
  virtual int64_t Read(void* data, int64_t frames, uint32_t ms) = 0;
  // Overruns recovered since Configure.
  virtual int64_t Overruns() const = 0;
  // The rate and channels the device prefers; 0 when any.
  virtual void GetNativeFormat(int32_t* rate, int32_t* channels) = 0;
  // True for a device without a clock of its own (a programmed one): its
  // reader waits for room rather than dropping what does not fit.
  virtual bool WaitsForReader() const { return false; }
};

// Opens the named capture PCM ("default" for the system's choice); null when
// it cannot be opened. configText, when given, is ALSA configuration
// (asoundrc text) consulted first: names it defines open through it.
LPcmInput* PlatformOpenSoundInput(const char* name, const char* configText = nullptr);
