// A tree view on a real X server: xdotool opens an item with its button and
// selects a child, and the window on the server shows exactly what the
// layer rendered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "PumpUntil.h"
#include "Xvfb.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/X11Display.h"
#include "platform/controls/TreeView.h"

namespace {

// Clicks through a tree view on a private X server and checks both the control's state and its
// pixels. The server has to run and DISPLAY has to be set before the layer opens its display, and
// the teardown undoes this in reverse. Rectangles asked from the control give client points, At
// turns them into screen points, and xdotool clicks there. After each click the test pumps
// messages until the control reports the new state. Last, the server's picture is compared with
// the layer's own.
const LDialogTableItem kItems[] = {
    {kTreeViewClassName, 100, u"",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
         TVS_SHOWSELALWAYS,
     0, 7, 7, 120, 70},
};

// The message's result is the new item's handle, which can serve as the parent of a later insert,
// as clips does for Beach and City.
LTreeItemHandle Insert(PlatformWindow tree, LTreeItemHandle parent, const char16_t* text) {
  LTreeInsert in;
  in.parent = parent;
  in.item.mask = TVIF_TEXT;
  in.item.text = const_cast<char16_t*>(text);
  return PlatformSendMessage(tree, TVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&in));
}

int64_t PlainProc(PlatformWindow, uint32_t message, uint64_t, int64_t) { return message == WM_INITDIALOG ? 1 : 0; }

// The screen point of a client point of the window.
std::string At(PlatformWindow w, int32_t x, int32_t y) {
  LPoint p{x, y};
  PlatformClientToScreen(w, &p);
  // The numbers are joined by a space because run splits its script at spaces, so they reach
  // xdotool as two arguments.
  return std::to_string(p.x) + " " + std::to_string(p.y);
}

TEST(X11TreeView, XdotoolOpensAnItemAndSelectsAChildAndTheServerShowsIt) {
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;

  LDialogTable t;
  t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
  t.x = 20;
  t.y = 20;
  t.cx = 134;
  t.cy = 84;
  t.caption = u"Bins";
  t.items = kItems;
  t.itemCount = static_cast<int32_t>(std::size(kItems));
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(t);
  PlatformWindow d = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &PlainProc, 0);
  ASSERT_NE(d, 0u);
  PlatformWindow tree = PlatformGetDlgItem(d, 100);
  const LTreeItemHandle clips = Insert(tree, TVI_ROOT, u"Clips");
  Insert(tree, clips, u"Beach");
  const LTreeItemHandle city = Insert(tree, clips, u"City");
  Insert(tree, TVI_ROOT, u"Music");
  PlatformSetActiveWindow(d);
  // Until the dialog has an X window and a frame was presented, a click could land on the bare
  // screen.
  ASSERT_TRUE(PumpMessagesUntil([&] { return PlatformX11WindowOf(d) && PlatformX11PresentCount() > 0; }));

  // Splits at single spaces, so "mousemove 30 40 click 1" becomes five arguments after the tool's
  // name, then waits for xdotool to end.
  auto run = [](const std::string& script) {
    std::vector<std::string> arguments{"xdotool"};
    for (size_t at = 0; at < script.size();) {
      size_t end = script.find(' ', at);
      if (end == std::string::npos) end = script.size();
      arguments.push_back(script.substr(at, end - at));
      at = end + 1;
    }
    return xvfb_test::WaitTool(xvfb_test::SpawnTool(arguments));
  };
  LTreeItemRect label;
  label.item = clips;
  ASSERT_TRUE(PlatformSendMessage(tree, TVM_GETITEMRECT, 1, reinterpret_cast<int64_t>(&label)));
  const int32_t indent = static_cast<int32_t>(PlatformSendMessage(tree, TVM_GETINDENT, 0, 0));
  const int32_t middle = (label.rect.top + label.rect.bottom) / 2;
  // The button sits in the indent column beside the label, so the click goes 3 pixels plus half an
  // indent left of it; an indent of 20 gives left - 13.
  EXPECT_EQ(run("mousemove " + At(tree, label.rect.left - 3 - indent / 2, middle) + " click 1"), 0);
  const bool opened =
      PumpMessagesUntil([&] { return PlatformSendMessage(tree, TVM_GETITEMSTATE, clips, TVIS_EXPANDED) != 0; });
  LTreeItemRect child;
  child.item = city;
  const bool shown = PlatformSendMessage(tree, TVM_GETITEMRECT, 1, reinterpret_cast<int64_t>(&child)) != 0;
  // An item inside a closed parent has no rectangle to click, so the click is skipped if the item
  // did not open; the failure is reported after the teardown.
  if (shown) EXPECT_EQ(run("mousemove " + At(tree, child.rect.left + 4, child.rect.top + 4) + " click 1"), 0);
  const bool selected = PumpMessagesUntil([&] { return PlatformSendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) == city; });

  int rounds = 0;
  // The condition is false three times and true on the fourth call, which leaves a few rounds for
  // the repaint after the selection.
  PumpMessagesUntil([&] { return ++rounds > 3; });
  PlatformX11Sync();
  ScratchFolder folder;
  int shownW = 0, shownH = 0;
  std::vector<uint8_t> onServer =
      xvfb_test::Xwd(PlatformX11WindowOf(d), folder.Native("tree.xwd"), &shownW, &shownH);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PlatformWindowSurfaceSize(d, &w, &h));
  std::vector<uint8_t> rendered(static_cast<size_t>(w) * h * 4);
  ASSERT_TRUE(PlatformCaptureWindow(d, rendered.data(), w, h));
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(d, (std::string(dir) + "/tree-view-x11.png").c_str());
  PlatformDestroyWindow(d);
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  EXPECT_TRUE(opened) << "the button click never opened the item";
  EXPECT_TRUE(shown);
  EXPECT_TRUE(selected) << "the child was never selected";
  // Equal sizes must hold first, because the loop below indexes both pictures by the size of
  // rendered.
  ASSERT_EQ(shownW, w);
  ASSERT_EQ(shownH, h);
  int64_t differing = 0;
  for (size_t i = 0; i < rendered.size(); i += 4)
    differing += onServer[i] != rendered[i] || onServer[i + 1] != rendered[i + 1] || onServer[i + 2] != rendered[i + 2];
  EXPECT_EQ(differing, 0);
}

}  // namespace
