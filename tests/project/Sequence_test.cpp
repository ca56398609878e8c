// Sequences: construction, the record with its multicam points, copies and
// duplicates, nesting, the length, the thumbnail time and the sound format.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProjectDoubles.h"
#include "Utf.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/SequenceExportName.h"

namespace {

// Checks the sequence as a clip of its own: its record, copying, nesting, derived length and sound
// format. Media makes source clips and registers them with the lookups, so that code given only a
// handle can find them. Most tests change public fields directly, then write a record or call one
// method and compare. Records are compared as text from a chosen key onward, which makes the order
// of keys and the levels of encoding part of what is checked.
class SequenceTest : public ProjectTest {
 protected:
  const LProject* project = TestProjectLookups::Project();

  // The vector owns the clip and the lookups keep a plain pointer. That pointer stays good when
  // the vector grows, because the clips themselves are allocated separately. Length and out point
  // both equal the duration, so the whole media is shown.
  TestClip* Media(int32_t type, int64_t duration) {
    originals.push_back(std::make_unique<TestClip>(type));
    TestClip* clip = originals.back().get();
    clip->out = duration;
    clip->length = duration;
    lookups.clips.push_back(clip);
    return clip;
  }
  static LHandle Track(const LSequence& s, int32_t kind, int index = 0) {
    for (const LTrack* t = s.GetTracks(); t; t = t->next)
      if (t->GetKind() == kind && index-- == 0) return t->GetHandle();
    return 0;
  }
  static std::string Names(const LSequence& s) {
    std::string names;
    for (const LTrack* t = s.GetTracks(); t; t = t->next) names += U8(t->name.c_str()) + ";";
    return names;
  }
  // The first flag asks for the full record, with keys such as the in and out points and the
  // timeline position. Description leaves it off.
  static std::string Full(const LSequence& s) {
    LStringA text;
    s.WriteParams(&text, true, true, nullptr, nullptr);
    return text.c_str();
  }
  static std::string Description(const LSequence& s) {
    LStringA text;
    s.WriteParams(&text, false, true, nullptr, nullptr);
    return text.c_str();
  }
  // Cuts the text at the first occurrence of the key and gives an empty string when it is missing,
  // so comparing with an empty string checks that the key was not written.
  static std::string Tail(const std::string& text, const char* from) {
    size_t at = text.find(from);
    return at == std::string::npos ? "" : text.substr(at);
  }

