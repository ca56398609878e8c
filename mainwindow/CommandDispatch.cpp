// LMainWindow::OnCommand: every numbered command of the main window to one
// handler, in this order: aliases, the run-time lists, ranges that end the
// command, ranges that run and go on, tutorial rows, export destinations,
// the guarded toolbar tools, the commands handled here, the command table,
// and the ranges without a table entry. Then the use is counted unless the
// step says otherwise.
#include <cstdio>
#include <cstring>

#include "base/system/SettingsAccess.h"
#include "base/text/CharsetConversion.h"
#include "mainwindow/CommandGuards.h"
#include "mainwindow/CommandRoutes.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SettingsAccessors.h"

namespace {

bool In(int32_t id, int32_t first, int32_t last) { return id >= first && id <= last; }

}  // namespace

// Without a toolbar, or when GetItem returns false, the item counts as disabled. RunGuarded then
// gives a reason instead of running the tool, and OnCommand drops ids 1701 to 1757.
bool LMainWindow::IsToolbarItemEnabled(uint16_t id) {
  if (!toolbar_) return false;
  bool enabled = false;
  char16_t label[260];
  return toolbar_->GetItem(id, &enabled, label) && enabled;
}

// Keeps one counter per command in the settings: id 1225 is stored as "cmd1225", starting from 0
// when absent.
void LMainWindow::CountCommandUsage(uint16_t id) {
  if (!toolbar_) return;
  bool enabled = false;
  char16_t label[260] = {};
  // Ids that are no toolbar item, are disabled or have no label are not counted, so callers may
  // pass whatever id they handled.
  if (!toolbar_->GetItem(id, &enabled, label) || !enabled || !label[0]) return;
  char16_t name[16];
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, "cmd%u", static_cast<unsigned>(id));
  Utf8ToWideN(name, narrow, 16);
  WriteSettingInt(u"UsageStats", name, ReadSettingIntOrDefault(u"UsageStats", name, 0) + 1);
}

// Runs the steps in table order up to the first one without a handler. found tells that the id has
// a route, not that its steps succeeded: their results are not looked at.
void LMainWindow::RunRoute(uint16_t id, bool* found) {
  const LCommandRoute* route = FindCommandRoute(id);
  *found = route != nullptr;
  if (!route) return;
  for (const LRouteStep& step : route->steps) {
    if (!step.handler) break;
    commands_->Run(MakeHandlerCall(step, id, 0, 0, reinterpret_cast<int64_t>(this)));
  }
}

// True means the id belongs to a guarded tool, even if all it did was show a hint; OnCommand then
// stops. An enabled tool runs its own handler or, lacking one, its route.
bool LMainWindow::RunGuarded(uint16_t id) {
  const LGuardedTool* tool = FindGuardedTool(id);
  if (!tool) return false;
  bool isSave = tool->tool && !tool->tool[0];
  // Rows with an empty, non-null name follow the state of item 2014, whichever of their ids was
  // used.
  if (IsToolbarItemEnabled(isSave ? 2014 : id)) {
    if (tool->run.handler) {
      commands_->Run(MakeHandlerCall(tool->run, id, 0, 0, reinterpret_cast<int64_t>(this)));
    } else {
      bool found = false;
      RunRoute(id, &found);
    }
  } else if (tool->tool && !commands_->ProjectHasMediaClip()) {
    // An empty project is the more basic obstacle, so it is reported before the tool's own reason.
    // Rows with a null name skip this question.
    char text[200];
    EmptyProjectText(tool->tool, text, sizeof text);
    Run("AskAddFilesOrOpenProject", {}, text);
  } else {
    LHintPlace place = kHintNone;
    // place has meaning only when a text comes back; a null text means the click passes silently.
    if (const char* text = tool->why(*this, &place)) {
      if (place == kHintSequence) {
        Run("ShowSequenceHint", {}, text);
      } else {
        Run("ShowBinHint", {place == kHintBinSort ? 3004 : 3002}, text);
      }
    }
  }
  CountCommandUsage(id);
  return true;
}

