// The subtitle editor scripted without a window: its working copy, list,
// format setters, channels, files, timers and automatic subtitles.
#include "subtitleui/SubtitlesDialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "SubtitleEditorHostDouble.h"
#include "base/system/SettingsAccess.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"
#include "subtitleui/SpeechToTextSubtitleDialog.h"
#include "subtitleui/SubtitleEditorDesktop.h"
#include "subtitleui/SubtitleFileDetailsDialog.h"

namespace {

// Puts a cue straight into a sequence, which is how the tests here prepare the project before an
// LSubtitlesDialog is opened on it. The dialog then edits its own working copy, and the tests read
// results from its rows, from the host double that records boxes and supplies answers, from the
// stored settings, or from the project after HandSubtitlesBack. Timers depend on the host's clock
// and run when RunDueTimers is called. The returned pointer lets a caller adjust the cue further,
// such as its style.
LSubtitleClip* AddCue(LSequence& sequence, int64_t start, int64_t length, const char16_t* text) {
  auto* clip = new LSubtitleClip;
  clip->offset = start;
  clip->length = clip->out = length;
  clip->SetText(text);
  sequence.AddMainSubtitleClip(clip);
  return clip;
}

// Walks the track's linked list of clips, so a track without clips gives 0.
int32_t CountCues(const LSubtitleTrack& track) {
  int32_t n = 0;
  for (const LClip* c = track.clips; c; c = c->next) ++n;
  return n;
}

// Cuts each UTF-16 unit down to a char, which keeps ASCII text intact and nothing beyond it; that
// is enough for the names and paths compared or printed here.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A file that can't be opened gives an empty string, so callers use an empty result to mean that
// nothing was written. Binary mode keeps the line ends as they are on disk.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SubtitleEditor : public ::testing::Test {
 protected:
  // The sequence lasts 60 seconds, the limit against which new cues are cut in the typing test.
  SubtitleEditor() { project.GetCurrentSequence()->length = 60000; }
  LSequence& Sequence() { return *project.GetCurrentSequence(); }
  // Declared first, so the key store is in place before the project and the host are built and
  // goes away after them.
  ScopedKeyStore store;
  ScratchFolder scratch;
  LProject project;
  SubtitleHostDouble host;
};

// The height stays 1080 and the width follows as 1080 * x / y: 4:3 gives 1440 and 1:1 gives 1080.
// A zero on either side gives 1920, the same as 16:9, so no division by zero can arise from an
// unset aspect.
TEST_F(SubtitleEditor, PreviewSizeFollowsTheAspectAndAnUnnamedMainChannelIsNamed) {
  const struct {
    int32_t x, y, width;
  } cases[] = {{0, 0, 1920}, {4, 3, 1440}, {16, 9, 1920}, {0, 3, 1920}, {5, 0, 1920}, {1, 1, 1080}};
  for (const auto& c : cases) {
    LSubtitlesDialog editor(project, &host, c.x, c.y);
    EXPECT_EQ(editor.PreviewWidth(), c.width) << c.x << ":" << c.y;
    EXPECT_EQ(editor.PreviewHeight(), 1080);
    ASSERT_FALSE(editor.ChannelItems().empty());
    EXPECT_EQ(editor.ChannelItems()[0].name, u"Main Channel");
  }
  // The name "Main Channel" is given in the dialog's working copy; the project's own track stays
  // unnamed until the work is handed back.
  EXPECT_TRUE(Sequence().GetMainSubtitleTrack().name.IsEmpty()) << "the open project is never touched";
}

TEST_F(SubtitleEditor, CancelAtOnceAsksNothingAndChangesNothing) {
  AddCue(Sequence(), 0, 1000, u"kept");
  LSubtitlesDialog editor(project, &host, 16, 9);
  EXPECT_TRUE(editor.OnCancel());
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_TRUE(editor.Discarded());
}

TEST_F(SubtitleEditor, CancelAfterAChangeAsksAndItsCancelKeepsTheEditorOpen) {
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.TypeText(u"x");
  // The host answers the next box with this button index. Here 2 keeps the editor open, and 1
  // further down discards the changes and lets it close.
  host.answers = {2};
  EXPECT_FALSE(editor.OnCancel());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, u"You have unsaved changes. Save your changes now?");
  host.answers = {1};
  EXPECT_TRUE(editor.OnCancel());
  EXPECT_TRUE(editor.Discarded());
}

