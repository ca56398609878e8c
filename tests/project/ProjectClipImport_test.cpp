/*
 * Checks ImportProjectClips, which brings folders, media and sequences from another project's text
 * into an open project under new handles. SourceText builds a project in memory and turns it into
 * text, Import feeds a text in as if read from /elsewhere/other.kqj, and the tests walk the
 * receiving project's clips, tracks, transitions and groups. Media imports are answered by the
 * load doubles from a map keyed by path, so the media need not exist; a path not in the map fails
 * to import. The last test covers the older layout with separate file and range clip lists.
 */
#include "project/file/ProjectClipImport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ProjectLoadDoubles.h"
#include "project/Project.h"
#include "project/bins/Folder.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/ClipGroup.h"
#include "project/sequence/Transition.h"

namespace {

class ProjectClipImportTest : public ProjectLoadTest {
 protected:
  void SetUp() override {
    ProjectLoadTest::SetUp();
    ResetHandleCounterForTesting();
  }
  // Only adds the clip to the project. A path that is to be imported later also needs an entry in
  // load.media, as SourceText makes for its two files.
  TestFileClip* Media(LProject& p, int32_t type, const char16_t* path, int64_t length) {
    auto* c = new TestFileClip(type);
    c->name.Assign(u"clip");
    c->path = path;
    c->out = c->length = length;
    c->folder = p.FindRootFolder(type);
    p.AddClip(c);
    return c;
  }
  // A project with a video and its sound placed as a linked pair, an image
  // after the video with a transition, an effect chain, a group, a
  // bookmark and a placeholder clip; its text with absolute paths.
  std::string SourceText() {
    LProject p;
    LSequence* s = p.GetCurrentSequence();
    TestFileClip* sound = Media(p, kClipAudio, u"/m/v.mp4", 20000);
    TestFileClip* video = Media(p, kClipVideo, u"/m/v.mp4", 20000);
    sound->linkedClip = video->handle;
    video->linkedClip = sound->handle;
    TestFileClip* image = Media(p, kClipImage, u"/m/i.png", 5000);
    p.AddClip(new TestFileClip(kClipPlaceholderVideo));
    // The true marks a file with sound: importing it creates a video clip and a linked sound clip.
    load.media[u"/m/v.mp4"] = {kClipVideo, 20000, true};
    load.media[u"/m/i.png"] = {kClipImage, 5000, false};
    tv = Place(p, *s, *video, kTrackVideo, 0);
    ta = Place(p, *s, *sound, kTrackAudio, 0);
    s->FindTrackClip(tv)->SetLinkedClip(ta);
    s->FindTrackClip(ta)->SetLinkedClip(tv);
    // The video is cut from 20000 to 10000 first, so the image placed at 10000 starts right where
    // it ends and the transition joins two touching clips.
    s->FindTrackClip(tv)->SetOut(10000);
    ti = Place(p, *s, *image, kTrackVideo, 10000);
    LTransition* cross = CreateTransition(2);
    s->FindTrack(TrackOf(*s, kTrackVideo))->SetTransitionAfter(tv, cross);
    AddEffect(s->FindTrackClip(ti)->GetEffectChain(), 5)->active = true;
    auto* group = new LClipGroup();
    group->AddMember(tv);
    group->AddMember(ti);
    s->AddClipGroup(group);
    s->AddBookmark(u"start", 0, 0xFF);
    sourceSequence = s->GetHandle();
    LStringA text;
    WriteProjectText(p, &text, false);
    return std::string(text.c_str(), text.length);
  }
  // Returns the import's result: 0 when done, 1 when cancelled. Relative paths are resolved
  // against the folder of source.path, so gone.png is looked up as /elsewhere/gone.png;
  // source.text points into text, which must outlive the call.
  int32_t Import(LProject& q, const std::string& text) {
    LClipImportSource source;
    source.text = text.data();
    source.length = text.size();
    source.version = 13;
    source.path = u"/elsewhere/other.kqj";
    return ImportProjectClips(q, sink, source);
  }
  // Follows the clip list's order, so the project's own sequence comes first and imported ones
  // after it. The type test is what makes the cast valid.
  static std::vector<LSequence*> Sequences(LProject& q) {
    std::vector<LSequence*> out;
    for (LClip* c = q.GetCurrentState()->clips; c; c = c->next)
      if (c->GetType() == kClipSequence) out.push_back(static_cast<LSequence*>(c));
    return out;
  }