  std::vector<std::unique_ptr<TestClip>> originals;
};

TEST_F(SequenceTest, NewSequenceHasAnAudioAndAVideoTrack) {
  LSequence s;
  EXPECT_EQ(s.GetType(), kClipSequence);
  EXPECT_EQ(Names(s), "Audio Track 1;Video Track 1;");
  EXPECT_EQ(s.GetTracks()->GetKind(), kTrackAudio);
  EXPECT_FALSE(s.GetTracks()->collapsed[0]);
  double rate = 0, scale = 0;
  EXPECT_EQ(s.GetFrameRate(&rate, &scale), 1);
  EXPECT_EQ(rate, 30.0);
  // The frame rate comes from a video track. With none left the call returns 0 and leaves the
  // caller's variables alone, which the preset 7 shows.
  s.RemoveTrack(Track(s, kTrackVideo));
  rate = 7;
  EXPECT_EQ(s.GetFrameRate(&rate, &scale), 0);
  EXPECT_EQ(rate, 7);
}

// A new track takes the highest number among tracks of its kind that still carry the default name,
// plus one. The blank after the 3 does not hide the number, so the next video track is 4. Once
// that one is renamed and the other set back to 1, the next is 2. New tracks go to the end of the
// list.
TEST_F(SequenceTest, NewTracksAreNumberedAfterTheHighestNumber) {
  LSequence s;
  s.FindTrack(Track(s, kTrackVideo))->SetName(u"Video Track 3 ");
  s.AddTrack(kTrackVideo);
  s.AddTrack(kTrackAudio);
  EXPECT_EQ(Names(s), "Audio Track 1;Video Track 3 ;Video Track 4;Audio Track 2;");
  EXPECT_TRUE(s.FindTrack(Track(s, kTrackVideo, 1))->collapsed[0]);  // a number was found
  s.FindTrack(Track(s, kTrackVideo, 1))->SetName(u"B-roll");  // renamed: no part in the numbering
  s.FindTrack(Track(s, kTrackVideo))->SetName(u"Video Track 1");
  s.AddTrack(kTrackVideo);
  EXPECT_EQ(Names(s), "Audio Track 1;Video Track 1;B-roll;Audio Track 2;Video Track 2;");
}

TEST_F(SequenceTest, FullRecordWithoutPointsStillCarriesTheirKeys) {
  LSequence s;
  s.in = 0;
  s.out = 5000;
  s.length = 5000;
  // Far beyond the end on purpose: the position is written as at most the length plus 300000, here
  // 5000 + 300000 = 305000.
  s.timelinePosition = 9999999;
  s.hdCacheId = 12;
  s.aspectNum = 16;
  s.aspectDen = 9;
  s.resizeType = 2;
  EXPECT_EQ(Tail(Full(s), "&mcpcount"),
            "&mcpcount=0&mcenabled=0&in=0&out=5000&timelinepos=305000&vchhd=12&arcn=16&arcd=9&restype=2");
  LSequence plain;
  // Taken before a point exists, as the text that must come out unchanged while multicam is off.
  const std::string base = Description(plain);
  plain.multicamEnabled = false;
  plain.multicamPoints = new LMulticamPoint;
  EXPECT_EQ(Description(plain), base);  // multicam off: nothing added
  plain.multicamEnabled = true;
  EXPECT_EQ(Tail(Description(plain), "&mcp"), "&mcp0=vp%3D0%26hl%3D%26td%3D%26tt%3D0&mcpcount=1&mcenabled=1");
}

TEST_F(SequenceTest, MulticamSectionForVideoTracksInMulticamEditing) {
  LSequence s;
  s.multicamEnabled = true;
  // Being enabled is not enough to write the section. It takes a point, or a video track whose
  // multicamInit is false, and in the latter case the count is written as 0.
  EXPECT_EQ(Tail(Description(s), "&mcp"), "");
  s.FindTrack(Track(s, kTrackVideo))->multicamInit = false;
  EXPECT_EQ(Tail(Description(s), "&mcp"), "&mcpcount=0&mcenabled=1");
}

TEST_F(SequenceTest, ReadingIntoANewSequenceRemovesItsDefaultTracks) {
  LSequence s;
  LSequence read;
  read.ReadRecord(Full(s).c_str());
  // The default tracks are dropped even though this record brings no tracks to replace them, so a
  // sequence that is read in does not end up with extra ones. The handle is taken over from the
  // record.
  EXPECT_EQ(read.GetTracks(), nullptr);
  EXPECT_EQ(read.GetHandle(), s.GetHandle());
}

TEST_F(SequenceTest, TimelinePositionIsClampedOnReading) {
  struct Case {
    const char* record;
    int64_t position;
  };
  // The upper limit is the duration plus 300000, so 400000 becomes 1000 + 300000 = 301000. A
  // negative or missing position becomes 0.
  for (const Case& c : {Case{"duration=1000&timelinepos=-5", 0}, Case{"duration=1000&timelinepos=400000", 301000},
                        Case{"duration=1000&timelinepos=700", 700}, Case{"duration=1000", 0}}) {
    LSequence s;
    s.ReadRecord(c.record);
    EXPECT_EQ(s.timelinePosition, c.position) << c.record;
  }
}

TEST_F(SequenceTest, MulticamEnabledRules) {
  struct Case {
    const char* record;
    int points;
    bool enabled;
  };
  // When points are listed and mcenabled is absent, multicam counts as enabled; an explicit 0
  // switches it off. An empty value reads as disabled and leaves the existing point in place.
  const Case cases[] = {
      {"mcpcount=2&mcp0=vp%3D5&mcp1=vp%3D9", 2, true},
      {"mcpcount=2&mcp0=vp%3D5&mcp1=vp%3D9&mcenabled=0", 2, false},
      {"mcpcount=0&mcenabled=1", 1, true},  // no count: the existing point stays
      {"mcenabled=", 1, false},
      {"mcpcount=1000000&mcp0=vp%3D5", 2, true},  // the count is bounded by the record
  };
  for (const Case& c : cases) {
    LSequence s;
    // A point is there before reading, so the count afterwards tells whether the old list was kept
    // or replaced.
    s.multicamPoints = new LMulticamPoint;
    s.ReadRecord(c.record);
    int n = 0;
    for (const LMulticamPoint* p = s.multicamPoints; p; p = p->next) ++n;
    EXPECT_EQ(n, c.points) << c.record;
    EXPECT_EQ(s.multicamEnabled, c.enabled) << c.record;
  }
}

TEST_F(SequenceTest, MulticamPointTextWithoutATransition) {
  LMulticamPoint p;
  // A type without data gives no transition, yet the point itself is valid and reading succeeds.
  ASSERT_TRUE(p.ReadText("vp=1000&hl=4,7&td=&tt=3"));
  EXPECT_EQ(p.position, 1000);
  EXPECT_TRUE(ContainsHandle(p.hiddenTracks, 4));
  EXPECT_TRUE(ContainsHandle(p.hiddenTracks, 7));
  EXPECT_EQ(p.transition, nullptr);
  // After decoding, the list holds quoted and plain numbers with blanks around them. The last one
  // does not fit in 32 bits, so handles must be parsed as 64-bit values. Reading replaces the
  // list, which is why 4 is gone afterwards.
  ASSERT_TRUE(p.ReadText("hl=%20%2211%22%2C%20%2212%22%20,5000000000%20"));  // quoted items, blanks around them
  EXPECT_TRUE(ContainsHandle(p.hiddenTracks, 11));
  EXPECT_TRUE(ContainsHandle(p.hiddenTracks, 12));
  EXPECT_TRUE(ContainsHandle(p.hiddenTracks, 5000000000));
  EXPECT_FALSE(ContainsHandle(p.hiddenTracks, 4));
}

TEST_F(SequenceTest, MulticamPointsRoundTripWithTheirDoublyEncodedTransitions) {
  LSequence s;
  s.multicamEnabled = true;
  auto* p = new LMulticamPoint;
  p->position = 2500;
  PushHandle(p->hiddenTracks, 5000000000);
  p->transition = CreateTransition(35);
  p->transition->duration = 800;
  s.multicamPoints = p;
  auto* q = new LMulticamPoint;
  q->position = 9000;
  p->next = q;

  const std::string record = Full(s);
  // The data text is encoded in the transition record, the record in the
  // point text, and the point text in the sequence record.
  EXPECT_NE(record.find("&mcp0=vp%3D2500%26hl%3D5000000000%26td%3Ddata%253D0%25252050%252520100"), std::string::npos)
      << record;
  LSequence read;
  read.ReadRecord(record.c_str());
  // Writing the sequence that was read must give the same text again, which covers the keys this
  // test does not check one by one.
  EXPECT_EQ(Full(read), record);
  ASSERT_NE(read.multicamPoints, nullptr);
  ASSERT_NE(read.multicamPoints->transition, nullptr);
  EXPECT_EQ(read.multicamPoints->transition->GetType(), 35);
  EXPECT_EQ(std::u16string(read.multicamPoints->transition->GetData()), u"0 50 100 50 0 3");
  EXPECT_EQ(read.multicamPoints->transition->duration, 800);
  EXPECT_NE(read.multicamPoints->handle, p->handle);  // points read take new handles
}

TEST_F(SequenceTest, PointWithAnUnknownTransitionIsDropped) {
  LSequence s;
  // The middle point names a transition type that cannot be created, so that point is left out and
  // its neighbours are joined. The third has type 2, and the duration in its data, 5, reaches the
  // transition.
  s.ReadRecord("mcpcount=3&mcp0=vp%3D1&mcp1=vp%3D2%26tt%3D36%26td%3Dx&mcp2=vp%3D3%26tt%3D2%26td%3Dkqduration%253D5");
  ASSERT_NE(s.multicamPoints, nullptr);
  EXPECT_EQ(s.multicamPoints->position, 1);
  ASSERT_NE(s.multicamPoints->next, nullptr);
  EXPECT_EQ(s.multicamPoints->next->position, 3);
  EXPECT_EQ(s.multicamPoints->next->transition->duration, 5);
  EXPECT_EQ(s.multicamPoints->next->next, nullptr);
}

// Two values share the key vchhd: the flag of the base record and the id of the sequence. The last
// occurrence is the id, and an earlier one, if present, sets the flag. Changing the order of
// writing would swap their meaning.
TEST_F(SequenceTest, FullSizeCacheIdIsTheSequencesLastVchhd) {
  LSequence s;
  s.cacheIdWithEffects = 5;
  s.hdCacheId = 17;
  LSequence read;
  read.ReadRecord(Full(s).c_str());  // one "vchhd": the id alone
  EXPECT_EQ(read.hdCacheId, 17);
  EXPECT_FALSE(read.cacheWithEffectsFullSize);
  s.cacheWithEffectsFullSize = true;
  s.hdCacheId = 0;
  LSequence again;
  again.ReadRecord(Full(s).c_str());  // the base flag first, then the id
  EXPECT_EQ(again.hdCacheId, 0);
  EXPECT_TRUE(again.cacheWithEffectsFullSize);
}

// A clone stands for the same sequence: the sequence, its tracks and its clips keep their handles,
// so the selection and current track still apply. The clip objects are separate ones, and
// resizeType starts at 0 again.
TEST_F(SequenceTest, CopyKeepsHandlesButNotTheResizeType) {
  LSequence s;
  TestClip* video = Media(kClipVideo, 4000);
  LHandle placed = s.AddClipToTrack(project, *video, Track(s, kTrackVideo), 0);
  s.resizeType = 2;
  s.aspectNum = 4;
  s.currentTrack = Track(s, kTrackVideo);
  PushHandle(s.selection, placed);
  std::unique_ptr<LSequence> copy(static_cast<LSequence*>(s.Clone()));
  EXPECT_EQ(copy->GetHandle(), s.GetHandle());
  EXPECT_EQ(copy->resizeType, 0);
  EXPECT_EQ(copy->aspectNum, 4);
  EXPECT_EQ(Track(*copy, kTrackVideo), Track(s, kTrackVideo));
  EXPECT_NE(copy->FindTrackClip(placed), s.FindTrackClip(placed));
  EXPECT_NE(copy->FindTrackClip(placed), nullptr);
  EXPECT_TRUE(ContainsHandle(copy->selection, placed));
  EXPECT_EQ(copy->currentTrack, s.currentTrack);
}

// Unlike a clone, a duplicate is a new sequence in the same project, so sequence, track, clip and
// transition handles must be new. Whatever stored an old handle has to be translated: links, both
// ends of a transition, the current track and the hidden tracks of multicam points. The selection
// is dropped instead.
TEST_F(SequenceTest, DuplicateRenewsHandlesAndCarriesLinksAndTransitionsOver) {
  LSequence s;
  TestClip* video = Media(kClipVideo, 4000);
  TestClip* sound = Media(kClipAudio, 4000);
  const LHandle videoTrack = Track(s, kTrackVideo), audioTrack = Track(s, kTrackAudio);
  LHandle v1 = s.AddClipToTrack(project, *video, videoTrack, 0);
  LHandle v2 = s.AddClipToTrack(project, *video, videoTrack, 4000);
  LHandle a1 = s.AddClipToTrack(project, *sound, audioTrack, 0);
  s.FindTrackClip(v1)->SetLinkedClip(a1);
  s.FindTrackClip(a1)->SetLinkedClip(v1);
  // There is no new handle this link could be translated to, so the duplicate gets 0 rather than a
  // link to a clip outside it.
  s.FindTrackClip(v2)->SetLinkedClip(999999);  // a partner that is not in the sequence
  LTrack* vt = s.FindTrack(videoTrack);
  LTransition* t = CreateTransition(2);
  t->durationA = 500;
  t->duration = 1000;
  vt->SetTransitionAfter(v1, t);
  s.currentTrack = videoTrack;
  PushHandle(s.selection, v1);
  auto* point = new LMulticamPoint;
  PushHandle(point->hiddenTracks, videoTrack);
  s.multicamPoints = point;

  std::unique_ptr<LSequence> d(static_cast<LSequence*>(s.Duplicate()));
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->GetHandle(), s.GetHandle());
  EXPECT_EQ(d->selection, nullptr);
  const LHandle newVideoTrack = Track(*d, kTrackVideo);
  EXPECT_NE(newVideoTrack, videoTrack);
  EXPECT_EQ(d->currentTrack, newVideoTrack);
  EXPECT_TRUE(ContainsHandle(d->multicamPoints->hiddenTracks, newVideoTrack));
  // The point keeps its own handle, although the track handles inside it were translated.
  EXPECT_EQ(d->multicamPoints->handle, point->handle);

