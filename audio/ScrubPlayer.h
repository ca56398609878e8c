// LScrubPlayer: audio scrubbing. While the user drags the play position, a
// sound player loops a short window of the stream around it (the looping
// stream of LoopPreviewSource.h), so the sound at the cursor is heard while
// the cursor moves or rests; moving the cursor moves the window.
#pragma once

#include <cstdint>

#include "audio/LoopPreviewSource.h"
#include "audio/SoundPlayer.h"

class LScrubPlayer {
 public:
  // Scrubs on the given player (borrowed; it must outlive this object).
  explicit LScrubPlayer(LSoundPlayer* player) : player(player) {}

  // Plays the window around the frame of the stream (silence without one).
  bool StartScrub(const LAudioSourceRef& stream, int64_t frame);
  // Moves the window to centre on the frame: the player's feeder is held
  // while the window changes and what the device holds is re-rendered from
  // the new window.
  void MoveScrubTo(int64_t frame);
  // False once the player stopped (the loop is then forgotten).
  bool IsActive();

  LSoundPlayer* player;
  LAudioSourceRef stream{LAudioSourceRef(GetSilentAudioSource())};
  LLoopPreviewSource* loop = nullptr;  // held by stream
  bool active = false;
};

// Centres a loop's window on the frame (never before 0) and seeks its
// source to the window start; the next pass is a first pass again.
void MoveLoopWindow(LLoopPreviewSource* loop, int64_t frame);