TEST_F(SubtitleEditor, ApplyDropsEmptyCuesAndTheChannelsLeftEmptyAndTheOpenerRecordsOneStep) {
  AddCue(Sequence(), 0, 1000, u"one");
  AddCue(Sequence(), 2000, 1000, u"");
  host.channelName = u"French";
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.AddChannel();
  // AddChannel has made the new channel current, so this cue lands there and not in the main
  // channel.
  editor.TypeText(u"");  // a cue of the extra channel whose text stays empty
  ASSERT_EQ(editor.ChannelItems().size(), 2u);
  editor.SelectChannel(0);
  editor.SelectRows({0});
  editor.TypeText(u"one, typed");
  ASSERT_TRUE(editor.OnOK());
  // Counted after OnOK and before the hand-over, so the one added state is that of
  // HandSubtitlesBack alone.
  const int64_t before = project.CountStates();
  HandSubtitlesBack(project, editor);
  EXPECT_EQ(project.CountStates(), before + 1);
  EXPECT_EQ(std::u16string(project.GetUndoLabel()), u"Edit Subtitles");
  EXPECT_EQ(CountCues(Sequence().GetMainSubtitleTrack()), 1);
  // The extra channel held nothing but an empty cue. Once that is dropped the channel is empty too
  // and goes with it, which leaves no list of extra channels.
  EXPECT_EQ(Sequence().GetSubtitleChannels(), nullptr);
  EXPECT_STREQ(Narrow(Sequence().GetMainSubtitleTrack().name.c_str()).c_str(), "Main Channel");
  ASSERT_TRUE(project.Undo(1920, 1080, false));
  EXPECT_EQ(CountCues(project.GetCurrentSequence()->GetMainSubtitleTrack()), 2) << "one step takes it all back";
}

// A new cue starts at the cursor and takes the stored duration, cut at the sequence end: 58000 +
// 5000 would be 63000, so the cue ends at 60000 and lasts 2000. With the cursor at the very end a
// cue of length 0 is still made. Each case opens a fresh editor on the same untouched project, so
// it starts without rows.
TEST_F(SubtitleEditor, TypingMakesACueOverTheNewRangeAndEditsTheSelectedOne) {
  const struct {
    int64_t cursor, duration, start, length;
  } cases[] = {{0, 3000, 0, 3000}, {58000, 5000, 58000, 2000}, {60000, 3000, 60000, 0}};
  for (const auto& c : cases) {
    // Stored before the editor is built, so the editor has the duration whenever it chooses to
    // read it.
    WriteSettingInt(u"Settings", u"SubtitleDuration", static_cast<int32_t>(c.duration));
    LSubtitlesDialog editor(project, &host, 16, 9);
    editor.SetCursor(c.cursor);
    editor.TypeText(u"Hello");
    ASSERT_EQ(editor.Rows().size(), 1u);
    EXPECT_EQ(editor.Rows()[0].start, c.start);
    EXPECT_EQ(editor.Rows()[0].end - editor.Rows()[0].start, c.length);
    EXPECT_TRUE(editor.Rows()[0].selected);
    // Taken once the cue exists, because typing on into the selected cue is expected to add no
    // further undo state.
    const int64_t states = editor.WorkingProject().CountStates();
    editor.TypeText(u"Hello\r\n\r\nworld");
    ASSERT_EQ(editor.Rows().size(), 1u) << "the selected cue is edited";
    // Each CR LF pair turns into one space, so the blank line between the words leaves two spaces.
    EXPECT_EQ(editor.Rows()[0].text, u"Hello  world");
    EXPECT_EQ(editor.WorkingProject().CountStates(), states);
  }
}

TEST_F(SubtitleEditor, StoredBackslashNShowsAsABreakInTheTextBoxOnly) {
  // The text holds a backslash followed by the letter n, two characters and not a line feed. The
  // text box turns them into CR LF, while the row shows them as stored.
  AddCue(Sequence(), 0, 1000, u"two\\nlines");
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.SelectRows({0});
  EXPECT_EQ(editor.EditText(), u"two\r\nlines");
  EXPECT_EQ(editor.Rows()[0].text, u"two\\nlines");
}

TEST_F(SubtitleEditor, DeletingRowsSelectsTheRowTheUserExpects) {
  const struct {
    std::vector<int32_t> deleted;
    // The index counts rows after the deletion. Deleting 0, 3 and 4 of six leaves the former rows
    // 1, 2 and 5, so index 2 is the former row 5; deleting 2 and 4 leaves 0, 1, 3 and 5, so index
    // 2 is the former row 3. Deleting the last row, 5, falls back to row 4.
    int32_t selected;
  } cases[] = {{{0, 3, 4}, 2}, {{2, 4}, 2}, {{0}, 0}, {{5}, 4}};
  for (const auto& c : cases) {
    // A project of its own per case, so that each one begins with exactly six cues.
    LProject p;
    p.GetCurrentSequence()->length = 60000;
    for (int i = 0; i < 6; ++i) AddCue(*p.GetCurrentSequence(), i * 1000, 500, u"cue");
    LSubtitlesDialog editor(p, &host, 16, 9);
    editor.SelectRows(c.deleted);
    editor.DeleteSelectedSubtitles();
    ASSERT_EQ(editor.Rows().size(), 6 - c.deleted.size());
    // Stays at -1 when no row is selected, which matches none of the expected values.
    int32_t selected = -1;
    for (size_t i = 0; i < editor.Rows().size(); ++i) {
      if (editor.Rows()[i].selected) selected = static_cast<int32_t>(i);
    }
    EXPECT_EQ(selected, c.selected);
  }
}