  const LTrack* dv = d->FindTrack(newVideoTrack);
  const LTrackClip* nv1 = dv->GetClips();
  const LTrackClip* nv2 = nv1->NextClip();
  const LTrackClip* na1 = d->FindTrack(Track(*d, kTrackAudio))->GetClips();
  for (LHandle old : {v1, v2, a1}) EXPECT_EQ(d->FindTrackClip(old), nullptr) << old;
  EXPECT_EQ(nv1->GetLinkedClip(), na1->GetHandle());
  EXPECT_EQ(na1->GetLinkedClip(), nv1->GetHandle());
  EXPECT_EQ(nv2->GetLinkedClip(), 0);
  const LTransition* nt = dv->GetTransitions();
  ASSERT_NE(nt, nullptr);
  EXPECT_NE(nt->GetHandle(), t->GetHandle());
  EXPECT_EQ(nt->GetClipA(), nv1->GetHandle());
  EXPECT_EQ(nt->GetClipB(), nv2->GetHandle());
  EXPECT_EQ(nv1->GetTransitionHandle(), nt->GetHandle());
  const LTransition* found = nullptr;
  // The first clip ends at 4000 and the transition takes its last 500 ms, so it begins at 3500.
  // The time 3600 lies inside it, and finding it takes correct handles on the clips and on the
  // transition.
  EXPECT_EQ(dv->FindClipAt(3600, &found), nv1);  // the transition still works in the copy
  EXPECT_EQ(found, nt);
  // The original is untouched.
  EXPECT_EQ(s.FindTrackClip(v1)->GetLinkedClip(), a1);
  EXPECT_EQ(t->GetClipA(), v1);
}