  LHandle tv = 0, ta = 0, ti = 0, sourceSequence = 0;
};

TEST_F(ProjectClipImportTest, ImportingTwiceGivesTwoIndependentCopies) {
  const std::string text = SourceText();
  LProject q;
  // A new project has a sequence already, so two imports give three in all.
  const LHandle ownSequence = q.GetCurrentSequence()->GetHandle();
  ASSERT_EQ(Import(q, text), 0);
  ASSERT_EQ(Import(q, text), 0);

  // Every object has a handle of its own, none of the file's.
  std::set<LHandle> seen;
  int media = 0;
  for (LClip* c = q.GetCurrentState()->clips; c; c = c->next) {
    EXPECT_TRUE(seen.insert(c->GetHandle()).second) << c->GetHandle();
    EXPECT_NE(c->GetType(), kClipPlaceholderVideo);  // placeholders are not imported
    if (c->GetType() != kClipSequence) ++media;
  }
  EXPECT_EQ(media, 6);  // twice: sound, video, image
  std::vector<LSequence*> sequences = Sequences(q);
  ASSERT_EQ(sequences.size(), 3u);
  EXPECT_EQ(sequences[0]->GetHandle(), ownSequence);
  std::set<std::u16string> names;
  for (LSequence* s : sequences) {
    EXPECT_NE(s->GetHandle(), sourceSequence);
    names.insert(s->name.c_str());
  }
  EXPECT_EQ(names.size(), 3u);  // the imported "Sequence 1" is renamed each time

  std::set<uint16_t> cacheIds;
  // Index 0 is the project's own sequence; 1 and 2 are the two copies.
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    LSequence& s = *sequences[k];
    const LTrack* video = s.FindTrack(TrackOf(s, kTrackVideo));
    const LTrack* audio = s.FindTrack(TrackOf(s, kTrackAudio));
    ASSERT_TRUE(video && audio);
    const LTrackClip* v = video->GetClips();
    ASSERT_TRUE(v && v->NextClip());
    const LTrackClip* i = v->NextClip();
    const LTrackClip* a = audio->GetClips();
    ASSERT_TRUE(a);
    for (const LTrackClip* c : {v, i, a}) {
      // seen still holds the media and sequence handles, so track clips must differ from those and
      // from the other copy's track clips.
      EXPECT_TRUE(seen.insert(c->GetHandle()).second);
      ASSERT_TRUE(q.FindMediaClip(c->GetOriginalClipHandle()));
    }
    EXPECT_EQ(v->GetPosition(), 0);
    EXPECT_EQ(v->GetOut(), 10000);
    EXPECT_EQ(i->GetPosition(), 10000);
    EXPECT_EQ(q.FindMediaClip(v->GetOriginalClipHandle())->GetType(), kClipVideo);
    EXPECT_EQ(q.FindMediaClip(a->GetOriginalClipHandle())->GetType(), kClipAudio);
    // Links, the transition and the group name this copy's clips.
    EXPECT_EQ(v->GetLinkedClip(), a->GetHandle());
    EXPECT_EQ(a->GetLinkedClip(), v->GetHandle());
    ASSERT_NE(v->GetTransitionHandle(), 0);
    const LTransition* t = video->FindTransition(v->GetTransitionHandle());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetClipA(), v->GetHandle());
    EXPECT_EQ(t->GetClipB(), i->GetHandle());
    EXPECT_NE(t->GetCacheId(), 0);
    const LClipGroup* group = s.FindClipGroupOf(v->GetHandle());
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->Contains(i->GetHandle()));
    ASSERT_TRUE(i->GetEffectChain().effects);
    EXPECT_NE(i->GetCacheIdWithEffects(), 0);
    cacheIds.insert(i->GetCacheIdWithEffects());
    ASSERT_TRUE(s.GetBookmarks());
    EXPECT_EQ(std::u16string(s.GetBookmarks()->name), u"start");
    // The media pair of this copy names each other.
    const LClip* mv = q.FindMediaClip(v->GetOriginalClipHandle());
    const LClip* ma = q.FindMediaClip(a->GetOriginalClipHandle());
    // This is the link between the media clips, separate from the one between track clips checked
    // above; the import has to renew both.
    EXPECT_EQ(mv->GetLinkedClip(), ma->GetHandle());
    EXPECT_EQ(ma->GetLinkedClip(), mv->GetHandle());
  }
  // Each copy renders under ids of its own.
  EXPECT_EQ(cacheIds.size(), 2u);
}

