// The one sound output interface of the players: a PCM that takes
// interleaved frames, says how many are still queued (its delay), pauses and
// drops, and recovers from underruns. Opened by name: an ALSA PCM, or the
// clocked null device when the name is "null" or no sound card answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sample formats on the device.
inline constexpr int32_t kPcmFormatFloat = 0;  // 32-bit IEEE float
inline constexpr int32_t kPcmFormatInt16 = 1;  // 16-bit signed, little-endian

// Results of Configure besides 0.
inline constexpr int32_t kPcmErrorFormat = 1;  // the device refused the rate, channels or format
inline constexpr int32_t kPcmErrorDevice = 13;  // the device cannot be opened or set up

struct LPcmConfig {
  int32_t rate = 44100;
  int32_t channels = 2;
  int32_t format = kPcmFormatFloat;
  // Asked for; Configure writes back what the device took.
  int32_t bufferFrames = 0;
  int32_t periodFrames = 0;
};

class LPcmOutput {
 public:
  virtual ~LPcmOutput() = default;
  // Sets the format exactly (no conversion inside the device layer); 0, or
  // one of the errors above.
  virtual int32_t Configure(LPcmConfig* config) = 0;
  // Writes at most frames (never blocks): the frames taken, 0 when full,
  // negative when the device failed and could not be recovered. Playing
  // starts with the first frames written; an underrun is recovered here.
  virtual int64_t Write(const void* data, int64_t frames) = 0;
  // Frames written and not yet heard (0 once drained); negative on failure.
  virtual int64_t Delay() = 0;
  // Frames that fit now; negative on failure.
  virtual int64_t Available() = 0;
  // Holds or continues the device where it is.
  virtual bool SetPaused(bool paused) = 0;
  // Throws away what is queued; the next write starts playing afresh.
  virtual bool Drop() = 0;
  // Waits up to ms until at least frames fit; false on time-out or failure.
  virtual bool WaitForRoom(int64_t frames, uint32_t ms) = 0;
  // Takes back up to frames of what is queued and not yet heard (the next
  // write replaces them); the frames taken back.
  virtual int64_t Rewind(int64_t frames) = 0;
  // The rate and channels the device prefers (its mix format); 0 when any.
  virtual void GetNativeFormat(int32_t* rate, int32_t* channels) = 0;
  virtual bool IsNullDevice() const { return false; }
};

// Opens the named output ("default" for the system's choice). "null", and
// "default" when no sound card exists, give the clocked null device; null
// when the name cannot be opened.
LPcmOutput* PlatformOpenSoundOutput(const char* name);

// Extra ALSA configuration (asoundrc text) consulted first when opening
// outputs by name: names it defines open through it. Empty text removes it.
// False when the text does not parse.
bool PlatformSetSoundConfigText(const char* text);

// One hinted PCM of the sound system.
struct LSoundHint {
  std::string name;         // the PCM name to open, e.g. "sysdefault:CARD=PCH"
  std::string description;  // its first description line, e.g. "HDA Intel PCH"
};
// The PCMs the sound system hints for output (or input), in its order.
// Empty when the sound system lists none.
void PlatformListSoundHints(bool output, std::vector<LSoundHint>* hints);
// The number of sound cards present.
int PlatformCountSoundCards();