TEST_F(SequenceTest, ASequenceNeverContainsItself) {
  LSequence outer, middle, inner;
  // The nesting check follows handles through the lookups, so the three sequences have to be
  // registered before any of them is placed.
  lookups.clips = {&outer, &middle, &inner};
  const LHandle outerTrack = Track(outer, kTrackVideo), middleTrack = Track(middle, kTrackVideo),
                innerTrack = Track(inner, kTrackVideo);
  EXPECT_EQ(outer.AddClipToTrack(project, outer, outerTrack, 0), 0);  // directly
  EXPECT_NE(outer.AddClipToTrack(project, middle, outerTrack, 0), 0);
  EXPECT_NE(middle.AddClipToTrack(project, inner, middleTrack, 0), 0);
  // Outer already shows middle and middle shows inner, so this placement would close a circle of
  // three. The check has to follow nesting to any depth, not just compare the two handles.
  EXPECT_EQ(inner.AddClipToTrack(project, outer, innerTrack, 0), 0);  // through two others
  EXPECT_EQ(inner.AddClipToTrack(project, middle, innerTrack, 0), 0);
  // The refused calls must leave the track empty. The video track is the second in the list.
  EXPECT_EQ(inner.GetTracks()->next->GetClips(), nullptr);

  // A track clip read from a file showing outer may not go onto inner either.
  auto placed = std::make_unique<LTrackClip>(outer, 0, true);
  // This route does not pass through AddClipToTrack, so the insertion needs the check as well. A
  // refused clip stays with the caller, hence get here and release for the insertion that
  // succeeds.
  EXPECT_FALSE(inner.InsertTrackClip(project, placed.get(), innerTrack));
  TestClip* video = Media(kClipVideo, 1000);
  auto fine = std::make_unique<LTrackClip>(*video, 0, true);
  EXPECT_TRUE(inner.InsertTrackClip(project, fine.release(), innerTrack));
  // The video lies in inner, two levels below outer, and is still found. The question runs
  // downward only, so inner does not refer to outer.
  EXPECT_TRUE(outer.RefersToClip(project, video->GetHandle(), 0));
  EXPECT_TRUE(outer.RefersToClip(project, inner.GetHandle(), 0));
  EXPECT_FALSE(inner.RefersToClip(project, outer.GetHandle(), 0));
}

