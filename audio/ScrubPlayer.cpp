/*
 * Keeps a looping preview source on the player and shifts its window as the position moves. The
 * stream reference holds the source, while loop is only a borrowed pointer to it, dropped once
 * IsActive finds the player stopped.
 */
#include "audio/ScrubPlayer.h"

#include <algorithm>
#include <new>

#include "audio/AudioStream.h"

void MoveLoopWindow(LLoopPreviewSource* loop, int64_t frame) {
  loop->loopStart = std::max<int64_t>(0, frame - loop->loopLength / 2);
  // The end lies one fade short of the full length: length 4000, fade 400 and frame 10000 give a
  // start of 8000 and an end of 11600.
  loop->loopEnd = loop->loopStart + loop->loopLength - loop->fadeLength;
  loop->source->Seek(loop->loopStart);
  loop->firstPass = loop->source->GetPosition() < loop->loopStart + loop->fadeLength;
}

bool LScrubPlayer::StartScrub(const LAudioSourceRef& source, int64_t frame) {
  active = true;
  auto* made = new (std::nothrow) LLoopPreviewSource(source, frame);
  if (made && made->state == kAudioStateOutOfMemory) {
    delete made;
    made = nullptr;
  }
  loop = made;
  stream = LAudioSourceRef(made);  // the shared silent stream when none was made
  return player->Play(stream);
}

void LScrubPlayer::MoveScrubTo(int64_t frame) {
  if (!IsActive() || !loop) return;
  player->Pause();
  MoveLoopWindow(loop, frame);
  player->Resync(true);
  player->Resume();
}

bool LScrubPlayer::IsActive() {
  if (!player->IsStarted()) {
    active = false;
    loop = nullptr;
  }
  return active;
}
