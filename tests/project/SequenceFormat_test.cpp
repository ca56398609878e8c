// The picture format of a sequence: its predominant aspect ratio and the
// output size its video clips suggest for a target aspect.
#include <gtest/gtest.h>

#include <vector>

#include "ProjectDoubles.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"

namespace {

class SequenceFormatTest : public OpenProjectTest {
 protected:
  struct Picture {
    int32_t width, height;
    int64_t duration;
    int32_t widthFactor;  // an effect multiplying the width; 0: none
  };
  // Places the pictures one after another on the first video track.
  void Fill(LProject& p, LSequence& s, const std::vector<Picture>& pictures) {
    int64_t at = 0;
    for (const Picture& picture : pictures) {
      TestClip* media = AddMedia(p, kClipVideo, u"clip", picture.duration);
      media->pictureWidth = picture.width;
      media->pictureHeight = picture.height;
      const LHandle placed = Place(p, s, *media, kTrackVideo, at);
      if (picture.widthFactor) AddEffect(s.FindTrackClip(placed)->chain, 1)->sizeFactor = picture.widthFactor;
      at += picture.duration;
    }
  }
};

TEST_F(SequenceFormatTest, PredominantAspectRatio) {
  struct Case {
    std::vector<Picture> pictures;
    int32_t x, y;
  };
  const Case cases[] = {
      {{}, 7, 5},                                                      // no clips: the default
      {{{1920, 1080, 100, 0}}, 16, 9},                                 // reduced
      {{{1920, 1080, 100, 0}, {640, 480, 300, 0}}, 4, 3},              // the longer playing
      {{{1280, 720, 200, 0}, {640, 480, 300, 0}, {1920, 1080, 200, 0}}, 16, 9},  // same ratio adds up
      {{{640, 480, 100, 0}, {1280, 720, 100, 0}}, 4, 3},               // a tie: the first
      {{{960, 1080, 100, 2}}, 16, 9},                                  // the effect changes the size
      {{{0, 0, 500, 0}, {640, 480, 100, 0}}, 4, 3},                    // sizeless clips do not count
  };
  for (const Case& c : cases) {
    LProject p;
    LSequence s;
    Fill(p, s, c.pictures);
    int32_t x = 0, y = 0;
    s.GetPredominantAspectRatio(&x, &y, 7, 5);
    EXPECT_EQ(x, c.x) << c.pictures.size();
    EXPECT_EQ(y, c.y) << c.pictures.size();
  }
}

TEST_F(SequenceFormatTest, OutputSize) {
  struct Case {
    std::vector<Picture> pictures;
    int32_t resizeType, a, b;
    bool result;
    int32_t width, height;
  };
  const Case cases[] = {
      {{{1920, 1080, 100, 0}}, 0, 4, 3, true, 1920, 1440},
      {{{1920, 1080, 100, 0}}, 1, 4, 3, true, 1440, 1080},
      {{{1920, 1080, 100, 0}}, 5, 4, 3, true, 1920, 1080},   // other types keep the size
      {{{7680, 4320, 100, 0}}, 0, 16, 9, true, 4096, 2304},  // bounded
      {{{7680, 4320, 100, 0}}, 0, 21, 9, true, 4096, 1756},  // wider target: height follows, made even
      {{{1279, 719, 100, 0}}, 5, 16, 9, true, 1280, 720},    // odd sizes rise
      {{{640, 360, 100, 0}, {1920, 1080, 900, 0}}, 0, 16, 9, true, 1920, 1080},
      // Past 70 % only with the widest; among those reached it has the most time.
      {{{640, 360, 400, 0}, {1280, 720, 200, 0}, {1920, 1080, 400, 0}}, 0, 16, 9, true, 1920, 1080},
      {{{640, 360, 800, 0}, {1920, 1080, 200, 0}}, 0, 16, 9, true, 640, 360},
      {{}, 0, 16, 9, true, 0, 0},                             // no clips
      {{{1920, 1080, 100, 0}}, 0, 0, 9, false, -1, -1},      // no target: outputs untouched
  };
  for (const Case& c : cases) {
    LProject p;
    p.SetOutputResizeType(c.resizeType);
    LSequence s;
    Fill(p, s, c.pictures);
    int32_t w = -1, h = -1;
    EXPECT_EQ(s.ComputeOutputSize(&p, &w, &h, c.a, c.b), c.result) << c.pictures.size();
    EXPECT_EQ(w, c.width) << c.pictures.size() << " " << c.a << ":" << c.b;
    EXPECT_EQ(h, c.height) << c.pictures.size() << " " << c.a << ":" << c.b;
  }
}

TEST_F(SequenceFormatTest, OutputSizeSkipsMutedTracksAndNeedsAVideoTrack) {
  LProject p;
  LSequence s;
  Fill(p, s, {{1920, 1080, 100, 0}});
  for (LTrack* t = s.tracks; t; t = t->next)
    if (t->kind == kTrackVideo) t->output = false;
  int32_t w = -1, h = -1;
  EXPECT_TRUE(s.ComputeOutputSize(&p, &w, &h, 16, 9));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);

  LSequence soundOnly;
  for (LHandle video = TrackOf(soundOnly, kTrackVideo); video; video = TrackOf(soundOnly, kTrackVideo))
    soundOnly.RemoveTrack(video);
  w = h = -1;
  EXPECT_FALSE(soundOnly.ComputeOutputSize(&p, &w, &h, 16, 9));
  EXPECT_EQ(w, -1);
}

}  // namespace