TEST_F(ProjectClipImportTest, LinesNamingWhatWasNotImportedAreSkipped) {
  // Clip 2 points to gone.png, which load.media does not hold, so track clip 20 loses its original
  // and is dropped, and with it the transition to 20. Track 11 names sequence 99, which no clip
  // line defines, so track clip 22 has no place to go. Track clip 21 is left: its original pic.png
  // imports, and its link to 77, defined nowhere, becomes 0.
  const std::string v = "version=13\nhindex=90\nfolders=0\nclips=3&relativepaths=1\n"
                        "h=1&type=6&name=S\n"
                        "h=2&type=2&path=gone.png\n"
                        "h=3&type=2&path=pic.png\n"
                        "tracks=2\nh=10&type=1&hsequence=1\nh=11&type=1&hsequence=99\n"
                        "trackclips=3\nh=20&htrack=10&horiginalclip=2&in=0&out=1000\n"
                        "h=21&htrack=10&horiginalclip=3&in=0&out=1000&hlinked=77\n"
                        "h=22&htrack=11&horiginalclip=3&in=0&out=1000\n"
                        "subtitletracks=0\nsubtitleclips=0\n"
                        "transitions=2\nhclipa=21&hclipb=0&type=2\nhclipa=21&hclipb=20&type=2\n"
                        "effectchains=0\n"
                        "groups=1\nhsequence=1&members=3&hmember0=21&hmember2=21\n"
                        "bookmarks=1\nhsequence=1&name=&position=5\n";
  load.media[u"/elsewhere/pic.png"] = {kClipImage, 5000, false};
  LProject q;
  ASSERT_EQ(Import(q, v), 0);
  std::vector<LSequence*> sequences = Sequences(q);
  ASSERT_EQ(sequences.size(), 2u);
  LSequence& s = *sequences[1];
  // The track clip whose original failed to import is left out, the other
  // loses its link to nothing.
  const LTrack* track = s.FindTrack(TrackOf(s, kTrackVideo));
  ASSERT_TRUE(track);
  const LTrackClip* c = track->GetClips();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->NextClip(), nullptr);
  EXPECT_EQ(c->GetLinkedClip(), 0);
  // The transition without a second clip is kept; the one naming a skipped clip is not.
  ASSERT_NE(c->GetTransitionHandle(), 0);
  EXPECT_EQ(track->FindTransition(c->GetTransitionHandle())->GetClipB(), 0);
  // Members 0 and 2 only: "hmember1" is missing, so the walk stops after 0.
  const LClipGroup* group = s.FindClipGroupOf(c->GetHandle());
  ASSERT_TRUE(group);
  EXPECT_EQ(group->members.used, 1u);
  EXPECT_EQ(s.GetBookmarks(), nullptr);  // a bookmark without a name
  EXPECT_EQ(load.imported, (std::vector<std::u16string>{u"/elsewhere/gone.png", u"/elsewhere/pic.png"}));
}

TEST_F(ProjectClipImportTest, CancelDuringAMediaImportKeepsWhatWasAdded) {
  const std::string text = SourceText();
  // The first media import is v.mp4 and adds its video and sound; the second, for the image, is
  // cancelled. Clips already added stay, so 2 remain besides sequences.
  load.cancelImportAt = 2;
  LProject q;
  EXPECT_EQ(Import(q, text), 1);
  int media = 0;
  for (LClip* c = q.GetCurrentState()->clips; c; c = c->next) media += c->GetType() != kClipSequence;
  EXPECT_EQ(media, 2);  // the first file's pair
}

// The media import naming its clips after their files, as the bins do.
class NamingLoadServices : public TestLoadServices {
 public:
  // Runs the base import first, since the clip it creates is looked up afterwards through
  // createdClip; when no clip is found, nothing is renamed. A linked sound clip gets the same name
  // as its video.
  int32_t ImportMediaFile(LProgressSink& progress, LMediaImportRequest& request) override {
    const int32_t r = TestLoadServices::ImportMediaFile(progress, request);
    std::u16string path = request.filePath;
    const std::u16string name = path.substr(path.find_last_of(u'/') + 1);
    if (LClip* c = request.project->FindMediaClip(request.createdClip)) {
      c->name.Assign(name.c_str());
      if (LClip* l = request.project->FindMediaClip(c->GetLinkedClip())) l->name.Assign(name.c_str());
    }
    return r;
  }
};