void LMainWindow::OnCommand(uint16_t command) {
  int32_t id = command;
  // Aliases: the toolbar's second Auto Cut and Auto Split buttons.
  if (id == 1812) id = 1225;
  if (id == 1813) id = 1287;

  // The lists built at run time, each in its own range.
  if (In(id, kHelpPageFirstId, kHelpPageFirstId + kRunTimeListSize - 1)) {
    int32_t i = id - kHelpPageFirstId;
    // The id range is fixed while the list may be shorter, hence the test against the count. These
    // branches do not return; the id goes on through the steps below.
    if (i < helpPageCount_) Run("OpenWebHelpPage", {i}, LUtf8Buf(helpPages_[i].target).text);
  } else if (In(id, kExternalToolFirstId, kExternalToolFirstId + kRunTimeListSize - 1)) {
    int32_t i = id - kExternalToolFirstId;
    if (i < externalToolCount_ && externalTools_[i].target[0]) {
      Run("RunExternalTool", {i}, LUtf8Buf(externalTools_[i].target).text);
    }
  } else if (In(id, kTutorialItemFirstId, kTutorialItemFirstId + kRunTimeListSize - 1)) {
    int32_t i = id - kTutorialItemFirstId;
    if (i < tutorialItemCount_) Run("OpenTutorialItem", {i}, LUtf8Buf(tutorialItems_[i].target).text);
  }

  // A portable-device item of the Add File(s) menu; one without a folder
  // does nothing.
  for (int32_t i = 0; i < deviceItemCount_; ++i) {
    if (deviceItems_[i].id == id) {
      if (deviceItems_[i].path[0]) Run("AddFilesFromDevice", {0}, LUtf8Buf(deviceItems_[i].path).text);
      break;
    }
  }

  // Ranges that end the command without a count.
  if (In(id, 1701, 1757)) {
    if (IsToolbarItemEnabled(2003)) Run("AddTransitionByIndex", {id - 1701, 0, 1});
    return;
  }
  // This range, 12558 to 13308 and 13309 to 14308 adjoin without a gap, so widening one takes ids
  // from its neighbour.
  if (In(id, 12058, 12557)) {
    Run("OnSequenceListCommand", {id, commands_->Query("FirstSelectedClip", 0, 0)});
    return;
  }
  if (In(id, 13309, 14308)) {
    Run("GoToMarker", {id});
    return;
  }
  if (In(id, 2150, 2159)) {
    WriteSettingInt(u"ProjectWindow", u"SortColumn", id - 2150);
    // The -1 fills the part this command does not choose: here the direction, in the next block
    // the column. Id 2155 sorts by column 5.
    Run("SortBin", {id - 2150, -1});
    return;
  }
  if (id == 2160 || id == 2161) {
    WriteSettingString(u"ProjectWindow", u"SortAscending", id == 2160 ? u"1" : u"0");
    Run("SortBin", {-1, id == 2160 ? 1 : 0});
    return;
  }
  if (In(id, 12558, 13308)) {
    Run("OnBinItemListCommand", {id});
    return;
  }

  // Ranges that run and go on to the table (none has an entry but 1652).
  bool ranFromRange = true;
  if (In(id, 1018, 1028)) {
    // Ids 1018 to 1028 give 1 to 11; the index is set before the handler runs.
    screenshotDelayIndex = id - 1017;
    Run("OnCaptureScreenshot", {id});
  } else if (In(id, 1645, 1679)) {
    Run("OnEffectCommand", {id});
  } else if (In(id, 1251, 1257)) {
    // In all four freeze-frame ranges the third argument is true at index 6. For 1258 to 1265 that
    // is id 1264, not the last id of the range.
    Run("NewFreezeFrame", {id - 1251, 0, id == 1257});
  } else if (In(id, 1258, 1265)) {
    Run("NewFreezeFrame", {id - 1258, 1, id == 1264});
  } else if (In(id, 1266, 1272)) {
    Run("NewFreezeFrame", {id - 1266, 0, id == 1272});
  } else if (In(id, 1273, 1279)) {
    Run("NewFreezeFrame", {id - 1273, 1, id == 1279});
  } else if (In(id, 2800, 2816)) {
    if (id >= 2812) Run("PushUndo", {}, "Add Text Clip");
    // Indexed by id - 2812, so 2814 passes kind 1. The five entries match ids 2812 to 2816; a
    // wider range needs more entries.
    static const int64_t kTextKinds[] = {0, 2, 1, 4, 3};
    if (id == 2811) {
      Run("Add360BillboardText");
    } else if (id >= 2812) {
      Run("AddTextClip", {kTextKinds[id - 2812]}, "Title Text");
    } else {
      Run("AddTitle", {id - 2800});
    }
  } else {
    ranFromRange = false;
  }
  if (ranFromRange) {
    bool found = false;
    // The route runs after the range's own handler, so 1652 does both.
    if (id == 1652) RunRoute(static_cast<uint16_t>(id), &found);
    CountCommandUsage(static_cast<uint16_t>(id));
    return;
  }

  // Tutorial rows: a web page each; not counted.
  if (In(id, 1077, 1090)) {
    Run("OpenTutorialRow", {id - 1077});
    return;
  }

  // Export destinations.
  int32_t destination = commands_->ExportDestination(static_cast<uint16_t>(id));
  // A negative result means the id is no export destination. Only an export that was started is
  // counted, not the two messages.
  if (destination >= 0) {
    if (!commands_->ProjectHasMediaClip()) {
      Run("AskAddFilesOrOpenProject", {},
          "Open an existing project or add media files to start using the Export Video tool.");
    } else if (selection.sequenceIsEmpty) {
      Run("ShowSequenceHint", {}, "From the file bins, drag and drop your clip here to use the Export Video tool.");
    } else {
      Run("ExportSequence", {destination});
      CountCommandUsage(static_cast<uint16_t>(id));
    }
    return;
  }

  // RunGuarded does its own counting; commands handled by RunInside are counted here.
  if (RunGuarded(static_cast<uint16_t>(id))) return;
  if (RunInside(static_cast<uint16_t>(id))) {
    CountCommandUsage(static_cast<uint16_t>(id));
    return;
  }
  bool found = false;
  RunRoute(static_cast<uint16_t>(id), &found);
  if (found) {
    CountCommandUsage(static_cast<uint16_t>(id));
    return;
  }

  // Ids without a table entry.
  if (In(id, 6100, 6214) || In(id, 6600, 6666) || In(id, 6700, 6732) || In(id, 6800, 6805)) {
    Run("OnEffectCommand", {id});
    return;
  }
  if (In(id, 1602, 1643)) {
    Run("OnFadeCommand", {id});
    return;
  }
  LHandlerCall call;
  bool asked = true;
  if (In(id, 15000, 16000)) {
    call.handler = "ApplyEffectTemplate";
    call.args[0] = id;
    call.argCount = 1;
  } else if (In(id, 7001, 7049) && id - 7001 < 17) {
    call = {"ApplyGalleryEffect", {7000, id - 7001}, 2, nullptr};
  } else if (In(id, 7051, 7099) && id - 7051 < 6) {
    call = {"ApplyGalleryEffect", {7050, id - 7051}, 2, nullptr};
  } else if (In(id, 7101, 7149) && id - 7101 < 15) {
    call = {"ApplyGalleryEffect", {7100, id - 7101}, 2, nullptr};
  } else {
    asked = false;
  }
  // A call for which Run returns true ends here uncounted; otherwise the id reaches the count
  // below.
  if (asked && commands_->Run(call)) return;
  CountCommandUsage(static_cast<uint16_t>(id));
}
