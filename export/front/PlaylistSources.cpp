#include "export/front/PlaylistSources.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "audio/ChannelConvertSource.h"
#include "audio/ResampleSource.h"
#include "export/front/VideoFitting.h"
#include "media/open/MediaOpen.h"

namespace {

constexpr int32_t kPlaylistRate = 48000;
constexpr int32_t kPlaylistChannels = 2;

int64_t KnownLength(const LFrameSource& video) {
  return video.length > 0 && video.length != kFrameLengthUnknown ? video.length : 0;
}

bool IsNullAudio(const LAudioSourceRef& audio) { return !audio.get() || audio.get() == GetSilentAudioSource(); }

// The state both sources share: the items, the one playing and the one
// opened ahead, and where on the common timeline the playing one starts.
class LPlaylistJoiner {
 public:
  LPlaylistJoiner(const std::vector<LPlaylistItem>& list, LPlaylistItemSink* itemSink)
      : items(list), sink(itemSink ? itemSink : &quiet) {
    format.image.format = kPixelNone;
  }

  // Opens an item fitted to the common format and converted to the output
  // sound.
  void OpenItem(size_t n, LProgressSink& progress, LFrameSourcePtr* video, LAudioSourceRef* audio) {
    video->Clear();
    audio->Reset();
    if (n >= items.size()) return;
    LFrameSourcePtr picture = items[n].video;
    LAudioSourceRef sound = items[n].audio;
    if (!items[n].path.empty()) OpenMediaVideoAndAudio(progress, items[n].path.c_str(), &picture, &sound);
    if (!picture->IsNull()) *video = FitVideoSourceToFormat(picture, format, true, false);
    if (IsNullAudio(sound)) return;
    if (sound->sampleRate != kPlaylistRate) {
      LResampleEffect resample;
      resample.targetRate = kPlaylistRate;
      LAudioSourceRef out;
      resample.CreateProcessor(&out, sound);
      sound = out;
    }
    if (sound->channels != kPlaylistChannels) {
      LChannelConvertEffect convert;
      convert.targetChannels = kPlaylistChannels;
      LAudioSourceRef out;
      convert.CreateProcessor(&out, sound);
      sound = out;
    }
    *audio = sound;
  }

  void Prepare(LProgressSink& progress) {
    for (size_t n = 0; n < items.size(); ++n) {
      LFrameSourcePtr picture = items[n].video;
      LAudioSourceRef sound = items[n].audio;
      if (!items[n].path.empty()) OpenMediaVideoAndAudio(progress, items[n].path.c_str(), &picture, &sound);
      if (progress.IsCancelled()) return;
      if (picture->IsNull()) continue;
      const LImageFormat& image = picture->format.image;
      if (format.image.format == kPixelNone || image.width > format.image.width || image.height > format.image.height)
        format = picture->format;
      total += KnownLength(*picture);
    }
    if (items.empty()) return;
    OpenItem(0, progress, &currentVideo, &currentAudio);
    OpenItem(1, progress, &nextVideo, &nextAudio);
    cursor = 0;
    prepared = true;
    sink->ItemStarted(0);
  }

  int64_t AudioMsRead() const {
    return audioFrames / kPlaylistRate * 1000 + (audioFrames % kPlaylistRate) * 1000 / kPlaylistRate;
  }

  // The next item becomes current; false past the last one.
  bool Advance(LProgressSink& progress) {
    if (cursor >= items.size()) return false;
    // The finished item lasted as long as its sound was read, so that the
    // two tracks stay together; with a live sound, or one not read up to
    // the last picture, it lasted as long as its picture.
    int64_t lasted = AudioMsRead();
    if (currentAudio->IsLive() || lasted < itemTime) lasted = videoEnd;
    start += lasted;
    itemTime = 0;
    videoEnd = 0;
    videoDone = false;
    audioFrames = 0;
    currentVideo = nextVideo;
    currentAudio = nextAudio;
    ++cursor;
    OpenItem(cursor + 1, progress, &nextVideo, &nextAudio);
    if (cursor >= items.size()) return false;
    sink->ItemStarted(start);
    return true;
  }

