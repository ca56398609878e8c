/*
 * Feeds generated Movie Maker project XML to the importer and checks the tracks, clips, effects
 * and title styles that come out. The fixture puts small media files in a scratch folder,
 * describes them in load.media and registers a recorder for text and blank clips, so nothing is
 * decoded or drawn. Whole imports go through Import, which writes the XML to a file and returns 0
 * for success, 1 for a cancel and 2 for a failure. The mapping tests skip the importer and hand
 * single parsed elements to the mapping functions, reading the outcome from the effect chain,
 * load.params and the title recorder.
 */
#include "project/file/MovieMakerImport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ProjectLoadDoubles.h"
#include "ScratchFolder.h"
#include "base/formats/XmlElement.h"
#include "base/formats/XmlReader.h"
#include "project/Project.h"
#include "project/VolumeLevels.h"
#include "project/file/MovieMakerMapping.h"

namespace {

// What the text subsystem would do to text and blank clips, recorded.
class TestTitleServices : public LMovieMakerClipServices {
 public:
  // Holds copies of the style values, so a test can read them after the importer and its style
  // object are gone.
  struct Style {
    uint32_t colour;
    int32_t size;
    std::u16string font;
    int32_t alignment;
    std::u16string text;
  };
  void SetTextBackgroundUse(LClip& clip, int32_t mode) override { backgroundUse[clip.GetHandle()] = mode; }
  // Records by clip handle; a second style for the same clip replaces the first. A null text is
  // stored as an empty string.
  void ApplyTextStyle(LClip& clip, const LMovieMakerTitleStyle& s) override {
    styles[clip.GetHandle()] = {s.textColour, s.size, s.fontName, s.alignment, s.text.c_str() ? s.text.c_str() : u""};
  }
  void SetTextBackgroundColour(LClip& clip, uint32_t colour) override { backgrounds[clip.GetHandle()] = colour; }
  // The cast is unchecked, so the clip has to be a TestFileClip. The colour goes into the clip
  // itself, where the test reads it back through FindMediaClip.
  void SetBlankColour(LClip& clip, uint32_t colour) override { static_cast<TestFileClip&>(clip).colour = colour; }
  std::map<LHandle, int32_t> backgroundUse;
  std::map<LHandle, Style> styles;
  std::map<LHandle, uint32_t> backgrounds;
};

// Leaving out the aspect attributes is harmless for the sound item used below, but makes an image
// item fail the import.
std::string Media(int id, int type, const std::string& path, bool aspect = true) {
  return "<MediaItem id=\"" + std::to_string(id) + "\" mediaItemType=\"" + std::to_string(type) + "\" filePath=\"" +
         path + "\"" + (aspect ? " arWidth=\"16\" arHeight=\"9\"" : "") + "/>";
}

// The placeholders fix what the selector ids mean in these tests: 1 is the main track, 2 the
// music, 3 the text overlay and 4 the narration. An id outside that table, such as 7, is bound to
// no track.
std::string Project(const std::string& media, const std::string& extents, const std::string& version = "65540") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project name=\"t\" version=\"" + version +
         "\">\n<MediaItems>" + media +
         "</MediaItems>\n<BoundPlaceholders>"
         "<BoundPlaceholder placeholderID=\"Main\" extentID=\"1\"/>"
         "<BoundPlaceholder placeholderID=\"SoundTrack\" extentID=\"2\"/>"
         "<BoundPlaceholder placeholderID=\"Text\" extentID=\"3\"/>"
         "<BoundPlaceholder placeholderID=\"Narration\" extentID=\"4\"/>"
         "</BoundPlaceholders>\n<Extents>" +
         extents + "</Extents>\n</Project>\n";
}

// The order of the references is the order in which the clips are laid on the track. An empty list
// gives a selector without references, which the importer accepts.
std::string Selector(int id, const std::vector<int>& refs) {
  std::string s = "<ExtentSelector extentID=\"" + std::to_string(id) + "\"><ExtentRefs>";
  for (int r : refs) s += "<ExtentRef id=\"" + std::to_string(r) + "\"/>";
  return s + "</ExtentRefs></ExtentSelector>";
}

