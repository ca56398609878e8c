/*
 * Checks how project files of versions 2 to 6 turn into today's project model. Most tests build a
 * complete file as text, read it through ReadOld and look up the clips by the handles written in
 * the text; others call the mapping of single effects and sound processes directly. Sections stand
 * in the text in the order in which the reader takes them, and some depend on the version. The
 * test doubles log effect parameters, subtitles and imports in load, which some tests empty
 * between cases.
 */
#include "project/file/OldProjectReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProjectLoadDoubles.h"
#include "ScratchFolder.h"
#include "base/text/CharsetConversion.h"
#include "project/Project.h"
#include "project/sequence/Transition.h"

namespace {

class OldProjectReaderTest : public ProjectLoadTest {
 protected:
  // The version goes into the context separately and is not taken from the text here, so callers
  // have to pass the one their text names. The context only points into the string, which must
  // outlive the call.
  int32_t ReadOld(LProject& p, const std::string& text, int32_t version) {
    LProjectLoadContext context;
    context.text = text.data();
    context.length = text.size();
    context.version = version;
    return ReadOldProjectFile(p, sink, context);
  }
};

TEST_F(OldProjectReaderTest, OldEffectsMapOntoTodaysEffectsAndParameters) {
  struct Case {
    // The effect number of the old file. It often differs from today's type: 13, 21 and 27 all
    // become 30, and 12 becomes nothing.
    int32_t number;
    const char* data;
    // The sign can choose the effect: number 16 with 3.5 gives type 60, with -2 it gives type 59
    // and the value 2.
    std::vector<int32_t> types;
    // Parameters in the order they are set, with "@" before a key's position in the clip, from 0
    // to 1. Crops turn from pixels into percent of the frame: with 640 × 480, l=64 is 10 and b=24
    // is 5. Number 19 splits in two, the moving crop going to 17 and its zoom from 1 to 2 to 30.
    std::vector<std::string> params;
  } cases[] = {
      {1, "x=1", {1}, {}},
      {14, "", {14}, {}},
      {500, "plug=in", {500}, {}},
      {5, "n=0.25", {5}, {"5 intensity=25"}},
      {6, "b=10&c=-5&g=1.5", {6}, {"6 brightness=10", "6 contrast=-5", "6 gamma=1.5"}},
      {13, "", {30}, {"30 rotation@0=0", "30 rotation@1=360", "30 scale@0=1", "30 scale@0.25=0.7", "30 scale@0.5=1",
                      "30 scale@0.75=0.7", "30 scale@1=1"}},
      {15, "", {15}, {"15 value@0=1", "15 value@1=50"}},
      {16, "s=3.5", {60}, {"60 value=3.5"}},
      {16, "s=-2", {59}, {"59 value=2"}},
      {17, "l=64&t=48&r=32&b=24", {17}, {"17 x1=10", "17 y1=10", "17 x2=5", "17 y2=5"}},
      {19, "sl=64&st=0&sr=0&sb=0&el=0&et=48&er=0&eb=0&ss=1&es=2", {17, 30},
       {"17 x1@0=10", "17 x1@1=0", "17 y1@0=0", "17 y1@1=10", "17 x2@0=0", "17 x2@1=0", "17 y2@0=0", "17 y2@1=0",
        "30 scale@0=1", "30 scale@1=2"}},
      {21, "a=90", {30}, {"30 rotation=90"}},
      {24, "saturation=40", {24}, {"24 value=40"}},
      {25, "hue=-10", {25}, {"25 value=-10"}},
      {26, "temperature=7", {26}, {"26 value=7"}},
      {27, "autozoom=1", {30}, {"30 scale=2", "30 positionx@0=-20", "30 positionx@1=20"}},
      {27, "autozoom=2", {30}, {"30 scale@0=1", "30 scale@1=1.5"}},
      {27, "autozoom=3", {30}, {"30 scale@0=1.5", "30 scale@1=1"}},
      {27, "", {30}, {"30 scale=2", "30 positionx@0=20", "30 positionx@1=-20"}},
      {72, "t=3&m=4", {72}, {"72 strength=3", "72 smoothing=4"}},
      {12, "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " " + c.data);
    // The double logs the parameters of all clips in one list, so it must be empty before each
    // case.
    load.params.clear();
    TestClip clip(kClipTrackClip);
    ApplyOldEffect(clip, c.number, c.data, 640, 480, true);
    std::vector<int32_t> types;
    for (const LEffect* e = clip.GetEffectChain().effects; e; e = e->next) types.push_back(e->typeId);
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(load.params, c.params);
    // An effect that still exists under its number keeps its old parameter string as it stands.
    if (c.number == 1) EXPECT_EQ(static_cast<TestEffect*>(clip.GetEffectChain().effects)->params, "x=1");
  }
  // Crops need the frame size; effects of clips that are no track clips go,
  // except the speed.
  TestClip clip(kClipVideo);
  // A width of 0 would leave nothing to divide the crop by, so the effect is refused and the clip
  // stays as it was.
  EXPECT_FALSE(ApplyOldEffect(clip, 17, "l=1", 0, 480, true));
  EXPECT_FALSE(ApplyOldEffect(clip, 5, "n=1", 640, 480, false));
  EXPECT_FALSE(clip.GetEffectChain().effects);
  // The speed is stored in percent, so 250 becomes a factor of 2.5.
  EXPECT_TRUE(ApplyOldEffect(clip, 20, "s=250", 640, 480, false));
  EXPECT_DOUBLE_EQ(clip.GetEffectChain().GetSpeed(), 2.5);
}

TEST_F(OldProjectReaderTest, SoundProcessesMapByNameWithoutCase) {
  load.params.clear();
  // The caller owns the effect that comes back and has to delete it.
  LEffect* echo = MapOldSoundProcess("type=ECHO&Gain=4&Delay=300");
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->typeId, 1005);
  // Parameters are renamed on the way: the old Delay arrives as time.
  EXPECT_EQ(load.params, (std::vector<std::string>{"1005 gain=4", "1005 time=300"}));
  delete echo;
  LEffect* reverb = MapOldSoundProcess("type=reverb&DBWet=-3");
  ASSERT_TRUE(reverb);
  EXPECT_EQ(reverb->typeId, 1008);
  delete reverb;
  // An unknown process gives null, not an empty effect.
  EXPECT_EQ(MapOldSoundProcess("type=Phaser"), nullptr);
}

TEST_F(OldProjectReaderTest, SolidColoursPairedFilesAndOverflowingSoundClips) {
  struct Colour {
    const char* path;
    uint32_t colour;
  } colours[] = {
      {"SolidRGB255%2520128%25200", 0x0080FF}, {"SolidBlack", 0}, {"SolidWhite", 0xFFFFFF},
      {"SolidRGB1%202", 0}, {"SolidRGB%2Fa%2Fb%2F10%2020%2030", 0x1E140A},
  };
  // The first path is encoded twice: one decoding leaves "255%20128%200", the next "255 128 0",
  // with red in the lowest byte. Two numbers alone are too few and give black. With slashes in the
  // path only the part after the last one counts, so 10 20 30 becomes 0x1E140A.
  for (const Colour& c : colours) {
    SCOPED_TRACE(c.path);
    const std::string text = std::string("version=2\nhindex=5\nfolders=0\nfiles=1&relativepath=0\nh=3&path=") + c.path +
                             "\nclips=0\nsequenceclips=0\ntransitions=0\neffects=0\nsequence=\ntracks=0\nsoundclips=0\nbookmarks=0\n";
    LProject p;
    ASSERT_EQ(ReadOld(p, text, 2), 0);
    LClip* blank = p.FindMediaClip(3);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->GetType(), kClipBlank);
    EXPECT_EQ(std::string(LUtf8Buf(blank->name.c_str()).text), "Blank Clip");
    EXPECT_EQ(blank->GetLength(), 5000);
    EXPECT_EQ(static_cast<TestFileClip*>(blank)->colour, c.colour);
  }
  ScratchFolder scratch;
  WriteBytes(scratch.Native("v.avi"), "x");
  load.media[scratch.Path("v.avi")] = {kClipVideo, 5000, true};
  // Encodes the leading slash as the old files do; the first character of the native path is
  // dropped because "%2F" stands for it.
  const std::string path = "%2F" + scratch.Native("v.avi").substr(1);
  // Sound and video of one path are taken as a pair only when their handles follow each other.
  // Handles 10 and 11 need one import, 10 and 12 need two.
  for (int step : {1, 2}) {
    SCOPED_TRACE(step);
    load.imported.clear();
    const std::string text = "version=2\nhindex=5\nfolders=0\nfiles=2&relativepath=0\nh=10&type=1&path=" + path +
                             "\nh=" + std::to_string(10 + step) + "&type=0&path=" + path +
                             "\nclips=0\nsequenceclips=0\ntransitions=0\neffects=0\nsequence=\ntracks=0\nsoundclips=0\nbookmarks=0\n";
    LProject p;
    ASSERT_EQ(ReadOld(p, text, 2), 0);
    EXPECT_EQ(load.imported.size(), step == 1 ? 1u : 2u);
  }
  // Three sound clips over one stretch: the second and third go to further
  // tracks, a new one made for the third; an empty track is removed.
  const std::string sounds =
      "version=2\nhindex=5\nfolders=0\nfiles=1&relativepath=0\nh=10&type=1&path=" + path +
      "\nclips=0\nsequenceclips=0\ntransitions=0\neffects=0\nsequence=\ntracks=3\nname=A\nname=B\nname=C\n"
      "soundclips=3&relativepath=0\n"
      "h=30&position=0&trackno=0&cutlistaudio=path0%3D" + path.substr(0) + "%26length0%3D44100\n"
      "h=31&position=500&trackno=0&cutlistaudio=path0%3D" + path + "%26length0%3D44100\n"
      "h=32&position=900&trackno=1&cutlistaudio=path0%3D" + path + "%26length0%3D44100\nbookmarks=0\n";
  LProject p;
  ASSERT_EQ(ReadOld(p, sounds, 2), 0);
  LSequence* s = p.GetCurrentSequence();
  ASSERT_TRUE(s->FindTrackClip(30) && s->FindTrackClip(31) && s->FindTrackClip(32));
  // A length0 of 44100 comes out as 1000 ms. The clips thus cover 0 to 1000, 500 to 1500 and 900
  // to 1900, and between 900 and 1000 all three overlap, so no two can share a track.
  EXPECT_EQ(s->FindTrackClip(30)->GetOut(), 1000);
  EXPECT_NE(s->FindTrackOfClip(30), s->FindTrackOfClip(31));
  EXPECT_NE(s->FindTrackOfClip(31), s->FindTrackOfClip(32));
  EXPECT_NE(s->FindTrackOfClip(30), s->FindTrackOfClip(32));
  EXPECT_EQ(s->CountTracks(kTrackAudio), 3);
}

