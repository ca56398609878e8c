// LPreviewPlayer: plays one render source into a display sink with its
// sound. The interface thread queues commands; the player thread
// ("KQPlaybackVideo") prepares the graph, shows, steps and plays frames
// against the sound clock and posts numbered notices back, which reach the
// listeners on the interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/SoundPlayer.h"
#include "base/threads/QueuedNotify.h"
#include "base/threads/Thread.h"
#include "frame/FrameSink.h"
#include "frame/FrameSource.h"
#include "render/preview/PlayerClock.h"
#include "render/preview/PlayerCommands.h"
#include "render/preview/PlayerRegistry.h"
#include "render/preview/PreviewAudioOutput.h"
#include "render/preview/PreviewPlayerListener.h"

class LRenderSource;

// Opaque black in the format (an empty frame when the format is not
// usable); the time is set either way.
void FillBlackFrame(LVideoFrame& frame, int64_t time, const LVideoFormat& format);

// The message notices arrive by (the notice code in wparam, the value in lparam).
inline constexpr uint32_t kPlayerNoticeMessage = kNotifyCodeMessage;

// The player thread's mode: not started until the thread first runs, then
// stopped, or playing (a command that waits meanwhile resumes the play).
enum class [[nodiscard]] LPlayerMode : int32_t {
  kNotStarted = 0,
  kStopped = 1,
  kPlaying = 2,
};

class LPreviewPlayer : public LStoppable, private LMessageThread, private LSoundPlayerListener {
 public:
  // On the interface thread: the notifier window, the sound device.
  LPreviewPlayer();
  ~LPreviewPlayer() override;

  void Open(const LFrameSinkRef& sink, bool checkerboard, bool flag);
  void Close();
  void SetSource(const LRenderSource& source, const LVideoFormat& format, int64_t position);
  // position -1: start; end -1 or 0: the end of the source.
  void Play(int64_t start, int64_t end, int64_t position, bool keepGoing);
  void Stop() override;
  void Seek(int64_t position, bool force, int64_t margin);
  void Release();
  void FlushAndStop();
  void SetNeighbourSinks(const LFrameSinkRef& previous, const LFrameSinkRef& next);
  void SetSink(const LFrameSinkRef& sink);
  void SetStreams(const LRenderSource* const* sources, uint64_t count);
  void SetStreamSinks(const LFrameSinkRef* sinks, uint64_t count);
  void ClearStreams();
  bool SendAudioControl(int32_t code, void* data);
  LVideoFormat GetVideoFormat();
  // Takes the command (null is ignored); see the queueing rules.
  void PostCommand(LPlayerCommand* command);

  void SetListener(LPreviewPlayerListener* l) { listener = l; }
  void SetAudioListener(LPreviewAudioListener* l) { audioListener = l; }
  // Borrowed; null puts the system clock back. Set before the thread runs.
  void SetClock(LPlayerClock* c) { clock = c ? c : SystemPlayerClock(); }

  // Owner flags, read by the thread at its next command.
  std::atomic<bool> neighbourMode{false};
  std::atomic<bool> keepGoing{false};
  std::atomic<bool> suppressAudioStopped{false};
  double speed = 1.0;

  // Read by other threads.
  int64_t PresentationTime() const { return presentationTime.load(); }
  LPlayerMode Mode() const { return mode.load(); }
  bool IsThreadRunning() const { return IsRunning(); }
  PlatformHandle IdleEvent() const { return idleEvent; }
  LPreviewAudioOutput& SoundOutput() { return audio; }

 private:
  class LNotifier : public LQueuedNotifyDataHandler {
   public:
    explicit LNotifier(LPreviewPlayer* p) : player(p) {}
    void OnNotify(uint32_t code, const void* data, uint64_t size) override;
    LPreviewPlayer* player;
  };

  // The progress of every read: cancelled when the thread is stopped or,
  // when given, the interrupt event is signalled.
  class LPlaybackProgress : public LForwardingProgressSink {
   public:
    LPlaybackProgress(LPreviewPlayer* p, PlatformHandle interrupt) : LForwardingProgressSink(p->Thread()), interrupt(interrupt) {}
    bool IsCancelled() override;
    PlatformHandle interrupt;
  };

  struct LStream {
    std::unique_ptr<LRenderSource> source;
    LFrameSourcePtr graph;
    LFrameSinkRef sink;
    LVideoFrame current;
    LVideoFrame next;
  };

