/*
 * Drives a tree-view control with window messages and checks its replies, what it tells its parent
 * window and what it paints. The fixture puts a small tree inside a parent whose window procedure
 * records notifications in the fixture's `heard`, reached through a global because the procedure
 * gets no pointer to the test. A test sends a message, then compares the reply with the recorded
 * codes, notification copies and drawing stages. The flags in `heard` work the other way: a test
 * sets them first to make the parent refuse a change or colour some items.
 */
#include "platform/controls/TreeView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/StandardControls.h"

namespace {

// What the parent was told, in order of arrival. `codes` and `notes` grow together, one entry per
// notification, while custom drawing goes to `stages` and `levels` instead, so repaints never
// disturb an exact comparison of `codes`.
struct LTreeHeard {
  std::vector<int32_t> codes;
  std::vector<LNotifyTreeView> notes;
  std::vector<uint32_t> stages;
  std::vector<int32_t> levels;
  bool refuseExpanding = false;
  bool refuseSelChanging = false;
  bool customDraw = false;  // items of level 1 drawn in pure red text on green
};
// Points at the running test's `heard`. It is null outside a test, and ParentProc then records
// nothing.
LTreeHeard* g_heard = nullptr;

int64_t ParentProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (g_heard && message == WM_NOTIFY) {
    auto* header = reinterpret_cast<LNotifyHeader*>(lparam);
    // Custom drawing must be sorted out first, because its lparam points to a different structure
    // from the one copied into `notes` below.
    if (header->code == NM_CUSTOMDRAW) {
      auto* cd = reinterpret_cast<LNotifyTreeCustomDraw*>(lparam);
      g_heard->stages.push_back(cd->draw.drawStage);
      if (!g_heard->customDraw) return CDRF_DODEFAULT;
      // The item stages and the post-paint stage come because this answer asks for them. With the
      // default answer the item branch below would have nothing to do.
      if (cd->draw.drawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
      if (cd->draw.drawStage == CDDS_ITEMPREPAINT) {
        g_heard->levels.push_back(cd->level);
        if (cd->level == 1) {
          cd->textBackColour = 0x00FF00;
          // Colours here keep red in the low byte, so 0x0000FF is red. The `pixel` helper in the
          // paint test returns red in the high byte instead, where the same red reads 0xFF0000.
          cd->textColour = 0x0000FF;
        }
      }
      return CDRF_DODEFAULT;
    }
    g_heard->codes.push_back(header->code);
    // Copied by value, since the test looks at the note after the message has returned.
    g_heard->notes.push_back(*reinterpret_cast<LNotifyTreeView*>(lparam));
    // The two "-ING" notifications ask for permission: 1 refuses the change and 0 lets it go on.
    // The code is recorded before the answer, so a refused attempt still shows in `codes`.
    if (header->code == TVN_ITEMEXPANDINGW) return g_heard->refuseExpanding ? 1 : 0;
    if (header->code == TVN_SELCHANGINGW) return g_heard->refuseSelChanging ? 1 : 0;
    return 0;
  }
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

// A 200 x 100 tree with buttons and lines at its root, item height 20:
// "Alpha" (children "One", "Two"), "Beta".
class TreeView : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    LWindowClass wc;
    wc.name = u"TreeViewTestParent";
    wc.proc = &ParentProc;
    wc.background = 0xFFFFFF;
    PlatformRegisterClass(wc);
    g_heard = &heard;
    parent = PlatformCreateWindow(0, u"TreeViewTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 150, 0, 0, nullptr);
    tree = PlatformCreateWindow(0, kTreeViewClassName, u"",
                                WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 0, 200,
                                100, parent, 7, nullptr);
    // A fixed height makes rows predictable: row n covers y from 20n to 20n + 20, and the
    // 100-pixel tree holds five rows.
    Send(TVM_SETITEMHEIGHT, 20, 0);
    alpha = Insert(TVI_ROOT, u"Alpha", 10);
    beta = Insert(TVI_ROOT, u"Beta", 20);
    // `alpha` has to exist before its children, as its handle names their parent.
    one = Insert(alpha, u"One", 11);
    two = Insert(alpha, u"Two", 12);
    // Drops whatever was recorded while the tree was being built, so tests start with empty lists.
    // The assignment reuses the same object, which keeps g_heard valid.
    heard = {};
  }
  void TearDown() override {
    // The window goes first and the pointer second, so notifications sent during destruction still
    // find a live recorder.
    PlatformDestroyWindow(parent);
    g_heard = nullptr;
  }
  int64_t Send(uint32_t m, uint64_t w, int64_t l) { return PlatformSendMessage(tree, m, w, l); }
  // Returns the new item's handle, or 0 when nothing was inserted. `after` takes TVI_FIRST,
  // TVI_LAST, TVI_SORT or the handle of a sibling to follow.
  LTreeItemHandle Insert(LTreeItemHandle under, const char16_t* text, int64_t param,
                         LTreeItemHandle after = TVI_LAST) {
    LTreeInsert in;
    in.parent = under;
    in.insertAfter = after;
    in.item.mask = TVIF_TEXT | TVIF_PARAM;
    in.item.text = const_cast<char16_t*>(text);
    in.item.param = param;
    return Send(TVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&in));
  }
  std::u16string Text(LTreeItemHandle item) {
    char16_t buffer[260] = {};
    LTreeItem it;
    it.mask = TVIF_TEXT;
    it.item = item;
    it.text = buffer;
    it.textMax = 260;
    // The marker text tells a failed read apart from an item whose text is empty.
    return Send(TVM_GETITEMW, 0, reinterpret_cast<int64_t>(&it)) ? std::u16string(buffer) : u"<failed>";
  }
  LTreeItemHandle Next(uint64_t code, LTreeItemHandle item) { return Send(TVM_GETNEXTITEM, code, item); }
  // Gives the label's rectangle when textOnly is set, otherwise the item's. `out` is written even
  // on failure, so it means something only when the result is true.
  bool Rect(LTreeItemHandle item, bool textOnly, LRect* out) {
    LTreeItemRect r;
    r.item = item;
    const bool ok = Send(TVM_GETITEMRECT, textOnly, reinterpret_cast<int64_t>(&r)) != 0;
    *out = r.rect;
    return ok;
  }
  LTreeHitTest Hit(int32_t x, int32_t y) {
    LTreeHitTest hit;
    hit.x = x;
    hit.y = y;
    Send(TVM_HITTEST, 0, reinterpret_cast<int64_t>(&hit));
    return hit;
  }
  // Puts y in the high 16 bits and x in the low 16, as mouse messages expect. The mask keeps a
  // negative x from spreading its sign bits over y. Pack(5, 10) gives 0xA0005.
  int64_t Pack(int32_t x, int32_t y) { return (int64_t{y} << 16) | (x & 0xFFFF); }