TEST_F(OldProjectReaderTest, SubtitlesAndOverlays) {
  ScratchFolder scratch;
  WriteBytes(scratch.Native("pic.png"), "x");
  load.media[scratch.Path("pic.png")] = {kClipImage, 5000, false};
  const std::string text =
      "version=5\nhindex=5\nfolders=0\nfiles=1&relativepath=1\nh=10&type=2&path=pic.png\n"
      "clips=0\nsequenceclips=0\ntransitions=0\neffects=0\n"
      "subtitleclips=2\nh=50&text=Hi&position=100\nh=0&text=none\n"
      "overlayclips=3\n"
      "h=40&text=pic.png&duration=1000&position=0&image=1&opacity=50&height=36&halign=0&hmargin=5&fade=1&hscrollrate=1\n"
      "h=41&text=Hello&duration=500&position=0&vscrollrate=-1\n"
      "h=42&text=gone.png&duration=500&position=0&image=1\n"
      "sequence=\ntracks=0\nsoundclips=0\nbookmarks=0\n";
  LProject p;
  // The paths are relative in this file, so pic.png is looked up in the folder of the project
  // path.
  CopyMaxPathW(p.projectPath, scratch.Path("p.kqj").c_str());
  ASSERT_EQ(ReadOld(p, text, 5), 0);
  // The line names no duration, size or font, so 3000 ms, 12 and Arial are filled in. The second
  // subtitle has handle 0 and is left out.
  EXPECT_EQ(load.subtitles, (std::vector<std::string>{"50 Hi 100+3000 12 Arial"}));
  LSequence* s = p.GetCurrentSequence();
  LTrackClip* picture = s->FindTrackClip(40);
  LTrackClip* words = s->FindTrackClip(41);
  ASSERT_TRUE(picture && words);
  // The picture gone.png does not exist, so its overlay is dropped while the read still succeeds.
  EXPECT_FALSE(s->FindTrackClip(42));
  const LHandle firstVideo = s->GetTrackAt(0, kTrackVideo, false);
  // Overlays stay off the first video track. The two also overlap in time, 0 to 1000 and 0 to 500,
  // and so need a track each.
  EXPECT_NE(s->FindTrackOfClip(40), firstVideo);
  EXPECT_NE(s->FindTrackOfClip(41), firstVideo);
  EXPECT_NE(s->FindTrackOfClip(41), s->FindTrackOfClip(40));
  std::vector<int32_t> types;
  for (const LEffect* e = picture->GetEffectChain().effects; e; e = e->next) types.push_back(e->typeId);
  // The chain is listed from the front, the parameters in the order they were set. The position
  // effect is therefore first here and last in the log, after opacity and fade.
  EXPECT_EQ(types, (std::vector<int32_t>{30, 28, 28}));
  EXPECT_EQ(load.params, (std::vector<std::string>{"28 value=50", "28 value@0.2=0", "28 value@0.3=100", "28 value@0.7=100",
                                                   "28 value@0.8=0", "30 positionx=-20", "30 positiony=0", "30 scale=0.5",
                                                   "30 positionx@0=-100", "30 positionx@1=100"}));
  LClip* textClip = p.FindMediaClip(words->GetOriginalClipHandle());
  ASSERT_TRUE(textClip);
  // Numbering starts at 0 and counts text overlays only; the picture before it takes no number.
  EXPECT_EQ(std::string(LUtf8Buf(textClip->name.c_str()).text), "Text Overlay Clip 0");
  EXPECT_EQ(load.clipTexts[textClip->GetHandle()], u"Hello");
  EXPECT_EQ(load.scrolling[textClip->GetHandle()], 2);
  EXPECT_EQ(words->GetOut(), 500);
}

