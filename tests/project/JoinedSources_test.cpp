// The streams of a joined video: the time line of its frames, fitting a
// member to the output, the predominant sound format, and the sound's
// segments with their cross-fades.
#include "project/JoinedSources.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ProjectDoubles.h"
#include "RenderDoubles.h"
#include "project/sequence/Transition.h"

namespace {

using JoinedSourcesTest = RenderProjectTest;

TEST_F(JoinedSourcesTest, FrameTimeLineAndMissingMembers) {
  LProject p;
  std::vector<LHandle> members;
  for (int i = 0; i < 3; ++i) members.push_back(AddMedia(p, kClipVideo, u"m", 10000)->GetHandle());
  // The source is given a raw pointer, so the test keeps ownership. Declared before the source,
  // the transition is also destroyed after it.
  std::unique_ptr<LTransition> t(CreateTransition(kTransitionCrossFade));
  t->duration = 1000;
  t->durationB = 1000;
  const LRenderOutput output{640, 360, 25.0, 0.0, false};
  LFrameSourcePtr source = OpenJoinedFrameSource(p, output, LRenderSettings{}, members.data(), 3, t.get());
  EXPECT_FALSE(source->IsNull());
  EXPECT_EQ(source->length, 28000);  // 9 + 1 + 8 + 1 + 9 seconds
  EXPECT_EQ(source->format.image.width, 640);

  // One handle that finds no clip makes the whole joined source null; the three good members are
  // not played without it.
  members.push_back(987654321);
  EXPECT_TRUE(OpenJoinedFrameSource(p, output, LRenderSettings{}, members.data(), 4, t.get())->IsNull());
}

TEST_F(JoinedSourcesTest, FittingToTheOutput) {
  struct Case {
    int32_t fitMode;
    int32_t w, h;
    std::string chain;
  };
  // A chain reads from the last step back to the file. For 640 x 480 into 16 : 9, cropping keeps
  // 640 * 9 / 16 = 360 rows and starts at (480 - 360) / 2 = 60. Padding widens the picture to 480
  // * 16 / 9 = 853 instead. Modes 0 and 2 go straight to the output size and so change the
  // proportions.
  const Case cases[] = {
      {0, 640, 480, "size 1280x720 < format 0 < file"},
      {1, 640, 480, "size 1280x720 < crop 0,60 640x360 < format 0 < file"},
      {2, 640, 480, "size 1280x720 < format 0 < file"},
      {3, 640, 480, "size 1280x720 < pad 853x480 < format 0 < file"},
      {1, 1280, 720, "format 0 < file"},  // the same proportions and size: nothing to do
  };
  for (const Case& c : cases) {
    LRenderSettings settings;
    settings.fitMode = c.fitMode;
    const LFrameSourcePtr fitted =
        FitSourceToOutput(MakeContentNode("file", c.w, c.h, 1000), LRenderOutput{1280, 720, 25.0, 0.0, false}, settings);
    EXPECT_EQ(TestNode::Chain(fitted), c.chain) << c.fitMode;
  }
}

TEST_F(JoinedSourcesTest, PredominantSoundFormat) {
  struct Case {
    std::vector<std::pair<int32_t, int64_t>> sounds;  // rate, duration
    int32_t rate;
  };
  // The rate that covers the most playing time wins, even when it is the lower one, as with 22050
  // for 8500 of 10000 ms.
  const Case cases[] = {
      {{{48000, 9000}, {44100, 1000}}, 48000},
      {{{48000, 6000}, {44100, 4000}}, 48000},
      {{{22050, 8500}, {48000, 1500}}, 22050},
      {{}, 44100},  // no sound: the settings' default
  };
  for (const Case& c : cases) {
    // The clips are owned here because the second list holds bare pointers that must stay valid
    // until the choice is made.
    std::vector<std::unique_ptr<TestClip>> owned;
    std::vector<const LClip*> clips;
    for (const auto& s : c.sounds) {
      owned.push_back(std::make_unique<TestClip>(kClipAudio));
      owned.back()->sampleRate = s.first;
      owned.back()->out = s.second;
      clips.push_back(owned.back().get());
    }
    int32_t rate = 0, channels = 0;
    // With no sounds the pointer may be null and the count is 0, so the defaults must come without
    // touching the array.
    ChooseJoinedAudioFormat(clips.data(), clips.size(), &rate, &channels);
    EXPECT_EQ(rate, c.rate) << c.sounds.size();
    EXPECT_EQ(channels, 2);
  }
}

TEST_F(JoinedSourcesTest, SoundSegmentsCrossFade) {
  LProject p;
  std::vector<LHandle> members;
  for (int i = 0; i < 3; ++i) members.push_back(AddMedia(p, kClipVideo, u"m", 10000)->GetHandle());
  LAudioSourceRef sound = OpenJoinedAudioSource(p, members.data(), 3, 1000);
  EXPECT_EQ(sound->sampleRate, 44100);
  // Three members of 10 seconds overlap twice by one second, which leaves 28 seconds.
  EXPECT_EQ(sound->GetLength(), 28 * 44100);
  // Room for 8192 frames of two interleaved channels; Read counts frames, not single samples.
  std::vector<float> buffer(8192 * 2);
  int64_t read = 0;
  while (read < 28 * 44100) {
    // 28 * 44100 is no multiple of 8192, so the last of the 151 reads is cut to 6000 frames and
    // ends exactly at the length. The blocks run across both cross-fades on the way.
    const int64_t n = std::min<int64_t>(8192, 28 * 44100 - read);
    sound->Read(buffer.data(), n);
    read += n;
  }
  EXPECT_EQ(sound->GetPosition(), 28 * 44100);
  // Reading has reached the end, so this seek goes backward, and the position must be exact to the
  // frame and not rounded to a segment's start.
  sound->Seek(18 * 44100 + 10);  // in the last member, past its cross-fade
  EXPECT_EQ(sound->GetPosition(), 18 * 44100 + 10);

  members.push_back(55555555);
  // A missing member is reported through the state of a source that still exists, so callers must
  // look at the state and not for a null pointer.
  EXPECT_EQ(OpenJoinedAudioSource(p, members.data(), 4, 1000)->state, kAudioStateSourceMissing);
}

}  // namespace