// The parts are given as red, green and blue with 1 as full strength. The importer packs them with
// red in the lowest byte, so "1", "0", "0" becomes 0x0000FF.
std::string Colour(const char* name, const char* r, const char* g, const char* b) {
  return std::string("<BoundPropertyFloatSet Name=\"") + name + "\"><BoundPropertyFloatElement Value=\"" + r +
         "\"/><BoundPropertyFloatElement Value=\"" + g + "\"/><BoundPropertyFloatElement Value=\"" + b +
         "\"/></BoundPropertyFloatSet>";
}

class MovieMakerImportTest : public ProjectLoadTest {
 protected:
  void SetUp() override {
    ProjectLoadTest::SetUp();
    SetMovieMakerClipServices(&titles);
    // The files must exist on disk, since a missing path ends the import with "File not found";
    // their content is a dummy, and the media facts come from the table below.
    for (const char* name : {"v.mp4", "mute.mp4", "i.jpg", "m.mp3"}) {
      WriteBytes(scratch.Native(name), "media");
      path[name] = scratch.Native(name);
    }
    // Type, length in milliseconds and a flag. The flag is the one difference between v.mp4 and
    // mute.mp4, and an import that uses the second as a video clip fails.
    load.media[scratch.Path("v.mp4")] = {kClipVideo, 60000, true};
    load.media[scratch.Path("mute.mp4")] = {kClipVideo, 60000, false};
    load.media[scratch.Path("i.jpg")] = {kClipImage, 0, false};
    load.media[scratch.Path("m.mp3")] = {kClipAudio, 60000, false};
  }
  void TearDown() override {
    // The registration is global while titles belongs to the fixture, so the pointer is withdrawn
    // before the fixture is destroyed.
    SetMovieMakerClipServices(nullptr);
    ProjectLoadTest::TearDown();
  }
  // Writes the XML over the p.wlmp of any earlier call and runs one import. The local strings and
  // the input stay alive around the importer, which works on them, and the inner block ends the
  // importer before the message is copied out.
  int32_t Import(LProject& p, const std::string& xml, std::u16string* message = nullptr) {
    WriteBytes(scratch.Native("p.wlmp"), xml);
    const std::u16string file = scratch.Path("p.wlmp");
    LMovieMakerImportInput input;
    input.path = file.c_str();
    input.project = &p;
    int32_t result;
    {
      LMovieMakerImporter importer(input);
      result = importer.Import(sink);
    }
    if (message) *message = input.message;
    return result;
  }
  // Gives the first track of that name or null. A track without a name is compared as an empty
  // string.
  static LTrack* TrackNamed(LSequence& s, const std::u16string& name) {
    for (LTrack* t = s.GetTracks(); t; t = t->next)
      if (std::u16string(t->name.c_str() ? t->name.c_str() : u"") == name) return t;
    return nullptr;
  }
  // Lists the clips in track order; a null track gives an empty vector.
  static std::vector<LTrackClip*> Clips(LTrack* t) {
    std::vector<LTrackClip*> out;
    for (LTrackClip* c = t ? t->GetClips() : nullptr; c; c = c->NextClip()) out.push_back(c);
    return out;
  }
  // Lists the chain from the front, so an effect put in at the front later comes out earlier.
  static std::vector<int32_t> EffectTypes(const LClip& c) {
    std::vector<int32_t> types;
    for (const LEffect* e = c.GetEffectChain().effects; e; e = e->next) types.push_back(e->typeId);
    return types;
  }

  ScratchFolder scratch;
  TestTitleServices titles;
  std::map<std::string, std::string> path;
};