TEST_F(ProjectClipImportTest, OldFilesImportTheirFilesFoldersAndRangeClips) {
  NamingLoadServices naming;
  naming.media[u"/elsewhere/v.avi"] = {kClipVideo, 8000, true};
  naming.media[u"/elsewhere/i.png"] = {kClipImage, 5000, false};
  // Replaces the fixture's load for this test, so media entries, import lists and failures are in
  // naming.
  SetProjectLoadServices(&naming);
  // Files 10 and 11 both name v.avi, which is imported just once. File 12 goes into folder 50, and
  // file 13 has a type the import does not know, which is reported without failing the import.
  // Range clip 20 takes 1000 to 3000 of file 11 and becomes a linked video and sound pair named
  // Part.avi.
  const std::string v5 = "version=5\nhindex=100\nfolders=1\nh=50&name=Old&hfolder=0\n"
                         "files=4&relativepath=1\n"
                         "h=10&type=1&path=v.avi\nh=11&type=0&path=v.avi\nh=12&type=2&path=i.png&folder=50\n"
                         "h=13&type=9&path=x.bin\n"
                         "clips=2\nh=20&hfile=11&in=1000&out=3000&name=Part&hfolder=50\n"
                         "h=21&hfile=12&in=0&out=5000&name=Whole\n";
  LProject q;
  const int64_t foldersBefore = q.GetCurrentState()->CountFolders();
  LClipImportSource source;
  source.text = v5.data();
  source.length = v5.size();
  source.version = 5;
  source.path = u"/elsewhere/old.kqj";
  ASSERT_EQ(ImportProjectClips(q, sink, source), 0);
  EXPECT_EQ(naming.imported, (std::vector<std::u16string>{u"/elsewhere/v.avi", u"/elsewhere/i.png"}));
  EXPECT_EQ(naming.failedFiles, std::vector<std::u16string>{u"x.bin: Unrecognised clip type"});
  ASSERT_EQ(q.GetCurrentState()->CountFolders(), foldersBefore + 1);
  LFolder* folder = nullptr;
  for (LFolder* f = q.GetCurrentState()->folders; f; f = f->next) folder = f;  // added at the back
  ASSERT_TRUE(folder);
  // 50 is the handle in the text; the folder gets a new one, and references such as hfolder=50
  // must follow it, as the checks below show.
  EXPECT_NE(folder->handle, 50);
  EXPECT_EQ(folder->parent, 0);

  // One range clip of the video and one of its sound, linked to each other.
  std::vector<LClip*> ranges;
  // The name's c_str() is tested first because building a u16string from a null pointer is
  // undefined.
  for (LClip* c = q.GetCurrentState()->clips; c; c = c->next)
    if (c->name.c_str() && std::u16string(c->name.c_str()) == u"Part.avi") ranges.push_back(c);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0]->GetType(), kClipVideo);
  EXPECT_EQ(ranges[0]->folder, folder->handle);
  EXPECT_EQ(ranges[1]->GetType(), kClipAudio);
  for (LClip* r : ranges) {
    EXPECT_EQ(r->GetIn(), 1000);
    EXPECT_EQ(r->GetOut(), 3000);
  }
  EXPECT_EQ(ranges[0]->GetLinkedClip(), ranges[1]->GetHandle());
  EXPECT_EQ(ranges[1]->GetLinkedClip(), ranges[0]->GetHandle());
  // The image's file folder came from the file's folder handle.
  for (LClip* c = q.GetCurrentState()->clips; c; c = c->next)
    if (c->GetType() == kClipImage) EXPECT_EQ(c->folder, folder->handle);

  // Count lines that do not parse fail the import.
  for (const std::string& bad : {std::string("version=6\nhindex=1\nfolders=0\n"),
                                 std::string("version=5\nhindex=1\nfiles=0\n"),
                                 std::string("version=5\nhindex=1\nfolders=0\nfiles=0\nnothing\n")}) {
    LClipImportSource s2 = source;
    s2.text = bad.data();
    s2.length = bad.size();
    // bad[8] is the character after "version=", so '6' - '0' gives 6. The three texts fail on a
    // missing files line, a missing folders line and a clips line that reads "nothing".
    s2.version = bad[8] - '0';
    EXPECT_EQ(ImportOldProjectClips(q, sink, s2), 2) << bad;
  }
}

}  // namespace
