// Project lookups: by handle, containment, lists of clips, names and
// folders, on a real project.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectDoubles.h"
#include "Utf.h"
#include "project/bins/Folder.h"

namespace {

// The two helpers turn lists into strings, so that one comparison checks members, order and count
// together.
class ProjectLookupsTest : public OpenProjectTest {
 protected:
  // A space follows each handle, the last one too, so expected strings end in a space and an empty
  // list gives an empty string. The list is just read; the caller still has to free it.
  static std::string Handles(const LHandleItem* list) {
    std::string s;
    for (; list; list = list->next) s += std::to_string(list->handle) + " ";
    return s;
  }
  static std::string Names(const LClipRefList& list) {
    std::string s;
    for (const LClipRef* r = list.First(); r; r = r->next) s += U8(r->clip->name.c_str()) + " ";
    return s;
  }
};

// FindClip covers media clips and track clips alike, while FindMediaClip and FindTrackClip each
// answer null for a handle of the other sort. Callers that accept just one sort should use the
// narrower lookup.
TEST_F(ProjectLookupsTest, ByHandle) {
  LProject p;
  LSequence* s = p.GetCurrentSequence();
  TestClip* video = AddMedia(p, kClipVideo, u"v");
  const LHandle placed = Place(p, *s, *video, kTrackVideo, 0);
  const LHandle track = TrackOf(*s, kTrackVideo);
  LTrack* t = s->FindTrack(track);
  LTransition* x = t->SetTransitionAfter(placed, CreateTransition(kTransitionCrossFade));

  EXPECT_EQ(p.FindClip(0), nullptr);
  EXPECT_EQ(p.FindClip(video->GetHandle()), video);
  EXPECT_EQ(p.FindClip(placed)->GetType(), kClipTrackClip);
  EXPECT_EQ(p.LookupClip(placed), p.FindClip(placed));
  EXPECT_EQ(p.FindMediaClip(placed), nullptr);
  EXPECT_EQ(p.FindTrackClip(video->GetHandle()), nullptr);
  EXPECT_EQ(p.FindTrackClip(placed)->GetHandle(), placed);
  EXPECT_EQ(p.FindTrack(track), t);
  EXPECT_EQ(p.FindTrack(0), nullptr);
  EXPECT_EQ(p.FindTransition(x->GetHandle())->GetHandle(), x->GetHandle());
  EXPECT_EQ(p.FindFolder(p.FindRootFolder(kClipAudio))->kind, 5);
  // No type check: a media clip's handle gives the media clip.
  EXPECT_EQ(p.FindSequence(video->GetHandle()), video);
  // An unknown handle falls back to the project's default sequence instead of null, so a non-null
  // answer doesn't prove that the handle exists.
  EXPECT_EQ(p.FindSequence(12345678), &p.defaultSequence);
  // The project's lookups are registered for the objects that hold handles.
  EXPECT_EQ(FindProjectClip(&p, placed), p.FindClip(placed));
  EXPECT_EQ(GetProjectCurrentSequence(&p), s);
}

// GetCurrentSequence is stricter than FindSequence: a handle that names nothing and a handle that
// names a media clip both lead to the default sequence. Adding a sequence also makes it the
// current one, which is why second is expected without a call to select it.
TEST_F(ProjectLookupsTest, CurrentSequence) {
  LProject p;
  LSequence* first = p.GetCurrentSequence();
  TestClip* video = AddMedia(p, kClipVideo, u"v");
  p.SetCurrentSequence(987654321);
  EXPECT_EQ(p.GetCurrentSequence(), &p.defaultSequence);
  p.SetCurrentSequence(video->GetHandle());  // not a sequence
  EXPECT_EQ(p.GetCurrentSequence(), &p.defaultSequence);
  LSequence* second = p.AddNewSequence();
  EXPECT_EQ(p.GetCurrentSequence(), second);
  EXPECT_TRUE(p.SelectFirstSequence());
  EXPECT_EQ(p.GetCurrentSequence(), first);
}

// The media clips lie in the bin and their placed copies on the tracks of b alone, while a stays
// empty. Lookups from a track clip therefore lead to b, and the media clip itself belongs to no
// sequence.
TEST_F(ProjectLookupsTest, Containment) {
  LProject p;
  LSequence* a = p.GetCurrentSequence();
  LSequence* b = p.AddNewSequence();
  TestClip* video = AddMedia(p, kClipVideo, u"v");
  TestClip* sound = AddMedia(p, kClipAudio, u"s");
  TestClip* idle = AddMedia(p, kClipAudio, u"idle");
  video->SetLinkedClip(sound->GetHandle());
  const LHandle inB = Place(p, *b, *video, kTrackVideo, 0);
  const LHandle onAudio = Place(p, *b, *sound, kTrackAudio, 0);
  video->SetLinkedClip(onAudio);  // a linked clip may also be a track clip

  EXPECT_EQ(p.FindSequenceOfTrackClip(inB), b);
  EXPECT_EQ(p.FindSequenceOfTrackClip(0), nullptr);
  EXPECT_EQ(p.FindSequenceOfClip(p.FindClip(inB)), b);
  EXPECT_EQ(p.FindSequenceOfClip(video), nullptr);
  EXPECT_EQ(p.FindSequenceOfTrack(TrackOf(*a, kTrackAudio)), a);
  EXPECT_EQ(p.FindTrackOfClip(p.FindClip(inB))->GetHandle(), TrackOf(*b, kTrackVideo));
  LClipRefList using_;
  p.CollectSequencesUsing(video, using_);
  // The list holds the sequences that use the clip, not the clips placed in them. The name is the
  // one given to b as the second sequence of the project.
  EXPECT_EQ(Names(using_), "Sequence 2 ");
  LHandleItem* placed = nullptr;
  p.CollectTrackClipsOf(video, placed);
  EXPECT_EQ(Handles(placed), std::to_string(inB) + " ");
  FreeHandleList(placed);
  EXPECT_TRUE(p.IsClipOnTimeline(video));
  EXPECT_TRUE(p.IsClipOnTimeline(sound));
  EXPECT_FALSE(p.IsClipOnTimeline(idle));
  // Idle was placed on no track. The link to a placed track clip alone makes it count as used, so
  // code that removes unused clips must look at links too.
  idle->SetLinkedClip(onAudio);
  EXPECT_TRUE(p.IsClipOnTimeline(idle));
}

// Inner lies in middle and middle in outer, both on video tracks, so inner counts as contained two
// levels up. The sequence called sound holds inner on an audio track, and that doesn't count.
TEST_F(ProjectLookupsTest, NestingCountsOnlyThroughVideoTracks) {
  LProject p;
  LSequence* inner = p.GetCurrentSequence();
  LSequence* middle = p.AddNewSequence();
  LSequence* outer = p.AddNewSequence();
  LSequence* sound = p.AddNewSequence();
  Place(p, *middle, *inner, kTrackVideo, 0);
  Place(p, *outer, *middle, kTrackVideo, 0);
  Place(p, *sound, *inner, kTrackAudio, 0);
  // The first argument is the nested sequence and the second the one searched. Swapping them turns
  // the answer round, as the third check shows.
  EXPECT_TRUE(p.SequenceContains(inner->GetHandle(), middle->GetHandle()));
  EXPECT_TRUE(p.SequenceContains(inner->GetHandle(), outer->GetHandle()));
  EXPECT_FALSE(p.SequenceContains(outer->GetHandle(), inner->GetHandle()));
  EXPECT_FALSE(p.SequenceContains(inner->GetHandle(), sound->GetHandle()));
  EXPECT_FALSE(p.SequenceContains(inner->GetHandle(), 0));
  // The real lookups keep a sequence off its own tracks through nesting.
  EXPECT_EQ(Place(p, *inner, *outer, kTrackVideo, 0), 0);
}

// Paths match by exact case, so /m/SAME.mp4 is another file, and one path may belong to a video, a
// sound and an image clip at once.
TEST_F(ProjectLookupsTest, ClipsByPathAndFolder) {
  LProject p;
  TestClip* a = AddMedia(p, kClipVideo, u"a", 1000, u"/m/same.mp4");
  TestClip* b = AddMedia(p, kClipAudio, u"b", 1000, u"/m/same.mp4");
  AddMedia(p, kClipVideo, u"other", 1000, u"/m/SAME.mp4");
  TestClip* c = AddMedia(p, kClipImage, u"c", 1000, u"/m/same.mp4");
  auto* text = new TestClip(kClipText);  // not a file clip, whatever its path
  text->path = u"/m/same.mp4";
  p.AddClip(text);

  LHandleItem* list = nullptr;
  p.CollectClipsByPath(u"/m/same.mp4", list);
  // The linked list comes out newest first: c, b, a. The array form below keeps the order in which
  // the clips were added, so the two can't be swapped where order matters.
  EXPECT_EQ(Handles(list), std::to_string(c->GetHandle()) + " " + std::to_string(b->GetHandle()) + " " +
                               std::to_string(a->GetHandle()) + " ");
  FreeHandleList(list);
  LHandleArray array;
  p.FindClipsByPath(u"/m/same.mp4", array);
  ASSERT_EQ(array.used, 3u);
  EXPECT_EQ(array[0], a->GetHandle());
  EXPECT_EQ(array[2], c->GetHandle());

  p.CollectClipsInFolder(p.FindRootFolder(kClipVideo), list);
  // Newest first again: the clip named other was added after a, so a is the second entry.
  EXPECT_EQ(list->next->handle, a->GetHandle());
  FreeHandleList(list);
  // Folder 0 stands for no folder and not for the whole project, so the list stays empty.
  p.CollectClipsInFolder(0, list);
  EXPECT_EQ(list, nullptr);
}

TEST_F(ProjectLookupsTest, ResolvingHandles) {
  LProject p;
  LSequence* s = p.GetCurrentSequence();
  TestClip* video = AddMedia(p, kClipVideo, u"v");
  TestClip* sound = AddMedia(p, kClipAudio, u"s");
  TestClip* image = AddMedia(p, kClipImage, u"i");
  video->SetLinkedClip(sound->GetHandle());
  const LHandle placed = Place(p, *s, *image, kTrackVideo, 0);

  // The resolving calls take the entries they can resolve out of the caller's list. The null
  // expected after the first call means that all three were found and nothing is left to free.
  LHandleItem* handles = nullptr;
  for (LHandle h : {image->GetHandle(), placed, video->GetHandle()}) PushHandle(handles, h);
  LClipRefList clips;
  // Results follow the order of the project and not that of the handles passed in.
  p.ResolveHandles(handles, clips);
  EXPECT_EQ(handles, nullptr);
  // The sequence comes first in the bin, and its track clip (named like its
  // original) with it.
  EXPECT_EQ(Names(clips), "i v i ");
  EXPECT_EQ(clips.First()->clip->GetType(), kClipTrackClip);

  // Just the media handle resolves here. The track clip's handle stays in the list, so this time
  // the caller has a list to free.
  for (LHandle h : {placed, sound->GetHandle()}) PushHandle(handles, h);
  LClipRefList media;
  p.ResolveMediaHandles(handles, media);
  EXPECT_EQ(Names(media), "s ");
  EXPECT_EQ(Handles(handles), std::to_string(placed) + " ");
  FreeHandleList(handles);

  // The video contributes its linked sound and the image, which has no link, contributes nothing.
  // Both handles leave the array all the same.
  LHandleArray array;
  for (LHandle h : {video->GetHandle(), image->GetHandle()}) AppendToHandleArray(array, h);
  LClipRefList linked;
  p.CollectLinkedClips(array, linked);
  EXPECT_EQ(Names(linked), "s ");
  EXPECT_EQ(array.used, 0u);

  // The array names the sound alone, yet the video comes too, because its link points at that
  // sound. The call must also empty the array, or the next result would name "s" as well.
  AppendToHandleArray(array, sound->GetHandle());  // named as the video's linked clip
  LClipRefList withLinked;
  p.CollectClipsWithLinked(array, withLinked);
  EXPECT_EQ(Names(withLinked), "v s ");

  // 55555 belongs to no clip, so it stays in the array, where the caller can see which handles
  // failed.
  for (LHandle h : {image->GetHandle(), LHandle{55555}}) AppendToHandleArray(array, h);
  LClipRefList byArray;
  p.ResolveHandleArray(array, byArray);
  EXPECT_EQ(Names(byArray), "i ");
  ASSERT_EQ(array.used, 1u);
  EXPECT_EQ(array[0], 55555);
}

TEST_F(ProjectLookupsTest, NamesAndFolders) {
  LProject p;
  LProjectState* state = p.GetCurrentState();
  const LHandle videos = p.FindRootFolder(kClipVideo);
  // FindSubClipsFolder recognises this folder in spite of its mixed case, whereas clip names are
  // compared by exact case: "Beach.mp4" finds nothing.
  const LHandle sub = state->AddNamedFolder(u"subCLIPS", videos);
  TestClip* video = AddMedia(p, kClipVideo, u"beach.mp4");
  TestClip* sound = AddMedia(p, kClipAudio, u"beach sound", 1000, nullptr, videos);
  sound->SetLinkedClip(video->GetHandle());
  TestClip* inSub = AddMedia(p, kClipVideo, u"beach.mp4", 1000, nullptr, sub);

  // Two clips share this name. Folder 0 sets no limit and gives the one added first, while naming
  // the subfolder picks the clip inside it.
  EXPECT_EQ(p.FindClipByName(u"beach.mp4", 0), video->GetHandle());
  EXPECT_EQ(p.FindClipByName(u"beach.mp4", sub), inSub->GetHandle());
  EXPECT_EQ(p.FindClipByName(u"Beach.mp4", 0), 0);
  EXPECT_EQ(p.FindSubClipsFolder(), sub);
  EXPECT_TRUE(p.HasSequencesRootFolder());
  EXPECT_EQ(p.FindRootFolder(kClipTitle), videos);
  EXPECT_EQ(p.FindRootFolder(kClipPlaceholderAudio), p.FindRootFolder(kClipAudio));
  // The video and its linked sound count once; the subfolder counts.
  EXPECT_EQ(p.CountFolderItems(videos), 2);
  EXPECT_FALSE(p.IsFolderEmpty(sub));
  p.DeleteClip(inSub->GetHandle());
  EXPECT_TRUE(p.IsFolderEmpty(sub));
  const LHandle deeper = state->AddNamedFolder(u"deeper", sub);
  AddMedia(p, kClipImage, u"x", 1000, nullptr, deeper);
  EXPECT_FALSE(p.IsFolderEmpty(sub));  // through the child folder
  // A damaged loop of parents ends.
  p.FindFolder(sub)->parent = deeper;
  // The two folders are now each other's parent, so a walk up the parents that waits for a 0 would
  // run forever. This call has to return, and still finds the image in deeper.
  EXPECT_FALSE(p.IsFolderEmpty(deeper));
  EXPECT_FALSE(p.HasOnlySequences());
  p.ClearAll();
  // With no clips left, nothing contradicts the question, so an empty project answers true.
  // Callers that need a sequence must check for one separately, as the failing SelectFirstSequence
  // shows.
  EXPECT_TRUE(p.HasOnlySequences());
  EXPECT_FALSE(p.HasSequencesRootFolder());
  EXPECT_FALSE(p.SelectFirstSequence());
}

}  // namespace
