/*
 * Checks image lists and the toolbar control through the messages a program would send. The image
 * list tests build small bitmaps in memory, add them with different kinds of mask and read the
 * pixels back. The toolbar tests share a fixture with a parent window and a five-button bar; mouse
 * messages are sent straight to the bar, and the parent's window procedure writes what it is told
 * into a record that the tests compare. Painting is different: it happens only once the message
 * queue is pumped.
 */
#include "platform/controls/Toolbar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/controls/Tooltip.h"

namespace {

// A bitmap of solid colours (0x00RRGGBB straight, alpha given), one per
// 4 x 4 image.
PlatformGdiObject Strip(const std::vector<uint32_t>& colours, uint8_t alpha = 255) {
  // The pixel memory belongs to the bitmap, so writing through this pointer fills it, and the
  // caller has to delete the returned object.
  uint8_t* bits = nullptr;
  PlatformGdiObject b = PlatformCreateDibSection(static_cast<int32_t>(colours.size()) * 4, 4, &bits);
  for (int32_t y = 0; y < 4; ++y)
    for (size_t i = 0; i < colours.size(); ++i)
      for (int32_t x = 0; x < 4; ++x) {
        // Four bytes a pixel. With two colours, y = 1, i = 1 and x = 2 the offset is (8 + 4 + 2) *
        // 4 = 56. All rows are alike, so it makes no difference which one is stored first.
        uint8_t* p = bits + (static_cast<size_t>(y) * colours.size() * 4 + i * 4 + x) * 4;
        const uint32_t c = colours[i];
        // Bytes run blue, green, red, alpha, with colour already multiplied by alpha: 0x0000FF at
        // alpha 128 stores blue 255 * 128 / 255 = 128.
        p[0] = static_cast<uint8_t>((c & 0xFF) * alpha / 255);
        p[1] = static_cast<uint8_t>((c >> 8 & 0xFF) * alpha / 255);
        p[2] = static_cast<uint8_t>((c >> 16 & 0xFF) * alpha / 255);
        p[3] = alpha;
      }
  return b;
}

TEST(ImageList, MasksByColourByBitmapAndByAlpha) {
  // Compared again at the end, so a list that leaks shows up however many were alive before.
  const int64_t before = PlatformImageListLiveCount();
  PlatformImageList list = PlatformImageListCreate(4, 4, ILC_COLOR32 | ILC_MASK, 4, 4);
  ASSERT_NE(list, 0u);
  PlatformGdiObject strip = Strip({0xC0C0C0, 0xFF0000});
  // The 8 pixel wide strip splits into two 4 x 4 images, and the call returns the index of the
  // first. That is why the next additions return 2 and then 4.
  EXPECT_EQ(PlatformImageListAddMasked(list, strip, 0xC0C0C0), 0);
  uint32_t px[16];
  ASSERT_TRUE(PlatformImageListGetPixels(list, 0, px));
  EXPECT_EQ(px[5], 0u) << "the mask colour is transparent";
  ASSERT_TRUE(PlatformImageListGetPixels(list, 1, px));
  EXPECT_EQ(px[5], 0xFFFF0000u);
  // A mask bitmap: white is transparent.
  PlatformGdiObject mask = Strip({0xFFFFFF, 0x000000});
  // Black in the mask keeps a pixel. Image 2 turns transparent through the mask alone, since no
  // mask colour is given here.
  EXPECT_EQ(PlatformImageListAdd(list, strip, mask), 2);
  ASSERT_TRUE(PlatformImageListGetPixels(list, 2, px));
  EXPECT_EQ(px[0], 0u);
  ASSERT_TRUE(PlatformImageListGetPixels(list, 3, px));
  EXPECT_EQ(px[0], 0xFFFF0000u);
  // 32-bit alpha is kept, and drawn blended.
  PlatformGdiObject half = Strip({0x0000FF}, 128);
  EXPECT_EQ(PlatformImageListAdd(list, half, 0), 4);
  EXPECT_EQ(PlatformImageListGetImageCount(list), 5);
  uint8_t* bits = nullptr;
  PlatformGdiObject target = PlatformCreateDibSection(8, 4, &bits);
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  PlatformGdiObject old = PlatformSelectObject(dc, target);
  PlatformFillRect(dc, {0, 0, 8, 4}, PlatformGetStockObject(WHITE_BRUSH));
  ASSERT_TRUE(PlatformImageListDraw(list, 4, dc, 0, 0, ILD_TRANSPARENT));
  ASSERT_TRUE(PlatformImageListDraw(list, 0, dc, 4, 0, ILD_TRANSPARENT));
  // The bitmap has to leave the device context before that is deleted. Its pixels stay readable
  // through bits until the object itself is deleted at the end.
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  // Over white, the half image gives blue 128 + 255 * 127 / 255 = 255 and red 0 + 127 = 127. The
  // tolerances allow for rounding.
  EXPECT_NEAR(bits[0], 255, 1);  // blue channel full
  EXPECT_NEAR(bits[2], 127, 2);  // red half the white
  // Byte 2 of pixel 4 in the first stored row: the red of the spot where image 0, all mask colour,
  // was drawn.
  EXPECT_EQ(bits[4 * 4 + 2], 255) << "a transparent image leaves the white";
  // A duplicate is independent.
  PlatformImageList copy = PlatformImageListDuplicate(list);
  // Index -1 removes every image, so the unchanged count of the original proves that the two share
  // nothing.
  EXPECT_TRUE(PlatformImageListRemove(copy, -1));
  EXPECT_EQ(PlatformImageListGetImageCount(list), 5);
  EXPECT_TRUE(PlatformImageListDestroy(copy));
  EXPECT_TRUE(PlatformImageListDestroy(list));
  EXPECT_FALSE(PlatformImageListDestroy(list)) << "a destroyed handle resolves to nothing";
  EXPECT_EQ(PlatformImageListLiveCount(), before);
  for (PlatformGdiObject o : {strip, mask, half, target}) PlatformDeleteObject(o);
}

TEST(ImageList, TheStandardImagesAreFifteenOnGrey) {
  PlatformGdiObject large = PlatformLoadCommonControlsBitmap(121);
  LBitmapFacts facts;
  ASSERT_TRUE(PlatformGetBitmapFacts(large, &facts));
  EXPECT_EQ(facts.width, 24 * kStandardToolbarImageCount);
  EXPECT_EQ(facts.height, 24);
  EXPECT_EQ(PlatformLoadCommonControlsBitmap(7), 0u);
  PlatformImageList list = PlatformImageListCreate(24, 24, ILC_COLOR32 | ILC_MASK, 15, 0);
  EXPECT_EQ(PlatformImageListAddMasked(list, large, kStandardImageBackground), 0);
  EXPECT_EQ(PlatformImageListGetImageCount(list), kStandardToolbarImageCount);
  // Every image has something drawn and a transparent surround.
  std::vector<uint32_t> px(24 * 24);
  for (int32_t i = 0; i < kStandardToolbarImageCount; ++i) {
    ASSERT_TRUE(PlatformImageListGetPixels(list, i, px.data()));
    // Counts fully opaque pixels out of 576. More than 10 rules out an empty image, and fewer than
    // 576 shows that the background colour was masked out.
    int32_t opaque = 0;
    for (uint32_t p : px) opaque += (p >> 24) == 255;
    EXPECT_GT(opaque, 10) << i;
    EXPECT_LT(opaque, 24 * 24) << i;
  }
  PlatformImageListDestroy(list);
  PlatformDeleteObject(large);
}

// What the parent window was told, in order of arrival. The exception is itemAnswer, which a test
// sets to choose the parent's reply before an item is drawn.
struct LHeard {
  std::vector<int32_t> commands;
  std::vector<std::pair<int32_t, int32_t>> notices;  // code, item
  std::vector<uint32_t> drawStages;
  int64_t itemAnswer = CDRF_DODEFAULT;
};
// The window procedure is a plain function and reaches the running test's record through this
// pointer. While it is null, everything goes to the default procedure.
LHeard* g_heard = nullptr;

int64_t ParentProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (g_heard && message == WM_COMMAND) {
    g_heard->commands.push_back(static_cast<int32_t>(wparam & 0xFFFF));
    return 0;
  }
  if (g_heard && message == WM_NOTIFY) {
    const auto* h = reinterpret_cast<const LNotifyHeader*>(lparam);
    if (h->code == NM_CUSTOMDRAW) {
      const auto* cd = reinterpret_cast<const LNotifyToolbarCustomDraw*>(lparam);
      g_heard->drawStages.push_back(cd->common.drawStage);
      // Without this answer the bar would report no stages for single items, and only the opening
      // stage would be recorded.
      if (cd->common.drawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (cd->common.drawStage == CDDS_ITEMPREPAINT) return g_heard->itemAnswer;
      return 0;
    }
    // The item is the button's command id, not its index: the drop-down at index 1 is recorded as
    // 102.
    g_heard->notices.push_back({h->code, reinterpret_cast<const LNotifyToolbar*>(lparam)->item});
    return 0;
  }
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

class Toolbar : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    LWindowClass wc;
    wc.name = u"ToolbarTestParent";
    wc.proc = &ParentProc;
    wc.background = 0xFFFFFF;
    PlatformRegisterClass(wc);
    // Set before any window exists, so that reports made during creation are recorded too.
    g_heard = &heard;
    parent = PlatformCreateWindow(0, u"ToolbarTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 500, 120, 0, 0, nullptr);
    // Messages name a button by index or by command id, and the two differ: the separator takes
    // index 2, so id 103 sits at index 3. The last button has state 0 and is therefore disabled.
    const LTbButton buttons[] = {
        {STD_FILENEW, 101, TBSTATE_ENABLED, BTNS_BUTTON, 0, -1},
        {STD_FILEOPEN, 102, TBSTATE_ENABLED, BTNS_DROPDOWN, 0, -1},
        {0, 0, TBSTATE_ENABLED, BTNS_SEP, 0, -1},
        {STD_CUT, 103, TBSTATE_ENABLED, BTNS_CHECK, 0, -1},
        {STD_HELP, 104, 0, BTNS_BUTTON, 0, -1},
    };
    bar = PlatformCreateToolbarEx(parent, WS_CHILD | WS_VISIBLE | CCS_NODIVIDER | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT, 89,
                                  15, kCommonControlsModule, IDB_STD_LARGE_COLOR, buttons, 5, 0, 0, 0, 0);
    // Gives the drop-down button a separate arrow part, which the width and click tests count on.
    Send(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  }
  void TearDown() override {
    // The parent takes the bar with it. The pointer is cleared only afterwards, because messages
    // may still arrive while the windows go, and the record dies with the fixture.
    PlatformDestroyWindow(parent);
    g_heard = nullptr;
  }
  int64_t Send(uint32_t m, uint64_t w, int64_t l) { return PlatformSendMessage(bar, m, w, l); }
  // Takes an index, not a command id. The message's result is dropped here, so tests that expect a
  // failure send it themselves.
  LRect Item(uint64_t index) {
    LRect r;
    Send(TB_GETITEMRECT, index, reinterpret_cast<int64_t>(&r));
    return r;
  }
  // Presses and releases at the middle of the rectangle, shifted by dx. The point is packed with y
  // above bit 16 and x below; nothing masks x, so it must not be negative. Both messages are
  // handled before Send returns, and the record can be checked straight away.
  void Click(const LRect& r, int32_t dx = 0) {
    const int64_t at = ((r.top + r.Height() / 2) << 16) | (r.left + r.Width() / 2 + dx);
    Send(WM_LBUTTONDOWN, 0, at);
    Send(WM_LBUTTONUP, 0, at);
  }
  void Pump() {
    LPlatformMessage m;
    while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  }
  LHeard heard;
  PlatformWindow parent = 0, bar = 0;
};

TEST_F(Toolbar, ButtonsSitInARowAndHiddenOnesTakeNoRoom) {
  ASSERT_NE(bar, 0u);
  EXPECT_EQ(Send(TB_BUTTONCOUNT, 0, 0), 5);
  EXPECT_EQ(PlatformImageListGetImageCount(static_cast<PlatformImageList>(Send(TB_GETIMAGELIST, 0, 0))), 15);
  LRect r;
  PlatformGetWindowRect(bar, &r);
  EXPECT_EQ(r.Width(), 500) << "the bar spans its parent";
  EXPECT_EQ(Item(1).left, Item(0).right);
  EXPECT_EQ(Item(1).Width(), Item(0).Width() + 14) << "a split drop-down has its arrow part";
  EXPECT_EQ(Item(2).Width(), 8);
  const int32_t cutLeft = Item(3).left;
  EXPECT_TRUE(Send(TB_HIDEBUTTON, 102, 1));
  EXPECT_FALSE(Send(TB_GETITEMRECT, 1, reinterpret_cast<int64_t>(&r)));
  // The gap closes by the button's whole width, including the 14 pixels of its arrow part.
  EXPECT_EQ(Item(3).left, cutLeft - Item(0).Width() - 14);
  EXPECT_EQ(Send(TB_GETSTATE, 102, 0), TBSTATE_ENABLED | TBSTATE_HIDDEN);
  EXPECT_EQ(Send(TB_GETSTATE, 999, 0), -1);
  // A width of its own.
  LTbButtonInfo info;
  info.mask = TBIF_SIZE;
  info.cx = 60;
  // No by-index flag is set in the mask, so 101 is taken as a command id. It is the button at
  // index 0, whose width is read next.
  EXPECT_TRUE(Send(TB_SETBUTTONINFOW, 101, reinterpret_cast<int64_t>(&info)));
  EXPECT_EQ(Item(0).Width(), 60);
  LToolInfo tool;
  tool.window = bar;
  tool.id = 103;
  PlatformWindow tips = static_cast<PlatformWindow>(Send(TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tips, 0u);
  tool.text = u"Cut";
  tool.flags = TTF_SUBCLASS;
  PlatformSendMessage(tips, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&tool));
  Send(TB_HIDEBUTTON, 102, 0);
  char16_t text[16] = {};
  // The same structure now serves as a query: window and id pick the tool, and its text is written
  // to this buffer. The 3 returned is the length of "Cut".
  tool.textBuffer = text;
  tool.textBufferSize = 16;
  EXPECT_EQ(PlatformSendMessage(tips, TTM_GETTEXTW, 0, reinterpret_cast<int64_t>(&tool)), 3);
}

TEST_F(Toolbar, ButtonsThatDoNotFitAreHiddenByWidth) {
  // The message replaces the extended styles, so the arrow style from SetUp has to be given again.
  Send(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_HIDECLIPPEDBUTTONS | TBSTYLE_EX_DRAWDDARROWS);
  // Leaves 3 pixels after button 1. The separator needs 8, so button 1 is the last that fits.
  PlatformMoveWindow(bar, 0, 0, Item(1).right + 3, 40, true);
  LRect r;
  EXPECT_TRUE(Send(TB_GETITEMRECT, 1, reinterpret_cast<int64_t>(&r)));
  LPoint p{Item(3).left + 2, Item(3).top + 2};
  EXPECT_EQ(Send(TB_HITTEST, 0, reinterpret_cast<int64_t>(&p)), -1) << "a clipped button is not there to hit";
  Click(Item(3));
  EXPECT_TRUE(heard.commands.empty());
  Click(Item(1));
  EXPECT_EQ(heard.commands, std::vector<int32_t>{102});
}

TEST_F(Toolbar, ClicksCommandsChecksAndDropDowns) {
  Click(Item(0));
  // A check button sends its command on each click, whether it goes down or comes up, hence 103
  // twice in the list below.
  Click(Item(3));
  EXPECT_EQ(Send(TB_ISBUTTONCHECKED, 103, 0), 1);
  Click(Item(3));
  EXPECT_EQ(Send(TB_ISBUTTONCHECKED, 103, 0), 0);
  Click(Item(4));  // disabled
  const LRect split = Item(1);
  // Three pixels from the right edge, well inside the 14 pixel arrow part. This click gives the
  // drop-down notice and no command; the next one, three pixels from the left edge, gives command
  // 102 and no notice.
  Click(split, split.Width() / 2 - 3);  // the arrow part
  Click(split, -split.Width() / 2 + 3);
  EXPECT_EQ(heard.commands, (std::vector<int32_t>{101, 103, 103, 102}));
  EXPECT_EQ(heard.notices, (std::vector<std::pair<int32_t, int32_t>>{{TBN_DROPDOWN, 102}}));
  // Dragging out of a pressed button says so once, and gives no command.
  const LRect r = Item(0);
  Send(WM_LBUTTONDOWN, 0, (r.top + 4) << 16 | (r.left + 4));
  Send(WM_MOUSEMOVE, 0, (r.top + 4) << 16 | (r.left + 300));
  Send(WM_MOUSEMOVE, 0, (r.top + 4) << 16 | (r.left + 301));
  Send(WM_LBUTTONUP, 0, (r.top + 4) << 16 | (r.left + 300));
  // The earlier drop-down notice is still in the list, so a size of two proves that the second
  // move outside added nothing.
  EXPECT_EQ(heard.notices.back(), std::make_pair(TBN_DRAGOUT, 101));
  EXPECT_EQ(heard.notices.size(), 2u);
  EXPECT_EQ(heard.commands.size(), 4u);
}

TEST_F(Toolbar, CustomDrawSeesEveryShownButtonAndMaySkipIt) {
  // Leaves four items to draw: three buttons and the separator, which counts as an item as well.
  Send(TB_HIDEBUTTON, 104, 1);
  Send(TB_CHECKBUTTON, 103, 1);
  // Asks for a second call after each item is drawn. Together with the opening stage that makes 1
  // + 4 * 2 = 9 entries.
  heard.itemAnswer = CDRF_NOTIFYPOSTPAINT;
  // Nothing has been pumped since the windows were created, so this joins the paint still pending
  // and the stages are recorded once.
  PlatformInvalidateRect(bar, nullptr, true);
  Pump();
  EXPECT_EQ(heard.drawStages, (std::vector<uint32_t>{CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPOSTPAINT,
                                                     CDDS_ITEMPREPAINT, CDDS_ITEMPOSTPAINT, CDDS_ITEMPREPAINT,
                                                     CDDS_ITEMPOSTPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPOSTPAINT}));
  // A picture is written only when the variable names a folder; no expectation depends on it.
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(parent, (std::string(dir) + "/toolbar.png").c_str());
}

TEST_F(Toolbar, LabelsFromThePoolWidenButtonsAndReadBack) {
  // Each string in the pool ends with a null and the pool with one more, which here is the
  // literal's own terminator. "Record" becomes string 0 and "Suite" string 1.
  const int64_t first = Send(TB_ADDSTRINGW, 0, reinterpret_cast<int64_t>(u"Record\0Suite\0"));
  EXPECT_EQ(first, 0);
  // The last field is either an index into the pool, as the 0 for "Record", or a pointer to the
  // text itself. Five buttons exist already, so these two get indexes 5 and 6.
  LTbButton more[] = {{STD_PRINT, 110, TBSTATE_ENABLED, BTNS_BUTTON, 0, 0},
                      {-1, 111, TBSTATE_ENABLED, BTNS_BUTTON, 0, reinterpret_cast<int64_t>(u"A much longer label")}};
  EXPECT_TRUE(Send(TB_ADDBUTTONSW, 2, reinterpret_cast<int64_t>(more)));
  char16_t text[64] = {};
  EXPECT_EQ(Send(TB_GETBUTTONTEXTW, 110, reinterpret_cast<int64_t>(text)), 6);
  EXPECT_EQ(std::u16string(text), u"Record");
  LTbButtonInfo info;
  // With the by-index flag the 6 sent below means the seventh button rather than a command id.
  info.mask = TBIF_TEXT | TBIF_BYINDEX;
  info.text = text;
  // The size includes the terminator, which leaves room for the six characters "A much".
  info.textMax = 7;
  EXPECT_EQ(Send(TB_GETBUTTONINFOW, 6, reinterpret_cast<int64_t>(&info)), 6);
  EXPECT_EQ(std::u16string(text), u"A much") << "cut to the buffer";
  EXPECT_GT(Item(6).Width(), Item(5).Width());
  // The low word is the least width and the high word the greatest. The long label is cut back to
  // 40, and the short one stays at 30 or more.
  Send(TB_SETBUTTONWIDTH, 0, (40 << 16) | 30);
  EXPECT_EQ(Item(6).Width(), 40);
  EXPECT_GE(Item(5).Width(), 30);
  Send(TB_AUTOSIZE, 0, 0);
  LRect r;
  PlatformGetWindowRect(bar, &r);
  EXPECT_GE(r.Height(), Item(5).bottom) << "the bar grows to hold its labels";
  PlatformInvalidateRect(bar, nullptr, true);
  Pump();
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(parent, (std::string(dir) + "/toolbar-labels.png").c_str());
}

}  // namespace
