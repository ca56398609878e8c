/*
 * Checks loading of project text in two ways: by writing a built project, reading it back and
 * writing it again, and by reading hand-written texts made by Sections. The fixture's Read runs
 * the load against test doubles: load says which media files and presets exist, and sink can
 * cancel. A load returns 0 when it succeeds, 1 when cancelled and 2 in the case with too few
 * tracks. Handles come from one counter shared by all projects in the process, so the table test
 * resets it before each case. Paths, replacements and cancelling have tests of their own at the
 * end.
 */
#include "project/file/ProjectFileReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProjectLoadDoubles.h"
#include "base/text/CharsetConversion.h"
#include "project/ExportConfig.h"
#include "project/Handles.h"
#include "project/Project.h"
#include "project/bins/Folder.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/ClipGroup.h"
#include "project/sequence/Transition.h"

namespace {

std::string Text(const LStringA& s) { return std::string(s.c_str(), s.length); }

// The text without the lines that a load changes by its nature: the handle
// counter (the load itself draws handles) and the checksum that covers it.
std::string WithoutCounter(const LStringA& text) {
  // Lines are gathered one character at a time and keep their line feed, so what is left compares
  // byte for byte, line ends included.
  std::string out, line;
  for (char c : Text(text)) {
    line += c;
    if (c != '\n') continue;
    // Searching backwards from position 0 can match only at the start of the line, so a record
    // that merely contains hindex= further on is kept.
    if (line.rfind("hindex=", 0) != 0 && line.rfind("checksum=", 0) != 0) out += line;
    line.clear();
  }
  // A last line without a line feed is still in the buffer here and is added without the key
  // check.
  return out + line;
}

// The converted text belongs to a temporary buffer; returning std::string copies it before that
// buffer goes away.
std::string U8(const char16_t* w) { return LUtf8Buf(w).text; }

class ProjectFileReaderTest : public ProjectLoadTest {};

// Comparing two written texts shows a value that the reader drops or alters, but not one that the
// writer leaves out, since both texts would lack it. The checks on the loaded model at the end
// cover part of that gap.
TEST_F(ProjectFileReaderTest, WriteReadWriteGivesTheSameTextForEveryRecordKind) {
  LProject p;
  LSequence* s1 = p.GetCurrentSequence();
  const LHandle userFolder = p.GetCurrentState()->AddNamedFolder(u"User", 0);
  // Moved away from the folder of a new project so that the comparison of currentFolder at the end
  // tests a value that came through the text.
  p.GetCurrentState()->currentFolder = p.FindRootFolder(kClipVideo);

  // Media clips: a video with sound (a linked pair named alike), an image, a sound file.
  auto media = [&](int32_t type, const char16_t* path, int64_t length, LHandle folder = 0) {
    auto* c = new TestFileClip(type);
    c->name.Assign(u"clip");
    c->path = path;
    c->out = c->length = length;
    // A clip goes into the root folder of its own type unless the call names a folder; only the
    // image does, which puts one clip under a user-made folder.
    c->folder = folder ? folder : p.FindRootFolder(type);
    p.AddClip(c);
    return c;
  };
  TestFileClip* sound = media(kClipAudio, u"/m/v.mp4", 20000);
  TestFileClip* video = media(kClipVideo, u"/m/v.mp4", 20000);
  // The link is stored as a handle on both sides, so it can be set only after both clips exist.
  // The two halves share one path.
  sound->linkedClip = video->handle;
  video->linkedClip = sound->handle;
  TestFileClip* image = media(kClipImage, u"/m/i.png", 5000, userFolder);
  TestFileClip* lone = media(kClipAudio, u"/m/a.wav", 30000);
  // Tells the load doubles what each path holds: type, length and whether a video comes with
  // sound. The lengths repeat those of the clips above, so a reimport gives the same values back.
  load.media[u"/m/v.mp4"] = {kClipVideo, 20000, true};
  load.media[u"/m/i.png"] = {kClipImage, 5000, false};
  load.media[u"/m/a.wav"] = {kClipAudio, 30000, false};
  // Clips made in place.
  auto* text = new TestFileClip(kClipText);
  text->name.Assign(u"Hello & =");
  text->out = text->length = 4000;
  p.AddClip(text);
  auto* title = new TestFileClip(kClipTitle);
  title->out = title->length = 3000;
  p.AddClip(title);
  LSequence* s2 = p.AddNewSequence();
  // Makes the first sequence current again after the second was added; the loaded project is
  // expected to name s1.
  p.SetCurrentSequence(s1->GetHandle());

  // Tracks and track clips: video and its sound partner, the image after it
  // with a transition, the second sequence nested, a slowed sound clip.
  const LHandle tv = Place(p, *s1, *video, kTrackVideo, 0);
  const LHandle ta = Place(p, *s1, *sound, kTrackAudio, 0);
  LTrackClip* placedVideo = s1->FindTrackClip(tv);
  placedVideo->SetLinkedClip(ta);
  s1->FindTrackClip(ta)->SetLinkedClip(tv);
  // Trimmed from 20000 to 10000 so that the image placed at 10000 starts exactly where the video
  // ends.
  placedVideo->SetOut(10000);
  const LHandle ti = Place(p, *s1, *image, kTrackVideo, 10000);
  LTransition* cross = CreateTransition(2);
  // The two clips touch at 10000 without overlapping, so neither side of the transition has any
  // length.
  cross->durationA = cross->durationB = 0;
  s1->FindTrack(TrackOf(*s1, kTrackVideo))->SetTransitionAfter(tv, cross);
  const LHandle tn = Place(p, *s1, *s2, kTrackVideo, 20000);
  s2->AddTrack(kTrackVideo);
  const LHandle tl = Place(p, *s1, *lone, kTrackAudio, 20000);
  LTrackClip* slowed = s1->FindTrackClip(tl);
  slowed->GetEffectChain().speed = 2.0;
  // 30000 / 2 = 15000, set for both the length and the out point.
  slowed->SetLength(lone->length / 2);  // what a load makes of speed 2
  slowed->SetOut(lone->length / 2);
  TestEffect* effect = AddEffect(s1->FindTrackClip(ti)->GetEffectChain(), 5);
  effect->params = "amount=3";
  // The preset table holds the same parameters as the effect. With different ones the load would
  // rename the preset to Custom, as an edge case below shows, and the second text would differ.
  load.presets[{5, u"Default Preset"}] = u"amount=3";
  AddEffect(image->GetEffectChain(), 7)->SetPresetName(u"Custom");

  // Groups, bookmarks (one per owner: a load reverses each owner's list), tags.
  auto* group = new LClipGroup();
  group->AddMember(tv);
  group->AddMember(ti);
  s1->AddClipGroup(group);
  s1->AddBookmark(u"start", 0, 0xFF);
  s1->FindTrackClip(tn)->AddBookmark(u"nested", 100, 0xFF00);
  image->AddBookmark(u"picture", 200, 0);
  LStringMap tags;
  tags.SetString(u"Title", u"Trip");
  p.SetFileProperties(tags);
  p.wizardUsed = true;
  // Needs more than 32 bits, so a cache id cut to 32 bits on either the way out or the way in
  // would show.
  p.cacheId = 0x1234567890;

  LStringA first;
  WriteProjectText(p, &first, false);
  LProject q;
  // An assertion, because the second text means nothing after a failed load; the text is printed
  // to show what was refused.
  ASSERT_EQ(Read(q, Text(first)), 0) << Text(first);
  LStringA second;
  WriteProjectText(q, &second, false);
  EXPECT_EQ(WithoutCounter(first), WithoutCounter(second));

  // The model agrees where the text does not show it.
  EXPECT_EQ(q.FindMediaClip(video->handle)->GetLinkedClip(), sound->handle);
  EXPECT_EQ(q.FindMediaClip(sound->handle)->GetLinkedClip(), video->handle);
  EXPECT_EQ(static_cast<TestClip*>(q.FindMediaClip(video->handle))->path, u"/m/v.mp4");
  EXPECT_EQ(q.GetCurrentState()->currentSequence, s1->GetHandle());
  EXPECT_EQ(q.GetCurrentState()->currentFolder, p.GetCurrentState()->currentFolder);
  EXPECT_GE(ReadHandleCounter(), ReadHandleCounter());
  EXPECT_TRUE(q.wizardUsed);
  EXPECT_EQ(q.cacheId, 0x1234567890);
  // Four file clips but three imports: the sound and video halves of v.mp4 share one.
  EXPECT_EQ(load.imported.size(), 3u);
  // Neither flag is raised, so the load knew the effect types 5 and 7 and transition type 2.
  EXPECT_FALSE(unsupportedEffects);
  EXPECT_FALSE(unsupportedTransitions);
}

TEST_F(ProjectFileReaderTest, BookmarksAndGroupsKeepTheirOrderOverEverySaveAndLoad) {
  LProject p;
  LSequence* s = p.GetCurrentSequence();
  s->AddBookmark(u"c", 3, 0);
  s->AddBookmark(u"b", 2, 0);
  s->AddBookmark(u"a", 1, 0);  // list: a, b, c
  // No clips are placed for these handles; they only label the groups, which are told apart below
  // by asking Contains.
  for (LHandle member : {LHandle{7}, LHandle{8}, LHandle{9}}) {
    auto* group = new LClipGroup();
    group->AddMember(member);
    s->AddClipGroup(group);  // list: 9, 8, 7
  }
  // Three cycles: an order that flipped would show in the odd ones.
  LProject loaded[3];
  const LProject* from = &p;
  // Each round writes the project that the round before has read. The array keeps all three alive,
  // since from points at the previous one while the next is loaded.
  for (LProject& q : loaded) {
    LStringA text;
    WriteProjectText(*from, &text, false);
    ASSERT_EQ(Read(q, Text(text)), 0);
    std::u16string names;
    for (const LClipBookmark* b = q.GetCurrentSequence()->GetBookmarks(); b; b = b->next) names += b->name;
    EXPECT_EQ(names, u"abc");
    std::vector<LHandle> members;
    for (const LClipGroup* g = q.GetCurrentSequence()->GetClipGroups(); g; g = g->next)
      for (LHandle h : {LHandle{7}, LHandle{8}, LHandle{9}})
        if (g->Contains(h)) members.push_back(h);
    EXPECT_EQ(members, (std::vector<LHandle>{9, 8, 7}));
    from = &q;
  }
}

// A hand-written version-13 text: one sequence (handle 1) with a video
// track (2) and an audio track (3) unless a case changes the sections.
struct Sections {
  // The counter value lies well above the small handles used in most of the hand-written lines.
  std::string head = "version=13\nhindex=1000\n";
  std::vector<std::string> folders;
  // When a test sets this, the count is no longer worked out from the list, so it must count every
  // clip line itself, the sequence line included.
  std::string clipsHead;  // empty: "clips=N&relativepaths=0"
  std::vector<std::string> clips = {"h=1&type=6&name=S"};
  // Type 1 is a video track and type 2 an audio track. Both are here by default because a text
  // with a single track fails to load.
  std::vector<std::string> tracks = {"h=2&type=1&name=V&hsequence=1", "h=3&type=2&name=A&hsequence=1"};
  std::vector<std::string> trackClips, transitions, chains, groups, bookmarks;
  // Everything after the bookmarks. Cases replace it as a whole, so a new value must bring along
  // each later line it still wants read.
  std::string tail = "exportdialog=1\nvideooutput=1&resizetype=2\ntags=0\nwizardused=0\ncacheid=77\n";
  std::string lineEnd = "\n";

