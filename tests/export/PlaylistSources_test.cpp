// Items played back to back: the common timeline, the common size, the
// output sound and the item starts the sink hears.
#include <gtest/gtest.h>

#include <vector>

#include "FrontDoubles.h"
#include "base/threads/SilentProgressSink.h"
#include "export/front/PlaylistSources.h"
#include "frame/VideoFrame.h"

namespace {

class StartLog final : public LPlaylistItemSink {
 public:
  void ItemStarted(int64_t startMs) override { starts.push_back(startMs); }
  std::vector<int64_t> starts;
};

// A 10 fps picture of lengthMs with a 44100 Hz mono sound of soundMs.
LPlaylistItem Item(int32_t width, int32_t height, int64_t lengthMs, int64_t soundMs) {
  auto* video = new LTestFrameSource(width, height, 10.0, static_cast<int32_t>(lengthMs / 100), lengthMs);
  auto* audio = new LTestAudioSource(44100, 1, soundMs * 44100 / 1000);
  return LPlaylistItem(LFrameSourcePtr(video), LAudioSourceRef(audio));
}

// Reads every frame; before each, the sound up to that frame's time, as an
// export loop keeps the two together.
struct Played {
  std::vector<int64_t> times;
  std::vector<int32_t> widths;
  int64_t soundFrames = 0;
};

Played PlayAll(LFrameSourcePtr& video, LAudioSourceRef& audio) {
  Played played;
  LSilentProgressSink sink;
  LVideoFrame frame;
  std::vector<float> buffer;
  while (video->ReadFrame(sink, frame, 0)) {
    played.times.push_back(frame.time);
    played.widths.push_back(frame.buffer.width);
    const int64_t due = (frame.time + 100) * 48000 / 1000 - played.soundFrames;
    if (due > 0) {
      buffer.assign(static_cast<size_t>(due) * 2, 0.0f);
      audio->Read(buffer.data(), due);
      played.soundFrames += due;
    }
  }
  return played;
}

TEST(PlaylistSources, SecondItemStartsWhereTheFirstItemsSoundEnded) {
  std::vector<LPlaylistItem> items = {Item(64, 48, 10000, 10000), Item(64, 48, 10000, 10000)};
  LSilentProgressSink progress;
  LFrameSourcePtr video;
  LAudioSourceRef audio;
  StartLog log;
  OpenPlaylistSources(items, progress, &video, &audio, &log);
  ASSERT_FALSE(video->IsNull());
  EXPECT_EQ(video->length, 20000);
  EXPECT_EQ(audio->sampleRate, 48000);
  EXPECT_EQ(audio->channels, 2);
  EXPECT_EQ(audio->GetLength(), 20 * 48000);

  Played played = PlayAll(video, audio);
  ASSERT_EQ(played.times.size(), 200u);
  EXPECT_EQ(played.times[99], 9900);
  EXPECT_EQ(played.times[100], 10000);  // exactly the first item's sound read
  EXPECT_EQ(played.times.back(), 19900);
  EXPECT_EQ(log.starts, (std::vector<int64_t>{0, 10000}));
  // Past the last item.
  LVideoFrame frame;
  EXPECT_FALSE(video->ReadFrame(progress, frame, 0));
}

TEST(PlaylistSources, LargerLaterItemSetsTheSizeOfAll) {
  std::vector<LPlaylistItem> items = {Item(64, 48, 1000, 1000), Item(128, 96, 1000, 1000)};
  LSilentProgressSink progress;
  LFrameSourcePtr video;
  LAudioSourceRef audio;
  OpenPlaylistSources(items, progress, &video, &audio, nullptr);
  EXPECT_EQ(video->format.image.width, 128);
  Played played = PlayAll(video, audio);
  ASSERT_EQ(played.widths.size(), 20u);
  for (int32_t width : played.widths) EXPECT_EQ(width, 128);
}

TEST(PlaylistSources, UnopenableItemAddsNothingAndEveryItemIsAnnouncedOnce) {
  std::vector<LPlaylistItem> items = {Item(64, 48, 1000, 1000), LPlaylistItem(u"/no/such/file.mp4"),
                                      Item(64, 48, 1000, 1000)};
  LSilentProgressSink progress;
  LFrameSourcePtr video;
  LAudioSourceRef audio;
  StartLog log;
  OpenPlaylistSources(items, progress, &video, &audio, &log);
  EXPECT_EQ(video->length, 2000);
  Played played = PlayAll(video, audio);
  ASSERT_EQ(played.times.size(), 20u);
  EXPECT_EQ(played.times[10], 1000);
  EXPECT_EQ(log.starts, (std::vector<int64_t>{0, 1000, 1000}));
}

TEST(PlaylistSources, ShortSoundStillKeepsTheTracksTogether) {
  // The first item's sound is 400 ms short; the reader goes on reading
  // (silence) while pictures come, so the second item starts at the
  // sound read, right after the first item's last picture.
  std::vector<LPlaylistItem> items = {Item(64, 48, 2000, 1600), Item(64, 48, 1000, 1000)};
  LSilentProgressSink progress;
  LFrameSourcePtr video;
  LAudioSourceRef audio;
  StartLog log;
  OpenPlaylistSources(items, progress, &video, &audio, &log);
  Played played = PlayAll(video, audio);
  ASSERT_EQ(played.times.size(), 30u);
  EXPECT_EQ(played.times[20], 2000);
  EXPECT_EQ(log.starts, (std::vector<int64_t>{0, 2000}));
}

TEST(PlaylistSources, EmptyListPlaysNothing) {
  LSilentProgressSink progress;
  LFrameSourcePtr video;
  LAudioSourceRef audio;
  StartLog log;
  OpenPlaylistSources({}, progress, &video, &audio, &log);
  LVideoFrame frame;
  EXPECT_FALSE(video->ReadFrame(progress, frame, 0));
  EXPECT_TRUE(log.starts.empty());
}

}  // namespace
