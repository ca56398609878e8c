// The subtitle tracks of a sequence: anchoring cues to the clips they belong
// to, keeping their place through trims and speed changes, pruning empty
// cues, the streams handed to export, and the track and cue records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectDoubles.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleStream.h"

namespace {

// Places cues on the subtitle tracks of a sequence, changes the clips below them and checks where
// the cues end up. A cue without an anchor stores its absolute start in offset; an anchored one
// stores the distance from the start of its clip. AddCue creates cues of the first sort, and the
// tests call a reanchor method to tie them to clips before they trim, scale or swap. Later tests
// cover adding, pruning and copying tracks, the streams built for export, and writing and reading
// records.
class SequenceSubtitlesTest : public OpenProjectTest {
 protected:
  // A cue of the main track at an absolute start, not anchored.
  static LSubtitleClip* AddCue(LSequence& s, int64_t start, int64_t duration = 1000, const char16_t* text = u"x") {
    // The sequence keeps the cue from AddMainSubtitleClip on. The pointer handed back is for
    // inspection and must not be deleted by the test.
    auto* cue = new LSubtitleClip();
    cue->offset = start;
    cue->length = cue->out = duration;
    cue->style.Text.Assign(text);
    s.AddMainSubtitleClip(cue);
    return cue;
  }
};

TEST_F(SequenceSubtitlesTest, ReanchorPicksTheClipPlayingElseThePrecedingOne) {
  struct Placed {
    int32_t kind;
    int64_t position, duration;
  };
  struct Case {
    const char* what;
    std::vector<Placed> clips;
    int64_t start;
    int anchor;  // index into clips, -1 none
    int64_t offset;
  };
  // In the first case both clips play at 12000; the sound starts at 10000, which gives the offset
  // 2000. In the last one the sound ends exactly at 4000 and so does not play there. The picture,
  // over since 3000, has the later start and becomes the anchor at 4000 - 2000.
  const Case cases[] = {
      {"sound wins over picture", {{kTrackVideo, 11000, 2000}, {kTrackAudio, 10000, 10000}}, 12000, 1, 2000},
      {"picture when no sound plays", {{kTrackVideo, 11000, 2000}, {kTrackAudio, 0, 1000}}, 12000, 0, 1000},
      {"in a gap: the latest start, sound on a tie", {{kTrackVideo, 5000, 1000}, {kTrackAudio, 5000, 1000}}, 8000, 1, 3000},
      {"in a gap: the latest start", {{kTrackVideo, 6000, 1000}, {kTrackAudio, 5000, 1000}}, 8000, 0, 2000},
      {"before every clip: absolute", {{kTrackAudio, 5000, 1000}}, 4000, -1, 4000},
      {"an end is not inside", {{kTrackAudio, 0, 4000}, {kTrackVideo, 2000, 1000}}, 4000, 1, 2000},
  };
  for (const Case& c : cases) {
    LProject p;
    LSequence s;
    std::vector<LHandle> handles;
    for (const Placed& placed : c.clips) {
      const LHandle h = PlaceNewClip(p, s, placed.kind, placed.position, placed.duration);
      ASSERT_NE(h, 0) << c.what;
      handles.push_back(h);
    }
    LSubtitleClip* cue = AddCue(s, c.start);
    // Cleared first, so that the flag seen afterwards comes from the reanchoring. It has to be set
    // even where no anchor is found and the offset stays as it was.
    cue->modified = false;
    s.ReanchorSubtitleClip(*cue);
    EXPECT_EQ(cue->GetAnchor(), c.anchor < 0 ? 0 : handles[c.anchor]) << c.what;
    EXPECT_EQ(cue->offset, c.offset) << c.what;
    // Reanchoring changes how the start is stored, not where the cue appears.
    EXPECT_EQ(s.GetSubtitleClipStart(*cue), c.start) << c.what;
    EXPECT_TRUE(cue->modified) << c.what;
  }
}

TEST_F(SequenceSubtitlesTest, TrimKeepsCuesInPlaceAndAnchoredToTheClipThere) {
  LProject p;
  LSequence s;
  const LHandle a = PlaceNewClip(p, s, kTrackAudio, 0, 10000);
  LSubtitleClip* early = AddCue(s, 1000);
  LSubtitleClip* late = AddCue(s, 5000);
  s.ReanchorAllSubtitleClips();
  ASSERT_EQ(late->GetAnchor(), a);

  // The clip's start moves to 2000: the cue at 5000 stays at 5000, the cue
  // at 1000 no longer lies on the clip and stands on its own.
  LTrack* track = nullptr;
  // The call also fills in the track that holds the clip, which MoveClipStart needs.
  LTrackClip* clip = s.FindTrackClip(a, &track);
  s.MoveClipStart(*track, *clip, 2000, true);
  EXPECT_EQ(s.GetSubtitleClipStart(*late), 5000);
  EXPECT_EQ(late->GetAnchor(), a);
  // The start of the clip went from 0 to 2000, so the distance to 5000 shrinks to 3000.
  EXPECT_EQ(late->offset, 3000);
  EXPECT_EQ(early->GetAnchor(), 0);
  EXPECT_EQ(early->offset, 1000);

  // Anchored cues follow the clip when it moves.
  s.FindTrackClip(a)->SetTimelinePosition(4000);
  // The offset of 3000 is kept, and 4000 + 3000 gives the new start.
  EXPECT_EQ(s.GetSubtitleClipStart(*late), 7000);
  // Dropping the anchor has to turn the offset back into an absolute start, or the cue would jump
  // from 7000 to 3000.
  s.UnanchorSubtitleClipsOf(a);
  EXPECT_EQ(late->GetAnchor(), 0);
  EXPECT_EQ(late->offset, 7000);
}

TEST_F(SequenceSubtitlesTest, HalvingTheSpeedDoublesAnchoredCues) {
  LProject p;
  LSequence s;
  const LHandle a = PlaceNewClip(p, s, kTrackAudio, 1000, 10000);
  const LHandle v = PlaceNewClip(p, s, kTrackVideo, 20000, 10000);
  LSubtitleClip* onA = AddCue(s, 3000, 1500);
  LSubtitleClip* onV = AddCue(s, 21000, 1500);
  s.ReanchorAllSubtitleClips();
  ASSERT_EQ(onV->GetAnchor(), v);

  // Offset and length are divided by the factor: the cue lies 2000 into the clip, and 2000 / 0.5
  // is 4000, as 1500 / 0.5 is 3000. The out point goes along with the length.
  s.ScaleAnchoredSubtitleClips(*s.FindTrackClip(a), 0.5);
  EXPECT_EQ(onA->offset, 4000);
  EXPECT_EQ(onA->GetLength(), 3000);
  EXPECT_EQ(onA->GetOut(), 3000);
  EXPECT_EQ(onV->offset, 1000);  // anchored elsewhere: untouched
  EXPECT_EQ(onV->GetLength(), 1500);
}

TEST_F(SequenceSubtitlesTest, ChannelsFindRemoveAndPrune) {
  LSequence s;
  auto* channel = new LSubtitleTrack();
  auto* spare = new LSubtitleTrack();
  channel->next = spare;
  // The handles are noted now because pruning removes one of the tracks, after which its pointer
  // may not be used.
  const LHandle channelHandle = channel->handle, spareHandle = spare->handle;
  LSubtitleTrack* list = channel;
  // The sequence takes over the whole chain and sets the caller's pointer to null, so there is a
  // single owner.
  s.AppendSubtitleChannels(list);
  EXPECT_EQ(list, nullptr);

  auto* empty = new LSubtitleClip();
  ASSERT_TRUE(s.AddSubtitleClipToTrack(channelHandle, empty));
  auto* kept = new LSubtitleClip();
  kept->style.Text.Assign(u"kept");
  ASSERT_TRUE(s.AddSubtitleClipToTrack(spareHandle, kept));
  auto* stray = new LSubtitleClip();
  EXPECT_FALSE(s.AddSubtitleClipToTrack(0, stray));  // stays the caller's
  delete stray;
  AddCue(s, 0, 100, u"");

  LHandleArray wanted;
  AppendToHandleArray(wanted, kept->GetHandle());
  AppendToHandleArray(wanted, 12345);
  LClipRefList found;
  // The array of wanted handles is changed by the call: it holds two before and one after. A
  // caller who needs the full list again has to keep a copy.
  EXPECT_TRUE(s.ListSubtitleClipsByHandles(spareHandle, wanted, found));
  ASSERT_FALSE(found.IsEmpty());
  EXPECT_EQ(found.First()->clip, kept);
  EXPECT_EQ(wanted.used, 1u);
  EXPECT_FALSE(s.ListSubtitleClips(999999, found));

  s.RemoveEmptySubtitles();
  EXPECT_FALSE(s.GetMainSubtitleTrack().HasClips());  // the main track stays, empty
  ASSERT_NE(s.GetSubtitleChannels(), nullptr);
  EXPECT_EQ(s.GetSubtitleChannels()->handle, spareHandle);  // the emptied channel went
  EXPECT_EQ(s.GetSubtitleChannels()->next, nullptr);
  EXPECT_EQ(s.FindSubtitleTrack(channelHandle), nullptr);

  // A copy (an undo snapshot) keeps the handles and copies the cues.
  LSequence copy(s);
  EXPECT_EQ(copy.GetMainSubtitleTrack().handle, s.GetMainSubtitleTrack().handle);
  LSubtitleClip* copied = copy.FindSubtitleClip(spareHandle, kept->GetHandle());
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, kept);
  // Read before the deletion, since kept no longer points to a cue afterwards. The copy owns its
  // own cues and still finds the one with this handle.
  const LHandle keptHandle = kept->GetHandle();
  s.DeleteSubtitleClip(spareHandle, keptHandle);
  EXPECT_EQ(s.FindSubtitleClip(spareHandle, keptHandle), nullptr);
  EXPECT_NE(copy.FindSubtitleClip(spareHandle, copied->GetHandle()), nullptr);
}

