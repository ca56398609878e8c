// The Load Audio CD dialog against simulated drives, scripted on the
// offscreen display.
#include "audioui/LoadAudioCdDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "audio/cache/AudioCacheStore.h"
#include "audioui/TrackTitle.h"
#include "base/system/SettingsAccess.h"
#include "platform/DeviceBroadcast.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "platform/testing/SimulatedOpticalDrive.h"

namespace {

// Two drives, each a simulated one.
class LTwoDrives final : public LOpticalDriveSet {
 public:
  LSimulatedOpticalDrive drives[2];
  int32_t Count() override { return 2; }
  bool Root(int32_t index, char* out, size_t capacity) override {
    // Each simulated drive is a set of its own, so the outer index picks the drive and the drive
    // itself is asked for its index 0. The range is tested first, which keeps a bad index away
    // from the array.
    return index >= 0 && index < 2 && drives[index].Root(0, out, capacity);
  }
  LOpticalDevice* Open(int32_t index) override { return index >= 0 && index < 2 ? drives[index].Open(0) : nullptr; }
};

// This is whichever window is active, which during a rip can be a progress window; OnCdDialog
// therefore looks at the caption before it runs a step.
PlatformWindow Dialog() { return PlatformGetActiveWindow(); }
PlatformWindow List() { return PlatformGetDlgItem(Dialog(), kCdTrackListId); }
int32_t ItemCount() { return static_cast<int32_t>(PlatformSendMessage(List(), LVM_GETITEMCOUNT, 0, 0)); }

// Column 0 holds the track number, 1 the title and 2 the length. The buffer starts zeroed, so a
// message that writes nothing reads as an empty text.
std::u16string CellText(int32_t item, int32_t column) {
  char16_t text[256] = {};
  LListViewItem it;
  it.subItem = column;
  it.text = text;
  it.textMax = 256;
  PlatformSendMessage(List(), LVM_GETITEMTEXTW, static_cast<uint64_t>(item), reinterpret_cast<int64_t>(&it));
  return text;
}

void Select(int32_t item) {
  LListViewItem it;
  // The mask limits the change to the selection bit, leaving the item's other state alone.
  it.stateMask = LVIS_SELECTED;
  it.state = LVIS_SELECTED;
  PlatformSendMessage(List(), LVM_SETITEMSTATE, static_cast<uint64_t>(item), reinterpret_cast<int64_t>(&it));
}

// Sent rather than posted, so the dialog has handled the command, a whole import included, before
// this returns.
void Command(int32_t id) { PlatformSendMessage(Dialog(), WM_COMMAND, static_cast<uint64_t>(id), 0); }

// Steps may come while a progress window of the dialog waits; a step meant
// for the dialog waits for its turn then. Chain further steps from inside.
void OnCdDialog(std::function<void()> step) {
  // The step is captured by value because the caller's copy may be gone when it runs. If another
  // window is active, it queues itself again.
  PlatformScriptInput([step] {
    char16_t caption[64] = {};
    PlatformGetWindowText(Dialog(), caption, 64);
    if (std::u16string(caption) != u"Load Audio CD Track(s)") {
      OnCdDialog(step);
      return;
    }
    step();
  });
}

// Set when the dialog stayed open where it should have closed.
bool g_stayedOpen = false;
// Closes a dialog that stays open when it should not, so a failing test
// ends instead of waiting for ever.
void GuardAgainstStayingOpen() {
  OnCdDialog([] {
    g_stayedOpen = true;
    Command(IDCANCEL);
  });
}

// A click as the user gives it (the dark check box toggles on the button's
// release).
void Click(int32_t id) {
  PlatformWindow control = PlatformGetDlgItem(Dialog(), id);
  // Packs x = 3 into the low word and y = 3 into the high one, a point just inside the control.
  const int64_t at = 3 | (3 << 16);
  PlatformSendMessage(control, WM_LBUTTONDOWN, 1, at);
  PlatformSendMessage(control, WM_LBUTTONUP, 0, at);
}

// Track n (1-based) starts at (n - 1) × 75 sectors: one second each.
std::vector<int32_t> OneSecondTracks(int32_t count) {
  std::vector<int32_t> addresses;
  // One address more than there are tracks: three tracks give 0, 75, 150 and 225, the last being
  // where the third ends.
  for (int32_t i = 0; i <= count; ++i) addresses.push_back(i * 75);
  return addresses;
}

// Gives every test a fresh settings store, a cache folder of its own, virtual time and a drive
// holding three tracks with the lookup off. Tracks a test imports go into the shared list, and
// their cache ids are released at the end.
class LoadAudioCd : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    PlatformStartVirtualTime();
    mkdir(scratch.Native("cache").c_str(), 0700);
    SetAudioCacheFolder(CachePath().c_str());
    // The lookup would reach the network; these tests keep it off.
    WriteSettingString(u"Settings", u"bUseCDDB", u"0");
    drive.plainToc = LSimulatedOpticalDrive::PlainTocReply(OneSecondTracks(3));
    SetOpticalDriveSet(&drive);
    g_stayedOpen = false;
  }
  void TearDown() override {
    EXPECT_FALSE(g_stayedOpen) << "the dialog stayed open";
    // The drive set is a plain pointer to a member of this fixture, so it is cleared before that
    // member goes.
    SetOpticalDriveSet(nullptr);
    // The ids are released while the cache folder is still set.
    for (const LCdImportedTrack& t : tracks) ReleaseAudioCacheId(t.cacheId);
    SetAudioCacheFolder(u"");
    // A guard whose dialog closed as it should may still be queueing itself; clearing the script
    // ends that before the next test.
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
  std::u16string CachePath() {
    std::string narrow = scratch.Native("cache");
    // Widens character by character, which is right only for ASCII paths.
    return std::u16string(narrow.begin(), narrow.end());
  }

  ScopedKeyStore store;
  ScratchFolder scratch;
  LSimulatedOpticalDrive drive;
  std::vector<LCdImportedTrack> tracks;
};