  LTreeHeard heard;
  PlatformWindow parent = 0;
  PlatformWindow tree = 0;
  LTreeItemHandle alpha = 0, beta = 0, one = 0, two = 0;
};

TEST_F(TreeView, InsertOrdersSiblingsAndReadsItemsBack) {
  // The three inserts use three ways of placing an item. The top level becomes Zero, Alpha, After
  // alpha, Beta, and Alpha's children become One, Three, Two.
  const LTreeItemHandle first = Insert(TVI_ROOT, u"Zero", 0, TVI_FIRST);
  const LTreeItemHandle sorted = Insert(alpha, u"Three", 13, TVI_SORT);  // One < Three < Two
  const LTreeItemHandle after = Insert(TVI_ROOT, u"After alpha", 0, alpha);
  EXPECT_EQ(Next(TVGN_ROOT, 0), first);
  EXPECT_EQ(Next(TVGN_NEXT, first), alpha);
  EXPECT_EQ(Next(TVGN_NEXT, alpha), after);
  EXPECT_EQ(Next(TVGN_NEXT, after), beta);
  EXPECT_EQ(Next(TVGN_NEXT, beta), 0);
  EXPECT_EQ(Next(TVGN_CHILD, alpha), one);
  EXPECT_EQ(Next(TVGN_NEXT, one), sorted);
  EXPECT_EQ(Next(TVGN_PARENT, sorted), alpha);
  EXPECT_EQ(Next(TVGN_PARENT, alpha), 0) << "top-level items have no parent item";
  // Four items from SetUp plus the three added above. Children count although Alpha is collapsed.
  EXPECT_EQ(Send(TVM_GETCOUNT, 0, 0), 7);
  EXPECT_EQ(Text(sorted), u"Three");

  LTreeItem item;
  item.mask = TVIF_PARAM | TVIF_CHILDREN;
  item.item = alpha;
  ASSERT_EQ(Send(TVM_GETITEMW, 0, reinterpret_cast<int64_t>(&item)), 1);
  EXPECT_EQ(item.param, 10);
  EXPECT_EQ(item.children, 1);
  // No item in this small tree has the handle 999, so it stands for an unknown one here and as a
  // parent below.
  item.item = 999;
  EXPECT_EQ(Send(TVM_GETITEMW, 0, reinterpret_cast<int64_t>(&item)), 0) << "an unknown item fails";
  EXPECT_EQ(Insert(999, u"orphan", 0), 0) << "under an unknown parent nothing is inserted";

  // A short buffer gets as much as fits, terminated.
  char16_t small[3] = {u'x', u'x', u'x'};
  LTreeItem cut;
  cut.mask = TVIF_TEXT;
  cut.item = alpha;
  cut.text = small;
  // The size includes the terminator, so three units hold two letters: "Alpha" becomes "Al".
  cut.textMax = 3;
  ASSERT_EQ(Send(TVM_GETITEMW, 0, reinterpret_cast<int64_t>(&cut)), 1);
  EXPECT_EQ(std::u16string(small), u"Al");

  ASSERT_EQ(Send(TVM_DELETEITEM, 0, alpha), 1);
  EXPECT_EQ(Send(TVM_GETCOUNT, 0, 0), 3) << "the children go with their parent";
  // Alpha, One, Three and Two each send their own notification, which leaves Zero, After alpha and
  // Beta in the count of 3.
  EXPECT_EQ(std::count(heard.codes.begin(), heard.codes.end(), TVN_DELETEITEMW), 4);
  EXPECT_EQ(heard.notes.back().itemOld.param, 10) << "children are told first, the parent last";
}