TEST_F(SubtitleEditor, DeletingTheLastCueClearsTheTextAndSetsTheMarks) {
  AddCue(Sequence(), 500, 1000, u"only");
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.SelectRows({0});
  editor.DeleteSelectedSubtitles();
  EXPECT_TRUE(editor.Rows().empty());
  EXPECT_EQ(editor.EditText(), u"");
  // With no cue left the marks no longer follow the deleted one, which ran from 500 to 1500, but
  // go to 0 and 3000.
  EXPECT_EQ(editor.MarkIn(), 0);
  EXPECT_EQ(editor.MarkOut(), 3000);
  editor.Undo();
  EXPECT_EQ(editor.Rows().size(), 1u);
}

TEST_F(SubtitleEditor, MovingSwapsStartsAndUndoRestoresThem) {
  AddCue(Sequence(), 1000, 500, u"first");
  AddCue(Sequence(), 5000, 700, u"second");
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.SelectRows({1});
  editor.MoveSubtitleUp();
  ASSERT_EQ(editor.Rows().size(), 2u);
  EXPECT_EQ(editor.Rows()[0].text, u"second");
  // The moved cue takes the start of the one above it and keeps its own length: 1000 + 700 gives
  // an end of 1700. The selection moves along with it.
  EXPECT_EQ(editor.Rows()[0].start, 1000);
  EXPECT_EQ(editor.Rows()[0].end, 1700);
  EXPECT_TRUE(editor.Rows()[0].selected);
  editor.Undo();
  EXPECT_EQ(editor.Rows()[0].text, u"first");
}