TEST_F(LoadAudioCd, AStoredDriveBeyondTheListSelectsTheFirst) {
  LTwoDrives two;
  two.drives[0].plainToc = two.drives[1].plainToc = drive.plainToc;
  two.drives[1].root = "/media/cdrom1";
  SetOpticalDriveSet(&two);
  // Only 0 and 1 are valid with two drives.
  WriteSettingInt(u"Settings", u"Drive", 5);
  int64_t selection = -1, count = 0;
  std::u16string okText;
  // The step is queued before the dialog opens, because the call that shows it returns only once
  // it has closed. That also makes it sound to capture locals by reference here.
  OnCdDialog([&] {
    PlatformWindow combo = PlatformGetDlgItem(Dialog(), kCdDriveComboId);
    selection = PlatformSendMessage(combo, CB_GETCURSEL, 0, 0);
    count = PlatformSendMessage(combo, CB_GETCOUNT, 0, 0);
    char16_t text[64] = {};
    PlatformGetDlgItemText(Dialog(), IDOK, text, 64);
    okText = text;
    Command(IDCANCEL);
  });
  EXPECT_FALSE(ShowLoadAudioCdDialog(0, &tracks));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(selection, 0);
  EXPECT_EQ(okText, u"&Load");
  EXPECT_EQ(ReadSettingInt(u"Settings", u"Drive", -1), 0) << "the selection is written when the dialog closes";
  EXPECT_TRUE(tracks.empty());
}