TEST_F(TreeView, ExpandingTellsTheParentAndShowsTheChildren) {
  LRect r;
  EXPECT_FALSE(Rect(one, false, &r)) << "collapsed under its parent";
  // Stepping by visible items skips One and Two while Alpha is closed. The same step further down
  // lands on One.
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, alpha), beta);
  ASSERT_EQ(Send(TVM_EXPAND, TVE_EXPAND, alpha), 1);
  // The first expansion of an item does notify, even when the program asks for it. The exact pair
  // also fixes the order: the question, then the report.
  EXPECT_EQ(heard.codes, (std::vector<int32_t>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_EQ(heard.notes.back().itemNew.item, alpha);
  EXPECT_EQ(heard.notes.back().action, TVE_EXPAND);
  EXPECT_EQ(Send(TVM_GETITEMSTATE, alpha, TVIS_EXPANDED | TVIS_EXPANDEDONCE), TVIS_EXPANDED | TVIS_EXPANDEDONCE);
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, alpha), one);
  ASSERT_TRUE(Rect(two, false, &r));
  // Alpha is row 0, One row 1 and Two row 2, so Two covers y 40 to 60.
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.bottom, 60);
  LRect text;
  ASSERT_TRUE(Rect(two, true, &text));
  LRect parentText;
  ASSERT_TRUE(Rect(alpha, true, &parentText));
  EXPECT_EQ(text.left - parentText.left, Send(TVM_GETINDENT, 0, 0)) << "one indent step per level";

  // Once expanded, the program's own expansions no longer notify.
  heard = {};
  EXPECT_EQ(Send(TVM_EXPAND, TVE_COLLAPSE, alpha), 1);
  EXPECT_EQ(Send(TVM_EXPAND, TVE_EXPAND, alpha), 1);
  EXPECT_TRUE(heard.codes.empty());
  EXPECT_EQ(Send(TVM_EXPAND, TVE_EXPAND, beta), 0) << "nothing to expand";

  // The user's always do, and the parent may refuse.
  heard.refuseExpanding = true;
  LRect button;
  ASSERT_TRUE(Rect(alpha, true, &button));
  // `button` holds Alpha's label rectangle. Going left by 3 pixels and half an indent lands in the
  // column of the expand button, and y 10 is the middle of row 0. The flag is asserted because the
  // clicks below reuse this point and would prove nothing if it missed.
  const LTreeHitTest hit = Hit(button.left - 3 - Send(TVM_GETINDENT, 0, 0) / 2, 10);
  ASSERT_EQ(hit.flags, TVHT_ONITEMBUTTON);
  Send(WM_LBUTTONDOWN, 0, Pack(hit.x, hit.y));
  // Alpha is open, so the click tries to close it. A refusal leaves just the question in the list,
  // with no TVN_ITEMEXPANDEDW after it.
  EXPECT_EQ(heard.codes, std::vector<int32_t>{TVN_ITEMEXPANDINGW});
  EXPECT_NE(Send(TVM_GETITEMSTATE, alpha, TVIS_EXPANDED), 0) << "refused";
  heard.refuseExpanding = false;
  Send(WM_LBUTTONDOWN, 0, Pack(hit.x, hit.y));
  EXPECT_EQ(Send(TVM_GETITEMSTATE, alpha, TVIS_EXPANDED), 0);
  EXPECT_EQ(heard.codes.back(), TVN_ITEMEXPANDEDW);
  EXPECT_EQ(heard.notes.back().action, TVE_COLLAPSE);
}

