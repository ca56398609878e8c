// The commands the main window handles itself rather than through a handler
// of the command table. Each ends with the usage count (by the caller).
#include "base/system/SettingsAccess.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SettingsAccessors.h"

namespace {

// Flips the stored value and returns the new one. The default counts as the current state while
// nothing is stored, so the first toggle writes its opposite.
bool ToggleSetting(const char16_t* section, const char16_t* name, bool defaultValue) {
  bool now = !ReadSettingBool(section, name, defaultValue);
  WriteSettingBool(section, name, now);
  return now;
}

}  // namespace

// Returns true when the id has a case here, even if the case found nothing to do, and false for an
// id it does not know. Neighbouring ids often share a case and derive their argument from the id,
// so renumbering a command means checking the arithmetic in its case as well as the label.
bool LMainWindow::RunInside(uint16_t id) {
  switch (id) {
    case 1210: Run("ToggleClipPreviewLoop"); return true;
    case 1403: Run("ToggleSequencePreviewLoop"); return true;
    case 1216: Run("PlayPauseClipPreview"); return true;
    case 1217: Run("NextFrame"); return true;
    case 1218: Run("PreviousFrame"); return true;
    case 1219: Run("GoToStart"); return true;
    case 1220: Run("GoToEnd"); return true;
    case 1221:
    case 1419: {
      // The two ids differ only in the preview index, 0 or 1. The flag is flipped before the
      // handler runs, and the handler is passed the index, not the new state.
      int32_t preview = id == 1221 ? 0 : 1;
      SetPreviewShowPrevNext(preview, !IsPreviewShowPrevNext(preview));
      Run("ShowAdjacentFrames", {preview});
      return true;
    }
    case 1292:
    case 1643: Run("EffectChooserCommand", {1023}); return true;
    case 1624: Run("EffectChooserCommand", {1001}); return true;
    case 1683: SetPlayerVolume(static_cast<int32_t>(commands_->Query("VolumeSliderLevel", 0, 0))); return true;
    case 1900:
    // The id doubles as the argument: 1900 passes 0 and 1901 passes 1.
    case 1901: Run("SetBinView", {id - 1900}); return true;
    // The defaults of the two columns differ: with nothing stored, the first toggle writes false
    // for ColumnDate but true for ColumnNotes.
    case 1902: ToggleSetting(u"MainWindow", u"ColumnDate", true); Run("RefreshBinColumns"); return true;
    case 1903: ToggleSetting(u"MainWindow", u"ColumnNotes", false); Run("RefreshBinColumns"); return true;
    case 1904: Run("ToggleDock", {kPartMediaBinDock}); return true;
    case 1905: Run("ToggleDock", {kPartClipPreviewDock}); return true;
    case 1906: Run("ToggleDock", {kPartSequencePreviewDock}); return true;
    case 1913: Run("ToggleDock", {kPartSequenceWindowDock}); return true;
    case 1911:
      SetSingleClipPreview(!IsSingleClipPreview());
      Run("UpdatePreviews");
      Run("Relayout");
      return true;
    case 2135:
    case 2136:
    // Gives modes 0, 1 and 2 for ids 2135, 2136 and 2137, so the three ids must stay consecutive.
    case 2137: Run("SetClipPreviewDisplayMode", {id - 2135}); return true;
    case 2025: Run("ShowAddFilesMenu"); return true;
    case 2340: Run("OnHelp", {1000}); return true;
    case 2341: Run("OpenCommunityForum"); return true;
    // The clip preview is stopped before the command is passed on to it; 2417 keeps the same
    // order.
    case 2416: Run("StopClipPreview"); Run("ClipPreviewCommand", {2069}); return true;
    case 2417: Run("StopClipPreview"); Run("ClipPreviewCommand", {2138}); return true;
    case 2561: Run("StartPreviewTimer", {2508, 2000}); return true;
    case 2568: Run("SequenceWindowCommand", {2568}); return true;
    case 2600: Run("HideInfoBar"); return true;
    case 2605: Run("OpenKnowledgeBaseArticle", {10265}); return true;
    case 2606: Run("OpenKnowledgeBaseArticle", {10012}); return true;
    case 2607:
    case 1684: Run("OpenSoundControlPanel"); return true;
    case 2609: Run("HideInfoBar"); Run("OnUndo"); return true;
    case 2610: Run("HideInfoBar"); Run("ShowOptionsDialog", {3}); return true;
    case 2611: Run("OpenHevcStorePage"); Run("HideInfoBar"); return true;
    case 2612:
      // The path goes to the launcher as one argument, never through a shell.
      if (lastExportedFile[0]) openWithDesktop(lastExportedFile);
      return true;
    case 2613:
      if (lastExportedFile[0]) showInFileManager(lastExportedFile);
      return true;
    case 2614: StopWorkers(kWorkerStopMs); return true;
    case 2704: Run("PasteFromClipboard", {1, 0}); return true;
    case 2705:
    // The comparison becomes the argument: 0 for 2705 and 1 for 2706.
    case 2706: Run("PasteBeforeAfter", {id == 2706}); return true;
    case 2782:
    // The argument is a direction: -1 for 2782 and 1 for 2783.
    case 2783: Run("SelectAdjacentBin", {id == 2783 ? 1 : -1}); return true;
    case 2902: Run("CheckNewFeatures"); return true;
    case 2924:
    case 2925: {
      // What the two ids do depends on the current toolbar tab. Kinds 1 to 4 accept both and pass
      // 0 for 2924 or 1 for 2925; kind 5 reacts to 2925 alone. With another kind nothing opens,
      // yet the command still counts as handled.
      int32_t kind = static_cast<int32_t>(commands_->Query("ToolbarTabKind", 0, 0));
      if (kind >= 1 && kind <= 4) Run("OpenEffectChooser", {id == 2925});
      if (kind == 5 && id == 2925) Run("OpenEffectChooser", {1});
      return true;
    }
    case 3000: WriteSettingBool(u"Settings", u"ShowTutorialTab", false); Run("Relayout"); return true;
    case 3015:
    case 3019:
    case 3022:
    case 3026: {
      const char16_t* name = id == 3015 ? u"SilenceTrimming" : id == 3019 ? u"Normalization"
                           : id == 3022 ? u"NoiseReduction" : u"Dereverb";
      // This only switches a setting off, it does not toggle. Dereverb is the fallback of the name
      // chain, so a further id added to these labels needs its own branch or it would clear
      // Dereverb.
      WriteSettingBool(u"Settings", name, false);
      Run("RefreshSequence");
      Run("RebuildBin");
      Run("RefreshSequenceWindow");
      return true;
    }
    case 3016: Run("ApplyAudioEffectToCurrentClip", {1014}); return true;
    case 3020: Run("ApplyAudioEffectToCurrentClip", {1012}); return true;
    case 3117: {
      // Read once before the change, so that the setter and the panel handler get the same new
      // value: a shown window gives false to both. Asking again after the setter would invert the
      // second one.
      bool shown = IsSequenceWindowShown();
      SetShowSequenceWindow(!shown);
      Run("ShowSequenceWindowPanel", {!shown});
      Run("Relayout");
      return true;
    }
    case 3120: Run("CloseGettingStartedGuide"); return true;
    case 5000:
    case 5001:
      // The mode travels through the member, since both ids pass the same arguments to the paste;
      // it therefore has to be set before the Run.
      pasteMode = id == 5000 ? 1 : 2;
      Run("PasteFromClipboard", {0, 0});
      return true;
    case 6900: Run("OpenVideoToTextTool"); return true;
    case 7201:
    case 7202:
    case 7203:
    case 7204: {
      // The three arrays are parallel and indexed by id - 7201, so they must keep the same order
      // and length as the case labels. Id 7203 gives index 2: command 1225, the name "Auto Cut"
      // and kind 11.
      static const int64_t kCommands[] = {1250, 2310, 1225, 1287};
      static const char* const kTools[] = {"Text To Speech", "Transcript Editor", "Auto Cut", "Auto Split"};
      static const int64_t kKinds[] = {14, 14, 11, 12};
      int32_t i = id - 7201;
      // Goes back through OnCommand, so the tool starts as if its own command had arrived; the
      // hint is shown afterwards.
      OnCommand(static_cast<uint16_t>(kCommands[i]));
      Run("ShowToolHint", {kCommands[i], kKinds[i]}, kTools[i]);
      return true;
    }
    case 7205:
      OnCommand(2213);
      // The old info bar is hidden before the new message is put up; the other order would hide
      // the message just shown.
      Run("HideInfoBar");
      Run("ShowInfoBarMessage", {}, "To add Speed Change, right click on a clip and select \"Change Clip Speed...\".");
      return true;
    case 7206: Run("OpenHelpTopic", {}, "effects_templates"); return true;
    case 7207:
      Run("SelectToolbarTab", {19, 1});
      Run("HideInfoBar");
      Run("ShowInfoBarMessage", {}, "Click Customize on the Favorites tab to add your most used tools to the tab.");
      return true;
    // Selects the same tab as 7207 but with 0 as the second argument, and shows no message.
    case 7300: Run("SelectToolbarTab", {19, 0}); return true;
    default: return false;
  }
}
