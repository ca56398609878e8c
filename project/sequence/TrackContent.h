// The clips and transitions of a track as one block that copies of the track
// share until one of them changes it (copy on write): undo snapshots and
// project copies then cost nothing for tracks an edit leaves alone. The
// count is atomic because a project copy may be handed to a worker thread;
// a shared block is never changed, only read.
#pragma once

#include <atomic>
#include <cstdint>

class LClip;
class LTransition;

struct LTrackContent {
  LTrackContent() = default;
  LTrackContent(const LTrackContent&) = delete;
  LTrackContent& operator=(const LTrackContent&) = delete;
  ~LTrackContent();  // destroys the clips and transitions

  std::atomic<int64_t> refs{1};      // tracks sharing the block
  LClip* clips = nullptr;            // owned track clips, by position
  LTransition* transitions = nullptr;  // owned, by start
};

// A block of its own with copies of every clip and transition (the same
// handles); an element that cannot be allocated is reported and left out.
// Null when the block itself cannot be allocated (reported).
LTrackContent* CopyTrackContent(const LTrackContent& source);

// Drops one holder; the last one destroys the block. Null is ignored.
void ReleaseTrackContent(LTrackContent*& content);
