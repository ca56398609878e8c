// Waiting for the background processing of sound clips before a tool that
// needs their analysis starts: the work shows "Processing Sound Clips..."
// and waits, cancellable, until no clip that matters is pending. The waits
// run in 500 ms slices and re-check, so a lost signal cannot hang them.
#pragma once

#include <cstdint>
#include <vector>

#include "base/threads/ProgressSink.h"

inline constexpr uint32_t kSoundWaitSliceMs = 500;

// The clips' pending state as the project knows it.
class LSoundClipStates {
 public:
  virtual ~LSoundClipStates() = default;
  // The sound clip an entry of a pending list waits for: a track clip's
  // source clip, a sound clip itself, another clip's linked audio. False
  // when there is nothing to wait for (a sequence clip, a handle that names
  // no clip, a clip without audio): the entry is dropped.
  virtual bool ResolveSoundClip(int64_t handle, int64_t* soundClip) = 0;
  virtual bool IsSoundClipPending(int64_t soundClip) = 0;
  // Some clip on an audio track of the sequence is still being processed.
  virtual bool IsSequenceAudioPending(int64_t sequence) = 0;
};

// The clips a caller collected, with the event the processing signals
// whenever it finishes a piece of work.
struct LPendingSoundList {
  std::vector<int64_t> handles;  // consumed from the front
  LWaitHandle event;
  LSoundClipStates* states = nullptr;
};

// 0 when every clip is ready, else the sink's wait result (1 cancelled).
int32_t* WaitForSoundClipsInList(int32_t* result, LProgressSink* sink, LPendingSoundList* list);
int32_t* WaitForSoundClipsOfSequence(int32_t* result, LProgressSink* sink, LSoundClipStates* states,
                                     int64_t sequence, LWaitHandle event);
