/*
 * Runs clip placement against an in-memory engine that answers from maps and flags and appends
 * warnings, undo steps, placements and follow-ups to one text log. A test fills in clips,
 * selection and flags, calls AddClipsToSequence, and then compares the log and the placed list, so
 * the order of calls is checked along with their content. Position defaults, nested sequence
 * lookup and the picture-in-picture presets are tested directly. The last two tests go through the
 * main window instead, where the engine has to be registered with SetClipPlacementHost before a
 * placement can succeed.
 */
#include "mainwindow/ClipPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ScopedKeyStore.h"
#include "base/system/SettingsAccess.h"
#include "Utf.h"
#include "base/text/Strings.h"
#include "effects/EffectPresets.h"
#include "effects/EffectTypes.h"

namespace {

// The project and the engine as placement sees them, recording every call.
class RecordingEngine final : public LClipPlacementHost {
 public:
  int64_t CurrentSequence() override { return current; }
  LSequenceFacts Sequence(int64_t) override { return facts; }
  // An unknown handle gives false and leaves the output untouched.
  bool Clip(int64_t handle, LClipFacts* out) override {
    auto it = clips.find(handle);
    if (it == clips.end()) return false;
    *out = it->second;
    return true;
  }
  std::vector<int64_t> ChildSequences(int64_t s) override {
    ++childLookups;
    // Indexing the map adds an empty list for a sequence no test set up, so such a sequence simply
    // has no children.
    return children[s];
  }
  std::vector<int64_t> BinSelection() override { return selection; }
  bool AltDown() override { return alt; }
  bool ShouldAddAsOverlay(const std::vector<int64_t>&) override { return overlay; }
  void Warn(const char16_t* text) override { log.push_back("warn " + U8(text)); }
  void PushUndo(const char16_t* label) override { log.push_back("undo " + U8(label)); }
  void DropUndo() override { log.push_back("drop undo"); }
  // Only the presence of the key counts: a mode listed in refused is turned down whatever its bool
  // says.
  bool CanPlaceClips(const LPlacementList&, int64_t, int32_t mode) override { return refused.count(mode) == 0; }
  bool PlaceClips(const LPlacementList& list, int64_t position, int32_t mode, int32_t option, int32_t,
                  std::vector<int64_t>* created) override {
    // The list and the log line are stored before the failure flag is looked at, so a failed
    // placement still shows up in the log.
    placed = list;
    log.push_back("place at " + std::to_string(position) + " mode " + std::to_string(mode) + " option " +
                  std::to_string(option));
    if (fail) return false;
    // New handles count up from 1000, clear of the small clip handles and the 500 of the current
    // sequence.
    for (size_t i = 0; i < list.placements.size(); ++i) created->push_back(1000 + static_cast<int64_t>(i));
    return true;
  }
  void AfterPlacement(const std::vector<int64_t>&, int64_t, int64_t extent, bool) override {
    log.push_back("after extent " + std::to_string(extent));
  }

