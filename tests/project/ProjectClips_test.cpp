// Adding, naming and removing clips, new sequences, and the file status and
// audio records shared by the clips of one file.
#include <gtest/gtest.h>

#include <string>

#include "ProjectDoubles.h"
#include "Utf.h"

namespace {

class ProjectClipsTest : public OpenProjectTest {
 protected:
  // The bool comes from MakeUniqueClipName and tells whether a number had to be added or raised.
  // Dropping the directory from a path does not count: "/media/beach.mp4" becomes "beach.mp4" and
  // still reports false.
  static std::string Unique(const LProject& p, const char16_t* input, LHandle folder, bool* changed = nullptr) {
    LStringW out;
    bool result = p.MakeUniqueClipName(input, &out, folder);
    if (changed) *changed = result;
    return U8(out.c_str());
  }
};

TEST_F(ProjectClipsTest, NewSequencesAreNumberedAfterTheHighest) {
  LProject p;
  LSequence* fourth = p.AddNewSequence();
  // The next number is taken from the names and not from a count of sequences: with only two of
  // them present, the 4 given here leads to 5.
  fourth->name.Assign(u"Sequence 4");
  EXPECT_EQ(U8(p.AddNewSequence()->name.c_str()), "Sequence 5");
  // Any trailing number counts, whatever word stands before it, so "Intro 9" makes the next
  // sequence number 10.
  p.AddNewSequence()->name.Assign(u"Intro 9");
  LSequence* next = p.AddNewSequence();
  EXPECT_EQ(U8(next->name.c_str()), "Sequence 10");
  EXPECT_EQ(p.GetCurrentSequence(), next);
  EXPECT_EQ(next->folder, p.FindRootFolder(kClipSequence));
  // Without a Sequences folder one is made.
  p.RemoveFolder(p.FindRootFolder(kClipSequence));
  LSequence* after = p.AddNewSequence();
  // Checked apart from the comparison below, which would also hold if both sides were 0.
  EXPECT_NE(after->folder, 0);
  EXPECT_EQ(after->folder, p.FindRootFolder(kClipSequence));
}

TEST_F(ProjectClipsTest, UniqueNames) {
  LProject p;
  const LHandle videos = p.FindRootFolder(kClipVideo);
  const LHandle audio = p.FindRootFolder(kClipAudio);
  // These three names are what the cases below collide with: two in the video folder, one in the
  // audio folder.
  AddMedia(p, kClipVideo, u"beach.mp4");
  AddMedia(p, kClipVideo, u"beach (1).mp4");
  AddMedia(p, kClipAudio, u"Clip (2)");
  bool changed = true;
  // The directory goes and the number lands before the extension. "beach.mp4" and "beach (1).mp4"
  // are both taken, so 2 is the first free one.
  EXPECT_EQ(Unique(p, u"C:\\media\\beach.mp4", videos, &changed), "beach (2).mp4");
  EXPECT_TRUE(changed);
  EXPECT_EQ(Unique(p, u"/media/beach.mp4", audio, &changed), "beach.mp4");  // another folder
  EXPECT_FALSE(changed);
  EXPECT_EQ(Unique(p, u"Clip (2)", videos, &changed), "Clip (2)");
  EXPECT_FALSE(changed);
  EXPECT_EQ(Unique(p, u"Clip (2)", audio, &changed), "Clip (3)");
  EXPECT_TRUE(changed);
  EXPECT_EQ(Unique(p, u"Clip (2)", 0), "Clip (3)");  // folder 0: the whole bin
  // The missing space makes no difference: the name is still read as "Clip" with number 2, which
  // is taken in this folder, and comes back in the spaced form with 3.
  EXPECT_EQ(Unique(p, u"Clip(2)", audio), "Clip (3)");
  // Empty parentheses hold no number, so the name stays as it is.
  EXPECT_EQ(Unique(p, u"Clip ()", audio), "Clip ()");
  EXPECT_EQ(Unique(p, u"archive.tar.gz", videos), "archive.tar.gz");
  EXPECT_EQ(Unique(p, u"/home/me/.hidden", videos), ".hidden");
  // After the drive prefix is dropped nothing is left, and the result is an empty name instead of
  // a made-up one.
  EXPECT_EQ(Unique(p, u"C:", videos), "");
  // "Sequence N" continues after the highest sequence, whatever the folder.
  EXPECT_EQ(Unique(p, u"Sequence 3", audio, &changed), "Sequence 4");
  EXPECT_TRUE(changed);
  // The number is read with its hexadecimal prefix: 0x10 is 16, so the next one is 17.
  p.AddNewSequence()->name.Assign(u"Sequence 0x10");
  EXPECT_EQ(Unique(p, u"Sequence 3", audio), "Sequence 17");
}

TEST_F(ProjectClipsTest, DeletingTheCurrentSequenceSelectsTheNextOne) {
  LProject p;
  LSequence* first = p.GetCurrentSequence();
  LSequence* second = p.AddNewSequence();
  // Both handles are copied up front, so the later calls need not go through the pointers of
  // deleted sequences.
  const LHandle firstHandle = first->GetHandle();
  const LHandle secondHandle = second->GetHandle();
  // AddNewSequence made the second one current. Without switching back, the delete below would not
  // touch the current sequence.
  p.SetCurrentSequence(firstHandle);
  EXPECT_TRUE(p.DeleteClip(firstHandle));
  EXPECT_EQ(p.GetCurrentSequence(), second);
  EXPECT_FALSE(p.DeleteClip(firstHandle));
  EXPECT_FALSE(p.DeleteClip(0));
  EXPECT_TRUE(p.DeleteClip(secondHandle));
  // With no sequence left the stored handle is 0, and GetCurrentSequence falls back to the
  // project's own defaultSequence, so callers still get an object and not null.
  EXPECT_EQ(p.GetCurrentState()->currentSequence, 0);
  EXPECT_EQ(p.GetCurrentSequence(), &p.defaultSequence);
}

TEST_F(ProjectClipsTest, DeletingTrackClipsAndMediaClips) {
  LProject p;
  LSequence* s = p.GetCurrentSequence();
  TestClip* video = AddMedia(p, kClipVideo, u"v", 4000);
  const LHandle placed = Place(p, *s, *video, kTrackVideo, 1000);
  // Position 1000 plus a duration of 4000.
  EXPECT_EQ(s->GetLength(), 5000);
  EXPECT_TRUE(p.DeleteClip(placed));
  EXPECT_EQ(p.FindClip(placed), nullptr);
  EXPECT_EQ(s->GetLength(), 0);
  EXPECT_EQ(p.GetCurrentSequence(), s);
  // This is the project's only sequence, so no other can take its place as current. The sequences
  // added below start from that state.
  p.DeleteMediaClip(s->GetHandle());
  EXPECT_EQ(p.GetCurrentState()->currentSequence, 0);

  TestClip* a = AddMedia(p, kClipAudio, u"a");
  TestClip* b = AddMedia(p, kClipAudio, u"b");
  LSequence* third = p.AddNewSequence();
  LSequence* fourth = p.AddNewSequence();
  const LHandle bHandle = b->GetHandle();
  LHandleArray handles;
  // 31337 belongs to no clip. DeleteClips takes the handles it could delete out of the array and
  // leaves the rest, so this one must be all that remains.
  for (LHandle h : {bHandle, fourth->GetHandle(), LHandle{31337}}) AppendToHandleArray(handles, h);
  p.DeleteClips(handles);
  EXPECT_EQ(p.FindMediaClip(bHandle), nullptr);
  EXPECT_NE(p.FindMediaClip(a->GetHandle()), nullptr);
  EXPECT_EQ(p.GetCurrentSequence(), third);  // the current one went
  ASSERT_EQ(handles.used, 1u);
  EXPECT_EQ(handles[0], 31337);
}

TEST_F(ProjectClipsTest, AddingIgnoresClipsWithoutAHandle) {
  LProject p;
  // The test keeps ownership because the project must not take this clip in. AddMedia, in
  // contrast, hands over a bare pointer.
  auto clip = std::make_unique<TestClip>(kClipVideo);
  clip->handle = 0;
  p.AddClip(clip.get());
  p.AddClip(nullptr);
  EXPECT_EQ(p.GetCurrentClipList()->next, nullptr);  // only the first sequence
}

TEST_F(ProjectClipsTest, FittingTheRange) {
  TestClip clip(kClipVideo);
  clip.length = 100;
  // Both ends lie past the length of 100. The out point is cut to 100 first and the in point then
  // goes to 99, one below it, so the range does not end up empty.
  clip.in = 150;
  clip.out = 200;
  clip.modified = false;
  LProject::FitClipRange(clip);
  EXPECT_EQ(clip.out, 100);
  EXPECT_EQ(clip.in, 99);
  EXPECT_TRUE(clip.modified);
  // For an empty range at the start, "one below out" would be -1. The in point stays at 0, and an
  // unchanged clip is not marked modified.
  clip.in = 0;
  clip.out = 0;
  clip.modified = false;
  LProject::FitClipRange(clip);
  EXPECT_EQ(clip.in, 0);
  EXPECT_FALSE(clip.modified);
}

TEST_F(ProjectClipsTest, FileStatusFollowsThePath) {
  LProject p;
  LSequence* s = p.GetCurrentSequence();
  TestClip* a = AddMedia(p, kClipVideo, u"a", 1000, u"/m/a.mp4");
  TestClip* b = AddMedia(p, kClipVideo, u"b", 1000, u"/m/b.mp4");
  const LHandle onVideo = Place(p, *s, *a, kTrackVideo, 0);
  Place(p, *s, *b, kTrackAudio, 0);
  p.PushUndoState(p.CreateUndoState(u"Check"));
  // Fetched again after the push, so that s is the sequence of the current state and not the one
  // kept in the undo list.
  s = p.GetCurrentSequence();
  p.SetFileStatusOfPath(u"/m/a.mp4", kClipFileMissing);
  EXPECT_EQ(p.FindMediaClip(a->GetHandle())->fileStatus, kClipFileMissing);
  EXPECT_EQ(p.FindMediaClip(b->GetHandle())->fileStatus, kClipFileFound);
  EXPECT_EQ(p.FindTrackClip(onVideo)->fileStatus, kClipFileMissing);
  // The earlier state keeps its own status; the audio track is still shared.
  const auto* before = static_cast<const LSequence*>(p.undoList->clips);
  EXPECT_EQ(before->FindTrackClip(onVideo)->fileStatus, kClipFileFound);
  // The audio track holds only a clip of b.mp4, so the status change of a.mp4 gives no reason to
  // copy its content.
  EXPECT_TRUE(before->FindTrack(TrackOf(*s, kTrackAudio))->SharesContentWith(*s->FindTrack(TrackOf(*s, kTrackAudio))));
  p.SetFileStatusOfPath(u"/m/A.mp4", kClipFileFound);  // exact, case-sensitive
  EXPECT_EQ(p.FindTrackClip(onVideo)->fileStatus, kClipFileMissing);
}

TEST_F(ProjectClipsTest, AudioRecordsFindTheirClips) {
  LProject p;
  LSequence* s = p.GetCurrentSequence();
  TestClip* a = AddMedia(p, kClipAudio, u"a");
  TestClip* b = AddMedia(p, kClipAudio, u"b");
  const LHandle onAudio = Place(p, *s, *a, kTrackAudio, 0);
  LAudioInfo info;
  info.sampleRate = 48000;
  auto* segment = new LAudioCacheEntry;
  segment->cacheId = 5;
  segment->frameCount = 480;
  info.segments = segment;
  a->audioInfo = info;
  a->fileStatus = kClipFileMissing;
  // This clip was placed before its source received the audio record, yet it must turn to found
  // together with the source.
  p.FindTrackClip(onAudio)->fileStatus = kClipFileMissing;
  b->audioInfo = info;
  // Works only because copying an LAudioInfo copies its segments too. Were they shared, the new
  // gain would show up in info as well and b would match it.
  b->audioInfo.segments->gain = 0.5f;  // another record
  b->fileStatus = kClipFileMissing;
  p.MarkClipsWithAudioFound(info);
  EXPECT_EQ(a->fileStatus, kClipFileFound);
  EXPECT_EQ(p.FindTrackClip(onAudio)->fileStatus, kClipFileFound);
  EXPECT_EQ(b->fileStatus, kClipFileMissing);

  EXPECT_TRUE(p.SetClipAudioInfo(b->GetHandle(), info));  // the clip's kind decides what it keeps
  LAudioInfo other;
  other.sampleRate = 22050;
  EXPECT_FALSE(p.SetClipAudioInfo(a->GetHandle() + 1000, other));
  // A track clip's handle is refused just like an unknown one, and the clip keeps its record.
  // Track clips get theirs through their sequence, by the handle of the source clip, as below.
  EXPECT_FALSE(p.SetClipAudioInfo(onAudio, other));
  EXPECT_NE(p.FindTrackClip(onAudio)->audioInfo.sampleRate, 22050);
  LSequence* holder = p.FindSequenceOfTrackClip(onAudio);
  EXPECT_TRUE(holder->GiveAudioDataToClipsOf(a->GetHandle(), other));
  EXPECT_EQ(p.FindTrackClip(onAudio)->audioInfo.sampleRate, 22050);
}

}  // namespace
