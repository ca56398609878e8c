/*
 * Says which toolbar tools are guarded and why one of them cannot be used at the moment.
 * FindGuardedTool looks an id up in kTools; the command dispatcher then runs the row's handler or
 * route if the tool is enabled, and calls the row's reason function if not. Those functions read
 * the window's selection summary and return a fixed text plus the place to show it, or null for no
 * hint. They do not decide whether a tool is enabled, so their tests have to agree with whatever
 * enables the toolbar item.
 */
#include "mainwindow/CommandGuards.h"

#include <cstdio>

#include "mainwindow/MainWindow.h"

namespace {

using S = LSelectionSummary;

// True when at least one of the given kinds is selected, not all of them: with video and audio
// asked for, a lone audio clip is enough.
bool Has(const LMainWindow& w, uint8_t kinds) { return (w.selection.selected & kinds) != 0; }

// The kinds are a template argument so that each tool gets its own test while sharing this body.
// On a null return place is left as it was, so a caller must look at the text first.
template <uint8_t Kinds>
const char* NeedsBinHint(const LMainWindow& w, LHintPlace* place, const char* text) {
  if (Has(w, Kinds)) return nullptr;
  *place = kHintBin;
  return text;
}

// A table row holds a plain function pointer taking just the window and the place, which leaves no
// room for kinds and text. The macro therefore makes one small function per tool with both built
// in.
#define SELECTION_GUARD(name, kinds, text)                          \
  const char* name(const LMainWindow& w, LHintPlace* place) {       \
    return NeedsBinHint<kinds>(w, place, text);                     \
  }

// These know one reason only, a selection of the wrong kind. If the tool is disabled although the
// selection fits, they return null and the user sees no hint. The kinds tested and the kinds named
// in the text must be changed together.
SELECTION_GUARD(AutoCutWhy, S::kVideo | S::kAudio,
                "Select a video or audio clip from the bin or sequence to use the Auto Cut tool.")
SELECTION_GUARD(AutoTrimWhy, S::kVideo | S::kAudio,
                "Select a video or audio clip from the bin or sequence to use the Auto Trim tool.")
SELECTION_GUARD(VideoEffectsWhy, S::kVideo,
                "Select a video clip from the bin or sequence to use the Video Effects tool.")
SELECTION_GUARD(ImageEffectsWhy, S::kImage,
                "Select an image clip from the bin or sequence to use the Image Effects tool.")
SELECTION_GUARD(AudioEffectsWhy, S::kAudio,
                "Select an audio clip from the bin or sequence to use the Audio Effects tool.")
SELECTION_GUARD(TrimWhy, S::kVideo | S::kAudio,
                "Select a video or audio clip from the bin or sequence to use the Trim tool.")
SELECTION_GUARD(TrimStartWhy, S::kVideo | S::kAudio,
                "Select a video or audio clip from the bin or sequence to use the Trim Start tool.")
SELECTION_GUARD(TrimEndWhy, S::kVideo | S::kAudio,
                "Select a video or audio clip from the bin or sequence to use the Trim End tool.")
SELECTION_GUARD(FlipWhy, S::kVideo | S::kImage,
                "Select an image or video clip from the bin or sequence to use the Flip tool.")
SELECTION_GUARD(FadeWhy, S::kAudio, "Select an audio clip from the bin or sequence to use the Fade tool.")
SELECTION_GUARD(CropWhy, S::kVideo | S::kImage,
                "Select an image or video clip from the bin or sequence to use the Crop tool.")
SELECTION_GUARD(ColorAdjustWhy, S::kVideo | S::kImage,
                "Select an image or video clip from the bin or sequence to use the Color Adjust tool.")
SELECTION_GUARD(RotateWhy, S::kVideo | S::kImage,
                "Select an image or video clip from the bin or sequence to use the Rotate tool.")
SELECTION_GUARD(ZoomWhy, S::kVideo | S::kImage,
                "Select an image or video clip from the bin or sequence to use the Zoom tool.")
SELECTION_GUARD(ShakeWhy, S::kVideo | S::kImage,
                "Select an image or video clip from the bin or sequence to use the Shake tool.")
SELECTION_GUARD(GreenScreenWhy, S::kVideo | S::kImage,
                "Select an image or video clip from the bin or sequence to use the Green Screen tool.")
SELECTION_GUARD(WatermarkWhy, S::kVideo | S::kImage,
                "Select an image or video clip from the bin or sequence to use the Delete Watermark tool.")
SELECTION_GUARD(SpeedWhy, S::kVideo | S::kAudio,
                "Select a video or audio clip from the bin or sequence to use the Speed Change tool.")
SELECTION_GUARD(ScrubbingWhy, S::kAudio,
                "Select an audio clip from the bin or sequence to use the Scrubbing tool.")
SELECTION_GUARD(AIAudioWhy, S::kVideo | S::kAudio,
                "Select a video or audio clip from the bin to use the AI Audio tool.")

#undef SELECTION_GUARD

const char* FindWhy(const LMainWindow&, LHintPlace* place) {
  *place = kHintBin;
  // Looks at nothing in the window: for a disabled Find tool this is the one reason offered.
  return "The active bin is empty. Select a different bin to use the Find tool.";
}

// Depends on joinState alone; values other than 1 and 2 give no hint, although place has been set
// by then.
const char* JoinWhy(const LMainWindow& w, LHintPlace* place) {
  *place = kHintBin;
  if (w.selection.joinState == 1) return "Only video clips can be joined.";
  if (w.selection.joinState == 2) return "Must select more than one video clip.";
  return nullptr;
}

// Finds the reason by elimination, as it is asked only while the tool is disabled. With a fitting
// clip selected and no playback, the cursor position is what remains, so the last text needs no
// test of its own. A new condition for enabling Split needs its own line before it, or the user is
// told to move the cursor for the wrong reason.
const char* SplitWhy(const LMainWindow& w, LHintPlace* place) {
  *place = kHintBin;
  if (!Has(w, S::kVideo | S::kAudio)) {
    return "Select a video or audio clip from the bin or sequence to use the Split tool.";
  }
  if (w.selection.clipPreviewPlaying) return "Cannot split clip while playing in Clip Preview.";
  return "Position the cursor between In point and Out point to use the Split tool.";
}

// The counterpart of SplitWhy for id 2227: it judges the sequence rather than the selected clip,
// and its hint appears there. The order matters, because an empty sequence would otherwise be
// answered with advice about the cursor.
const char* SplitAllWhy(const LMainWindow& w, LHintPlace* place) {
  *place = kHintSequence;
  if (!w.selection.sequenceHasClips) {
    return "From the file bins, drag and drop your clip here. Then select a position to use the Split tool.";
  }
  // Tested before playback, so with both true the user hears of the lock first.
  if (w.selection.lockedTrackSelected) return "Cannot split clip(s) because the tracks are locked.";
  if (w.selection.sequencePlaying) return "Cannot split clip(s) while the sequence is playing.";
  return "Position the cursor between a clip to use the Split tool.";
}

const char* DeleteBinWhy(const LMainWindow& w, LHintPlace* place) {
  // With a custom bin selected there is nothing to explain, and place stays unset.
  if (w.selection.customBin) return nullptr;
  *place = kHintBin;
  return "Select a custom bin to use the Delete Bin tool.";
}

const char* SpeechToTextWhy(const LMainWindow& w, LHintPlace* place) {
  *place = kHintSequence;
  // Playback is blamed only when a video or audio clip is selected; otherwise stopping it would
  // not help, and the text below asks for a clip instead.
  if (Has(w, S::kVideo | S::kAudio) && w.selection.sequencePlaying) return "Stop playback to use the Speech To Text tool";
  return "Select a clip with audio from the sequence to use the Speech To Text tool.";
}

// Goes from lock to playback to selection and reports the first that applies. The last text is
// reached with a clip selected, so it explains how the clips must be arranged.
const char* SyncAudioWhy(const LMainWindow& w, LHintPlace* place) {
  *place = kHintSequence;
  if (w.selection.lockedTrackSelected) return "Cannot sync audio of selected clip(s) because the track is locked.";
  if (w.selection.sequencePlaying) return "Cannot sync audio while the sequence is playing.";
  if (!w.selection.sequenceClipSelected) return "Select one or more audio clips to align with the same soundtrack.";
  return "Place the video clips on different tracks, then select one or more clips to use the Sync Audio tool.";
}

// Like SplitAllWhy, but what remains at the end is the selection: there are clips, no locked track
// is selected and nothing plays, so a video clip has still to be picked.
const char* AutoSplitWhy(const LMainWindow& w, LHintPlace* place) {
  *place = kHintSequence;
  if (!w.selection.sequenceHasClips) return "Place a video clip on the timeline to use Auto Split.";
  if (w.selection.lockedTrackSelected) return "Cannot Auto Split selected clip because the track is locked.";
  if (w.selection.sequencePlaying) return "Cannot Auto Split during playback.";
  return "Select a video clip to Auto Split.";
}

// Explains an empty sequence only. RunGuarded asks about an empty project first, so this text is
// for a project that has media but nothing placed yet.
const char* TransitionWhy(const LMainWindow& w, LHintPlace* place) {
  if (w.selection.sequenceHasClips) return nullptr;
  *place = kHintSequence;
  return "From the file bins, drag and drop your image or video clip here. Then select a clip to use the Transition "
         "tool.";
}

const char* SubtitlesWhy(const LMainWindow& w, LHintPlace* place) {
  *place = kHintSequence;
  if (!w.selection.sequenceHasClips) {
    return "From the file bins, drag and drop your clip here. Then select a clip to use the Subtitles tool.";
  }
  // Reached only with clips in the sequence; when it is not playing either, no hint is given.
  if (w.selection.sequencePlaying) return "Please pause the sequence to open Subtitles dialog";
  return nullptr;
}

const char* ExportWhy(const LMainWindow& w, LHintPlace* place) {
  if (w.selection.sequenceHasClips) return nullptr;
  *place = kHintSequence;
  return "From the file bins, drag and drop your clip here to use the Export Video tool.";
}

const char* TextEffectsWhy(const LMainWindow& w, LHintPlace* place) {
  if (w.selection.sequenceHasClips) return nullptr;
  *place = kHintSequence;
  return "From the file bins, drag and drop your clip here. Then select a position to use the Text Effects tool.";
}

// Both texts ask for a selection, but the second is for a video or audio clip that is already
// selected, where missing sound is the reason left.
const char* TranscriptWhy(const LMainWindow& w, LHintPlace* place) {
  *place = kHintSequence;
  if (!Has(w, S::kVideo | S::kAudio)) {
    return "Select a video or audio clip from the sequence to use the Transcript Editor tool.";
  }
  return "Select a clip with audio to use the transcript editor.";
}

// The row has no tool name, so an empty project is not asked about and this text appears there
// too.
const char* UndoWhy(const LMainWindow& w, LHintPlace* place) {
  if (w.selection.canUndo) return nullptr;
  *place = kHintSequence;
  return "There is nothing to undo.";
}

const char* RedoWhy(const LMainWindow& w, LHintPlace* place) {
  if (w.selection.canRedo) return nullptr;
  *place = kHintSequence;
  return "There is nothing to redo.";
}

// Delete, Cut and Copy share their rules; the verb differs.
const char* EditWhy(const LMainWindow& w, LHintPlace* place, const char* const texts[5]) {
  // The focus decides which side is explained, and the other side's state is not looked at. With
  // focus in the sequence, clips present and a locked track selected, the answer is texts[1], even
  // if the bin is empty as well.
  if (w.selection.sequenceHasFocus) {
    *place = kHintSequence;
    if (!w.selection.sequenceHasClips) return texts[0];
    // Comes before the selection test: a locked track gives the lock text whether or not a clip is
    // selected.
    if (w.selection.lockedTrackSelected) return texts[1];
    if (!w.selection.sequenceClipSelected) return texts[2];
    return nullptr;
  }
  *place = kHintBin;
  // An empty bin is told apart from one with nothing selected, since asking for a selection in an
  // empty bin would be no use.
  if (w.selection.binEmpty) return texts[3];
  if (!w.selection.binFilesSelected) return texts[4];
  return nullptr;
}

// Delete, Cut and Copy: the sequence's three texts, then the bin's two.
const char* const kEditTexts[3][5] = {
    {"There are no clips to delete.", "Cannot delete selected clip(s) because the track is locked.",
     "Select a clip to use the Delete tool.", "There are no files to delete.",
     "Select a file from the bin to use the Delete tool."},
    {"There are no clips to cut.", "Cannot cut selected clip(s) because the track is locked.",
     "Select a clip to use the Cut tool.", "There are no files to cut.",
     "Select file(s) from the bin to use the Cut tool."},
    {"There are no clips to copy.", "Cannot copy selected clip(s) because the track is locked.",
     "Select a clip to use the Copy tool.", "There are no files to copy.",
     "Select file(s) from the bin to use the Copy tool."},
};

// Row picks the verb: 0 delete, 1 cut, 2 copy, in the order of kEditTexts. Reordering those texts
// means changing the numbers in kTools too. As a template argument it leaves a signature that fits
// the table.
template <int Row>
const char* EditToolWhy(const LMainWindow& w, LHintPlace* place) {
  return EditWhy(w, place, kEditTexts[Row]);
}

// Follows the focus as EditWhy does, but needs no selection, so one test per side is enough.
const char* SelectAllWhy(const LMainWindow& w, LHintPlace* place) {
  if (w.selection.sequenceHasFocus) {
    *place = kHintSequence;
    return w.selection.sequenceHasClips ? nullptr : "There are no clips to select.";
  }
  *place = kHintBin;
  return w.selection.binEmpty ? "There are no files to select." : nullptr;
}

// The hint goes to the sequence whatever has the focus, unlike the other editing tools.
const char* PasteWhy(const LMainWindow& w, LHintPlace* place) {
  if (w.selection.clipboardHasClips) return nullptr;
  *place = kHintSequence;
  return "There is nothing to paste.";
}

const char* SortWhy(const LMainWindow& w, LHintPlace* place) {
  if (!w.selection.binThumbnailView) return nullptr;
  *place = kHintBinSort;
  return "Switch to list view to use the Sort tool.";
}

// RunGuarded calls why without testing the pointer, so a row with nothing to explain still needs a
// function; this one keeps it silent.
const char* NoWhy(const LMainWindow&, LHintPlace*) { return nullptr; }

// Each row gives the ids sharing one tool, the name used in the empty-project question, the
// handler to run and the reason function. An empty handler sends the id through the route table,
// so such an id needs a route to do anything. A null name skips the empty-project question. For
// example 2212 runs AddVideoEffect when enabled; when disabled it asks for media if the project
// has none, and otherwise calls CropWhy.
const LGuardedTool kTools[] = {
    {{1108, 2054}, nullptr, {}, FindWhy},
    {{1125, 1225}, "Auto Cut", {}, AutoCutWhy},
    {{1284}, "Auto Trim", {"AutoTrimOrCut", "1"}, AutoTrimWhy},
    {{1207}, nullptr, {}, JoinWhy},
    {{1212}, "Split", {}, SplitWhy},
    {{2227}, "Split", {}, SplitAllWhy},
    {{1235}, nullptr, {}, DeleteBinWhy},
    {{1281}, "Speech To Text", {"OnSpeechToText", "i"}, SpeechToTextWhy},
    {{1283}, "Sync Audio", {"SyncAudio", "i"}, SyncAudioWhy},
    {{1287}, "Auto Split", {"AutoSplit", "i"}, AutoSplitWhy},
    {{2002, 2101, 2201, 2217}, "Video Effects", {"OpenEffectChooser", "0"}, VideoEffectsWhy},
    {{2008, 2134, 2202, 2223}, "Image Effects", {"OpenEffectChooser", "0"}, ImageEffectsWhy},
    {{2012, 2105, 2205, 2218, 2303}, "Audio Effects", {"OpenEffectChooser", "1"}, AudioEffectsWhy},
    {{2003, 2220}, "Transition", {"ShowTransitionMenu", "i,1"}, TransitionWhy},
    {{2004}, "Subtitles", {}, SubtitlesWhy},
    {{2015, 2209}, "Export Video", {"ShowExportMenu", "i"}, ExportWhy},
    {{2018, 2210, 2219}, "Text Effects", {"ShowAddTextMenu", "i"}, TextEffectsWhy},
    {{2023}, "Trim", {}, TrimWhy},
    {{2130}, "Trim Start", {"TrimAtCursor", "i"}, TrimStartWhy},
    {{2131}, "Trim End", {"TrimAtCursor", "i"}, TrimEndWhy},
    {{2027, 2140, 2310}, "Transcript Editor", {}, TranscriptWhy},
    {{2050}, nullptr, {}, UndoWhy},
    {{2051}, nullptr, {}, RedoWhy},
    {{2052, 1109, 2102}, nullptr, {"OnDelete", "0"}, EditToolWhy<0>},
    {{2053}, nullptr, {"SelectAll", ""}, SelectAllWhy},
    {{2055}, nullptr, {"CutOrCopy", "1102"}, EditToolWhy<1>},
    {{2056}, nullptr, {"CutOrCopy", "1103"}, EditToolWhy<2>},
    {{2057}, nullptr, {"PasteClips", "0"}, PasteWhy},
    {{2103}, nullptr, {}, SortWhy},
    {{2132}, "Flip", {}, FlipWhy},
    {{2206, 2221, 2306}, "Fade", {}, FadeWhy},
    {{2212}, "Crop", {"AddVideoEffect", "17"}, CropWhy},
    {{2214}, "Color Adjust", {"AddVideoEffect", "6"}, ColorAdjustWhy},
    {{2215}, "Rotate", {"AddVideoEffect", "33"}, RotateWhy},
    {{2216}, "Zoom", {"AddVideoEffect", "46"}, ZoomWhy},
    {{2225}, "Shake", {"AddVideoEffect", "53"}, ShakeWhy},
    {{2226, 2229, 2381}, "Green Screen", {"AddVideoEffect", "31"}, GreenScreenWhy},
    {{2230}, "Delete Watermark", {"ObjectRemoval", "i"}, WatermarkWhy},
    {{2213}, "Speed Change", {}, SpeedWhy},
    {{2308}, "Scrubbing", {}, ScrubbingWhy},
    {{2313}, "AI Audio", {}, AIAudioWhy},
    {{1002, 2014, 1003, 1064}, "", {}, NoWhy},
};

}  // namespace

// Searches row by row and returns the first match, so an id repeated in a later row would never
// reach it. The pointer leads into the static table: it stays valid and must not be freed. Null
// tells RunGuarded that the id is not guarded.
const LGuardedTool* FindGuardedTool(uint16_t id) {
  for (const LGuardedTool& tool : kTools) {
    for (uint16_t toolId : tool.ids) {
      if (toolId == id) return &tool;
    }
  }
  return nullptr;
}

// Writes into the caller's buffer of n bytes; snprintf cuts a longer text and still ends it with a
// null. RunGuarded passes 200 bytes.
void EmptyProjectText(const char* tool, char* out, int32_t n) {
  // An empty name is not the same as a null one: empty selects the sentence about saving, null
  // goes on to the general sentence.
  if (tool && !tool[0]) {
    std::snprintf(out, static_cast<size_t>(n), "Open an existing project or add media files before saving the project.");
  } else {
    // The name is put in the middle, as in "using the Crop tool."; a null name becomes an empty
    // string, because passing null for %s is undefined.
    std::snprintf(out, static_cast<size_t>(n),
                  "Open an existing project or add media files to start using the %s tool.", tool ? tool : "");
  }
}