TEST_F(SubtitleEditor, OpacityPercentagesAreStoredOnTheByteScale) {
  const struct {
    int32_t percent, stored;
  } cases[] = {{50, 127}, {100, 255}, {1, 2}, {0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(OpacityFromPercent(c.percent), c.stored);
  }
  const struct {
    int32_t stored, shown;
  } shown[] = {{0, 1}, {1, 1}, {255, 100}, {127, 50}};
  for (const auto& c : shown) EXPECT_EQ(OpacityPercent(c.stored), c.shown) << c.stored;

  AddCue(Sequence(), 0, 1000, u"a");
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.SelectRows({0});
  editor.FormatPanel().SetSpin(kFmtBackOpacitySpin, 50);
  EXPECT_EQ(editor.GetSelectedSubtitle()->style.TextBackOpacity, 127);
  // The setting keeps the byte value as well, not the percentage that was entered.
  EXPECT_EQ(ReadSettingInt(u"SubtitleSettings", u"TextBackOpacity", 0), 127);
}

// Selecting a row loads its style into the format controls. If that loading ran the same setters
// as a user's change, it would push undo states and write one cue's style over another, so both
// are checked before the real changes begin.
TEST_F(SubtitleEditor, SelectingPushesNoUndoStateAndEachSizeMovePushesOne) {
  AddCue(Sequence(), 0, 1000, u"a");
  // A size that differs from the first cue's, so a style carried over while the selection moves
  // would be noticed.
  AddCue(Sequence(), 2000, 1000, u"b")->style.TextHeightPercent = 30;
  LSubtitlesDialog editor(project, &host, 16, 9);
  LProject& working = editor.WorkingProject();
  const int64_t start = working.CountStates();
  editor.SelectRows({0});
  editor.SelectRows({1});
  editor.SelectRows({0});
  EXPECT_EQ(working.CountStates(), start) << "loading styles records nothing";
  EXPECT_EQ(editor.WorkingSequence()->FindSubtitleClip(editor.CurrentChannelHandle(), editor.Rows()[1].handle)
                ->style.TextHeightPercent,
            30)
      << "loading a cue's style touches no other cue";
  editor.FormatPanel().SetSpin(kFmtSizeSpin, 20);
  // Two moves of the same field in a row are not merged; each one can be undone by itself.
  EXPECT_EQ(working.CountStates(), start + 1);
  editor.FormatPanel().SetSpin(kFmtSizeSpin, 21);
  EXPECT_EQ(working.CountStates(), start + 2);
  EXPECT_EQ(editor.GetSelectedSubtitle()->style.TextHeightPercent, 21);
  EXPECT_EQ(ReadSettingInt(u"SubtitleSettings", u"TextHeightPercent", 0), 21);
}

TEST_F(SubtitleEditor, AllSubtitlesScopeReachesEveryCueOfTheChannel) {
  for (int i = 0; i < 4; ++i) AddCue(Sequence(), i * 1000, 500, u"c");
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.SelectRows({0});
  // Scope 0 applies a format change to the whole channel, although a single row is selected; scope
  // 1, used in the next test, limits it to the selected rows.
  editor.FormatPanel().SetScope(0);
  editor.FormatPanel().SetCheck(kFmtItalic, true);
  for (const auto& row : editor.Rows()) {
    EXPECT_TRUE(editor.WorkingSequence()->FindSubtitleClip(editor.CurrentChannelHandle(), row.handle)->style.TextItalic);
  }
  EXPECT_TRUE(ReadSettingBool(u"SubtitleSettings", u"TextItalic", false));
}

// With scope 1 and no row selected there is no cue to change. The size setter then leaves its
// setting alone, while the face setter stores its choice all the same.
TEST_F(SubtitleEditor, SelectedScopeWithoutRowsStillWritesTheFaceButNoSize) {
  AddCue(Sequence(), 0, 1000, u"a");
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.FormatPanel().SetScope(1);
  editor.FormatPanel().SetSpin(kFmtSizeSpin, 44);
  char16_t text[260] = {};
  // A missing value and an empty one both count as not written.
  EXPECT_FALSE(ReadSettingString(u"SubtitleSettings", u"TextHeightPercent", nullptr, text) && text[0]);
  editor.FormatPanel().ChooseFace(u"Verdana");
  ASSERT_TRUE(ReadSettingString(u"SubtitleSettings", u"TextFace", nullptr, text));
  EXPECT_EQ(std::u16string(text), u"Verdana");
}

TEST_F(SubtitleEditor, AlignmentAlreadyChosenStillRecordsAnUndoState) {
  AddCue(Sequence(), 0, 1000, u"a");
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.SelectRows({0});
  const int64_t before = editor.WorkingProject().CountStates();
  editor.FormatPanel().PressAlignment(kFmtAlignTop);
  // The first press records a state even though the cue's alignment may already be the one asked
  // for. The second press finds the button down and goes no further.
  EXPECT_EQ(editor.WorkingProject().CountStates(), before + 1);
  EXPECT_EQ(editor.GetSelectedSubtitle()->style.TextVerticalAlign, 0);
  editor.FormatPanel().PressAlignment(kFmtAlignTop);
  EXPECT_EQ(editor.WorkingProject().CountStates(), before + 1) << "the pressed button sends nothing";
}

TEST_F(SubtitleEditor, AddingAndRemovingAChannelEachUndoInOneStep) {
  AddCue(Sequence(), 0, 1000, u"main");
  host.channelName = u"French";
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.AddChannel();
  ASSERT_EQ(editor.ChannelItems().size(), 2u);
  EXPECT_EQ(editor.ChannelItems()[1].name, u"French");
  // Adding a channel also makes it current, so the list shows its cues, of which there are none
  // yet.
  EXPECT_TRUE(editor.Rows().empty());
  ASSERT_EQ(host.boxes.size(), 1u) << "the notice about MKV comes once";
  editor.Undo();
  EXPECT_EQ(editor.ChannelItems().size(), 1u);
  editor.Redo();
  ASSERT_EQ(editor.ChannelItems().size(), 2u);
  // Chosen explicitly, because DeleteChannel works on the current channel and the test shouldn't
  // depend on which one Redo leaves current.
  editor.SelectChannel(1);
  editor.DeleteChannel();
  EXPECT_EQ(editor.ChannelItems().size(), 1u);
  EXPECT_EQ(editor.Rows().size(), 1u) << "the main channel's cues show again";
  editor.Undo();
  EXPECT_EQ(editor.ChannelItems().size(), 2u);
  editor.AddChannel();
  // Still the single notice from the first addition: neither the deletion nor the second new
  // channel has put up another box.
  EXPECT_EQ(host.boxes.size(), 1u);
}

TEST_F(SubtitleEditor, TheMainChannelCannotBeDeleted) {
  LSubtitlesDialog editor(project, &host, 16, 9);
  const int64_t before = editor.WorkingProject().CountStates();
  editor.DeleteChannel();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, u"Can not delete the main subtitle channel!");
  // The refusal comes before anything is recorded, so Undo has no empty step to take back.
  EXPECT_EQ(editor.WorkingProject().CountStates(), before);
}

// The proposal is the first free name in the order "Untitled", "Untitled 1", "Untitled 2". Names
// are compared without regard to case, so "UNTITLED" takes the plain name, while a lone "Untitled
// 1" leaves it free.
TEST_F(SubtitleEditor, ChannelNamesAreProposedPastTheTakenOnes) {
  const struct {
    std::vector<std::u16string> names;
    std::u16string proposal;
  } cases[] = {{{u"Untitled", u"Untitled 1"}, u"Untitled 2"}, {{u"UNTITLED"}, u"Untitled 1"}, {{u"Untitled 1"}, u"Untitled"}};
  for (const auto& c : cases) {
    // A new project for each case, since the channels added in one case would otherwise count as
    // taken in the next.
    LProject p;
    LSubtitlesDialog editor(p, &host, 16, 9);
    for (const auto& name : c.names) {
      host.channelName = name;
      editor.AddChannel();
    }
    EXPECT_EQ(editor.ProposeChannelName(), c.proposal);
  }
}