TEST_F(LoadAudioCd, OkWithoutASelectionImportsEveryTrackIntoCompleteCacheEntries) {
  std::vector<std::u16string> rows;
  OnCdDialog([&] {
    for (int32_t i = 0; i < ItemCount(); ++i) rows.push_back(CellText(i, 0) + u"|" + CellText(i, 1) + u"|" + CellText(i, 2));
    // Queued before the command, since OK runs the whole import before it returns. If the dialog
    // is still there afterwards, the guard closes it and the test fails instead of hanging.
    GuardAgainstStayingOpen();
    Command(IDOK);
  });
  ASSERT_TRUE(ShowLoadAudioCdDialog(0, &tracks));
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"1|Track 01|0:01", u"2|Track 02|0:01", u"3|Track 03|0:01"}));
  ASSERT_EQ(tracks.size(), 3u);
  for (size_t i = 0; i < tracks.size(); ++i) {
    EXPECT_EQ(tracks[i].track, static_cast<int32_t>(i + 1));
    // The first track covers sectors 0 to 74, so 74 sectors of 588 frames are delivered, 43512 in
    // all.
    EXPECT_EQ(tracks[i].frames, 74 * 588) << "a rip delivers (last - first) sectors";
    EXPECT_EQ(tracks[i].name, u"Track 0" + std::u16string(1, static_cast<char16_t>(u'1' + i)));
    EXPECT_TRUE(AudioCacheFilesExist(tracks[i].cacheId));
  }
  // The default of true means that a missing setting would fail here as well.
  EXPECT_TRUE(ReadSettingBool(u"Settings", u"bUseCDDB", true) == false);
}

TEST_F(LoadAudioCd, AMixedModeDiscListsOnlyItsAudioTracksAndTheFirstItemRipsTrackTwo) {
  // Track 1 is data on this disc and is left out, so list positions and track numbers differ by
  // two: item 0 is track 2.
  drive.plainToc = LSimulatedOpticalDrive::PlainTocReply(OneSecondTracks(12), 1);
  int32_t count = 0;
  std::u16string first, last;
  OnCdDialog([&] {
    count = ItemCount();
    first = CellText(0, 0);
    last = CellText(count - 1, 0);
    Select(0);
    GuardAgainstStayingOpen();
    Command(IDOK);
  });
  ASSERT_TRUE(ShowLoadAudioCdDialog(0, &tracks));
  EXPECT_EQ(count, 11);
  EXPECT_EQ(first, u"2");
  EXPECT_EQ(last, u"12");
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].track, 2);
  EXPECT_EQ(tracks[0].name, u"Track 02");
}

TEST_F(LoadAudioCd, ADoubleClickImportsAtOnce) {
  OnCdDialog([&] {
    // Builds the notification the list would send its parent on a double click. Items count from
    // 0, so item 1 is track 2; it is selected first, as a real click would do.
    Select(1);
    LNotifyItemActivate n;
    n.header.from = List();
    n.header.id = kCdTrackListId;
    n.header.code = NM_DBLCLK;
    n.item = 1;
    GuardAgainstStayingOpen();
    PlatformSendMessage(Dialog(), WM_NOTIFY, kCdTrackListId, reinterpret_cast<int64_t>(&n));
  });
  ASSERT_TRUE(ShowLoadAudioCdDialog(0, &tracks));
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].track, 2);
}