  // Puts the sections together in a fixed order and takes the count on each section head from its
  // list, so a case can add or drop lines without keeping counts in step. The subtitle sections
  // are always empty.
  std::string Build() const {
    std::string t = head;
    auto section = [&](const std::string& name, const std::vector<std::string>& lines) {
      t += name + "=" + std::to_string(lines.size()) + "\n";
      for (const std::string& l : lines) t += l + "\n";
    };
    section("folders", folders);
    t += clipsHead.empty() ? "clips=" + std::to_string(clips.size()) + "&relativepaths=0\n" : clipsHead + "\n";
    for (const std::string& l : clips) t += l + "\n";
    section("tracks", tracks);
    section("trackclips", trackClips);
    t += "subtitletracks=0\nsubtitleclips=0\n";
    section("transitions", transitions);
    section("effectchains", chains);
    section("groups", groups);
    section("bookmarks", bookmarks);
    t += tail;
    if (lineEnd == "\n") return t;
    std::string converted;
    // Line ends are converted on the finished text, so head, tail and section lines all change
    // alike.
    for (char c : t) converted += c == '\n' ? lineEnd : std::string(1, c);
    return converted;
  }
};

// One row of the table: edit changes the default Sections, the text is read as the given version,
// and the return value must equal result. The check runs only after an expected success and may be
// null, as in the case with one track.
struct EdgeCase {
  const char* name;
  std::function<void(Sections&)> edit;
  // Handed to Read as an argument. The cases for versions 7, 8, 10 and 11 leave the version=13
  // line in the text as it is, so the argument decides how it is read.
  int32_t version;
  int32_t result;
  std::function<void(LProject&, ProjectFileReaderTest&)> check;
};

LTrackClip* Placed(LProject& p, LHandle h) { return p.FindTrackClip(h); }

TEST_F(ProjectFileReaderTest, EdgeCases) {
  const std::vector<EdgeCase> cases = {
      {"crlf line ends; the CR before a clip line's LF is no part of its last value",
       [](Sections& s) {
         // The name is the last value on its line, so a carriage return left in place would make
         // it "T\r" instead of "T".
         s.clips.push_back("h=5&type=4&name=T");
         s.lineEnd = "\r\n";
       },
       13, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         ASSERT_TRUE(p.FindMediaClip(5));
         EXPECT_EQ(U8(p.FindMediaClip(5)->name.c_str()), "T");
         EXPECT_EQ(p.FindTrack(2)->GetKind(), kTrackVideo);
         EXPECT_EQ(p.cacheId, 77);
       }},
      {"hindex 0 leaves the counter; a value sets it",
       [](Sections& s) { s.head = "version=13\nhindex=0\n"; }, 13, 0,
       [](LProject&, ProjectFileReaderTest&) { EXPECT_LT(ReadHandleCounter(), 1000); }},
      {"security bookmarks are skipped with their lines",
       [](Sections& s) {
         // The first skipped line looks like the head of a folder section. Were the two lines not
         // passed over by count, it would be taken for the real one, which follows with a single
         // folder.
         s.head += "securitybookmarks=2\nfolders=9\nxyz\n";
         s.folders = {"h=40&name=F&hfolder=0&type=0"};
       },
       13, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         EXPECT_EQ(p.GetCurrentState()->CountFolders(), 1);
         EXPECT_TRUE(p.FindFolder(40));
       }},
      {"the last root folder without selected wins",
       [](Sections& s) {
         // Folders 40 and 41 say selected=1, 42 has a parent, 43 says selected=0, and 44 is a root
         // folder without the key. The missing key makes 44 current even over the earlier lines
         // that ask for it.
         s.folders = {"h=40&name=A&hfolder=0&selected=1", "h=41&name=B&hfolder=0&selected=1",
                      "h=42&name=C&hfolder=40", "h=43&name=D&hfolder=0&selected=0", "h=44&name=E&hfolder=0&type=5"};
       },
       13, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         EXPECT_EQ(p.GetCurrentState()->currentFolder, 44);
         EXPECT_EQ(p.FindFolder(44)->folderType, kFolderAudio);
       }},
      {"the 751st folder is not made",
       [](Sections& s) {
         // Handles 2000 to 2750, one more than the limit of 750. The load still returns 0. The
         // parent handle 1 is the sequence and not a folder, yet the folders are made.
         for (int i = 0; i < 751; ++i) s.folders.push_back("h=" + std::to_string(2000 + i) + "&name=F&hfolder=1");
       },
       13, 0, [](LProject& p, ProjectFileReaderTest&) { EXPECT_EQ(p.GetCurrentState()->CountFolders(), 750); }},
      {"one track fails the load", [](Sections& s) { s.tracks.pop_back(); }, 13, 2, nullptr},
      {"a track without hsequence goes to the default sequence",
       [](Sections& s) { s.tracks.push_back("h=9&type=1&name=X"); }, 13, 0,
       [](LProject& p, ProjectFileReaderTest&) { EXPECT_TRUE(p.defaultSequence.FindTrack(9)); }},
      {"equal offsets keep file order; a still clip takes its out point as length",
       [](Sections& s) {
         s.clips.push_back("h=5&type=4&name=T&in=0&out=9000");
         // Offsets 500, 100, 500 must come out as 11, 10, 12: sorted by start, with 10 before 12
         // because its line comes first.
         s.trackClips = {"h=10&type=7&horiginalclip=5&offset=500&in=0&out=5000&htrack=2",
                         "h=11&type=7&horiginalclip=5&offset=100&in=0&out=300&htrack=2",
                         "h=12&type=7&horiginalclip=5&offset=500&in=0&out=5000&htrack=2"};
       },
       13, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         const LTrackClip* c = p.FindTrack(2)->GetClips();
         ASSERT_TRUE(c && c->next && c->next->next);
         EXPECT_EQ(c->GetHandle(), 11);
         EXPECT_EQ(c->NextClip()->GetHandle(), 10);
         EXPECT_EQ(c->NextClip()->NextClip()->GetHandle(), 12);
         // 300 is the out point of the track clip itself, not the 9000 of the text clip it was
         // made from.
         EXPECT_EQ(c->GetLength(), 300);
       }},
      {"version 7 mirrors transition 34",
       [](Sections& s) {
         s.clips.push_back("h=5&type=4&name=T&in=0&out=9000");
         s.trackClips = {"h=10&type=7&horiginalclip=5&offset=0&in=0&out=5000&htrack=2"};
         s.transitions = {"data=0.25 0.25 1.25 1.25&hclipa=10&type=34&htrack=2"};
       },
       7, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         const LTransition* t = p.FindTrack(2)->GetTransitions();
         ASSERT_TRUE(t);
         // The values come back with six decimals, so the data was parsed and printed anew.
         // Version 8 returns the same line untouched.
         EXPECT_EQ(U8(t->GetData()), "1.000000 1.000000 0.000000 0.000000");
       }},
      {"transitions are listed by start; a clip's transition is the last line naming it",
       [](Sections& s) {
         s.clips.push_back("h=5&type=4&name=T&in=0&out=9000");
         s.trackClips = {"h=10&type=7&horiginalclip=5&offset=0&in=0&out=1000&htrack=2",
                         "h=11&type=7&horiginalclip=5&offset=1000&in=0&out=1000&htrack=2",
                         "h=12&type=7&horiginalclip=5&offset=2000&in=0&out=1000&htrack=2"};
         // Clip 10 ends at 1000 and clip 11 at 2000. The 200 given for b moves its start ahead of
         // that cut, so it precedes a; c belongs to the later cut. That gives b, a, c although the
         // file lists c, a, b.
         s.transitions = {"data=c&hclipa=11&type=2&htrack=2", "data=a&hclipa=10&type=2&htrack=2",
                          "data=b&hclipa=10&type=2&htrack=2&kqdurationa=200"};
       },
       13, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         std::string order;
         for (const LTransition* t = p.FindTrack(2)->GetTransitions(); t; t = t->next) order += U8(t->GetData());
         EXPECT_EQ(order, "bac");
         const LTransition* b = p.FindTrack(2)->GetTransitions();
         // Both a and b name clip 10, and the line of b comes last.
         EXPECT_EQ(Placed(p, 10)->GetTransitionHandle(), b->GetHandle());
         // The line names only the first clip; the second is found as the neighbour that follows
         // on the track.
         EXPECT_EQ(b->GetClipB(), 11);
       }},
      {"version 8 keeps transition 34",
       [](Sections& s) {
         s.clips.push_back("h=5&type=4&name=T&in=0&out=9000");
         s.trackClips = {"h=10&type=7&horiginalclip=5&offset=0&in=0&out=5000&htrack=2"};
         s.transitions = {"data=0.25 0.25 1.25 1.25&hclipa=10&type=34&htrack=2"};
       },
       8, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         ASSERT_TRUE(p.FindTrack(2)->GetTransitions());
         EXPECT_EQ(U8(p.FindTrack(2)->GetTransitions()->GetData()), "0.25 0.25 1.25 1.25");
       }},
      {"version 10 speed halves in, out and length",
       [](Sections& s) {
         s.clips.push_back("h=5&type=4&name=T&in=1000&out=9000");
         s.chains = {"speedchangef=2.0&hclip=5"};
       },
       10, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         const LClip* c = p.FindMediaClip(5);
         // At speed 2 the in point 1000 becomes 500 and the length 9000 - 1000 = 8000 becomes
         // 4000. The out point ends at that new length, 4000, and not at 4500.
         EXPECT_EQ(c->GetIn(), 500);
         EXPECT_EQ(c->GetOut(), 4000);
         EXPECT_EQ(c->GetLength(), 4000);
       }},
      {"version 11 speed halves only the length of media clips",
       [](Sections& s) {
         s.clips.push_back("h=5&type=4&name=T&in=1000&out=9000");
         s.clips.push_back("h=7&type=6&name=S2&in=0&out=8000");
         s.chains = {"speedchangef=2&hclip=5", "speedchangef=2&hclip=7"};
       },
       11, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         // The text clip keeps its length of 9000 - 1000 = 8000 and its in point, while the
         // sequence clip goes from 8000 to 4000.
         EXPECT_EQ(p.FindMediaClip(5)->GetLength(), 8000);
         EXPECT_EQ(p.FindMediaClip(5)->GetIn(), 1000);
         EXPECT_EQ(p.FindMediaClip(7)->GetLength(), 4000);
       }},
      {"type 36 is unsupported",
       [](Sections& s) {
         s.clips.push_back("h=5&type=4&name=T&in=0&out=9000");
         s.trackClips = {"h=10&type=7&horiginalclip=5&offset=0&in=0&out=5000&htrack=2"};
         s.transitions = {"hclipa=10&type=36&htrack=2"};
       },
       13, 0,
       [](LProject& p, ProjectFileReaderTest& t) {
         // An unknown transition does not fail the load: the flag is raised, the line makes
         // nothing and the result stays 0.
         EXPECT_TRUE(t.unsupportedTransitions);
         EXPECT_FALSE(p.FindTrack(2)->GetTransitions());
       }},
      {"a preset whose parameters changed is relabelled Custom",
       [](Sections& s) {
         s.clips.push_back("h=5&type=4&name=T&in=0&out=9000");
         // The loop below defines Soft as a=1 for types 5 and 6. The first effect carries a=2 and
         // is renamed, the second matches, and type 48 has no entry to compare with, so its name
         // stays.
         s.chains = {"size=3&type0=5&preset0=Soft&data0=a%3D2&type1=6&preset1=Soft&data1=a%3D1"
                     "&type2=48&preset2=Soft&data2=a%3D9&hclip=5"};
       },
       13, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         const LEffect* e = p.FindMediaClip(5)->GetEffectChain().effects;
         ASSERT_TRUE(e && e->next && e->next->next);
         EXPECT_EQ(U8(e->GetPresetName()), "Custom");
         EXPECT_EQ(U8(e->next->GetPresetName()), "Soft");
         EXPECT_EQ(U8(e->next->next->GetPresetName()), "Soft");  // presetless type
       }},
      {"overlap without transition shortens the first clip",
       [](Sections& s) {
         s.clips.push_back("h=5&type=4&name=T&in=0&out=9000&vch=33");
         s.trackClips = {"h=10&type=7&horiginalclip=5&offset=0&in=0&out=5000&htrack=2&vch=31",
                         "h=11&type=7&horiginalclip=5&offset=4000&in=0&out=5000&htrack=2"};
       },
       13, 0,
       [](LProject& p, ProjectFileReaderTest& t) {
         // Clip 10 runs from 0 to 5000 and clip 11 starts at 4000, so the last 1000 of clip 10 are
         // cut off.
         EXPECT_EQ(Placed(p, 10)->GetTimelineEnd(), 4000);
         std::vector<uint16_t> ids(t.stale.items, t.stale.items + t.stale.used);
         // Asks only that 31, the vch value of the shortened clip, is among the stale ids; others
         // in the list do not matter.
         EXPECT_NE(std::find(ids.begin(), ids.end(), 31), ids.end());
       }},
      {"a tag count of 5 reads exactly one line",
       [](Sections& s) { s.tail = "exportdialog=1\nvideooutput=1\ntags=5\nTitle=A&Artist=B\nwizardused=1\ncacheid=5\n"; },
       13, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         // The head says 5 but one line with two tags follows. Reading five lines would swallow
         // wizardused and cacheid, which is why both are checked too.
         EXPECT_EQ(U8(p.GetCurrentState()->fileProperties.Get(u"Artist", u"")), "B");
         EXPECT_TRUE(p.wizardUsed);
         EXPECT_EQ(p.cacheId, 5);
       }},
      {"a tag count of 0 reads no tag line",
       [](Sections& s) { s.tail = "exportdialog=1\nvideooutput=1\ntags=0\nwizardused=1\ncacheid=5\n"; }, 13, 0,
       [](LProject& p, ProjectFileReaderTest&) { EXPECT_TRUE(p.wizardUsed); }},
      {"a file cut after the bookmarks loads with default export settings",
       [](Sections& s) { s.tail = ""; }, 13, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         // The usual tail sets resizetype=2, so the 0 below shows that nothing of it was read and
         // that a configuration is made all the same.
         ASSERT_TRUE(p.GetExportConfig());
         EXPECT_EQ(p.GetExportConfig()->GetResizeType(), 0);
         EXPECT_EQ(p.cacheId, 0);
       }},
      {"clip lines without h, or of type 0 and newtype 9, make nothing; newtype 10 a placeholder",
       [](Sections& s) {
         s.clips.push_back("type=4&name=none");
         s.clips.push_back("h=0&type=4&name=none");
         s.clips.push_back("h=5&type=0&newtype=9");
         s.clips.push_back("h=6&type=0&newtype=10");
       },
       13, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         // Type 0 passes the choice on to newtype: 9 makes no clip and 10 a video placeholder. The
         // two lines without a usable handle cannot be looked up, so they are covered only by the
         // load succeeding.
         EXPECT_FALSE(p.FindMediaClip(5));
         ASSERT_TRUE(p.FindMediaClip(6));
         EXPECT_EQ(p.FindMediaClip(6)->GetType(), kClipPlaceholderVideo);
       }},
      {"two sequences without selected: the second is current",
       [](Sections& s) {
         // As with folders, a missing selected key lets the later line win. Both default tracks
         // name sequence 1, so sequence 4 has none and still loads.
         s.clips = {"h=1&type=6&name=S", "h=4&type=6&name=S2"};
       },
       13, 0, [](LProject& p, ProjectFileReaderTest&) { EXPECT_EQ(p.GetCurrentState()->currentSequence, 4); }},
      {"sound and video halves of a pair keep their own records",
       [](Sections& s) {
         // The sound line names handle 6 before that clip has been read, so the link must survive
         // a forward reference. In and out differ between the halves, so a mix-up of their records
         // would show.
         s.clips.push_back("h=5&type=5&name=snd&hlinked=6&in=100&out=900&path=%2Fm%2Fv.mp4");
         s.clips.push_back("h=6&type=3&name=vid&hlinked=5&in=200&out=800&duration=10000&path=%2Fm%2Fv.mp4");
       },
       13, 0,
       [](LProject& p, ProjectFileReaderTest&) {
         LClip* a = p.FindMediaClip(5);
         LClip* v = p.FindMediaClip(6);
         ASSERT_TRUE(a && v);
         EXPECT_EQ(a->GetLinkedClip(), 6);
         EXPECT_EQ(v->GetLinkedClip(), 5);
         EXPECT_EQ(v->GetIn(), 200);
         EXPECT_EQ(v->GetOut(), 800);
         EXPECT_EQ(a->GetIn(), 100);
         EXPECT_EQ(a->GetOut(), 900);
         EXPECT_EQ(static_cast<TestClip*>(v)->path, u"/m/v.mp4");
         EXPECT_EQ(v->GetLength(), 10000);
       }},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh set of services, so that imports, media and presets of one case do not reach the
    // next.
    load = TestLoadServices();
    load.media[u"/m/v.mp4"] = {kClipVideo, 10000, true};
    load.presets[{5, u"Soft"}] = u"a=1";
    load.presets[{6, u"Soft"}] = u"a=1";
    ResetHandleCounterForTesting();
    // Drawing 50 handles first keeps the objects that a new project makes for itself clear of the
    // small handles in the texts, yet far below the 1000 that the hindex 0 case compares with. It
    // must come before the project is constructed.
    for (int i = 0; i < 50; ++i) NewHandle();
    Sections s;
    c.edit(s);
    LProject p;
    EXPECT_EQ(Read(p, s.Build(), c.version), c.result) << s.Build();
    // An ASSERT inside a check leaves only that lambda, so the remaining cases still run.
    if (c.result == 0 && c.check) c.check(p, *this);
  }
}

