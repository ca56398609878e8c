// LSoundRecorder: records one input device into a sink (usually a WAV file
// writer). Its thread opens the input for the sink's format, reads blocks,
// measures their levels and writes them. It records at once, or waits for
// sound: then nothing is written until a block reaches the threshold (the
// second half of the quiet block before it goes first, as a pre-roll), and
// writing pauses again after a stretch of silence. Progress, levels and
// state changes reach the owner through a listener on the owner's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "audio/SoundLevels.h"
#include "audio/record/SoundInput.h"
#include "base/threads/QueuedSignal.h"
#include "base/threads/Thread.h"

class LSoundRecorderListener {
 public:
  virtual ~LSoundRecorderListener() = default;
  // Writing began (at once, or sound arrived while waiting).
  virtual void OnRecording(int64_t context) {}
  // Waiting for sound began (at start, or silence outlasted the limit).
  virtual void OnWaitingForSound(int64_t context) {}
  // Stop ended a running recording.
  virtual void OnStopped(int64_t context) {}
  // With each level update: milliseconds in the sink.
  virtual void OnPosition(const int64_t* milliseconds, int64_t context) {}
  virtual void OnLevels(const LSoundLevels* levels, int64_t context) {}
  // The input failed (codes of CaptureDevice.h); the recording was stopped
  // and what was written stays in the sink.
  virtual void OnError(int32_t code, int64_t context) {}
};

// Start flags.
inline constexpr uint16_t kRecordHold = 1;      // open and report, capture once the record event is set
inline constexpr uint16_t kRecordAtOnce = 2;    // write from the first block; else wait for sound after 5 blocks

// Recorder states.
inline constexpr int32_t kRecorderIdle = 0;
inline constexpr int32_t kRecorderWaiting = 1;
inline constexpr int32_t kRecorderRecording = 2;

// What a file keeps past its last block of sound when it is cut.
inline constexpr int64_t kRecordTrimTailMs = 450;

class LSoundRecorder : public LThread, private LTQN {
 public:
  LSoundRecorder();
  ~LSoundRecorder() override;

  // While recording, a device of another kind stops the recording first;
  // one of the same kind is used from the next start.
  void SetDevice(const LSoundInputDevice& device);
  // Starts recording into the sink; false when the sink failed, the input
  // cannot be opened for it, or the thread does not report within 5000 ms.
  bool Start(const LAudioSinkRef& sink, const int64_t* maximumMs, const int8_t* threshold, const int64_t* silenceMs,
             uint16_t startFlags);
  void Stop();
  // Lets a held start (kRecordHold) capture.
  void Release();

  int32_t State() const { return state.load(); }
  int64_t EndPosition() const { return endPosition.load(); }

  LSoundInput input;
  LSoundRecorderListener* listener;
  int64_t context = 0;

 private:
  void Run() override;
  // The capture loop of Run; false when it ended on an input error.
  bool Capture(LAudioSinkRef& target, float*& current, float*& previous);
  void PostLevels(const LSoundLevels& levels, int64_t frames, int32_t rate);
  void OnQueuedNotify() override;
  void Reset();

  LSoundRecorderListener defaultListener;
  std::atomic<int32_t> state{kRecorderIdle};
  LAudioSinkRef sink;
  std::atomic<int64_t> endPosition{0};
  int64_t lastSound = 0;
  PlatformHandle started = nullptr;
  PlatformHandle recordEvent = nullptr;
  uint8_t channelCount = 0;
  std::mutex levelsLock;
  LSoundLevels levels;  // guarded by levelsLock
  int8_t threshold = -127;
  int8_t lowThreshold = -127;
  int64_t maximumMs = 0;
  int64_t silenceMs = 0;
  std::atomic<bool> maximumReached{false};
  std::atomic<bool> levelsPending{false};
  std::atomic<bool> stateChanged{false};
  uint16_t flags = 0;
  LSoundInputDevice nextDevice;
  bool deviceWaiting = false;
};

// The level below which a recording block counts as silence: 4 dB under
// the threshold, -127 for thresholds below -122.
int8_t RecordLowThreshold(int8_t threshold);

// Milliseconds in a sink: whole seconds plus the remainder, so long
// recordings do not overflow; 0 for a rate of 0 or less.
int64_t SinkLengthMs(const LAudioSink& sink);