TEST_F(SequenceSubtitlesTest, SwapExchangesAbsoluteStarts) {
  LProject p;
  LSequence s;
  PlaceNewClip(p, s, kTrackAudio, 1000, 10000);
  LSubtitleClip* a = AddCue(s, 2000);
  LSubtitleClip* b = AddCue(s, 7000);
  s.ReanchorAllSubtitleClips();
  const LHandle main = s.GetMainSubtitleTrack().handle;
  EXPECT_TRUE(s.SwapSubtitleClipTimes(main, a->GetHandle(), b->GetHandle()));
  // The clip starts at 1000, so offsets relative to it would read 6000 and 1000. The full times
  // show that the cues now stand without an anchor.
  EXPECT_EQ(a->offset, 7000);
  EXPECT_EQ(b->offset, 2000);
  EXPECT_EQ(a->GetAnchor(), 0);
  EXPECT_EQ(s.GetSubtitleClipStartIn(main, b->GetHandle()), 2000);
  EXPECT_FALSE(s.SwapSubtitleClipTimes(main, a->GetHandle(), 4));
}

// Takes the place of the real header writer and prints its arguments, so that the test can read
// from the header what was passed on. The text is terminated last, as it is read back as a C
// string.
void FakeHeader(const LSubtitleTrack& track, int32_t mode, int32_t height, int32_t a, int32_t b, LStringA* header) {
  header->AppendText(("mode " + std::to_string(mode) + " height " + std::to_string(height) + " " +
                      std::to_string(a) + "," + std::to_string(b))
                         .c_str());
  header->Terminate();
}