TEST_F(TreeView, SelectingMovesTheCaretAndMakesItVisible) {
  // Two starts out hidden under the closed Alpha, so this one call has to open the parent as well
  // as move the selection.
  ASSERT_EQ(Send(TVM_SELECTITEM, TVGN_CARET, two), 1);
  EXPECT_EQ(Next(TVGN_CARET, 0), two);
  EXPECT_NE(Send(TVM_GETITEMSTATE, alpha, TVIS_EXPANDED), 0) << "its parent opened to show it";
  // Opening Alpha may have put expansion notifications in front, so the selection pair is read
  // from the end. The size check comes first because `size() - 2` is unsigned and would wrap on a
  // shorter list.
  ASSERT_GE(heard.codes.size(), 2u);
  EXPECT_EQ(heard.codes[heard.codes.size() - 2], TVN_SELCHANGINGW);
  EXPECT_EQ(heard.codes.back(), TVN_SELCHANGEDW);
  // Nothing was selected before, and 0 stands for no item.
  EXPECT_EQ(heard.notes.back().itemOld.item, 0);
  EXPECT_EQ(heard.notes.back().itemNew.item, two);
  EXPECT_EQ(heard.notes.back().itemNew.param, 12);
  EXPECT_EQ(heard.notes.back().action, TVC_UNKNOWN);
  EXPECT_EQ(Send(TVM_GETITEMSTATE, two, TVIS_SELECTED), TVIS_SELECTED);

  heard = {};
  EXPECT_EQ(Send(TVM_SELECTITEM, TVGN_CARET, two), 1);
  EXPECT_TRUE(heard.codes.empty()) << "the same item again says nothing";
  heard.refuseSelChanging = true;
  EXPECT_EQ(Send(TVM_SELECTITEM, TVGN_CARET, beta), 0);
  EXPECT_EQ(Next(TVGN_CARET, 0), two);
  // Lifted before the next call, so that its failure comes from the handle and not from the
  // parent's refusal.
  heard.refuseSelChanging = false;
  EXPECT_EQ(Send(TVM_SELECTITEM, TVGN_CARET, TVI_ROOT), 0) << "no such item";

  // Keys move by shown rows and tell the parent it was the keyboard.
  Send(WM_KEYDOWN, VK_DOWN, 0);
  // The shown rows are Alpha, One, Two, Beta, so Down from Two leaves Alpha's children and reaches
  // Beta.
  EXPECT_EQ(Next(TVGN_CARET, 0), beta);
  EXPECT_EQ(heard.notes.back().action, TVC_BYKEYBOARD);
  EXPECT_EQ(heard.notes.back().itemOld.item, two);
  Send(WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(Next(TVGN_CARET, 0), alpha);
  Send(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(Send(TVM_GETITEMSTATE, alpha, TVIS_EXPANDED), 0) << "Left closes an open item";
  Send(WM_KEYDOWN, VK_RIGHT, 0);
  Send(WM_KEYDOWN, VK_RIGHT, 0);
  // Left has just closed Alpha, so two presses are needed: the first opens it and keeps the caret,
  // the second moves to One.
  EXPECT_EQ(Next(TVGN_CARET, 0), one) << "Right opens, then goes to the first child";

  // A click on a label selects by mouse.
  LRect r;
  // Asked for afresh because rows shift as items open: with Alpha open again, Beta is row 3 and
  // starts at y 60.
  ASSERT_TRUE(Rect(beta, true, &r));
  Send(WM_LBUTTONDOWN, 0, Pack(r.left + 2, r.top + 2));
  EXPECT_EQ(Next(TVGN_CARET, 0), beta);
  EXPECT_EQ(heard.notes.back().action, TVC_BYMOUSE);
}

TEST_F(TreeView, EnsureVisibleScrollsAndHitTestsNameTheParts) {
  for (int i = 0; i < 10; ++i) Insert(beta, u"Child", 100 + i);
  // Relies on handles being handed out one after another. The ten children were inserted in a row,
  // so the tenth is the first plus 9.
  const LTreeItemHandle last = Next(TVGN_CHILD, beta) + 9;
  EXPECT_EQ(Send(TVM_GETVISIBLECOUNT, 0, 0), 5);
  EXPECT_EQ(Send(TVM_ENSUREVISIBLE, 0, last), 1);
  EXPECT_NE(Send(TVM_GETITEMSTATE, beta, TVIS_EXPANDED), 0);
  LRect r;
  ASSERT_TRUE(Rect(last, false, &r));
  EXPECT_EQ(r.bottom, 100) << "the last child sits on the bottom row";
  // Opening Beta gives 12 rows: Alpha, Beta and ten children, with Alpha still closed. The last
  // child is row 11, and five rows fit, so the top row is 11 - 4 = 7. Children begin at row 2,
  // which makes row 7 the sixth child, the first plus 5.
  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE, 0), Next(TVGN_CHILD, beta) + 5);
  LScrollInfo info;
  ASSERT_TRUE(PlatformGetScrollInfo(tree, SB_VERT, &info));
  EXPECT_EQ(info.pos, 7);
  // The scroll range ends at the index of the last row, 11, not at the row count of 12.
  EXPECT_EQ(info.max, 11);

  // Scrolls back so that Alpha is row 0 and Beta row 1. The table below counts on this: y 5 falls
  // on Alpha and y 25 on Beta. Both are top-level items, so their labels share a left edge.
  Send(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, alpha);
  ASSERT_TRUE(Rect(alpha, true, &r));
  EXPECT_EQ(r.top, 0);
  struct {
    int32_t x, y;
    uint32_t flags;
    LTreeItemHandle item;
  } cases[] = {
      {r.left + 1, 5, TVHT_ONITEMLABEL, alpha},
      {r.right + 1, 5, TVHT_ONITEMRIGHT, alpha},
      {1, 5, TVHT_ONITEMINDENT, alpha},
      {r.left + 1, 25, TVHT_ONITEMLABEL, beta},
      {-1, 5, TVHT_TOLEFT, 0},
      {10, 120, TVHT_BELOW, 0},
  };
  for (const auto& c : cases) {
    const LTreeHitTest hit = Hit(c.x, c.y);
    EXPECT_EQ(hit.flags, c.flags) << c.x << "," << c.y;
    EXPECT_EQ(hit.item, c.item) << c.x << "," << c.y;
  }
  Send(TVM_EXPAND, TVE_COLLAPSE, beta);
  // Only Alpha and Beta are left, ending at y 40. The point at y 60 is inside the control but
  // under no item, unlike y 120 above, which is outside it.
  EXPECT_EQ(Hit(10, 60).flags, TVHT_NOWHERE) << "below the last row";
}

