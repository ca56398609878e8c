// LMainWindow::OnSequenceEvent: the panels' one call. The events that run
// handlers directly come from the event table (EventTable.cpp); the ones
// below answer a question through a pointer argument or do work of the main
// window's own. A code without an entry does nothing.
#include <cstring>

#include "mainwindow/CommandRoutes.h"
#include "mainwindow/MainWindow.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"

namespace {

// Writes exactly sizeof(T) bytes to the address carried in the event argument, so T must have the
// width of the variable the sender points to. The calls name T explicitly because the expressions
// passed are often wider, such as an int for a one-byte answer. A null address is ignored.
template <typename T>
void Answer(int64_t pointer, T value) {
  if (pointer) std::memcpy(reinterpret_cast<void*>(pointer), &value, sizeof value);
}

}  // namespace

// Handles a code in place and returns true, or returns false from the default branch so that
// OnSequenceEvent tries the event table. True means the code is known here, not that something was
// done: a known code with a missing handle still returns true and must not fall through to the
// table. Depending on the code, a and b are plain values, object handles or addresses.
bool LMainWindow::RunEventAction(int32_t code, int64_t a, int64_t b) {
  auto query = [this](const char* name, int64_t first = 0, int64_t second = 0) {
    return commands_->Query(name, first, second);
  };
  switch (code) {
    case 4:
      if (a && commands_->IsProjectClip(a)) {
        Run("SelectSequenceClip", {a});
        Run("ChangeClipVolume", {a});
      }
      return true;
    case 15:
      // The feedback is taken down after the drop, and nothing here looks at how the drop went.
      Run("DropBinClipsToTrack", {a, b});
      Run("DestroyDropFeedback");
      return true;
    case 38: guideDragged = true; return true;
    case 50: guideTarget = a; return true;
    // Clears the target that code 50 stored.
    case 51: guideTarget = 0; return true;
    case 63:
      if (a) Run("QuerySelectionKinds", {a, b});
      return true;
    case 65: Run("RedrawClipView", {a}); return true;
    case 75: Run("StartSequenceScrub"); Run("UpdateToolbarStates"); return true;
    case 77: Run("StopSequenceScrub"); Run("UpdateToolbarStates"); return true;
    case 78: Run("SequencePreviewScrubOrFullScreen", {a, b}); return true;
    case 80:
      Run("SequencePreviewCursor", {a, b});
      Run("UpdateToolbarStates");
      Run("GuideStepDone", {}, "Click on the timeline to place your cursor");
      return true;
    case 83:
      // Sets one bit and keeps the others; code 2568 sets bit 4 in the same field.
      guideFlags |= 0x10;
      Run("OnPreviewModeChanged");
      Run("RefreshAfterEdit");
      return true;
    case 84: Run("LSequenceWindow::CancelDrag"); return true;
    case 88: Run("LMediaBinWindow::RenameItem", {a}); return true;
    case 90:
      Run("PushUndo", {a});
      Run("UpdateToolbarStates");
      return true;
    case 91:
      if (a && commands_->IsProjectClip(a)) Run("RecordNarrationOnClip", {a});
      return true;
    case 96: ShowNarrationIconMenu(a); return true;
    // Codes 101 to 103 make the same call and differ only in the dock they name.
    case 101: Run("LDockDialog::Undock", {kPartClipPreviewDock, a, b}); return true;
    case 102: Run("LDockDialog::Undock", {kPartSequencePreviewDock, a, b}); return true;
    case 103: Run("LDockDialog::Undock", {kPartMediaBinDock, a, b}); return true;
    case 105: Run("ToggleBinView"); return true;
    case 106: Run("SendToBinPanel", {0x8132}); return true;
    case 107: Run("SendToBinPanel", {0x8133}); return true;
    case 109:
      // Answer would drop a null address by itself; testing a first also saves the query.
      if (a) Answer<uint8_t>(a, query("PendingObjectsAllKind4") != 0);
      return true;
    case 115: Run("LSequenceWindow::ResetScroll"); return true;
    case 116: Run("SendToBinPanel", {0x813C}); return true;
    case 117: Run("SendToBinPanel", {0x813D}); return true;
    case 308:
      // Here a is the address of a one-byte flag, so the byte is read and passed on, not the
      // address.
      if (a) Run("SetMulticamMode", {*reinterpret_cast<const uint8_t*>(a)});
      return true;
    case 400:
      // One code both shows and closes: a nonzero argument goes to the hint, zero closes the tour.
      if (a) {
        Run("ShowToolRepeatHint", {a});
      } else {
        Run("LGuidedTour::Close");
      }
      return true;
    case 401: Run("RedrawGuidedTour"); return true;
    case 995: Run("RefreshClipPreview", {1}); Run("QueueBinThumbnail", {a}); return true;
    case 1002:
    case 4302:
      // Undo is pushed before the clip is added, so the undo step comes ahead of the edit. Code
      // 1002 passes 0 in place of its argument, while 4302 passes its first argument on.
      Run("PushUndo", {}, "Add Text Clip");
      Run("AddTextClip", {code == 1002 ? 0 : a}, "Title Text");
      return true;
    case 1030: Run("SelectPreviewedClipInBin"); return true;
    case 1033: {
      // 0 for the current sequence and for an empty sequence clip; 1 for any
      // other handle, also one that names nothing.
      bool plain = b == commands_->CurrentSequence() || commands_->IsEmptySequenceClip(b);
      // The handle asked about arrives in b and the answer goes to the address in a.
      Answer<uint8_t>(a, plain ? 0 : 1);
      return true;
    }
    case 1070:
      guideFirstClipPlaced = true;
      Run("GuideStepDone", {}, "Click and drag a file from the media bin down to the sequence to get started");
      return true;
    case 2001: Run("AddFilesFromDevice", {a, 1}); Run("RefreshDeviceWatch"); return true;
    case 2002: Run("RefreshDeviceWatch"); return true;
    case 2004:
    case 2005:
    case 2006:
      // The code travels with the arguments so that the shared handler can tell the three events
      // apart.
      if (a) Run("CommitTitleClipEdit", {code, a, b});
      return true;
    case 2567:
      if (a) Run("LModelessWindow::CreateOwned", {a, reinterpret_cast<int64_t>(this)});
      return true;
    case 2568:
      Run("PushUndo", {}, "Toggle Multicam track");
      Run("OnProjectEdited");
      guideFlags |= 4;
      Run("RefreshPreviewsAfterEdit");
      Run("RefreshAfterEdit");
      return true;
    case 4009: Run("LEffectToolWindow::SetPosition", {a}); return true;
    case 4013: Run("GuideRecordSequenceRange"); return true;
    // The sender gets 1 only when the mode is 3, otherwise 0.
    case 4045: Answer<uint8_t>(a, query("SequenceWindowMode") == 3); return true;
    // Hands out this window's own pointer as 64 bits, so the sender must provide eight bytes.
    case 4048: Answer<int64_t>(a, reinterpret_cast<int64_t>(this)); return true;
    case 4051: Run("ToggleFullScreen", {1}); return true;
    case 4101: Run("ToggleFullScreen", {0}); return true;
    case 4071:
      Run("ShowInfoBarButtons", {2606, 2607}, "There is no sound playback device enabled.");
      return true;
    case 4077: Answer<uint8_t>(a, query("IsMainWindowActive") != 0); return true;
    case 4082: Run("LTimeRuler::ZoomIn"); return true;
    case 4083: Run("LTimeRuler::ZoomOut"); return true;
    case 4084: Answer<uint8_t>(a, query("SequenceRangeSet") != 0); return true;
    case 4085: Answer<uint8_t>(a, query("SequenceCursorBeforeEnd") != 0); return true;
    case 4096:
      if (a) Run("ChooseAudioStream", {a});
      return true;
    case 4098: {
      // A muted player comes back muted: silence is -127, as shut-down stores it.
      int32_t volume = static_cast<int32_t>(a);
      // Limits the level to -127 through 127: -200 becomes -127, -126 stays, and 300 becomes 127.
      SetPlayerVolume(volume < -126 ? -127 : volume > 127 ? 127 : volume);
      return true;
    }
    // Only the second argument is used; the first is dropped.
    case 4106: Run("EffectChooserCommand", {1001, 0, b}); return true;
    case 4116: Run("StartPreviewTimer", {2520, 200}); return true;
    case 4125:
      if (a) Answer<int32_t>(a, static_cast<int32_t>(query("BinViewValue")));
      return true;
    case 4132: OnCommand(1287); return true;
    // A null address counts as flag 0 and the call still runs, unlike code 308, which skips the
    // call.
    case 4150: Run("SetSequenceWindowFlag", {a ? *reinterpret_cast<const uint8_t*>(a) : 0}); return true;
    case 4211:
      if (a) Answer<int64_t>(a, query("ClipPreviewTime"));
      return true;
    case 4215: Run("RedrawClipPreview"); return true;
    case 4216: Run("RefreshClipPreviewPanel"); return true;
    case 4220:
      if (a) Run("EffectChooserSelect", {a});
      return true;
    case 4303:
      Run("PushUndo", {}, "Add End Credits");
      Run("AddEndCredits");
      return true;
    case 4390:
      if (a) Answer<int64_t>(a, query("ClipPreviewClip"));
      return true;
    case 4406:
      // Unlike 2004 to 2006, the argument is an address here: the byte it points to is sent, not
      // the address.
      if (a) Run("CommitTitleClipEdit", {code, *reinterpret_cast<const uint8_t*>(a)});
      return true;
    case 4408:
    case 4409:
    case 4410:
    case 4413: Run("CommitTitleClipEdit", {code, a}); return true;
    case 4414: Run("CommitTitleClipEdit", {code}); Run("OnProjectEdited"); return true;
    case 4415: Run("StopPreviews"); return true;
    case 4416: Run("ShowTutorialMenu"); Run("ShowAddMediaHint"); return true;
    case 4421: Run("CloseStartScreen", {a, b}); return true;
    case 4424: Run("CloseStartScreenPopup"); return true;
    case 4428:
      // Saving follows the state of toolbar item 2014. When that item is disabled, the question
      // appears only if the project has no media clip; with a clip present nothing happens.
      if (IsToolbarItemEnabled(2014)) {
        Run("SaveProject", {0});
      } else if (!commands_->ProjectHasMediaClip()) {
        Run("AskAddFilesOrOpenProject", {}, "Open an existing project or add media files before saving the project.");
      }
      return true;
    case 4429: Run("StockSoundInsert", {a, b}); return true;
    case 4501:
    case 4502:
      // The subtraction turns the code into a selector: 4501 gives 0 and 4502 gives 1.
      // ApplyPictureInPicture sends 4501 itself with the target clip, and a zero or foreign handle
      // is ignored here.
      if (a && commands_->IsProjectClip(a)) Run("GuideCopyEffect", {a, code - 4501});
      return true;
    case 4801: Run("CancelVideoCacheRequests"); return true;
    case 4802: Run("GuideEntryUpdate", {a, b}); return true;
    case 4803: Run("GuideEntryRedraw", {a, b}); return true;
    case 4804:
      // The roles are swapped compared with most questions: a is the entry asked about and b is
      // the address for the answer.
      if (b) Answer<uint8_t>(b, query("GuideEntryHasText", a) != 0);
      return true;
    case 4880:
      Run("ShowInfoBarMessage", {},
          "The GPU video processor changes will take effect on the next run of Roduvido.");
      return true;
    case 5100:
      Run("OnCommand5100");
      // The flag is set even when there is no window to hide, so it records the requested state.
      // Code 5101 reverses both steps.
      windowHidden = true;
      if (PlatformWindow hwnd = MainHwnd()) PlatformShowWindow(hwnd, SW_HIDE);
      return true;
    case 5101:
      windowHidden = false;
      if (PlatformWindow hwnd = MainHwnd()) PlatformShowWindow(hwnd, SW_SHOW);
      return true;
    case 9000:
      if (a) Run("SetActivePanel", {a});
      return true;
    default: return false;
  }
}