// Cues are matched by their start. The second channel already has one at 1000, whatever its
// length, so only 3000 is missing; the cue added there copies the main cue's 800 ms and leaves the
// text empty for the translation.
TEST_F(SubtitleEditor, SyncAddsEmptyCuesOnlyForTheMissingStarts) {
  AddCue(Sequence(), 1000, 500, u"a");
  AddCue(Sequence(), 3000, 800, u"b");
  host.channelName = u"Other";
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.SyncWithMainChannel();
  EXPECT_EQ(editor.Rows().size(), 2u) << "the main channel has every start";
  editor.AddChannel();
  editor.SetCursor(1000);
  editor.TypeText(u"already there");
  editor.SyncWithMainChannel();
  ASSERT_EQ(editor.Rows().size(), 2u);
  EXPECT_EQ(editor.Rows()[1].start, 3000);
  EXPECT_EQ(editor.Rows()[1].end, 3800);
  EXPECT_EQ(editor.Rows()[1].text, u"");
}

// The five changes are 30 ms apart, so the 50 ms wait starts over before it can run out, although
// 150 ms pass in all. After the last change 30 ms are gone; 19 more make 49 and do nothing, and
// one more makes 50 and refreshes once.
TEST_F(SubtitleEditor, PreviewRefreshIsDebouncedTo50Ms) {
  LSubtitlesDialog editor(project, &host, 16, 9);
  const int64_t refreshes = editor.PreviewRefreshCount();
  std::u16string text;
  for (int i = 0; i < 5; ++i) {
    text += u'a';
    editor.TypeText(text);
    host.now += 30;
    editor.RunDueTimers();
  }
  EXPECT_EQ(editor.PreviewRefreshCount(), refreshes) << "each change restarts the wait";
  host.now += 19;
  editor.RunDueTimers();
  EXPECT_EQ(editor.PreviewRefreshCount(), refreshes);
  host.now += 1;
  editor.RunDueTimers();
  EXPECT_EQ(editor.PreviewRefreshCount(), refreshes + 1);
  host.now += 1000;
  editor.RunDueTimers();
  // The timer fires once per wait: another second without a change brings no second refresh.
  EXPECT_EQ(editor.PreviewRefreshCount(), refreshes + 1);
}

TEST_F(SubtitleEditor, TheAutosaveAppearsTwoSecondsAfterAChange) {
  const std::string autosave = scratch.Native("autosave.kqj");
  const std::u16string path = scratch.Path("autosave.kqj");
  // Set before the editor is opened, so the path is already there when the editor takes its
  // working copy.
  std::copy(path.begin(), path.end(), project.autosavePath);
  LSubtitlesDialog editor(project, &host, 16, 9);
  editor.TypeText(u"Recovered words");
  host.now += 1999;
  editor.RunDueTimers();
  // At 1999 ms the file doesn't exist yet, which ReadFile reports as empty text.
  EXPECT_TRUE(ReadFile(autosave).empty());
  host.now += 1;
  editor.RunDueTimers();
  const std::string text = ReadFile(autosave);
  // The words were typed in the editor and not handed back, so finding them shows that the
  // autosave holds the unfinished edits.
  EXPECT_NE(text.find("Recovered"), std::string::npos) << text.substr(0, 200);
}

TEST_F(SubtitleEditor, LoadingChoosesTheReaderByTheExtensionInAnyCase) {
  const std::string srt = "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,500\r\nWorld\r\n";
  const std::string ass =
      "[Script Info]\r\nScriptType: v4.00+\r\n\r\n[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
      "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\nStyle: "
      "Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,1\r\n\r\n"
      "[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\nDialogue: "
      "0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi there\r\n";
  const struct {
    const char* name;
    const std::string* bytes;
    size_t rows;
    // Null stands for a load that has to fail with an error box.
    const char16_t* message;
  } cases[] = {
      {"cues.SRT", &srt, 2, u"2 subtitles successfully loaded."},
      {"cues.ass", &ass, 1, u"1 subtitles successfully loaded."},
      {"cues", &srt, 0, nullptr},
  };
  for (const auto& c : cases) {
    WriteBytes(scratch.Native(c.name), *c.bytes);
    LSubtitlesDialog editor(project, &host, 16, 9);
    // The host is shared by the cases, so the boxes of the previous one are removed before
    // counting.
    host.boxes.clear();
    host.openPath = scratch.Path(c.name);
    editor.LoadSubtitleFile();
    EXPECT_EQ(editor.Rows().size(), c.rows) << c.name;
    ASSERT_EQ(host.boxes.size(), 1u) << c.name;
    if (c.message) {
      EXPECT_EQ(host.boxes[0].text, c.message);
    } else {
      EXPECT_EQ(host.boxes[0].caption, u"Error") << "no extension: the WebVTT reader refuses SubRip text";
    }
  }
}