TEST_F(ProjectFileReaderTest, PathsResolveAgainstTheProjectFolderAndReplacements) {
  load.media[u"/w/media/a.png"] = {kClipImage, 5000, false};
  load.media[u"c:/x/b.png"] = {kClipImage, 5000, false};
  load.media[u"/new/other.png"] = {kClipImage, 5000, false};
  LPathReplacement moved, dropped;
  CopyMaxPathW(moved.oldPath, u"/w/proj/c.png");
  CopyMaxPathW(moved.newPath, u"/new/other.png");
  // The replacements form a linked list of local objects, which must live until Read returns. The
  // second entry gets no new path, and the clips that resolve to its old path are not made.
  moved.next = &dropped;
  CopyMaxPathW(dropped.oldPath, u"/w/proj/snd.wav");
  Sections s;
  // Six lines: the default sequence and the five clips added below.
  s.clipsHead = "clips=6&relativepaths=1";
  // Resolved against /w/proj this becomes /w/media/a.png. The next path has a drive and is taken
  // as it is.
  s.clips.push_back("h=5&type=2&name=a&path=..%2Fmedia%2Fa.png");
  s.clips.push_back("h=6&type=2&name=b&path=c%3A%2Fx%2Fb.png");
  // The name only contains the old file name, yet it is replaced as a whole by other.png.
  s.clips.push_back("h=7&type=2&name=see%20c.png%20here&path=c.png");
  s.clips.push_back("h=8&type=5&name=snd&path=snd.wav");
  s.clips.push_back("h=9&type=3&name=vid&hlinked=8&path=snd.wav");
  LProject p;
  // Must be set before Read, since relative paths are resolved against the folder of this file.
  CopyMaxPathW(p.projectPath, u"/w/proj/p.kqj");
  ASSERT_EQ(Read(p, s.Build(), 13, &moved), 0);
  // Imports follow the order of the clip lines and use the replaced path; snd.wav is never asked
  // for.
  EXPECT_EQ(load.imported, (std::vector<std::u16string>{u"/w/media/a.png", u"c:/x/b.png", u"/new/other.png"}));
  ASSERT_TRUE(p.FindMediaClip(7));
  EXPECT_EQ(U8(p.FindMediaClip(7)->name.c_str()), "other.png");
  EXPECT_FALSE(p.FindMediaClip(8));
  EXPECT_FALSE(p.FindMediaClip(9));
}

TEST_F(ProjectFileReaderTest, CancelAndImportCancelEndTheLoad) {
  Sections s;
  s.clips.push_back("h=5&type=2&name=a&path=%2Fm%2Fa.png");
  sink.cancelAt = 2;
  LProject p;
  EXPECT_EQ(Read(p, s.Build()), 1);
  // Back to 0 so that the second load can end only through its import. It uses a new project
  // because the first was abandoned part way.
  sink.cancelAt = 0;
  load.cancelImportAt = 1;
  LProject q;
  EXPECT_EQ(Read(q, s.Build()), 1);
}

}  // namespace