TEST_F(OldProjectReaderTest, OlderFormatEdgeCases) {
  ScratchFolder scratch;
  WriteBytes(scratch.Native("a.wav"), "x");
  WriteBytes(scratch.Native("p.png"), "x");
  load.media[scratch.Path("a.wav")] = {kClipAudio, 9000, false};
  load.media[scratch.Path("p.png")] = {kClipImage, 9000, false};
  // Two pictures on the video track, a sound clip on an audio track.
  auto file = [](const std::string& version, const std::string& transitions, const std::string& effects) {
    // Builds a file that fits its version: file folders only for 6, subtitle and overlay sections
    // from 3 on. The version is compared as a string, which gives the right order only while it
    // has one digit.
    return "version=" + version + "\nhindex=5\n" + (version == "6" ? "filefolders=1\nh=60&name=FF\n" : "") +
           "folders=1\nh=61&name=F\nfiles=3&relativepath=1\nh=10&type=2&path=p.png\nh=11&type=2&path=p.png\n"
           "h=12&type=1&path=a.wav\nclips=1\nh=13&hfile=10&out=500&name=part\n"
           "sequenceclips=2\nh=20&hfile=10&in=0&out=1000\nh=21&hfile=11&in=0&out=1000\n" +
           transitions + effects + (version >= "3" ? "subtitleclips=0\noverlayclips=0\n" : "") +
           "sequence=20,21\ntracks=1\nname=A\nsoundclips=1&relativepath=1\n"
           "h=30&position=0&trackno=0&cutlistaudio=path0%3Da.wav%26length0%3D44100\nbookmarks=0\n";
  };
  struct Case {
    const char* name;
    std::string text;
    std::function<void(LProject&, TestLoadServices&)> check;
  } cases[] = {
      {"version 6 folders of both kinds",
       file("6", "transitions=0\n", "effects=0\n"),
       [](LProject& p, TestLoadServices&) {
         EXPECT_TRUE(p.FindFolder(60));
         EXPECT_TRUE(p.FindFolder(61));
         ASSERT_TRUE(p.FindMediaClip(13));
         // Clip 13 is a part of file 10, named "part" in the text; it gets the extension of its
         // source file, p.png.
         EXPECT_EQ(std::string(LUtf8Buf(p.FindMediaClip(13)->name.c_str()).text), "part.png");
       }},
      {"a transition at the end of clip A; one naming a missing clip B goes",
       file("2", "transitions=2\nhclipA=21&hclipB=0&durationA=300&durationB=0&type=2\n"
                 "hclipA=20&hclipB=99&durationA=300&durationB=300&type=2\n", "effects=0\n"),
       [](LProject& p, TestLoadServices&) {
         const LTransition* t = p.FindTrack(p.GetCurrentSequence()->FindTrackOfClip(21))->GetTransitions();
         ASSERT_TRUE(t);
         // Handle 0 for clip B means that there is none, so the transition belongs to clip A
         // alone. Handle 99 names a clip that does not exist, which drops the second transition.
         EXPECT_EQ(t->GetClipA(), 21);
         EXPECT_EQ(t->next, nullptr);
       }},
      {"a transition of type 3 on an audio track is dropped",
       file("2", "transitions=1\nhclipA=30&hclipB=0&durationA=300&type=3\n", "effects=0\n"),
       [](LProject& p, TestLoadServices&) {
         // Sound clips are read after the transitions: clip A does not exist yet.
         for (const LTrack* t = p.GetCurrentSequence()->GetTracks(); t; t = t->next) EXPECT_FALSE(t->GetTransitions());
       }},
      {"only the later effects line of a clip counts",
       file("2", "transitions=0\n", "effects=2\nhclip=20&effectobjects=1&type0=1\nhclip=20&effectobjects=1&type0=2\n"),
       [](LProject& p, TestLoadServices&) {
         const LEffect* e = p.FindTrackClip(20)->GetEffectChain().effects;
         ASSERT_TRUE(e);
         EXPECT_EQ(e->typeId, 2);
         EXPECT_EQ(e->next, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LProject p;
    CopyMaxPathW(p.projectPath, scratch.Path("p.kqj").c_str());
    // "version=" is eight characters long, so index 8 is the digit of the version.
    const int32_t version = c.text[8] - '0';
    ASSERT_EQ(ReadOld(p, c.text, version), 0) << c.text;
    c.check(p, load);
  }
  // A file the replacement list removes leaves out every clip that names it.
  LPathReplacement removed;
  // Only the old path is filled in; with no new path the entry means removal. It is written as it
  // stands in the file, relative to the project.
  CopyMaxPathW(removed.oldPath, u"p.png");
  LProjectLoadContext context;
  const std::string text = file("2", "transitions=0\n", "effects=0\n");
  context.text = text.data();
  context.length = text.size();
  context.version = 2;
  // The context refers to the local entry, which therefore has to live until the read is done.
  context.replacements = &removed;
  LProject p;
  CopyMaxPathW(p.projectPath, scratch.Path("p.kqj").c_str());
  ASSERT_EQ(ReadOldProjectFile(p, sink, context), 0);
  EXPECT_FALSE(p.FindMediaClip(10));
  // Clip 20 goes because its source, file 10, is gone. The sound clip below uses a.wav and stays.
  EXPECT_FALSE(p.FindTrackClip(20));
  EXPECT_TRUE(p.GetCurrentSequence()->FindTrackClip(30));
}

TEST_F(OldProjectReaderTest, DamagedOldFilesGiveAResult) {
  // Combines counts far above the number of lines, numbers too large for their type, "nan", a
  // handle used twice, a transition from a clip to itself and a sequence with empty and unknown
  // entries.
  const std::string whole =
      "version=6\nhindex=99999999999999999999\nfilefolders=4000000000\nh=1&name=A\nfolders=1\nh=2&name=B\n"
      "files=4000000000&relativepath=1\nh=3&path=SolidBlack\nh=4&type=9&path=x\n"
      "clips=4000000000\nh=5&hfile=3&in=0&out=99999999999999999999&name=n\n"
      "sequenceclips=2\nh=6&hfile=3&in=0&out=1000\nh=6&hfile=3&in=0&out=1000\n"
      "transitions=1\nhclipA=6&hclipB=6&durationA=-5&durationB=nan&type=99999\n"
      "effects=1\nhclip=6&effectobjects=4000000000&type0=20&data0=s%3Dnan\n"
      "subtitleclips=1\nh=1\noverlayclips=1\nh=2\nsequence=6,6,,x,99999999999999999999999\n"
      "tracks=4000000000\nsoundprocesschain=4000000000\n";
  // Cuts the text at every third byte, so the end falls inside keys, numbers and escapes as well
  // as between sections. Each read has to come back with success or failure, neither hanging on a
  // huge count nor reading past the end; what was loaded is not compared.
  for (size_t cut = 0; cut <= whole.size(); cut += 3) {
    LProject p;
    const int32_t result = ReadOld(p, whole.substr(0, cut), 6);
    EXPECT_TRUE(result == 0 || result == 2);
  }
}

}  // namespace