TEST_F(SubtitleEditor, LoadingIntoCuesAsksAndOneUndoBringsTheOldOnesBack) {
  AddCue(Sequence(), 0, 1000, u"old");
  WriteBytes(scratch.Native("new.srt"), "1\r\n00:00:05,000 --> 00:00:06,000\r\nnew\r\n");
  // Answer 1 keeps the old cue beside the loaded one, which makes two rows; the other two answers
  // leave one row. In each case a single Undo ends at the old cue alone, whether it takes a load
  // back or has nothing to take back.
  const struct {
    int32_t answer;
    size_t rows;
  } cases[] = {{0, 1}, {1, 2}, {2, 1}};
  for (const auto& c : cases) {
    LSubtitlesDialog editor(project, &host, 16, 9);
    host.openPath = scratch.Path("new.srt");
    host.answers = {c.answer};
    editor.LoadSubtitleFile();
    EXPECT_EQ(editor.Rows().size(), c.rows) << c.answer;
    editor.Undo();
    ASSERT_EQ(editor.Rows().size(), 1u);
    EXPECT_EQ(editor.Rows()[0].text, u"old");
  }
}

// The details are asked for first because opening the file for writing would already empty it.
// With Cancel the earlier content must therefore still be there.
TEST_F(SubtitleEditor, SavingAsksForDetailsBeforeTouchingTheFile) {
  AddCue(Sequence(), 0, 1000, u"a");
  const std::string file = scratch.Native("out.ssa");
  WriteBytes(file, "precious");
  LSubtitlesDialog editor(project, &host, 16, 9);
  host.savePath = scratch.Path("out.ssa");
  host.detailsOk = false;
  editor.SaveSubtitleFile(u".ssa");
  EXPECT_EQ(ReadFile(file), "precious") << "Cancel leaves the file as it was";
  host.detailsOk = true;
  // Blank details reach the file as the placeholders checked below rather than as empty fields.
  host.title = u"";
  host.author = u"";
  editor.SaveSubtitleFile(u".ssa");
  const std::string text = ReadFile(file);
  EXPECT_NE(text.find("Title: <untitled>"), std::string::npos) << text;
  EXPECT_NE(text.find("Original Script: <unknown>"), std::string::npos) << text;
  // The details box is offered the sequence's name as the title.
  EXPECT_EQ(host.proposedTitle, std::u16string(Sequence().name.c_str()));
}

TEST_F(SubtitleEditor, SavingReplacesTheExtensionAndAFailedWriteKeepsTheOldFile) {
  AddCue(Sequence(), 0, 1000, u"a");
  LSubtitlesDialog editor(project, &host, 16, 9);
  host.savePath = scratch.Path("chosen.ssa");
  // The extension passed in wins over the one in the chosen path: chosen.ssa becomes chosen.srt,
  // and no file is made under the chosen name.
  editor.SaveSubtitleFile(u".srt");
  EXPECT_NE(ReadFile(scratch.Native("chosen.srt")).find("00:00:00,000 --> 00:00:01,000"), std::string::npos);
  EXPECT_TRUE(ReadFile(scratch.Native("chosen.ssa")).empty());
  host.boxes.clear();
  // The folder doesn't exist, so the file can't be opened for writing; the error is the second box
  // of this save.
  host.savePath = scratch.Path("missing/folder/x.srt");
  editor.SaveSubtitleFile(u".srt");
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].caption, u"Error");
  // Cutting the six letters of "chosen" leaves the folder with its separator. The proposal is the
  // folder of the save that worked, followed by "Subtitles".
  EXPECT_EQ(host.proposedSave, scratch.Path("chosen") .substr(0, scratch.Path("chosen").size() - 6) + u"Subtitles")
      << "the next save proposes the folder used";
}

// The extension starts at the last dot after the last slash, so the dot in "/a.d/name" doesn't
// count, and a backslash is an ordinary character. The usage name drops the dot and keeps the
// case, but turns into "other" when the extension is empty, contains something besides letters and
// digits, or is too long: eight characters pass and ten don't.
TEST_F(SubtitleEditor, ExtensionsAndUsageNames) {
  const struct {
    const char16_t* path;
    const char16_t* extension;
    const char16_t* usage;
  } cases[] = {
      {u"/a/b.srt", u".srt", u"srt"},     {u"/a.d/name", u"", u"other"},       {u"/a/b\\c.SRT", u".SRT", u"SRT"},
      {u"/a/x.b\\c", u".b\\c", u"other"}, {u"/a/x.toolongext", u".toolongext", u"other"},
      {u"/a/x.s%s", u".s%s", u"other"},   {u"/a/x.12345678", u".12345678", u"12345678"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SubtitlePathExtension(c.path), c.extension) << Narrow(c.path);
    EXPECT_EQ(UsageExtension(SubtitlePathExtension(c.path)), c.usage) << Narrow(c.path);
  }
}