TEST_F(SequenceSubtitlesTest, StreamsOnePerTrackWithCuesByStart) {
  SetSsaHeaderWriter(&FakeHeader);
  LSequence s;
  // Added before the cue at 1000 on purpose: the stream has to sort by start, not by the order of
  // adding.
  LSubtitleClip* second = AddCue(s, 5000, 800);
  second->ssaLine.Assign(u"second");
  second->hmargin = 7;
  second->vmargin = 9;
  AddCue(s, 1000, 500)->ssaLine.Assign(u"first");
  auto* channel = new LSubtitleTrack();
  channel->name.Assign(u"French");
  LSubtitleTrack* list = channel;
  s.AppendSubtitleChannels(list);

  LArray<LSubtitleStream*> streams;
  // The three numbers reach the header writer as mode, a and b. The channel without cues still
  // gets a stream of its own.
  s.BuildSubtitleStreams(streams, 2, 4, 5);
  ASSERT_EQ(streams.used, 2u);
  const LSubtitleStream& main = *streams[0];
  EXPECT_EQ(std::u16string(main.name.c_str()), u"Main Channel");
  EXPECT_EQ(main.kind, 3);
  EXPECT_STREQ(main.language, "en");
  EXPECT_STREQ(main.header.c_str(), "mode 2 height 1080 4,5");
  ASSERT_EQ(main.cues.used, 2u);
  // The exported text comes from ssaLine, not from the style text, which AddCue set to x.
  EXPECT_EQ(std::u16string(main.cues[0].text.c_str()), u"first");
  EXPECT_EQ(main.cues[1].start, 5000);
  EXPECT_EQ(main.cues[1].duration, 800);
  EXPECT_EQ(main.cues[1].margins[1], 7);
  EXPECT_EQ(main.cues[1].margins[3], 9);
  EXPECT_EQ(std::u16string(streams[1]->name.c_str()), u"French");
  // The caller owns the streams and has to free them.
  FreeSubtitleStreams(streams);
  // The writer is set for the whole process, so it is taken out again before other tests run.
  SetSsaHeaderWriter(nullptr);
}