TEST_F(MovieMakerImportTest, ImportsMediaClipsTitlesEffectsAndTracks) {
  const std::string media = Media(1, 1, path["v.mp4"]) + Media(2, 2, path["i.jpg"]) + Media(3, 3, path["m.mp3"], false) +
                            "<MediaItem id=\"9\" mediaItemType=\"3\"/>";  // no file: skipped
  // The selectors stand at the end because a selector may only name extents that come before it.
  // SepiaEffectTemplateX resembles a known id but matches none, so it adds no effect. Title 12
  // goes to the overlay track, title 13 to the main track and title 16 to no track.
  const std::string extents =
      "<VideoClip extentID=\"10\" mediaItemID=\"1\" inTime=\"2.0005\" outTime=\"6.0005\" gapBefore=\"0\">"
      "<Effects><ShaderEffect effectTemplateID=\"SepiaEffectTemplate\"/>"
      "<ShaderEffect effectTemplateID=\"PixelateEffectTemplate\"/>"
      "<ShaderEffect effectTemplateID=\"SepiaEffectTemplateX\"/></Effects>"
      "<BoundProperties><BoundPropertyInt Name=\"rotateStepNinety\" Value=\"3\"/>"
      "<BoundPropertyBool Name=\"Mute\" Value=\"true\"/><BoundPropertyFloat Name=\"Volume\" Value=\"0.5\"/>"
      "</BoundProperties></VideoClip>"
      "<ImageClip extentID=\"11\" mediaItemID=\"2\" duration=\"7.9\" gapBefore=\"1.5\"/>"
      "<TitleClip extentID=\"12\" duration=\"3.5\"><Effects><TextEffect TextScriptId=\"1\"><BoundProperties>" +
      Colour("color", "0", "0.5", "1.1") +
      "<BoundPropertyFloat Name=\"size\" Value=\"2\"/>"
      "<BoundPropertyStringSet Name=\"family\"><BoundPropertyStringElement Value=\"Verdana\"/></BoundPropertyStringSet>"
      "<BoundPropertyStringSet Name=\"justify\"><BoundPropertyStringElement Value=\"END\"/></BoundPropertyStringSet>"
      "<BoundPropertyStringSet Name=\"string\"><BoundPropertyStringElement Value=\"Hello\"/>"
      "<BoundPropertyStringElement Value=\"World\"/></BoundPropertyStringSet>"
      "</BoundProperties></TextEffect></Effects></TitleClip>"
      "<TitleClip extentID=\"13\" duration=\"2\"><Effects/><BoundProperties>" +
      Colour("diffuseColor", "1", "0", "0") +
      "</BoundProperties></TitleClip>"
      "<AudioClip extentID=\"14\" mediaItemID=\"3\" inTime=\"0\" outTime=\"20\"/>"
      "<AudioClip extentID=\"15\" mediaItemID=\"3\" inTime=\"0\" outTime=\"5\" gapBefore=\"1\"/>"
      "<TitleClip extentID=\"16\" duration=\"1\"><Effects/></TitleClip>" +  // never placed
      Selector(1, {10, 11, 13}) + Selector(2, {14, 15}) + Selector(3, {12}) + Selector(4, {});
  LProject p;
  ASSERT_EQ(Import(p, Project(media, extents)), 0);
  LSequence& s = *p.GetCurrentSequence();
  LTrack* video = TrackNamed(s, u"Video Track");
  LTrack* sound = TrackNamed(s, u"Audio Track");
  LTrack* music = TrackNamed(s, u"Music Track");
  LTrack* overlay = TrackNamed(s, u"Overlay Track");
  ASSERT_TRUE(video && sound && music && overlay && TrackNamed(s, u"Narration Track"));

  // Main track: each clip "gapBefore" after the end of the one before.
  std::vector<LTrackClip*> main = Clips(video);
  // Clip 10 runs from 2000 to 6000 and so ends at 4000 on the track. Clip 11 follows after a gap
  // of 1500, at 5500, and its 7.9 seconds are cut to 7000. Title 13 therefore starts at 12500 and,
  // with 2 seconds, ends the track at 14500.
  ASSERT_EQ(main.size(), 3u);
  EXPECT_EQ(main[0]->GetPosition(), 0);
  // 2.0005 seconds is 2000.5 ms; the fraction is dropped, not rounded up.
  EXPECT_EQ(main[0]->GetIn(), 2000);
  EXPECT_EQ(main[0]->GetOut(), 6000);
  EXPECT_EQ(main[1]->GetPosition(), 5500);
  EXPECT_EQ(main[1]->GetLength(), 7000);
  EXPECT_EQ(main[1]->GetOut(), 7000);
  EXPECT_EQ(main[2]->GetPosition(), 12500);
  // Effects front first: the rotation, then the effects in reverse file order.
  EXPECT_EQ(EffectTypes(*main[0]), (std::vector<int32_t>{33, 15, 2}));

  // The video's sound sits under it, linked, muted, at half volume.
  std::vector<LTrackClip*> voice = Clips(sound);
  ASSERT_EQ(voice.size(), 1u);
  EXPECT_EQ(voice[0]->GetPosition(), 0);
  EXPECT_EQ(voice[0]->GetIn(), 2000);
  EXPECT_EQ(voice[0]->GetOut(), 6000);
  // The link has to run both ways, so that either clip leads to the other.
  EXPECT_EQ(voice[0]->GetLinkedClip(), main[0]->GetHandle());
  EXPECT_EQ(main[0]->GetLinkedClip(), voice[0]->GetHandle());
  EXPECT_TRUE(voice[0]->GetEffectChain().mute);
  // Half volume in decibels is 20 × log10(0.5), about -6.02. The gain is set although the clip is
  // muted.
  EXPECT_NEAR(voice[0]->GetEffectChain().leftGain, -6.02, 0.01);
  EXPECT_NEAR(voice[0]->GetEffectChain().rightGain, -6.02, 0.01);

  // A title on the main track became a blank clip of its background colour.
  LClip* blank = p.FindMediaClip(main[2]->GetOriginalClipHandle());
  // A track clip knows its media clip by handle only, so the lookup goes through the project.
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->GetType(), kClipBlank);
  EXPECT_EQ(static_cast<TestFileClip*>(blank)->colour, 0x0000FFu);

  // The title on the overlay track keeps its text clip and style.
  std::vector<LTrackClip*> text = Clips(overlay);
  ASSERT_EQ(text.size(), 1u);
  // The duration of 3.5 seconds is cut to whole seconds, as with the image clip.
  EXPECT_EQ(text[0]->GetOut(), 3000);
  LClip* title = p.FindMediaClip(text[0]->GetOriginalClipHandle());
  ASSERT_TRUE(title);
  // The number follows the order of the titles among the extents. Title 13 uses up number 2
  // although it ends as a blank clip, which is why title 16 is "Text Clip 3".
  EXPECT_EQ(std::u16string(title->name.c_str()), u"Text Clip 1");
  EXPECT_EQ(titles.backgroundUse[title->GetHandle()], 0);
  const TestTitleServices::Style& style = titles.styles[title->GetHandle()];
  // Blue is 1.1 × 255 = 280, that is 256 + 24, so 0x18 is left in the top byte. Green is 127.5,
  // cut to 127 or 0x7F, and red is 0 in the lowest byte.
  EXPECT_EQ(style.colour, 0x187F00u);  // 1.1 × 255 keeps its low byte, 24
  EXPECT_EQ(style.size, 60);
  EXPECT_EQ(style.font, u"Verdana");
  EXPECT_EQ(style.alignment, 2);
  // Each string element is followed by a line break, the last one included.
  EXPECT_EQ(style.text, u"Hello\r\nWorld\r\n");
  // The effect sits on the track clip, not on the media clip; a title without a text effect gets
  // none.
  EXPECT_EQ(EffectTypes(*text[0]), std::vector<int32_t>{28});
  // The third title was never placed: its text clip stays in the bins.
  bool third = false;
  for (LClip* c = p.GetCurrentState()->clips; c; c = c->next)
    third |= c->name.c_str() && std::u16string(c->name.c_str()) == u"Text Clip 3";
  EXPECT_TRUE(third);

  // Music is cut at the end of the main track (14500); what starts later goes.
  std::vector<LTrackClip*> tune = Clips(music);
  // Clip 14 would run to 20000 and is cut at 14500. Clip 15 comes a second after clip 14, so even
  // counted from the cut end it starts at 15500, past the end of the main track.
  ASSERT_EQ(tune.size(), 1u);
  EXPECT_EQ(tune[0]->GetPosition(), 0);
  EXPECT_EQ(tune[0]->GetOut(), 14500);
  // One import for each media item with a file; item 9 has no path and is never handed on.
  EXPECT_EQ(load.imported.size(), 3u);
}

