/*
 * Lets the user pick a CD drive and rips selected audio tracks into audio cache entries, adding a
 * record for each finished one to the caller's vector. FillDriveList scans the drives and ends in
 * FillTrackList, which reloads disc_ and rebuilds the rows; OK leads to ImportSelectedTracks,
 * which calls RipTrack row by row. The scan, the disc read and the rip run through RunJobProgress
 * with a void pointer to data on the caller's stack or in the dialog. Two indexes tie the parts
 * together: a combo position is the drive number, and a row's parameter is the zero-based index
 * into disc_.entries.
 */
#include "audioui/LoadAudioCdDialog.h"

#include <iterator>
#include <string>
#include <vector>

#include "app/KnowledgeBaseArticle.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/AudioCacheWriter.h"
#include "audio/cd/CdDiscInfo.h"
#include "audio/cd/CdRip.h"
#include "audioui/TrackTitle.h"
#include "base/optical/OpticalDrive.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Format.h"
#include "platform/DeviceBroadcast.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowInput.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/window/ControlLists.h"
#include "ui/window/DialogRunners.h"
#include "ui/window/ListViewColumns.h"
#include "ui/window/MessageBoxes.h"
#include "ui/window/WindowBase.h"
#include "ui/window/WindowPlacement.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr int32_t kHelpArticle = 1281;
constexpr const char16_t* kSection = u"Settings";
constexpr const char16_t* kCaption = u"Load Audio CD Track(s)";

// The order matters: SetSubItem writes the name to column 1 and the duration to column 2.
const LListViewColumnSpec kColumns[] = {
    {u"Track", 7, LVCFMT_RIGHT, false},
    {u"Name", 1, LVCFMT_LEFT, true},
    {u"Duration", 10, LVCFMT_LEFT, false},
};

struct LScanJob {
  LOpticalDriveList* list;
};

int32_t ScanJob(LProgressSink& progress, void* data) {
  return ScanOpticalDrives(&progress, static_cast<LScanJob*>(data)->list);
}

int32_t LoadDiscJob(LProgressSink& progress, void* data) {
  return LoadCdDiscInfo(&progress, static_cast<LCdDiscInfo*>(data));
}

// Built on RipTrack's stack, so it must outlive the job that reads it.
struct LRipRequest {
  LCdTrackRef ref;
};

int32_t RipJob(LProgressSink& progress, void* data) {
  return RipCdTrack(&progress, static_cast<LRipRequest*>(data)->ref);
}

// Holds the caller's track vector without owning it, and the disc record from which the current
// rows were built.
class LAudioCdDialog final : public LWindow {
 public:
  explicit LAudioCdDialog(std::vector<LCdImportedTrack>* tracks) : tracks_(tracks) {}

  void OnInitDialog() override {
    InitListViewColumns(this, kCdTrackListId, kColumns, static_cast<int32_t>(std::size(kColumns)));
    // Set before FillDriveList runs, because FillTrackList reads this box to decide whether the
    // disc load may look names up.
    SetCheckBox(this, kCdLookupCheckId, ReadSettingBool(kSection, u"bUseCDDB", true) ? 1 : 0);
    PlatformSetDlgItemText(hwnd, IDOK, u"&Load");
    MapNotificationToCommand(this, kCdDriveComboId, kCdDriveChangedCommand, CBN_SELCHANGE);
    CenterOnParent(hwnd);
    FillDriveList();
  }

  void OnDestroy() override {
    // Stores the combo position, not a drive letter. With an empty combo this is -1, which
    // FillDriveList turns back into 0 on the next read.
    WriteSettingInt(kSection, u"Drive",
                    static_cast<int32_t>(PlatformSendDlgItemMessage(hwnd, kCdDriveComboId, CB_GETCURSEL, 0, 0)));
  }

  bool OnOK() override { return ImportSelectedTracks(); }

  void OnHelp() override { OpenProductKnowledgeBaseArticle(kHelpArticle); }

  void OnUpdateControls() override {
    PlatformWindow ok = PlatformGetDlgItem(hwnd, IDOK);
    const bool any = ItemCount() > 0;
    // The focus leaves the button before it is disabled; a disabled window that keeps the focus
    // would leave the keyboard without a target.
    if (!any && PlatformGetFocus() == ok) PlatformSendMessage(hwnd, WM_NEXTDLGCTL, 0, 0);
    PlatformEnableWindow(ok, any);
  }

