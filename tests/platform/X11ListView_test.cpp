// A report list on a real X server: xdotool clicks a column header twice,
// the parent sorts on each column click, and the rows come out reversed;
// the window on the server shows exactly what the layer rendered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "PumpUntil.h"
#include "Xvfb.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/X11Display.h"
#include "platform/controls/ListView.h"

namespace {

struct LSortRun {
  PlatformWindow list = 0;
  // FrameProc flips this before it sorts, so the first click sorts ascending and the second
  // descending.
  bool ascending = false;
  // Raised after the rows and the header mark are done, so a test that sees the new count also
  // sees the sorted list.
  int32_t clicks = 0;
};
LSortRun* g_run = nullptr;

// With LVM_SORTITEMSEX a and b are row indices, so the names have to be fetched from the list. The
// context is the value sent along with the sort, here the ascending flag.
int32_t CompareNames(int64_t a, int64_t b, int64_t context) {
  char16_t ta[32], tb[32];
  LListViewItem it;
  it.textMax = 32;
  it.text = ta;
  PlatformSendMessage(g_run->list, LVM_GETITEMTEXTW, static_cast<uint64_t>(a), reinterpret_cast<int64_t>(&it));
  it.text = tb;
  PlatformSendMessage(g_run->list, LVM_GETITEMTEXTW, static_cast<uint64_t>(b), reinterpret_cast<int64_t>(&it));
  // Compares by UTF-16 code units, which is enough for these lower-case names. A descending sort
  // only changes the sign.
  const int32_t order = std::u16string(ta).compare(tb);
  return context ? order : -order;
}

int64_t FrameProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  // The message is tested first because lparam points to a notification header only for WM_NOTIFY.
  if (message == WM_NOTIFY && g_run && reinterpret_cast<LNotifyHeader*>(lparam)->code == LVN_COLUMNCLICK) {
    g_run->ascending = !g_run->ascending;
    PlatformSendMessage(g_run->list, LVM_SORTITEMSEX, g_run->ascending, reinterpret_cast<int64_t>(&CompareNames));
    LHeaderItem mark;
    // The mask limits the change to the format. HDF_STRING is given again beside the arrow because
    // the format is replaced as a whole.
    mark.mask = HDI_FORMAT;
    mark.format = HDF_STRING | (g_run->ascending ? HDF_SORTUP : HDF_SORTDOWN);
    // Item 0 is the Name column, the one the test clicks.
    PlatformSendMessage(static_cast<PlatformWindow>(PlatformSendMessage(g_run->list, LVM_GETHEADER, 0, 0)),
                        HDM_SETITEMW, 0, reinterpret_cast<int64_t>(&mark));
    ++g_run->clicks;
    return 0;
  }
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

// Reads row 0, which wparam names, in the first column.
std::u16string FirstName(PlatformWindow list) {
  char16_t text[32] = {};
  LListViewItem it;
  it.textMax = 32;
  it.text = text;
  PlatformSendMessage(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<int64_t>(&it));
  return text;
}

TEST(X11ListView, TwoHeaderClicksReverseTheRowsAndTheServerShowsWhatWasRendered) {
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  PlatformRegisterStandardControls();
  LWindowClass wc;
  wc.name = u"X11ListViewFrame";
  wc.proc = &FrameProc;
  wc.background = 0xFFFFFF;
  PlatformRegisterClass(wc);

  LSortRun run;
  // Set before the frame exists, so FrameProc has it for any notification the list sends.
  g_run = &run;
  PlatformWindow frame =
      PlatformCreateWindow(0, u"X11ListViewFrame", u"Clips", WS_POPUP | WS_VISIBLE, 30, 30, 320, 200, 0, 0, nullptr);
  ASSERT_NE(frame, 0u);
  run.list = PlatformCreateWindow(0, kListViewClassName, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 0, 0,
                                  320, 200, frame, 5, nullptr);
  PlatformSendMessage(run.list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
  const char16_t* titles[] = {u"Name", u"Length"};
  for (int32_t c = 0; c < 2; ++c) {
    LListViewColumn col;
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.text = const_cast<char16_t*>(titles[c]);
    col.width = c == 0 ? 180 : 100;
    PlatformSendMessage(run.list, LVM_INSERTCOLUMNW, c, reinterpret_cast<int64_t>(&col));
  }
  // The list starts with "beach.mp4", which is neither of the names expected on top after a sort,
  // so an unsorted list cannot pass.
  const char16_t* names[] = {u"beach.mp4", u"drone.mov", u"alps.mkv", u"city.mp4", u"forest.webm"};
  const char16_t* lengths[] = {u"0:12", u"1:40", u"0:33", u"2:05", u"0:48"};
  for (int32_t i = 0; i < 5; ++i) {
    LListViewItem it;
    it.mask = LVIF_TEXT;
    // Using i as the position appends each row. The same record then fills the Length column
    // through subItem 1.
    it.item = i;
    it.text = const_cast<char16_t*>(names[i]);
    PlatformSendMessage(run.list, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&it));
    it.subItem = 1;
    it.text = const_cast<char16_t*>(lengths[i]);
    PlatformSendMessage(run.list, LVM_SETITEMTEXTW, i, reinterpret_cast<int64_t>(&it));
  }
  PlatformSetActiveWindow(frame);
  // A click goes to the window under the pointer, so unlike typed keys it needs no wait for the X
  // focus.
  ASSERT_TRUE(PumpMessagesUntil([&] {
    uint64_t xid = PlatformX11WindowOf(frame);
    return xid && PlatformX11PresentCount() > 0;
  })) << "the window never reached the server";

  auto header = static_cast<PlatformWindow>(PlatformSendMessage(run.list, LVM_GETHEADER, 0, 0));
  LRect name;
  PlatformGetWindowRect(header, &name);
  // 60 pixels in is well inside the 180 pixel Name column and away from the divider that resizes
  // it.
  const std::string at = std::to_string(name.left + 60) + " " + std::to_string(name.top + kHeaderHeight / 2);
  auto click = [&] { return xvfb_test::WaitTool(xvfb_test::SpawnTool({"xdotool", "mousemove", at.substr(0, at.find(' ')), at.substr(at.find(' ') + 1), "click", "1"})); };
  EXPECT_EQ(click(), 0);
  // The first sort must be over before the next click; otherwise the name read below could belong
  // to either order.
  EXPECT_TRUE(PumpMessagesUntil([&] { return run.clicks == 1; }));
  const std::u16string first = FirstName(run.list);
  // The second click may come as a double click; it is a click all the same.
  EXPECT_EQ(click(), 0);
  EXPECT_TRUE(PumpMessagesUntil([&] { return run.clicks == 2; }));
  const std::u16string second = FirstName(run.list);

  int rounds = 0;
  // Lets the loop go round until the fourth call of the condition, so the second sort is presented
  // before the capture.
  PumpMessagesUntil([&] { return ++rounds > 3; });
  PlatformX11Sync();
  ScratchFolder folder;
  int shownW = 0, shownH = 0;
  std::vector<uint8_t> shown = xvfb_test::Xwd(PlatformX11WindowOf(frame), folder.Native("list.xwd"), &shownW, &shownH);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PlatformWindowSurfaceSize(frame, &w, &h));
  std::vector<uint8_t> rendered(static_cast<size_t>(w) * h * 4);
  ASSERT_TRUE(PlatformCaptureWindow(frame, rendered.data(), w, h));
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(frame, (std::string(dir) + "/x11-listview.png").c_str());

  // The frame is destroyed while its procedure can still use run; only then is the pointer
  // cleared. The checks that can return early follow the clean-up.
  PlatformDestroyWindow(frame);
  g_run = nullptr;
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  // In ascending order the rows are alps, beach, city, drone, forest, so the two directions put
  // alps and forest on top.
  EXPECT_EQ(first, u"alps.mkv") << "the first click sorts ascending";
  EXPECT_EQ(second, u"forest.webm") << "the second reverses the rows";
  // Equal sizes are required before the loop uses one offset for both images; it compares the
  // three colour bytes and leaves alpha out.
  ASSERT_EQ(shownW, w);
  ASSERT_EQ(shownH, h);
  int64_t differing = 0;
  for (size_t i = 0; i < rendered.size(); i += 4)
    differing += shown[i] != rendered[i] || shown[i + 1] != rendered[i + 1] || shown[i + 2] != rendered[i + 2];
  EXPECT_EQ(differing, 0);
}

}  // namespace