TEST_F(MovieMakerImportTest, StructuralErrorsFailWithTheirMessages) {
  const std::string video = Media(1, 1, path["v.mp4"]);
  // In and out times are left out on purpose: the 65538 case below imports this clip successfully,
  // so they are optional.
  const std::string clip = "<VideoClip extentID=\"10\" mediaItemID=\"1\"/>";
  const std::string missing = scratch.Native("gone.mp4");
  // Each case damages one thing in an otherwise usable project. Only a wrong version, an
  // unsupported media type and a missing file bring a message; the other failures return 2 with an
  // empty one. Versions 65538 and 65540 pass, while 65537 and 65541 on either side of them fail.
  struct Case {
    const char* what;
    std::string xml;
    int32_t result;
    std::u16string message;
  } cases[] = {
      {"65538", Project(video, clip + Selector(1, {10}), "65538"), 0, u""},
      {"65537", Project(video, clip, "65537"), 2, u"The Windows Movie Maker project file version is not supported."},
      {"65541", Project(video, clip, "65541"), 2, u"The Windows Movie Maker project file version is not supported."},
      {"no version", "<Project><MediaItems/><BoundPlaceholders/><Extents/></Project>", 2,
       u"The Windows Movie Maker project file version is not supported."},
      {"not xml", "this is no project", 2, u""},
      {"no sections", "<Project version=\"65540\"><MediaItems/><Extents/></Project>", 2, u""},
      {"media type", Project(Media(1, 4, path["v.mp4"]), ""), 2,
       u"The Windows Movie Maker project file contains unsupported media items."},
      {"missing file", Project(Media(1, 1, missing), ""), 2, u"File not found: " + scratch.Path("gone.mp4")},
      {"no aspect", Project(Media(1, 2, path["i.jpg"], false), ""), 2, u""},
      {"selector first", Project(video, Selector(1, {10}) + clip), 2, u""},
      {"placed twice", Project(video, clip + Selector(1, {10, 10})), 2, u""},
      {"two selectors", Project(video, clip + Selector(1, {10}) + Selector(3, {10})), 2, u""},
      {"unbound selector", Project(video, clip + Selector(7, {10})), 2, u""},
      {"silent video", Project(Media(1, 1, path["mute.mp4"]), clip), 2, u""},
      {"unknown extent", Project(video, "<Transition/>"), 2, u""},
      {"title without effects", Project("", "<TitleClip extentID=\"5\" duration=\"1\"/>"), 2, u""},
      {"family without element",
       Project("", "<TitleClip extentID=\"5\"><Effects><TextEffect><BoundProperties>"
                   "<BoundPropertyStringSet Name=\"family\"/></BoundProperties></TextEffect></Effects></TitleClip>"),
       2, u""},
      {"empty selector", Project(video, clip + Selector(1, {})), 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new project for each case keeps clips and tracks of one import out of the next.
    LProject p;
    std::u16string message;
    EXPECT_EQ(Import(p, c.xml, &message), c.result);
    EXPECT_EQ(message, c.message);
  }
  LProject p;
  // Set only after the table has run, because all imports of the test share this sink. A cancel
  // gives 1, apart from both success and failure.
  sink.cancelAt = 1;
  EXPECT_EQ(Import(p, Project(video, clip)), 1);
}

TEST_F(MovieMakerImportTest, SoundAndMusicStopAtTheEndOfTheMainTrack) {
  // An empty main track: clips starting at 0 keep nothing, later ones go.
  const std::string media = Media(3, 3, path["m.mp3"], false);
  const std::string extents = "<AudioClip extentID=\"14\" mediaItemID=\"3\" outTime=\"20\"/>"
                              "<AudioClip extentID=\"15\" mediaItemID=\"3\" outTime=\"5\" gapBefore=\"1\"/>" +
                              Selector(2, {14}) + Selector(4, {15});
  LProject p;
  ASSERT_EQ(Import(p, Project(media, extents)), 0);
  LSequence& s = *p.GetCurrentSequence();
  std::vector<LTrackClip*> tune = Clips(TrackNamed(s, u"Music Track"));
  // Clip 14 starts exactly at the end of the main track, 0, and stays with no length. Clip 15
  // starts at 1000, beyond that end, and is dropped from the narration track.
  ASSERT_EQ(tune.size(), 1u);
  EXPECT_EQ(tune[0]->GetOut(), tune[0]->GetIn());
  EXPECT_TRUE(Clips(TrackNamed(s, u"Narration Track")).empty());
}

// The mapping of single elements, parsed from small XML texts.
class MovieMakerMappingTest : public MovieMakerImportTest {
 protected:
  // Returns the root element of the text. The tree belongs to the document member, so the next
  // Parse destroys it and makes earlier element pointers invalid.
  LXmlElement* Parse(const std::string& xml) {
    document = std::make_unique<LXmlElement>();
    std::u16string text = U16(xml);
    char16_t error[LXmlReader::kErrorUnits];
    LXmlReader reader(text.c_str(), error, nullptr);
    reader.Parse(document.get());
    return document->firstChild;
  }
  std::unique_ptr<LXmlElement> document;
};

TEST_F(MovieMakerMappingTest, BrightnessFadesAndColours) {
  struct Brightness {
    const char* value;
    const char* expected;
  } values[] = {{"Value=\"1.5\"", "43 value=0.5"}, {"Value=\"0\"", "43 value=-1"}, {"Value=\"-3\"", "43 value=-1"},
                {"Value=\"2\"", "43 value=1"},   {"Value=\"7\"", "43 value=1"},  {"", "43 value=0"}};
  // The file counts from 0 to 2 with 1 as neutral, the effect from -1 to 1. The value is moved
  // down by 1 and held in that range: 1.5 gives 0.5, while 7 ends at 1 and -3 at -1. A missing
  // value gives the neutral 0. The property is named "x" here, so its name plays no part.
  for (const Brightness& b : values) {
    // The log keeps growing over all clips of the test, so it is emptied before each case that
    // compares it.
    load.params.clear();
    TestClip clip(kClipTrackClip);
    LXmlElement* effects = Parse(std::string("<Effects><E effectTemplateID=\"BrightnessEffectTemplate\">"
                                             "<BoundProperties><BoundPropertyFloat Name=\"x\" ") +
                                 b.value + "/></BoundProperties></E></Effects>");
    ASSERT_EQ(ApplyMovieMakerEffects(sink, *effects, clip), 0);
    EXPECT_EQ(load.params, std::vector<std::string>{b.expected}) << b.value;
  }
  // Without its float property the brightness adds nothing.
  TestClip bare(kClipTrackClip);
  ASSERT_EQ(ApplyMovieMakerEffects(sink, *Parse("<Effects><E effectTemplateID=\"BrightnessEffectTemplate\"/></Effects>"), bare), 0);
  EXPECT_TRUE(EffectTypes(bare).empty());

  // F = 3 s over the clip's length.
  struct Fade {
    int64_t out;
    const char* first;
  } fades[] = {{6000, "28 value@0.5=100"}, {2000, "28 value@-0.5=100"}};
  // The fade begins at 1 - F on a scale where 1 is the end of the clip. For 6000 ms F is 0.5 and
  // the first key lies at 0.5. For 2000 ms F is 1.5 and the key lies at -0.5, before the clip; it
  // is not moved to 0.
  for (const Fade& f : fades) {
    load.params.clear();
    TestClip clip(kClipTrackClip);
    clip.out = f.out;
    ApplyMovieMakerEffects(sink, *Parse("<Effects><E effectTemplateID=\"FadeOutToBlackEffectTemplate\"/></Effects>"), clip);
    EXPECT_EQ(load.params, (std::vector<std::string>{f.first, "28 value@1=0"}));
  }

  // A set with too few usable elements gives white, not a colour made from the parts that were
  // found.
  EXPECT_EQ(ReadMovieMakerColor(*Parse("<S><BoundPropertyFloatElement Value=\"0\"/><BoundPropertyFloatElement/></S>")),
            0xFFFFFFu);
  // The set is wrapped in another element, and firstChild steps down to the set itself.
  EXPECT_EQ(ReadMovieMakerColor(*Parse("<S>" + Colour("c", "1", "0", "0").substr(0) + "</S>")->firstChild), 0x0000FFu);
}

TEST_F(MovieMakerMappingTest, PropertiesAndTitleDefaults) {
  struct Rotation {
    const char* xml;
    std::vector<std::string> params;
  } rotations[] = {
      {"<P><BoundPropertyInt Name=\"rotateStepNinety\" Value=\"3\"/></P>", {"33 z=270"}},
      {"<P><BoundPropertyInt Name=\"rotateStepNinety\" Value=\"0\"/></P>", {"33 z=0"}},
      {"<P><BoundPropertyInt Name=\"other\" Value=\"1\"/><BoundPropertyInt Name=\"rotateStepNinety\" Value=\"1\"/></P>",
       {}},
  };
  // The steps are quarter turns, so 3 gives 270 degrees, and 0 still adds the effect with an angle
  // of 0. In the last case another integer property stands first, and the rotation behind it is
  // not picked up.
  for (const Rotation& r : rotations) {
    load.params.clear();
    TestClip clip(kClipTrackClip);
    ASSERT_EQ(ApplyMovieMakerVideoProperties(sink, *Parse(r.xml), clip), 0);
    EXPECT_EQ(load.params, r.params) << r.xml;
  }
  TestClip sound(kClipTrackClip);
  // The value is compared with case: "true" mutes in the import test above, "True" does not.
  ApplyMovieMakerAudioProperties(sink, *Parse("<P><BoundPropertyBool Name=\"Mute\" Value=\"True\"/></P>"), sound);
  EXPECT_FALSE(sound.GetEffectChain().mute);

  // A title without a text effect: white 10-point Arial, centred, no text.
  TestClip text(kClipText);
  TestClip track(kClipTrackClip);
  LXmlElement* title = Parse("<TitleClip><Effects/></TitleClip>");
  // An arbitrary start value that shows whether the call writes the background. Without a
  // background colour in the title it stays 7.
  uint32_t background = 7;
  ASSERT_EQ(ApplyMovieMakerTitleStyle(*title, *title->firstChild, text, track, &background), 0);
  const TestTitleServices::Style& s = titles.styles[text.GetHandle()];
  EXPECT_EQ(s.colour, 0xFFFFFFu);
  EXPECT_EQ(s.size, 10);
  EXPECT_EQ(s.font, u"Arial");
  EXPECT_EQ(s.alignment, 1);
  EXPECT_EQ(s.text, u"");
  EXPECT_EQ(background, 7u);
  EXPECT_TRUE(EffectTypes(track).empty());
  // "RIGHT" keeps the alignment; "TextScriptId" 7 scrolls.
  title = Parse("<TitleClip><Effects><TextEffect TextScriptId=\"7\"><BoundProperties><BoundPropertyStringSet Name=\"justify\">"
                "<BoundPropertyStringElement Value=\"RIGHT\"/></BoundPropertyStringSet></BoundProperties></TextEffect>"
                "</Effects></TitleClip>");
  // The background pointer may be null when the caller has no use for the colour.
  ASSERT_EQ(ApplyMovieMakerTitleStyle(*title, *title->firstChild, text, track, nullptr), 0);
  EXPECT_EQ(titles.styles[text.GetHandle()].alignment, 1);
  EXPECT_EQ(load.scrolling[text.GetHandle()], 2);
}

}  // namespace