// The title is checked before the author, and a null result means that both are accepted. Trimming
// happens in place even when the check refuses: in the second case the title is already "Film"
// although the author is missing.
TEST_F(SubtitleEditor, FileDetailsAreTrimmedAndBlankOnesRefused) {
  const struct {
    std::u16string title, author;
    const char16_t* refusal;
    std::u16string keptTitle;
  } cases[] = {
      {u"   ", u"me", u"You must enter a title.", u""},
      {u"  Film  ", u"", u"You must enter an author.", u"Film"},
      {u"  Film  ", u" me ", nullptr, u"Film"},
  };
  for (const auto& c : cases) {
    std::u16string title = c.title, author = c.author;
    const char16_t* refusal = CheckSubtitleFileDetails(&title, &author);
    // Null becomes an empty string on both sides, so the texts are compared and not the pointers.
    EXPECT_EQ(refusal ? std::u16string(refusal) : u"", c.refusal ? std::u16string(c.refusal) : u"");
    EXPECT_EQ(title, c.keptTitle);
  }
}

TEST_F(SubtitleEditor, AutomaticSubtitlesDropNearDuplicates) {
  const struct {
    int64_t startGap, endGap;
    // A row is dropped when both its start and its end lie close to those of a row with the same
    // text: gaps of 400 and 600 count as near, while a gap of 1000 at either end keeps both rows.
    size_t rows;
  } cases[] = {{400, 600, 1}, {400, 1000, 2}, {1000, 0, 2}};
  for (const auto& c : cases) {
    LSubtitlesDialog editor(project, &host, 16, 9);
    host.transcript.text = u"same wordssame words";
    // Each segment gives an offset and a length in the transcript, then its start and end time.
    // Both stretches of ten characters read "same words", so only the times tell them apart.
    host.transcript.segments = {{0, 10, 1000, 3000}, {10, 10, 1000 + c.startGap, 3000 + c.endGap}};
    host.speechResult = 0;
    const int64_t before = editor.WorkingProject().CountStates();
    editor.AutoGenerateSubtitles();
    ASSERT_EQ(editor.Rows().size(), c.rows) << c.startGap << " " << c.endGap;
    EXPECT_EQ(editor.Rows().back().text, u"same words");
    if (c.rows == 1) EXPECT_EQ(editor.Rows()[0].start, 1000 + c.startGap) << "the later row stays";
    // Adding the rows and dropping the duplicate together make one undo step.
    EXPECT_EQ(editor.WorkingProject().CountStates(), before + 1);
  }
}

TEST_F(SubtitleEditor, AutomaticSubtitlesReportFailureAndSilence) {
  const struct {
    int32_t result;
    bool segments;
    const char16_t* message;
  } cases[] = {{2, true, u"Failed to generate subtitles using voice recognition"},
               {0, false, u"Could not recognize any voice in the input sequence"},
               {1, true, nullptr}};
  for (const auto& c : cases) {
    LSubtitlesDialog editor(project, &host, 16, 9);
    host.boxes.clear();
    host.speechResult = c.result;
    host.transcript.text = u"words";
    host.transcript.segments.clear();
    if (c.segments) host.transcript.segments = {{0, 5, 0, 1000}};
    const int64_t before = editor.WorkingProject().CountStates();
    editor.AutoGenerateSubtitles();
    EXPECT_TRUE(editor.Rows().empty());
    EXPECT_EQ(editor.WorkingProject().CountStates(), before);
    if (c.message) {
      ASSERT_EQ(host.boxes.size(), 1u);
      EXPECT_EQ(host.boxes[0].text, c.message);
    } else {
      EXPECT_TRUE(host.boxes.empty());
    }
  }
}

TEST_F(SubtitleEditor, TextColumnJoinsLinesAndStartsSortNaturally) {
  // CR LF, LF, CR and LF CR each count as one break and give one space. A break at the very end
  // gives none.
  EXPECT_EQ(JoinSubtitleLines(u"a\r\nb\nc\rd\n\re"), u"a b c d e");
  EXPECT_EQ(JoinSubtitleLines(u"a\r\n"), u"a");
  EXPECT_TRUE(NaturalTextLess(u"0:00:09.000", u"0:00:10.000"));
  // Runs of digits compare as numbers, so 9 comes before 10. A comparison by character would put
  // "10:00:00.000" first, because '1' is less than '9'.
  EXPECT_TRUE(NaturalTextLess(u"9:59:59.999", u"10:00:00.000"));
  EXPECT_FALSE(NaturalTextLess(u"0:00:10.000", u"0:00:09.000"));
}

}  // namespace

