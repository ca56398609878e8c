// LSoundBackEnd: what the sound player asks of an output back end, and the
// part every back end shares: the device, the stream it plays, the PCM
// (platform/PcmOutput.h) it writes into with the software volume applied,
// its levels and its error code. The three roles (block queue, looping
// buffer, ring with a render thread) keep their own bookkeeping on top.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "audio/SoundDevice.h"
#include "audio/SoundLevels.h"
#include "base/media/AudioSource.h"
#include "platform/PcmOutput.h"

class LThread;

// Device error codes kept by each back end (0 none).
enum : int32_t {
  kSoundErrorFormat = 1,       // the device refused the stream's rate or format
  kSoundErrorNoChannels = 2,
  kSoundErrorStartTimeout = 12,
  kSoundErrorNoDevice = 13,    // the device cannot be opened or found
  kSoundErrorWrite = 14,       // a write or a position query failed
  kSoundErrorNoRing = 18,
  kSoundErrorOther = 20,
};

// Opens outputs by PCM name; tests put a double in place (null restores
// PlatformOpenSoundOutput).
using LSoundOutputOpener = LPcmOutput* (*)(const char* pcmName);
void SetSoundOutputOpener(LSoundOutputOpener opener);

class LSoundBackEnd {
 public:
  LSoundBackEnd();
  virtual ~LSoundBackEnd();
  LSoundBackEnd(const LSoundBackEnd&) = delete;
  LSoundBackEnd& operator=(const LSoundBackEnd&) = delete;

  virtual void SetDevice(const LSoundDevice& chosen) { device = chosen; }
  // Takes the stream and opens the device for it; false when it cannot play
  // (error 1: the device refused the rate, and the player may resample).
  virtual bool Open(const LAudioSourceRef& source) = 0;
  // Before the feeder starts: what the role writes ahead.
  virtual void Prefill() {}
  virtual void Start() {}
  virtual bool HasRoom() = 0;
  // One block; remaining is what is left in the stream (at most 8192).
  virtual void WriteBlock(int64_t remaining) = 0;
  // The done handler's wait: true when a block finished, false when the
  // thread was told to stop. Waits in steps of at most 1000 ms.
  virtual bool WaitForFinishedBlock(LThread* thread) = 0;
  virtual bool IsStillPlaying() = 0;
  virtual int64_t GetQueuedFrames() = 0;
  // Stops, drops what is queued, closes the device and lets the stream go.
  virtual void Close() = 0;
  // The stream frame heard with the last finished block (for the position
  // notices) and the estimate between blocks (the players' audio clock).
  virtual int64_t GetPlayedPosition() = 0;
  virtual int64_t GetEstimatedPosition() = 0;
  // What OnPosition carries when playback ends.
  virtual int64_t GetEndPositionMs();
  // Resync while the feeder is held: the frames to rewind the stream by
  // (taken back from the device), then writing restarts.
  virtual int64_t FramesToRewind() { return 0; }
  virtual void Restart(bool refill) {}
  // Device-level pause and its restart.
  virtual bool PauseOutput();
  virtual void RestartOutput();
  virtual bool IsActive();
  virtual bool IsStopped();
  // After the feeder stopped and the stream was sought to frame.
  virtual void SetPlayPosition(int64_t frame) = 0;
  virtual bool ReplaceStream(const LAudioSourceRef& source);
  // The level in whole decibels (0 unchanged, -127 silent), as the role
  // maps it into its software gain.
  virtual void SetVolume(int8_t level) = 0;

  // The rate of the held stream, 44100 without one.
  int32_t SampleRate();
  int32_t Channels() const { return channels; }
  void CopyLevels(LSoundLevels* out);
  LAudioSourceRef CurrentStream();
  float Gain() const { return gain.load(); }

  std::atomic<int32_t> error{0};
  // The rate the last refused open found the device to prefer (0 unknown).
  int32_t deviceMixRate = 0;

 protected:
  // Opens the PCM named for the device and sets its format; false with the
  // error code set (1 refused format, 13 no device).
  bool OpenPcm(const char* pcmName, int32_t rate, int32_t channelCount, int32_t format, int32_t bufferFrames,
               int32_t periodFrames);
  // The two steps of OpenPcm, for roles that ask the device first.
  bool OpenPcmDevice(const char* pcmName);
  bool ConfigurePcm(int32_t rate, int32_t channelCount, int32_t format, int32_t bufferFrames, int32_t periodFrames);
  void ClosePcm();
  // Converts n frames of the stream's floats (gain applied) into the
  // device format through the preallocated conversion buffer and writes them
  // all, waiting for room in steps; false (error 14) when the device fails.
  bool WritePcm(const float* samples, int64_t frames);
  void SetLevels(const LSoundLevels& measured);
  void HoldStream(const LAudioSourceRef& source);
  void ReleaseStream();

  LSoundDevice device;
  std::mutex streamLock;  // guards the stream handle between threads
  LAudioSourceRef stream;
  LPcmOutput* pcm = nullptr;
  LPcmConfig config;
  std::atomic<int32_t> channels{1};  // read by the done handler too
  std::atomic<float> gain{1.0f};
  std::atomic<int64_t> framesWritten{0};  // into the PCM since it was opened or dropped
  void* convert = nullptr;    // the conversion buffer
  int64_t convertFrames = 0;

 private:
  std::mutex levelLock;
  LSoundLevels levels;
};

// The PCM name a descriptor opens: its own name, "default" for the primary.
const char* PcmNameOf(const LSoundDevice& device);