  bool ReadFrame(LProgressSink& progress, LVideoFrame& frame, uint32_t waitMs) {
    if (!prepared) return false;
    for (;;) {
      if (cursor >= items.size()) return false;
      const int64_t length = KnownLength(*currentVideo);
      // An item plays until its picture ends; one without picture is passed
      // over (it adds nothing to the timeline).
      if (currentVideo->IsNull() || videoDone || (length > 0 && itemTime >= length)) {
        if (!Advance(progress)) return false;
        continue;
      }
      if (!currentVideo->ReadFrame(progress, frame, waitMs)) {
        videoDone = true;
        continue;
      }
      itemTime = frame.time;
      const double rate = currentVideo->format.frameRate > 0 ? currentVideo->format.frameRate : 30.0;
      videoEnd = std::max(videoEnd, frame.time + static_cast<int64_t>(1000.0 / rate + 0.5));
      if (length > 0) videoEnd = std::min(videoEnd, length);
      frame.time += start;
      return true;
    }
  }

  void ReadAudio(float* buffer, int64_t frames) {
    if (!prepared || IsNullAudio(currentAudio)) {
      std::memset(buffer, 0, static_cast<size_t>(frames) * kPlaylistChannels * sizeof(float));
    } else {
      currentAudio->Read(buffer, frames);
    }
    audioFrames += frames;
  }

  int64_t AudioFramesLeft() {
    int64_t left = 0;
    if (!IsNullAudio(currentAudio)) {
      left = std::max<int64_t>(0, currentAudio->GetLength() - currentAudio->GetPosition());
      if (!currentAudio->IsLive() && AudioMsRead() + left * 1000 / kPlaylistRate < itemTime)
        left = (itemTime - AudioMsRead()) * kPlaylistRate / 1000;
    }
    if (!IsNullAudio(nextAudio)) left += std::max<int64_t>(0, nextAudio->GetLength() - nextAudio->GetPosition());
    return left;
  }

  bool AudioIsLive() {
    return (!IsNullAudio(currentAudio) && currentAudio->IsLive()) || (!IsNullAudio(nextAudio) && nextAudio->IsLive());
  }

  std::vector<LPlaylistItem> items;
  LPlaylistItemSink quiet;
  LPlaylistItemSink* sink;
  LVideoFormat format;
  int64_t total = 0;

 private:
  size_t cursor = 0;
  bool prepared = false;
  LFrameSourcePtr currentVideo;
  LAudioSourceRef currentAudio{GetSilentAudioSource()};
  LFrameSourcePtr nextVideo;
  LAudioSourceRef nextAudio{GetSilentAudioSource()};
  int64_t itemTime = 0;     // within the current item, of the last frame read
  int64_t videoEnd = 0;     // where the current item's picture ends so far
  bool videoDone = false;   // its picture delivered its last frame
  int64_t audioFrames = 0;  // read from the current item
  int64_t start = 0;        // of the current item on the common timeline
};

class LPlaylistFrameSource final : public LFrameSource {
 public:
  explicit LPlaylistFrameSource(std::shared_ptr<LPlaylistJoiner> shared) : joiner(std::move(shared)) {
    format = joiner->format;
    length = joiner->total;
  }
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    return joiner->ReadFrame(sink, frame, waitMs);
  }
  // Played straight through only.
  bool Seek(int64_t) override { return false; }

 private:
  std::shared_ptr<LPlaylistJoiner> joiner;
};

class LPlaylistAudioSource final : public LAudioSource {
 public:
  explicit LPlaylistAudioSource(std::shared_ptr<LPlaylistJoiner> shared) : joiner(std::move(shared)) {
    sampleRate = kPlaylistRate;
    channels = kPlaylistChannels;
  }
  void Read(float* buffer, int64_t frames) override {
    if (frames <= 0) return;
    joiner->ReadAudio(buffer, frames);
    read += frames;
  }
  int64_t GetPosition() override { return read; }
  int64_t GetLength() override { return read + joiner->AudioFramesLeft(); }
  void Seek(int64_t) override {}
  bool IsLive() override { return joiner->AudioIsLive(); }

 private:
  std::shared_ptr<LPlaylistJoiner> joiner;
  int64_t read = 0;
};

}  // namespace

void OpenPlaylistSources(const std::vector<LPlaylistItem>& items, LProgressSink& progress, LFrameSourcePtr* video,
                         LAudioSourceRef* audio, LPlaylistItemSink* sink) {
  std::shared_ptr<LPlaylistJoiner> joiner(new (std::nothrow) LPlaylistJoiner(items, sink));
  if (!joiner) {
    if (video) video->Clear();
    if (audio) audio->Reset();
    return;
  }
  joiner->Prepare(progress);
  if (video) video->Attach(new (std::nothrow) LPlaylistFrameSource(joiner));
  if (audio) *audio = LAudioSourceRef(new (std::nothrow) LPlaylistAudioSource(joiner));
}