namespace {

class SpeechSettings : public ::testing::Test {
 protected:
  ScopedKeyStore store;
  LProject project;
};

// The sample begins one millisecond after the cursor, except at 0, and ends 2999 later or at the
// sequence end. Cursor 1000 gives 1001 to 4000; cursor 1500 would give 1501 to 4500, which a
// sequence of 2000 cuts to 2000.
TEST_F(SpeechSettings, TheSampleStartsJustAfterTheCursor) {
  const struct {
    int64_t length, cursor, in, out;
  } cases[] = {{60000, 0, 0, 2999}, {60000, 1000, 1001, 4000}, {2000, 1500, 1501, 2000}};
  for (const auto& c : cases) {
    project.GetCurrentSequence()->length = c.length;
    LSpeechToTextSubtitleDialog dialog(project, false);
    dialog.SetSampleRange(c.cursor);
    EXPECT_EQ(dialog.markIn, c.in) << c.cursor;
    EXPECT_EQ(dialog.markOut, c.out) << c.cursor;
  }
}

// Bold is kept as a font weight. A stored 0 that isn't touched is saved as 0 again, while pressing
// or releasing the button writes 700 or 400.
TEST_F(SpeechSettings, StoredChoicesComeBackThroughApply) {
  project.GetCurrentSequence()->length = 60000;
  WriteSettingInt(u"SubtitleTextClipSettings", u"TextBackgroundOpacity", 40);
  const struct {
    int32_t storedBold;
    int32_t pressBold;  // -1 untouched
    int32_t savedBold;
  } cases[] = {{0, -1, 0}, {400, 1, 700}, {700, 0, 400}};
  for (const auto& c : cases) {
    WriteSettingInt(u"SubtitleTextClipSettings", u"TextBold", c.storedBold);
    LSpeechToTextSubtitleDialog dialog(project, true);
    dialog.ReadSettings();
    // The sample cue has to exist before the setters run, since its style is where the choices are
    // held and checked.
    dialog.CreateSample(0);
    // What the opacity field's text does as the dialog starts.
    ASSERT_TRUE(dialog.SetBackgroundOpacity(u"40", 40));
    // 40 percent of 255 is 102 in the cue's style; the setting saved below is 40 again, so the
    // percentage survives the trip through the byte scale.
    EXPECT_EQ(dialog.FindSampleSubtitle()->style.TextBackOpacity, 102);
    if (c.pressBold >= 0) dialog.SetBold(c.pressBold == 1);
    ASSERT_TRUE(dialog.SaveSettings());
    EXPECT_EQ(ReadSettingInt(u"SubtitleTextClipSettings", u"TextBackgroundOpacity", 0), 40);
    EXPECT_EQ(ReadSettingInt(u"SubtitleTextClipSettings", u"TextBold", -1), c.savedBold);
  }
}

TEST_F(SpeechSettings, SizeReachesTheEditorsSettingOnlyWhenItChanges) {
  LSpeechToTextSubtitleDialog dialog(project, false);
  dialog.ReadSettings();
  dialog.CreateSample(0);
  EXPECT_FALSE(dialog.SetTextSize(u"12a", 12));
  EXPECT_TRUE(dialog.SetTextSize(u"24", 24));
  EXPECT_EQ(ReadSettingInt(u"SubtitleSettings", u"TextHeightPercent", 0), 24);
  // A different value is planted behind the dialog's back, so that a repeated write of 24 would be
  // seen.
  WriteSettingInt(u"SubtitleSettings", u"TextHeightPercent", 9);
  EXPECT_TRUE(dialog.SetTextSize(u"24", 24));
  EXPECT_EQ(ReadSettingInt(u"SubtitleSettings", u"TextHeightPercent", 0), 9) << "the same size writes nothing";
}

TEST_F(SpeechSettings, LanguagesAreCountedInTheirOrder) {
  EXPECT_EQ(std::u16string(RecognitionLanguageName(0)), u"English");
  EXPECT_EQ(std::u16string(RecognitionLanguageName(98)), u"Sundanese");
  // The last index is 98; one past it gives null, which lets a caller fill a list by counting up
  // until the names end.
  EXPECT_EQ(RecognitionLanguageName(99), nullptr);
  LSpeechToTextSubtitleDialog dialog(project, false);
  dialog.ChooseLanguage(98);
  // The choice is stored at once, without a call to SaveSettings.
  EXPECT_EQ(ReadSettingInt(u"TranscriptDialog", u"SpchRecLang", 0), 98);
}

// The text must be digits with at most a leading minus, and its value must lie in the range. A
// space or a plus in front is refused, though many number parsers skip them. A lone "-" passes, so
// that a negative number can be typed, but "-1" is below the range of 0 to 100.
TEST_F(SpeechSettings, SpinTextsFollowTheNumberFieldRule) {
  const struct {
    const char16_t* text;
    bool valid;
  } cases[] = {{u"12a", false}, {u" 7", false}, {u"+5", false}, {u"", false}, {u"-", true},
               {u"0", true},    {u"100", true}, {u"101", false}, {u"-1", false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidSpinText(c.text, 0, 100), c.valid) << Narrow(c.text);
}

}  // namespace