  // The sequence that receives the clips. Tests put 500 among the clips or their children to
  // provoke a sequence being placed inside itself.
  int64_t current = 500;
  LSequenceFacts facts;
  std::map<int64_t, LClipFacts> clips;
  std::map<int64_t, std::vector<int64_t>> children;
  std::vector<int64_t> selection;
  std::map<int32_t, bool> refused;
  bool alt = false, overlay = false, fail = false;
  int childLookups = 0;
  LPlacementList placed;
  std::vector<std::string> log;
};

// Builds the facts for one clip. The partner is the handle of the clip it is linked with, and 0 is
// used here for clips without one.
LClipFacts Kind(int32_t type, int64_t length, int64_t partner = 0) {
  LClipFacts f;
  f.type = type;
  f.length = length;
  f.partner = partner;
  return f;
}

TEST(ClipPlacement, DefaultPositionsOfTheKinds) {
  LSequenceFacts s;
  s.cursor = 600000;  // 10 minutes
  s.duration = 120000;  // a 2-minute sequence
  s.inPoint = 1000;
  s.outPoint = 121000;
  struct Case {
    int32_t kind;
    int64_t position;
  };
  // Both cursor kinds expect 420000, which is 180000 before the cursor at 600000. The end kinds
  // expect 120000 rather than the out point at 121000, so using the out point by mistake would
  // fail.
  for (const Case& c : {Case{kAddAtCursor, 420000}, Case{kAddOverlayAtCursor, 420000}, Case{kAddAtStart, 0},
                        Case{kAddAtEnd, 120000}, Case{kAddOverlayAtEnd, 120000}, Case{kAddOnTrack, 0}}) {
    EXPECT_EQ(DefaultAddPosition(c.kind, s), c.position) << c.kind;
  }
  // Going 180000 back from 0 would be negative; the position is held at 0.
  s.cursor = 0;
  EXPECT_EQ(DefaultAddPosition(kAddAtCursor, s), 0);
}

TEST(ClipPlacement, VideoAndItsAudioStartTogetherLinkedAndTheAudioComesOnce) {
  RecordingEngine engine;
  engine.clips[1] = Kind(kClipVideo, 5000, 2);
  engine.clips[2] = Kind(kClipAudio, 5000, 1);
  engine.clips[3] = Kind(kClipImage, 3000);
  // The audio is selected ahead of its video. The video must still be placed first, and the audio
  // must not appear a second time when its own turn comes.
  engine.selection = {3, 2, 1};
  // A null clip list makes the call take its clips from the bin selection.
  ASSERT_TRUE(AddClipsToSequence(&engine, kAddAtEnd, -1, -1, nullptr, true, 0, false));
  const auto& p = engine.placed.placements;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].clip, 3);
  EXPECT_EQ(p[1].clip, 1);
  EXPECT_EQ(p[2].clip, 2);
  EXPECT_EQ(p[1].startOffset, 3000);  // the later of the two lane ends
  EXPECT_EQ(p[2].startOffset, 3000);
  EXPECT_TRUE(p[2].audioLane);
  EXPECT_EQ(p[1].linkedWith, 2);
  EXPECT_EQ(p[2].linkedWith, 1);
  // The image takes 3000 and the linked pair 5000 side by side, so the extent is 8000 and not
  // 13000.
  EXPECT_EQ(engine.placed.totalExtent, 8000);
  // The undo step has to come before the placement and the follow-up after it. The sequence facts
  // keep their defaults, which puts the end of the sequence at 0.
  EXPECT_EQ(engine.log, (std::vector<std::string>{"undo Drop Clips to Track", "place at 0 mode 0 option 4",
                                                  "after extent 8000"}));
}

// Comparing the whole log with one warning proves that neither an undo step nor a placement
// happened. In the second case clip 7 is fine by itself, yet the bad clip 8 stops the entire
// batch.
TEST(ClipPlacement, ChecksStopBeforeAnythingChanges) {
  struct Case {
    std::vector<int64_t> clips;
    std::string warning;
  };
  const Case cases[] = {
      {{7, 500}, "warn You can not add a sequence to itself."},
      {{7, 8}, "warn Can not add this clip to sequence, please make sure this clip is valid."},  // holds 500
      {{9}, "warn Can not add this clip to sequence, please make sure this clip is valid."},     // unusable
  };
  for (const Case& c : cases) {
    RecordingEngine engine;
    engine.clips[7] = Kind(kClipImage, 1000);
    engine.clips[8] = Kind(kClipSequence, 1000);
    engine.clips[9] = Kind(kClipVideo, 1000);
    engine.clips[9].usable = false;
    // Sequence 8 holds 11 and 11 holds 500, so the check has to look two levels down to find the
    // current sequence.
    engine.children[8] = {11};
    engine.children[11] = {500};
    EXPECT_FALSE(AddClipsToSequence(&engine, kAddAtStart, -1, -1, &c.clips, true, 0, false));
    EXPECT_EQ(engine.log, std::vector<std::string>{c.warning});
  }
}

TEST(ClipPlacement, ALoopOfNestedSequencesEnds) {
  RecordingEngine engine;
  engine.children[8] = {11};
  engine.children[11] = {12};
  engine.children[12] = {8, 11};  // a damaged project
  EXPECT_FALSE(SequenceContains(&engine, 8, 500));
  // Sequences 8, 11 and 12 are looked up once each. Coming back to 8 and 11 through 12 adds no
  // lookup, which is what ends the loop.
  EXPECT_EQ(engine.childLookups, 3);
  engine.children[12] = {8, 500};
  EXPECT_TRUE(SequenceContains(&engine, 8, 500));
}