TEST_F(SequenceTest, WalksThroughDamagedNestingEnd) {
  // Two sequences that show each other (a damaged project): questions about
  // them still come back.
  LSequence a, b;
  lookups.clips = {&a, &b};
  // Inserting straight into the track skips the nesting check, which is what allows the circle to
  // be built here.
  a.FindTrack(Track(a, kTrackVideo))->InsertClipSorted(new LTrackClip(b, 0, true));
  b.FindTrack(Track(b, kTrackVideo))->InsertClipSorted(new LTrackClip(a, 0, true));
  // A handle that is nowhere to be found forces the search through the whole circle, so it ends
  // only if the walk stops by itself.
  EXPECT_FALSE(a.RefersToClip(project, 12345, 0));
  EXPECT_TRUE(a.RefersToClip(project, a.GetHandle(), 0));
  EXPECT_FALSE(a.CanHoldClipOf(project, b));
}

TEST_F(SequenceTest, LengthFollowsTheLastClipEnd) {
  struct Case {
    int64_t out, oldLength, newOut;
  };
  // The last clip covers 60000 to 90000. An out point equal to the old length means up to the end,
  // so it moves along to 90000, and so does an unset 0. An out point of 30000 was chosen inside
  // the sequence and stays.
  for (const Case& c : {Case{60000, 60000, 90000}, Case{30000, 60000, 30000}, Case{0, 60000, 90000}}) {
    LSequence s;
    s.out = c.out;
    s.length = c.oldLength;
    TestClip* video = Media(kClipVideo, 30000);
    LTrack* track = s.FindTrack(Track(s, kTrackVideo));
    track->InsertClipSorted(new LTrackClip(*video, 60000, true));
    EXPECT_EQ(s.UpdateLength(true), 90000);
    EXPECT_EQ(s.GetLength(), 90000);
    EXPECT_EQ(s.GetOut(), c.newOut) << c.out;
  }
  LSequence s;
  s.out = 5000;
  s.in = 4000;
  s.length = 5000;
  TestClip* image = Media(kClipImage, 5000);
  LHandle placed = s.AddClipToTrack(project, *image, Track(s, kTrackVideo), 0);
  s.FindTrackClip(placed)->SetDuration(2000);  // a still clip ends after its length
  // The image was cut to 2000, so the sequence shrinks from 5000. The out point comes down to
  // 2000, and the in point of 4000 is pulled back with it so that it never lies behind the out
  // point.
  EXPECT_EQ(s.UpdateLength(true), 2000);
  EXPECT_EQ(s.GetOut(), 2000);
  EXPECT_EQ(s.GetIn(), 2000);
}

