// Several media items played back to back as one picture and one sound
// track, for disc title exports: every item's video fitted to one common
// format (the largest item's), every item's sound made 48000 Hz stereo, the
// times of each item shifted by where it starts. A sink hears each item's
// start on the common timeline as playback reaches it, once per item in
// list order, so that chapter marks and overlays can be placed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/media/AudioSource.h"
#include "frame/FrameSource.h"

class LProgressSink;

struct LPlaylistItem {
  LPlaylistItem() = default;
  explicit LPlaylistItem(std::u16string filePath) : path(std::move(filePath)) {}
  LPlaylistItem(const LFrameSourcePtr& videoSource, const LAudioSourceRef& audioSource)
      : video(videoSource), audio(audioSource) {}

  std::u16string path;  // empty when the item carries its sources
  LFrameSourcePtr video;
  LAudioSourceRef audio{GetSilentAudioSource()};
};

class LPlaylistItemSink {
 public:
  virtual ~LPlaylistItemSink() = default;
  virtual void ItemStarted(int64_t startMs) {}
};

// Replaces *video and *audio by the playlist's sources; the sink (may be
// null) is kept, not owned, for as long as the sources live. A cancel
// during the measuring of the items keeps what was measured and starts no
// item.
void OpenPlaylistSources(const std::vector<LPlaylistItem>& items, LProgressSink& progress, LFrameSourcePtr* video,
                         LAudioSourceRef* audio, LPlaylistItemSink* sink);