TEST_F(TreeView, ColoursIndentAndCustomDrawShowInThePaint) {
  EXPECT_EQ(Send(TVM_GETBKCOLOR, 0, 0), -1) << "the system's until set";
  // A setter returns the previous colour, and -1 means that none had been set.
  EXPECT_EQ(Send(TVM_SETBKCOLOR, 0, 0x202020), -1);
  EXPECT_EQ(Send(TVM_SETTEXTCOLOR, 0, 0xFFFFFF), -1);
  EXPECT_EQ(Send(TVM_GETBKCOLOR, 0, 0), 0x202020);
  EXPECT_EQ(Send(TVM_SETLINECOLOR, 0, 0x808080), -1);
  EXPECT_EQ(Send(TVM_GETLINECOLOR, 0, 0), 0x808080);
  Send(TVM_SETINDENT, 30, 0);
  EXPECT_EQ(Send(TVM_GETINDENT, 0, 0), 30);
  Send(TVM_SETINDENT, 1, 0);
  EXPECT_GT(Send(TVM_GETINDENT, 0, 0), 1) << "an indent has a floor";
  // Puts back a known indent after the floor check, before anything is painted for the pixel
  // tests.
  Send(TVM_SETINDENT, 30, 0);

  // Must be set before the messages are pumped, because the paint asks the parent for colours
  // while it runs.
  heard.customDraw = true;
  Send(TVM_EXPAND, TVE_EXPAND, alpha);
  LPlatformMessage m;
  while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(parent, (std::string(dir) + "/tree-view.png").c_str());
  std::vector<uint8_t> pixels(300 * 150 * 4);
  ASSERT_TRUE(PlatformCaptureWindow(parent, pixels.data(), 300, 150));
  EXPECT_EQ(heard.stages.front(), CDDS_PREPAINT);
  EXPECT_EQ(heard.stages.back(), CDDS_POSTPAINT) << "post-paint after the items when asked";
  // One entry per painted item, from the top: Alpha, One, Two, Beta. A second paint with the flag
  // on would add four more and fail the comparison.
  EXPECT_EQ(heard.levels, (std::vector<int32_t>{0, 1, 1, 0}));

  // Reads one captured pixel. The buffer holds blue, green, red and a fourth byte, in rows of 300
  // pixels. The tree sits at the parent's origin, so its own coordinates can be used unchanged.
  auto pixel = [&](int32_t x, int32_t y) {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * 300 + x) * 4];
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];  // 0xRRGGBB
  };
  // Four rows end at y 80, so y 90 shows bare background.
  EXPECT_EQ(pixel(190, 90), 0x202020u) << "the background colour";
  LRect oneText;
  ASSERT_TRUE(Rect(one, true, &oneText));
  // One pixel in from the label's corner, to read the background instead of a letter.
  EXPECT_EQ(pixel(oneText.left + 1, oneText.top + 1), 0x00FF00u) << "the parent's text background for level 1";
  // Red counts pixels high in red and low in green, which leaves out the green background. White
  // needs both blue and red high, which leaves out the dark 0x202020 one.
  int red = 0, white = 0;
  LRect alphaText;
  ASSERT_TRUE(Rect(alpha, true, &alphaText));
  // Text is smoothed: count the pixels mostly of the text's colour.
  for (int32_t x = oneText.left; x < oneText.right; ++x)
    for (int32_t y = oneText.top; y < oneText.bottom; ++y) red += (pixel(x, y) >> 16) > 0xC0 && ((pixel(x, y) >> 8) & 0xFF) < 0x80;
  for (int32_t x = alphaText.left; x < alphaText.right; ++x)
    for (int32_t y = alphaText.top; y < alphaText.bottom; ++y) white += (pixel(x, y) & 0xFF) > 0xC0 && (pixel(x, y) >> 16) > 0xC0;
  EXPECT_GT(red, 5) << "level-1 text in the parent's colour";
  EXPECT_GT(white, 5) << "the tree's text colour elsewhere";
}

}  // namespace