TEST_F(SequenceTest, ThumbnailTimeFromTheVideoContent) {
  struct Case {
    int64_t videoEnd, audioEnd, stored, expected;
  };
  // Without a stored position, marked by -1, a long sequence uses the middle of its video content,
  // 100000 / 2 = 50000, and the short ones here use 0. A stored 3000 is used as it is, while
  // 200000 exceeds the 100000 between in and out and falls back to the middle.
  const Case cases[] = {
      {100000, 0, -1, 50000},
      {19999, 0, -1, 0},
      {10000, 500000, -1, 0},  // sound does not count
      {100000, 0, 3000, 3000},
      {100000, 0, 200000, 50000},  // a stored position beyond out - in is not used
  };
  for (const Case& c : cases) {
    LSequence s;
    s.FindTrack(Track(s, kTrackVideo))->InsertClipSorted(new LTrackClip(*Media(kClipVideo, c.videoEnd), 0, true));
    if (c.audioEnd)
      s.FindTrack(Track(s, kTrackAudio))->InsertClipSorted(new LTrackClip(*Media(kClipAudio, c.audioEnd), 0, true));
    s.UpdateLength(true);
    s.thumbnailPosition = c.stored;
    EXPECT_EQ(s.GetThumbnailTime(), c.expected) << c.videoEnd << " " << c.stored;
  }
}