  void OnCommand(uint16_t id, uint32_t code) override {
    (void)code;
    if (id == kCdRefreshId) {
      // While this is set, DialogProc ignores disc arrivals, so one that comes in during the
      // rescan does not start a second track load; FillDriveList loads the tracks itself at its
      // end.
      refreshing_ = 1;
      FillDriveList();
      refreshing_ = 0;
    } else if (id == kCdLookupCheckId) {
      WriteSettingString(kSection, u"UseFreeDB", IsCheckBoxChecked(this, kCdLookupCheckId) ? u"1" : u"0");
    } else if (id == kCdDriveChangedCommand) {
      FillTrackList();
    }
  }

  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    if (message == WM_NOTIFY && lparam) {
      const auto* header = reinterpret_cast<const LNotifyHeader*>(lparam);
      if (header->id == static_cast<uint64_t>(kCdTrackListId) && header->code == NM_DBLCLK) {
        // Posted instead of called, so the list view's notification returns before the import
        // starts. It takes the same route as a click on the Load button.
        PlatformPostWindowMessage(hwnd, WM_COMMAND, IDOK, 0);
        return 1;
      }
    }
    if (message == WM_DEVICECHANGE) {
      if (wparam == DBT_DEVICEARRIVAL && !refreshing_) {
        SetBusy(true);
        FillTrackList();
        SetBusy(false);
      } else if (wparam == DBT_DEVICEREMOVECOMPLETE) {
        // Only the rows go; disc_ keeps its old contents until the next FillTrackList. With no
        // rows left, OnUpdateControls disables the Load button.
        PlatformSendDlgItemMessage(hwnd, kCdTrackListId, LVM_DELETEALLITEMS, 0, 0);
        OnUpdateControls();
      }
      // A dialog procedure hands back a message's result through DWLP_MSGRESULT; its own return
      // value only says that the message was handled.
      PlatformSetWindowLong(hwnd, DWLP_MSGRESULT, 1);
      return 1;
    }
    return LWindow::DialogProc(message, wparam, lparam);
  }

 private:
  int32_t ItemCount() {
    return static_cast<int32_t>(PlatformSendDlgItemMessage(hwnd, kCdTrackListId, LVM_GETITEMCOUNT, 0, 0));
  }
  int32_t DriveSelection() {
    return static_cast<int32_t>(PlatformSendDlgItemMessage(hwnd, kCdDriveComboId, CB_GETCURSEL, 0, 0));
  }

  // Refresh and the list are disabled while a new disc is read; the focus
  // moves on first when one of them has it.
  void SetBusy(bool busy) {
    for (int32_t id : {kCdRefreshId, kCdTrackListId}) {
      PlatformWindow control = PlatformGetDlgItem(hwnd, id);
      if (busy && PlatformGetFocus() == control) PlatformSendMessage(hwnd, WM_NEXTDLGCTL, 0, 0);
      PlatformEnableWindow(control, !busy);
    }
  }

  // A result of 2 shows an error and any other non-zero result ends quietly, both leaving the
  // dialog open so that Refresh can try again. Only a successful scan that finds no drive closes
  // it.
  void FillDriveList() {
    ClearComboBoxItems(this, kCdDriveComboId);
    LOpticalDriveList drives;
    LScanJob job{&drives};
    const int32_t result = RunJobProgress(hwnd, u"Loading CD Drives", &ScanJob, &job);
    if (result == 2) ShowErrorBox(hwnd, u"Error Loading CD Drives", kCaption);
    if (result != 0 || drives.count == 0) {
      PlatformSendDlgItemMessage(hwnd, kCdTrackListId, LVM_DELETEALLITEMS, 0, 0);
      if (result == 0) {
        ShowErrorBox(hwnd,
                     u"No CD-ROM drives have been detected. If you do have a CD-ROM drive installed, but see this "
                     u"message, please read the Help topic relating to Loading CD Tracks.",
                     kCaption);
        // Posted because this can run inside OnInitDialog; the cancel is then handled once
        // initialisation has returned.
        PlatformPostWindowMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
      }
      return;
    }
    // Entries must be added in drive order with none skipped, since DriveSelection's position is
    // used directly as the drive number.
    for (int32_t i = 0; i < drives.count; ++i) {
      char16_t root[260] = {};
      GetOpticalDriveRoot(i, root);
      // The root is a path here, shown as it is: its case matters.
      std::u16string entry = root;
      entry += u' ';
      entry += drives.drives[i].name;
      entry += u" (";
      entry += GetDiscTypeName(drives.drives[i].discType);
      entry += u')';
      AddComboBoxString(this, kCdDriveComboId, entry.c_str());
    }
    int32_t stored = ReadSettingInt(kSection, u"Drive", 0);
    // The number of drives may have changed since the position was stored: a stored 2 with two
    // drives present falls back to 0.
    if (stored < 0 || stored >= drives.count) stored = 0;
    PlatformSendDlgItemMessage(hwnd, kCdDriveComboId, CB_SETCURSEL, static_cast<uint64_t>(stored), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the tracks have to be loaded explicitly here.
    FillTrackList();
  }

  void FillTrackList() {
    PlatformSendDlgItemMessage(hwnd, kCdTrackListId, LVM_DELETEALLITEMS, 0, 0);
    // Starts from an empty record, so a load that fails or is cancelled cannot list the previous
    // disc's tracks.
    disc_ = LCdDiscInfo{};
    const int32_t drive = DriveSelection();
    disc_.drive = static_cast<uint8_t>(drive < 0 ? 0 : drive);
    disc_.lookup = IsCheckBoxChecked(this, kCdLookupCheckId) ? 1 : 0;
    // The outcome is not shown: whatever tracks the record holds are listed.
    (void)RunJobProgress(hwnd, u"Loading Track(s)", &LoadDiscJob, &disc_);
    PlatformWindow list = PlatformGetDlgItem(hwnd, kCdTrackListId);
    // Bounded by both the vector and trackCount, so neither a short vector nor unused entries past
    // the count are read.
    for (size_t t = 0; t < disc_.entries.size() && t < disc_.trackCount; ++t) {
      const LCdTrackEntry& e = disc_.entries[t];
      // Data tracks get no row, so row numbers and track indexes can differ. On a disc whose first
      // track is data, row 0 shows track 2 and carries the parameter 1.
      if (!e.audio) continue;
      char16_t number[16];
      FormatToArrayArgs(number, 16, u"%i", FormatArgs(static_cast<int32_t>(t + 1)).data());
      const int32_t index = AppendListViewItem(this, kCdTrackListId, number, -1, static_cast<int64_t>(t), 0);
      if (index < 0) continue;
      char16_t duration[32];
      // Seconds are padded to two digits: 245 seconds gives 4:05.
      FormatToArrayArgs(duration, 32, u"%d:%.2d", FormatArgs(e.seconds / 60, e.seconds % 60).data());
      SetSubItem(list, index, 1, e.name);
      SetSubItem(list, index, 2, duration);
    }
    OnUpdateControls();
  }

  static void SetSubItem(PlatformWindow list, int32_t index, int32_t column, const char16_t* text) {
    // The row travels in the message's wParam and only the column in the structure. The const_cast
    // is needed because the text field is also used for reading text back; setting does not write
    // through it.
    LListViewItem it;
    it.subItem = column;
    it.text = const_cast<char16_t*>(text);
    PlatformSendMessage(list, LVM_SETITEMTEXTW, static_cast<uint64_t>(index), reinterpret_cast<int64_t>(&it));
  }

  // Returns true, which lets the dialog close, only after each selected row has been ripped.
  // Tracks are appended one at a time as they finish.
  bool ImportSelectedTracks() {
    const int32_t drive = DriveSelection();
    if (drive > 15 || drive < 0) return false;
    PlatformWindow list = PlatformGetDlgItem(hwnd, kCdTrackListId);
    // No selection means the whole disc: item index -1 applies the selected state to all rows.
    if (PlatformSendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0) == 0) {
      LListViewItem all;
      all.stateMask = LVIS_SELECTED;
      all.state = LVIS_SELECTED;
      PlatformSendMessage(list, LVM_SETITEMSTATE, static_cast<uint64_t>(-1), reinterpret_cast<int64_t>(&all));
    }
    // Still nothing selected means that the list is empty, so there is nothing to import.
    if (PlatformSendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0) == 0) return false;
    WriteSettingString(kSection, u"bUseCDDB", IsCheckBoxChecked(this, kCdLookupCheckId) ? u"1" : u"0");
    for (int32_t item = -1;;) {
      // Starting from -1 finds the first selected row; after that each search begins behind the
      // row just handled and ends on a negative result.
      item = static_cast<int32_t>(
          PlatformSendMessage(list, LVM_GETNEXTITEM, static_cast<uint64_t>(item), LVNI_SELECTED));
      if (item < 0) break;
      // The track index comes from the row's parameter, because the row number is wrong as soon as
      // a data track was skipped.
      const int32_t t = static_cast<int32_t>(GetListViewItemParam(this, kCdTrackListId, item));
      LCdImportedTrack track;
      if (!RipTrack(static_cast<uint8_t>(drive), t, &track)) return false;
      std::u16string name;
      GetListViewItemText(this, item, &name);
      track.name = SanitiseTrackTitle(name, t + 1);
      tracks_->push_back(std::move(track));
    }
    return true;
  }

  // Rips into a new cache entry. A cancelled or failed rip (a disc taken out
  // midway fails it) removes the entry, so no partial audio stays behind
  // looking complete.
  bool RipTrack(uint8_t drive, int32_t t, LCdImportedTrack* track) {
    const uint16_t id = AllocAudioCacheId();
    if (id == kAudioCacheNoId) return false;
    // One use for the caller; the writer's own goes with the writer.
    AddAudioCacheIdRef(id);
    int64_t frames = 0;
    // Starts as failed, so a writer that could not be set up takes the clean-up path without
    // running the job.
    int32_t result = 2;
    {
      auto* writer = new LAudioCacheWriter(44100, 2, id, &frames);
      // Holds the writer for this block only. It is let go before the files are deleted or the
      // frame count is read.
      LAudioSinkRef hold(writer);
      LRipRequest request{{drive, static_cast<uint8_t>(t), writer, 0}};
      if (!writer->failed()) result = RunJobProgress(hwnd, u"Loading Clip", &RipJob, &request);
      // Must be set while hold still keeps the writer alive, so that the writer is already marked
      // as failed when it is let go.
      if (result != 0) writer->flags |= kAudioSinkFailed;
    }
    if (result != 0) {
      DeleteAudioCacheFiles(id);
      // Gives back the use taken above, after the files are gone.
      ReleaseAudioCacheId(id);
      return false;
    }
    // The use taken above stays in place and goes to the caller along with the id.
    track->cacheId = id;
    track->frames = frames;
    track->track = t + 1;
    return true;
  }

  std::vector<LCdImportedTrack>* tracks_;
  LCdDiscInfo disc_;
  // Non-zero only while the Refresh command runs FillDriveList.
  uint8_t refreshing_ = 0;
};