TEST_F(LoadAudioCd, RemovingTheDiscClearsTheListAndInsertingRefillsIt) {
  // The starting values are ones the checks reject, so a step that never ran cannot pass for a
  // success.
  int32_t afterRemoval = -1, afterArrival = -1;
  bool okEnabled = true;
  // Posted like the system's broadcasts, so each is handled in the dialog's
  // own loop.
  OnCdDialog([&] {
    // Each step queues the next one before it posts its message, and the check runs in a later
    // turn of the loop, once the dialog has dealt with the change.
    OnCdDialog([&] {
      afterRemoval = ItemCount();
      okEnabled = PlatformIsWindowEnabled(PlatformGetDlgItem(Dialog(), IDOK));
      // The new disc has to be in the drive before its arrival is announced, because the dialog
      // reads it in response.
      drive.plainToc = LSimulatedOpticalDrive::PlainTocReply(OneSecondTracks(5));
      OnCdDialog([&] {
        afterArrival = ItemCount();
        Command(IDCANCEL);
      });
      PlatformPostWindowMessage(Dialog(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    });
    PlatformPostWindowMessage(Dialog(), WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
  });
  EXPECT_FALSE(ShowLoadAudioCdDialog(0, &tracks));
  EXPECT_EQ(afterRemoval, 0);
  EXPECT_FALSE(okEnabled) << "OK needs a track";
  EXPECT_EQ(afterArrival, 5);
}

TEST_F(LoadAudioCd, TheCheckBoxWritesUseFreeDbAtOnceAndTheLookupSettingOnlyOnOk) {
  std::u16string atToggle;
  bool lookupAtToggle = false;
  OnCdDialog([&] {
    Click(kCdLookupCheckId);
    char16_t text[8] = {};
    // The empty default tells a setting that was never written apart from a written "1".
    ReadSettingString(u"Settings", u"UseFreeDB", u"", text);
    atToggle = text;
    lookupAtToggle = ReadSettingBool(u"Settings", u"bUseCDDB", true);
    // The lookup is on now: turn it off again before OK reads the disc.
    Click(kCdLookupCheckId);
    Select(0);
    GuardAgainstStayingOpen();
    Command(IDOK);
  });
  ASSERT_TRUE(ShowLoadAudioCdDialog(0, &tracks));
  EXPECT_EQ(atToggle, u"1");
  EXPECT_FALSE(lookupAtToggle) << "only OK writes the lookup setting";
  char16_t text[8] = {};
  ReadSettingString(u"Settings", u"UseFreeDB", u"", text);
  EXPECT_EQ(std::u16string(text), u"0");
}

TEST_F(LoadAudioCd, ADiscTakenOutDuringARipLeavesNoCacheEntryAndTheDialogOpen) {
  bool stillOpen = false;
  OnCdDialog([&] {
    // One read succeeds and then the disc is gone, so the rip fails after it has begun.
    drive.readsBeforeRemoval = 1;
    Select(0);
    // Queued ahead of OK, this runs when the failed rip has given the dialog back. Getting here
    // already means that the caption matched.
    OnCdDialog([&] {
      stillOpen = Dialog() != 0;
      Command(IDCANCEL);
    });
    Command(IDOK);
  });
  EXPECT_FALSE(ShowLoadAudioCdDialog(0, &tracks));
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(tracks.empty());
  // The id the rip took is free again and has no files.
  const uint16_t next = AllocAudioCacheId();
  EXPECT_FALSE(AudioCacheFilesExist(next));
  ReleaseAudioCacheId(next);
  std::u16string cache = CachePath();
  // Looking for each file by its extension catches even a single one left behind.
  for (const char16_t* ext : {u".aud", u".grf", u".audinfo"}) {
    char16_t path[512];
    ASSERT_TRUE(BuildAudioCachePath(path, next, ext));
    std::u16string p = path;
    EXPECT_NE(access(std::string(p.begin(), p.end()).c_str(), F_OK), 0) << "left behind: " << std::string(p.begin(), p.end());
  }
}

TEST(TrackTitle, LookupNamesAreMadeSafeForFileNames) {
  // Forbidden characters are dropped, not replaced, so "A/B" becomes "AB". A title with nothing
  // usable left, or a reserved device name such as "con", falls back to the track number in two
  // digits.
  const struct {
    const char16_t* title;
    const char16_t* safe;
  } cases[] = {
      {u"Song", u"Song"},
      {u"../../etc/passwd", u"etcpasswd"},
      {u"A/B\\C:D*E?F\"G<H>I|J", u"ABCDEFGHIJ"},
      {u"con", u"Track 07"},
      {u"  ..  ", u"Track 07"},
      {u"..", u"Track 07"},
      {u"", u"Track 07"},
      {u"tab\there", u"tabhere"},
  };
  for (const auto& c : cases) EXPECT_EQ(SanitiseTrackTitle(c.title, 7), c.safe);
  // A title of 300 characters is cut to the limit exactly.
  EXPECT_EQ(SanitiseTrackTitle(std::u16string(300, u'x'), 1).size(), kTrackTitleMax);
}

}  // namespace
