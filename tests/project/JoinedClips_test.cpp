// Joined, placeholder and sound clips: their records, the joined length
// and time line, the placeholder's caption and silence.
#include <gtest/gtest.h>

#include <string>

#include "ProjectDoubles.h"
#include "RenderDoubles.h"
#include "project/clips/ClipFactory.h"
#include "project/clips/JoinedClip.h"
#include "project/clips/PlaceholderClip.h"
#include "project/clips/SilenceSource.h"
#include "project/clips/SoundClip.h"
#include "project/sequence/Transition.h"

namespace {

// Writes full records and reads them back through the same parameter map, so a test can check both
// the text and what survives the round trip.
class JoinedClipsTest : public ProjectTest {
 protected:
  static std::string Full(const LClip& clip) {
    LStringA text;
    clip.WriteParams(&text, true, true, nullptr, nullptr);
    return text.c_str();
  }
  static void Read(LClip& clip, const std::string& record) {
    LParamMap map;
    map.Parse(record.c_str());
    clip.ReadParams(map);
  }
};

TEST_F(JoinedClipsTest, JoinedRecordKeysAndMembers) {
  LJoinedClip clip;
  // Twelve members take the index past 9, where the keys continue in hexadecimal as ha and hb.
  // Starting at 2^32 also shows that no handle is cut to 32 bits.
  for (int i = 0; i < 12; ++i) AppendToHandleArray(clip.members, 0x100000000LL + i);
  const std::string text = Full(clip);
  EXPECT_NE(text.find("&hc=12&h0=4294967296&h1="), std::string::npos) << text;
  EXPECT_NE(text.find("&h9=4294967305&ha=4294967306&hb=4294967307"), std::string::npos) << text;
  LJoinedClip back;
  Read(back, text);
  ASSERT_EQ(back.members.used, 12u);
  EXPECT_EQ(back.members[11], 0x100000000LL + 11);  // all 64 bits
  EXPECT_TRUE(back.RefersToClip(nullptr, 5, 0x100000000LL + 3));
  EXPECT_FALSE(back.RefersToClip(nullptr, 5, 0));

  LJoinedClip sparse;
  // The count is kept although h1 is missing, and the absent member reads as 0.
  Read(sparse, "hc=2&h0=7");
  ASSERT_EQ(sparse.members.used, 2u);
  EXPECT_EQ(sparse.members[1], 0);
  LJoinedClip damaged;
  Read(damaged, "hc=99999999999");
  EXPECT_EQ(damaged.members.used, 1u);  // bounded by the keys present
}

TEST_F(JoinedClipsTest, TransitionKeptWhenTheRecordHasNone) {
  LJoinedClip clip;
  clip.transition = CreateTransition(kTransitionCrossFade);
  ASSERT_NE(clip.transition, nullptr);
  clip.transition->duration = 1234;
  const std::string text = Full(clip);
  LJoinedClip back;
  Read(back, text);
  ASSERT_NE(back.transition, nullptr);
  EXPECT_EQ(back.transition->duration, 1234);
  // This is a second read into the same clip. The empty td leaves the duration at 1234 instead of
  // setting it to 0.
  Read(back, "tt=1&td=");
  ASSERT_NE(back.transition, nullptr);
  EXPECT_EQ(back.transition->duration, 1234);
  LJoinedClip copy(back);
  ASSERT_NE(copy.transition, nullptr);
  // The copy gets a transition of its own, so changing or deleting one clip does not touch the
  // other's.
  EXPECT_NE(copy.transition, back.transition);
}

TEST_F(JoinedClipsTest, LengthAndTimeLine) {
  TestClip a, b, c;
  a.out = a.length = 5000;
  b.out = b.length = 7000;
  c.out = c.length = 4000;
  // Handles are resolved through this table, so it must be filled before SetMembers looks up the
  // members' lengths.
  lookups.clips = {&a, &b, &c};
  LJoinedClip clip;
  clip.transition = CreateTransition(kTransitionCrossFade);
  clip.transition->duration = 1000;
  clip.transition->durationB = 400;
  LHandleArray handles;
  AppendToHandleArray(handles, a.GetHandle());
  AppendToHandleArray(handles, b.GetHandle());
  clip.SetMembers(TestProjectLookups::Project(), handles);
  // The two members overlap by the transition's duration: 5000 + 7000 - 1000 = 11000.
  EXPECT_EQ(clip.GetLength(), 11000);
  EXPECT_EQ(clip.GetOut(), 11000);

  const LClip* members[] = {&a, &b, &c};
  LArray<LJoinedSegment> segments;
  LayoutJoinedSegments(members, 3, clip.transition, segments);
  struct Expect {
    int64_t start, length, offset;
    bool transition;
  };
  // The first member gives up its last 1000 to the transition. The next one starts 400 in, by
  // durationB, and gives up 1000 at its end as well, so 7000 - 400 - 1000 = 5600 remain. The last
  // has just the 400 taken off: 4000 - 400 = 3600. Each segment starts where the one before it
  // ends.
  const Expect expected[] = {{0, 4000, 0, false},    {4000, 1000, 0, true},   {5000, 5600, 400, false},
                             {10600, 1000, 0, true}, {11600, 3600, 400, false}};
  ASSERT_EQ(segments.used, 5u);
  for (uint64_t i = 0; i < segments.used; ++i) {
    EXPECT_EQ(segments[i].start, expected[i].start) << i;
    EXPECT_EQ(segments[i].length, expected[i].length) << i;
    EXPECT_EQ(segments[i].offset, expected[i].offset) << i;
    EXPECT_EQ(segments[i].isTransition, expected[i].transition) << i;
  }
  // Without a transition the members simply follow each other, so the third starts at 5000 + 7000
  // = 12000. The array still holds five segments here, and the layout replaces them instead of
  // adding to them.
  LayoutJoinedSegments(members, 3, nullptr, segments);
  ASSERT_EQ(segments.used, 3u);
  EXPECT_EQ(segments[2].start, 12000);
}

TEST_F(JoinedClipsTest, PlaceholdersReadTheirLengthAsOutAndShowACaption) {
  LPlaceholderClip clip(kClipPlaceholderVideo);
  Read(clip, "in=0&out=3000&duration=3000");
  clip.length = 4500;
  // The record's out of 3000 differs from the length set just before, yet the clip's out must
  // follow its length.
  Read(clip, "in=0&out=3000");
  EXPECT_EQ(clip.GetOut(), clip.GetLength());
  RecordingNodeFactory nodes;
  SetRenderNodeFactory(&nodes);
  // The expected text ends with the played duration taken from the clip itself, so it does not
  // depend on a fixed default.
  EXPECT_EQ(TestNode::Chain(clip.CreateSourceNode(nullptr, LRenderOutput{}, LRenderSettings{})),
            "caption 14451018 Placeholder Clip|Drag and drop your clip here to replace. 16 20/8 " +
                std::to_string(clip.GetPlayedDuration()));
  SetRenderNodeFactory(nullptr);
  clip.length = 1500;
  LAudioSourceRef silence = clip.CreateAudioSource(nullptr);
  // 1500 ms at 44100 frames per second are 66150 frames.
  EXPECT_EQ(silence->GetLength(), 66150);
  EXPECT_EQ(silence->channels, 2);
}

TEST_F(JoinedClipsTest, SoundClipRecords) {
  LSoundClip clip;
  CopyMaxPathW(clip.path, u"/a/Song.WAV");
  clip.SetLinkedClip(0x100000001LL);
  std::string text = Full(clip);
  EXPECT_NE(text.find("&hlinked=4294967297"), std::string::npos);
  // Full mode leaves the stream index out while it is -1, and reading a record without the key
  // gives -1 again. The description below writes the key even then.
  EXPECT_EQ(text.find("soundstreamindex"), std::string::npos);
  LSoundClip back;
  Read(back, text);
  EXPECT_EQ(back.audioStreamIndex, -1);
  EXPECT_EQ(back.GetLinkedClip(), 0x100000001LL);
  back.isBackgroundSound = true;
  back.audioStreamIndex = 2;
  EXPECT_NE(Full(back).find("&soundstreamindex=2&isbackgroundsound=1"), std::string::npos);

  LStringA description;
  clip.WriteParams(&description, false, true, nullptr, nullptr);
  // The whole text is compared, so the link to the other clip must not appear. No such file
  // exists, which gives a size and time of 0 and not an error.
  EXPECT_STREQ(description.c_str(), "&filename=song.wav&filesize=0&filemodifiedtime=0&soundstreamindex=-1");
}

}  // namespace

namespace {

TEST(ClipFactory, EveryKindOfItsTypeId) {
  for (int32_t type : {1, 2, 3, 4, 5, 6, 10, 11, 13, 14}) {
    LClip* clip = CreateClipOfType(type);
    ASSERT_NE(clip, nullptr) << type;
    EXPECT_EQ(clip->GetType(), type);
    // The copy is made through the base class, so each type has to supply its own Clone, and the
    // copy keeps the handle.
    LClip* copy = clip->Clone();
    ASSERT_NE(copy, nullptr) << type;
    EXPECT_EQ(copy->GetHandle(), clip->GetHandle());
    delete copy;
    delete clip;
  }
  // Ids without a clip class give a null pointer, which callers have to check for.
  for (int32_t type : {0, 7, 8, 9, 12, 15}) EXPECT_EQ(CreateClipOfType(type), nullptr) << type;
}

}  // namespace