TEST_F(SequenceTest, RemovingATrackForgetsItEverywhere) {
  LSequence s;
  const LHandle video = Track(s, kTrackVideo);
  s.currentTrack = video;
  auto* point = new LMulticamPoint;
  PushHandle(point->hiddenTracks, video);
  PushHandle(point->hiddenTracks, 77);
  s.multicamPoints = point;
  // Handle 0 and an unknown handle are ignored, as the check below confirms for the real track.
  s.RemoveTrack(0);
  s.RemoveTrack(4242);
  EXPECT_NE(s.FindTrack(video), nullptr);
  s.RemoveTrack(video);
  EXPECT_EQ(s.FindTrack(video), nullptr);
  EXPECT_EQ(s.currentTrack, 0);
  // The handle of the removed track leaves the hidden list of the point, and other entries stay,
  // even 77, which belongs to no track here.
  EXPECT_FALSE(ContainsHandle(point->hiddenTracks, video));
  EXPECT_TRUE(ContainsHandle(point->hiddenTracks, 77));
}

TEST_F(SequenceTest, VideoCacheIsNeededForTwoVideoTracksOrEffects) {
  LSequence s;
  EXPECT_FALSE(s.NeedsVideoCache(nullptr));  // no clip anywhere
  s.AddClipToTrack(project, *Media(kClipVideo, 1000), Track(s, kTrackVideo), 0);
  EXPECT_FALSE(s.NeedsVideoCache(nullptr));
  // The second video track is still empty, and its presence alone already makes the cache
  // necessary.
  s.AddTrack(kTrackVideo);
  EXPECT_TRUE(s.NeedsVideoCache(nullptr));
}

TEST_F(SequenceTest, ViewRangesNeedAPositiveSpan) {
  LSequence s;
  s.SetViewRange(100, 100, true);
  // A range of 100 to 100 has no span and is ignored, so the initial end of 1 remains. The flag
  // picks the range: true is index 0 and false is index 1.
  EXPECT_EQ(s.viewRanges[0].end, 1);
  s.SetViewRange(100, 900, true);
  s.SetViewRange(5, 6, false);
  EXPECT_EQ(s.viewRanges[0].start, 100);
  EXPECT_EQ(s.viewRanges[1].end, 6);
}