// The table only points at the local items array, so it is compiled to bytes before this function
// returns.
std::vector<uint8_t> CompileTemplate() {
  const LDialogTableItem items[] = {
      {kButtonClassName, 101, u"&CD-ROM &Drive", kChild | BS_GROUPBOX, 0, 7, 7, 226, 34},
      {kComboBoxClassName, kCdDriveComboId, u"", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 14, 20, 150,
       100},
      {kButtonClassName, kCdRefreshId, u"&Refresh", kChild | WS_TABSTOP, 0, 170, 19, 56, 14},
      {kButtonClassName, 105, u"&Select &Track(s)", kChild | BS_GROUPBOX, 0, 7, 45, 226, 110},
      {kListViewClassName, kCdTrackListId, u"", kChild | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, 0,
       14, 58, 212, 90},
      {kButtonClassName, 107, u"Track Information Automatic Discovery", kChild | BS_GROUPBOX, 0, 7, 159, 226, 30},
      {kButtonClassName, kCdLookupCheckId, u"Perform online track name lookups",
       kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 14, 172, 200, 10},
      {kButtonClassName, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 73, 195, 50, 14},
      {kButtonClassName, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, 128, 195, 50, 14},
      {kButtonClassName, IDHELP, u"Help", kChild | WS_TABSTOP, 0, 183, 195, 50, 14},
  };
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  table.cx = 240;
  table.cy = 216;
  table.caption = kCaption;
  table.items = items;
  table.itemCount = static_cast<int32_t>(std::size(items));
  return PlatformCompileDialogTable(table);
}

}  // namespace

bool ShowLoadAudioCdDialog(PlatformWindow owner, std::vector<LCdImportedTrack>* tracks) {
  if (!tracks) return false;
  LAudioCdDialog dialog(tracks);
  dialog.darkTheme = 0;
  const std::vector<uint8_t> bytes = CompileTemplate();
  // The call is modal, so the dialog object and the template bytes on this stack outlive the
  // window. Cancel and a dialog that could not be created both give false.
  return PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                        reinterpret_cast<int64_t>(&dialog)) == IDOK;
}