// Counts and records the event before anything else, so codes that nobody handles show up in
// eventCount and lastEventCode too. RunEventAction goes first, and the event table is consulted
// only for codes it does not know; a table route for a code in that switch would therefore not be
// reached.
void LMainWindow::OnSequenceEvent(int32_t code, int64_t first, int64_t second) {
  ++eventCount;
  lastEventCode = code;
  if (RunEventAction(code, first, second)) return;
  const LEventRoute* route = FindEventRoute(code);
  if (!route) return;
  // The handlers that read a record or a clip through the first argument
  // are skipped without one.
  if ((code == 1013 || code == 1014) && !commands_->IsProjectClip(first)) return;
  for (const LRouteStep& step : route->steps) {
    // A step without a handler ends the route, so used steps must stand at the front without gaps.
    if (!step.handler) break;
    // The steps run in table order, and each gets the same two event arguments and this window.
    commands_->Run(MakeHandlerCall(step, 0, first, second, reinterpret_cast<int64_t>(this)));
  }
}

void LMainWindow::ShowNarrationIconMenu(int64_t clip) {
  // Stored before the menu is shown, so the clip is already in place for whatever the menu sets
  // off.
  narrationClip = clip;
  narrationMenu[0] = 3007;  // "Record Narration..."
  narrationMenu[1] = 3008;  // "Hide Narration Icon on this Clip"
  narrationMenu[2] = 3009;  // "Hide All Clip Narration Icons"
  // The ids and the newline-separated labels must stay in the same order and number, since nothing
  // else pairs them.
  Run("ShowPopupMenu", {narrationMenu[0], narrationMenu[1], narrationMenu[2]},
      "Record Narration...\nHide Narration Icon on this Clip\nHide All Clip Narration Icons");
}