TEST_F(SequenceTest, PredominantAudioFormat) {
  struct Sound {
    int64_t duration;
    int32_t rate;
    uint8_t channels;
    int track;  // 0 or 1
  };
  struct Case {
    std::vector<Sound> sounds;
    bool soloSecond;
    int32_t rate;
    uint8_t channels, largest;
  };
  // The format that covers the most time wins, 9000 ms against 1000 ms in the second row. In the
  // equal case the 48000 stereo sound is chosen over the 22050 mono one. Without sounds the result
  // is 44100 with two channels, while the largest count is 1. In the solo row the six channels of
  // the other track do not even count towards the largest.
  const Case cases[] = {
      {{}, false, 44100, 2, 1},
      {{{9000, 48000, 2, 0}, {1000, 22050, 1, 0}}, false, 48000, 2, 2},
      {{{5000, 22050, 1, 0}, {5000, 48000, 2, 0}}, false, 48000, 2, 2},
      {{{9000, 48000, 6, 0}, {1000, 32000, 1, 1}}, true, 32000, 1, 1},  // only the solo track counts
  };
  for (const Case& c : cases) {
    LSequence s;
    s.AddTrack(kTrackAudio);
    // Holds the end of each track so far, so clips on one track follow each other without
    // overlapping.
    int64_t at[2] = {0, 0};
    for (const Sound& sound : c.sounds) {
      TestClip* clip = Media(kClipAudio, sound.duration);
      clip->sampleRate = sound.rate;
      clip->channels = sound.channels;
      s.AddClipToTrack(project, *clip, Track(s, kTrackAudio, sound.track), at[sound.track]);
      at[sound.track] += sound.duration;
    }
    s.FindTrack(Track(s, kTrackAudio, 1))->solo = c.soloSecond;
    int32_t rate = 0;
    uint8_t channels = 0, largest = 0;
    s.GetPredominantAudioFormat(&rate, &channels, &largest);
    EXPECT_EQ(rate, c.rate) << c.sounds.size();
    EXPECT_EQ(channels, c.channels) << c.sounds.size();
    EXPECT_EQ(largest, c.largest) << c.sounds.size();
    // The mixing source must be created with the same rate and channels the query reported.
    EXPECT_EQ(TestClipAudioServices::Label(s.CreateAudioSource(nullptr)),
              "mix " + std::to_string(c.rate) + "/" + std::to_string(c.channels));
  }
}

TEST_F(SequenceTest, ExportNames) {
  struct Case {
    const char16_t* sequence;
    int64_t count;
    const char16_t* expected;
  };
  // A default name with a number gives way to the project name, with or without a blank before the
  // number. When several sequences are exported the sequence name is added in brackets, so the
  // files do not collide. A name without a number, such as Sequence x, was chosen by the user and
  // is kept.
  const Case cases[] = {
      {u"Sequence 1", 1, u"Holiday"},
      {u"Sequence 2", 3, u"Holiday (Sequence 2)"},
      {u"Sequence7", 3, u"Holiday (Sequence7)"},
      {u"Sequence", 1, u"Sequence"},
      {u"Sequence x", 1, u"Sequence x"},
      {u"Beach", 1, u"Beach"},
  };
  for (const Case& c : cases) {
    char16_t name[260];
    ComposeSequenceExportName(u"Holiday", c.sequence, c.count, name);
    EXPECT_EQ(std::u16string(name), c.expected);
  }
  char16_t name[260];
  // The buffer has room for 260 characters including the terminator, so 300 letters are cut to 259
  // and nothing of the bracketed part fits.
  ComposeSequenceExportName(std::u16string(300, u'p').c_str(), u"Sequence 1", 2, name);
  EXPECT_EQ(std::u16string(name), std::u16string(259, u'p'));
}

}  // namespace