  LMessageThread* Thread() { return this; }

  // The sound player's reports (interface thread).
  void OnStarted(int64_t) override;
  void OnStopped(int64_t) override;
  void OnPosition(const int64_t* ms, int64_t) override;
  void OnLevels(const LSoundLevels* levels, int64_t) override;
  void OnVolumeChanged(const int8_t* level) override;

  void Notify(uint32_t code, int64_t value);
  void DeliverNotice(uint32_t code, int64_t value);

  // The player thread (PlayerThread.cpp).
  void Run() override;
  void Execute(LPlayerCommand& command);
  void PushFollowUp(LPlayerCommand* command);
  void Resume();
  bool Prepare();
  LFrameSourcePtr BuildGraph(LRenderSource& source, bool checkerboard);
  void ResetPlayback();
  bool ApplySource(int64_t position);
  void ApplyNeighbourSinks(LPlayerCommand& command);
  bool ApplyStreams(LPlayerCommand& command);
  void AttachStreamSinks();
  bool ShowFrameAt(bool force, int64_t margin);
  bool ReadNeighbourFrames(LProgressSink& progress, int64_t at, int64_t margin);
  void ShowStreamsAt(int64_t at, LProgressSink& progress);
  bool Show(const LVideoFrame& frame);
  bool ShowNextFrame(LProgressSink& progress);
  void StepForward();
  bool FindPreviousFrame(LProgressSink& progress);
  void StepBack();
  void StreamsCatchUp(int64_t at, LProgressSink& progress);
  bool Refresh();
  int64_t GetNextFrameTime(LProgressSink& progress);
  int64_t GraphLength() { return video->length; }

  // The scheduler (PlaybackScheduler.cpp).
  bool PlayLoop();
  bool AudioDeviceIsReal();
  // Step 7 of a pass: makes the display frame ready; false when a cancel
  // was seen after a read.
  bool Fetch(LProgressSink& progress, int64_t r, int64_t lastShown, bool& frameReady);

  LFrameSinkRef display;
  std::unique_ptr<LRenderSource> source;
  std::mutex formatLock;
  LVideoFormat outputFormat;
  int64_t clipHandle = 0;

  LNotifier notifier{this};
  PlatformTarget noticeWindow = 0;
  LPreviewPlayerListener* listener = nullptr;
  LPreviewAudioListener* audioListener = nullptr;
  std::mutex levelsLock;
  uint8_t levels[257] = {};
  bool suppressPosition = false;  // interface thread only

  LPlayerCommandQueue queue;
  int32_t lastCommandType = 0;
  std::atomic<LPlayerMode> mode{LPlayerMode::kNotStarted};
  std::atomic<int32_t> owedStoppedNotice{0};
  bool prepared = false;
  PlatformHandle idleEvent = nullptr;
  PlatformHandle interruptEvent = nullptr;

  LFrameSinkRef previousSink;
  LFrameSinkRef nextSink;
  bool checkerboard = false;
  bool openFlag = false;

  LFrameSourcePtr video;
  LAudioSourceRef sourceAudio{LAudioSourceRef(GetSilentAudioSource())};
  // Written by the player thread under playedLock, which SendAudioControl
  // also takes; the thread reads it without.
  LAudioSourceRef playedAudio{LAudioSourceRef(GetSilentAudioSource())};
  std::mutex playedLock;
  void SetPlayedAudio(const LAudioSourceRef& stream);

  LPreviewAudioOutput audio;
  LSoundPlayerListener* soundOwnListener = nullptr;  // the sound player's own, given back at Close

  std::mutex clockLock;
  int64_t audioPosition = -1;
  uint32_t reportTime = 0;
  PlatformHandle audioArrived = nullptr;

  int64_t playStart = -1;
  int64_t playEnd = -1;
  int64_t position = 0;
  std::atomic<int64_t> presentationTime{0};
  int64_t nextFrameTime = 0;

  LVideoFrame previousFrame;
  LVideoFrame lookAhead;
  bool lookAheadHoldsFrame = false;
  LVideoFrame displayFrame;

  bool rewindPending = false;

  std::list<LStream> streams;  // frames are not movable: nodes stay put
  std::vector<LFrameSinkRef> pendingStreamSinks;
  LPlayerClock* clock = SystemPlayerClock();
};