// Alt turns insert into overwrite, and an overlay goes to a new track. On track 1 the engine's
// refusals decide: with insert refused the result is overwrite, and with both refused it is a new
// track.
TEST(ClipPlacement, ModesFollowAltOverlaysAndTheEnginesChecks) {
  struct Case {
    bool alt;
    bool overlay;
    int32_t track;
    std::vector<int32_t> refused;
    int32_t mode;
  };
  const Case cases[] = {
      {false, false, -1, {}, kPlaceInsert},     {true, false, -1, {}, kPlaceOverwrite},
      {false, true, -1, {}, kPlaceNewTrack},    {false, false, 1, {kPlaceInsert}, kPlaceOverwrite},
      {false, false, 1, {kPlaceInsert, kPlaceOverwrite}, kPlaceNewTrack},
  };
  for (const Case& c : cases) {
    RecordingEngine engine;
    engine.alt = c.alt;
    engine.overlay = c.overlay;
    for (int32_t m : c.refused) engine.refused[m] = true;
    engine.clips[3] = Kind(kClipImage, 3000);
    const std::vector<int64_t> clips{3};
    // The sixth argument is false here, so no undo line is logged and the placement is the first
    // entry.
    ASSERT_TRUE(AddClipsToSequence(&engine, kAddAtStart, c.track, 0, &clips, false, 0, false));
    EXPECT_EQ(engine.log[0], "place at 0 mode " + std::to_string(c.mode) + " option 4");
  }
}

// The undo step is pushed before the engine is asked to place anything, so a failure has to drop
// it again. No follow-up line may appear after the failure.
TEST(ClipPlacement, AnEngineFailureLeavesNoEmptyUndoStep) {
  RecordingEngine engine;
  engine.fail = true;
  engine.clips[3] = Kind(kClipImage, 3000);
  const std::vector<int64_t> clips{3};
  EXPECT_FALSE(AddClipsToSequence(&engine, kAddAtStart, -1, -1, &clips, true, 0, false));
  EXPECT_EQ(engine.log, (std::vector<std::string>{"undo Drop Clips to Track", "place at 0 mode 0 option 4",
                                                  "drop undo"}));
}

TEST(ClipPlacement, PictureInPicturePresetsAreWrittenOnce) {
  ScopedKeyStore store;
  EXPECT_TRUE(EnsurePictureInPicturePresets());
  // The second call finds the presets left in the store by the first and reports that it wrote
  // nothing.
  EXPECT_FALSE(EnsurePictureInPicturePresets());
  for (const char16_t* name : {u"Picture in Picture: Centered", u"Picture in Picture: Bottom-Left",
                               u"Picture in Picture: Bottom-Right", u"Picture in Picture: Top-Left",
                               u"Picture in Picture: Top-Right"}) {
    EXPECT_TRUE(EffectPresetExists(kEffectTypeScale, name)) << U8(name);
  }
  LStringW text;
  ASSERT_TRUE(LoadEffectPreset(kEffectTypeScale, u"Picture in Picture: Bottom-Left", &text));
  const std::string params = U8(text.c_str());
  // These look for fragments anywhere in the saved text, so they do not depend on the order of the
  // parameters.
  EXPECT_NE(params.find("0.3"), std::string::npos) << params;
  EXPECT_NE(params.find("-95"), std::string::npos) << params;
}

}  // namespace

#include "MainWindowDoubles.h"

namespace {

TEST(ClipPlacement, TheWindowPlacesThroughTheRegisteredHostOnly) {
  MainWindowWorld world;
  const std::vector<int64_t> clips{3};
  // Without a host the window has nothing to place through and returns false.
  SetClipPlacementHost(nullptr);
  EXPECT_FALSE(world.window->AddClipsToSequence(kAddAtStart, -1, -1, &clips, true, 0, false));
  RecordingEngine engine;
  engine.clips[3] = Kind(kClipImage, 3000);
  SetClipPlacementHost(&engine);
  EXPECT_TRUE(world.window->AddClipsToSequence(kAddAtStart, -1, -1, &clips, true, 0, false));
  // The registered pointer refers to a local engine, so it is cleared before that engine goes out
  // of scope.
  SetClipPlacementHost(nullptr);
  // The three entries are the undo step, the placement and the follow-up.
  EXPECT_EQ(engine.log.size(), 3u);
}

TEST(ClipPlacement, PictureInPictureAddsAScaleEffectWithTheCornerPreset) {
  MainWindowWorld world;
  world.window->ApplyPictureInPicture();
  // The test writes no preset itself; applying picture in picture has to create them.
  EXPECT_TRUE(EffectPresetExists(kEffectTypeScale, u"Picture in Picture: Top-Right"));
  const auto& calls = world.commands.calls;
  // Searching the calls leaves room for others in between, and the order of these two is not
  // checked.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "AddVideoEffect(34)"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ApplyEffectPreset(34)|Picture in Picture: Bottom-Left"), calls.end());
  char16_t last[8] = {};
  ReadSettingString(u"Settings", u"LastVideoEffectType", u"", last);
  // The remembered value is 35, one above the 34 that appears in the commands.
  EXPECT_EQ(U8(last), "35");
}

}  // namespace