TEST_F(SequenceSubtitlesTest, TrackAndCueRecords) {
  LSubtitleTrack track;
  // The value needs more than 32 bits: cut to 32 it would come back as 2. The name holds the two
  // characters that separate fields, so they must be escaped as %26 and %3D or the record would be
  // split in the wrong places.
  track.handle = 0x100000002LL;
  track.name.Assign(u"A&B=C");
  LStringA text;
  track.WriteParams(&text);
  EXPECT_STREQ(text.c_str(), "h=4294967298&name=A%26B%3DC");
  LSubtitleTrack read;
  const LHandle before = read.handle;
  read.ReadParams("h=-4&name=x");
  EXPECT_EQ(read.handle, before);  // a negative handle is ignored
  read.ReadParams(text.c_str());
  EXPECT_EQ(read.handle, track.handle);
  EXPECT_EQ(std::u16string(read.name.c_str()), u"A&B=C");

  LSubtitleClip cue;
  cue.length = cue.out = 2500;
  cue.hmargin = 3;
  cue.linkedClip = 0x200000001LL;
  // Line breaks and a character outside ASCII have to survive the trip through the record.
  cue.style.Text.Assign(u"line one\r\nline \u00e9");
  cue.ssaLine.Assign(u"export only");
  LStringA record;
  cue.WriteParams(&record, true, true, nullptr, nullptr);
  LSubtitleClip back;
  back.ReadRecord(record.c_str());
  EXPECT_EQ(back.GetHandle(), cue.GetHandle());
  EXPECT_EQ(back.GetOut(), 2500);
  EXPECT_EQ(back.hmargin, 3);
  EXPECT_EQ(back.GetAnchor(), cue.linkedClip);  // all 64 bits of the anchor
  EXPECT_EQ(std::u16string(back.Text().c_str()), u"line one\r\nline \u00e9");

  // Copying a cue leaves its export line behind; the copy starts with an empty one.
  LSubtitleClip copy(cue);
  EXPECT_TRUE(copy.ssaLine.IsEmpty());
}

}  // namespace
