// A dialog laid out by its root box on the offscreen display: its controls'
// places at the full and the narrowest size class, the size classes of the
// root box and the standard button row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LayoutDemoDialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"

namespace {

using namespace layout_demo;

// Runs the sample dialog on an offscreen display and compares control positions with expected
// pixels at several widths. A test opens the dialog, resizes it and pumps the message queue so
// that the layout runs, then reads positions back in client coordinates. The expected numbers
// follow from dialog units of 1.5 pixels across and 13/8 pixels down. Further tests cover size
// classes, the button row, hiding a panel and the end of the window object's life.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// One expected result. When visible is false the rectangle is not compared.
struct LPlace {
  int32_t id;
  LRect rect;  // client coordinates of the dialog
  bool visible;
};

class LayoutDialog : public ::testing::Test {
 protected:
  // The control classes must be registered before a dialog that uses them is created.
  void SetUp() override { dialog_test::EnsureTestControls(); }
  void TearDown() override {
    // The test's local window object is already gone when this runs, so the destroy messages
    // arrive at a dialog without an object.
    if (dialog_) PlatformDestroyWindow(dialog_);
    Pump();
  }
  PlatformWindow Open(LWindow* window) {
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(Table());
    dialog_ = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                reinterpret_cast<int64_t>(window));
    return dialog_;
  }
  void Resize(int32_t width, int32_t height) {
    // The dialog sits at 40, 40 on the screen. Place maps its results into client coordinates, so
    // this offset never shows up in the expected numbers.
    PlatformSetWindowPos(dialog_, 0, 40, 40, width, height, SWP_NOZORDER);
    Pump();
  }
  LRect Place(int32_t id) {
    LRect r;
    PlatformWindow control = PlatformGetDlgItem(dialog_, id);
    PlatformGetWindowRect(control, &r);
    LPoint corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    // The window rectangle comes in screen coordinates; both corners are mapped so that the result
    // can be compared with layout positions.
    PlatformMapWindowPoints(0, dialog_, corners, 2);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  bool Visible(int32_t id) { return PlatformIsWindowVisible(PlatformGetDlgItem(dialog_, id)); }
  // Writes the dialog as a PNG where RODUVIDO_LAYOUT_PNG names a folder, to be looked at.
  void Snapshot(const char* name) {
    if (const char* folder = std::getenv("RODUVIDO_LAYOUT_PNG")) {
      PlatformSaveWindowScreenshot(dialog_, (std::string(folder) + "/" + name + ".png").c_str());
    }
  }
  void ExpectPlaces(const std::vector<LPlace>& places) {
    for (const LPlace& p : places) {
      const LRect r = Place(p.id);
      // Non-fatal checks with the id attached let one run report the mismatches of several
      // controls.
      EXPECT_EQ(Visible(p.id), p.visible) << p.id;
      if (!p.visible) continue;
      EXPECT_EQ(r.left, p.rect.left) << p.id;
      EXPECT_EQ(r.top, p.rect.top) << p.id;
      EXPECT_EQ(r.right, p.rect.right) << p.id;
      EXPECT_EQ(r.bottom, p.rect.bottom) << p.id;
    }
  }
  void Print() {
    for (const LDialogTableItem& item : Items()) {
      const LRect r = Place(item.id);
      std::printf("{%d, {%d, %d, %d, %d}, %s},\n", item.id, r.left, r.top, r.right, r.bottom,
                  Visible(item.id) ? "true" : "false");
    }
  }
  PlatformWindow dialog_ = 0;
};

// Looked at as PNGs: wide, the labels sit left of their edits, the radio
// buttons side by side in the frame and the buttons right-aligned; at 0.3
// everything stacks and the buttons share the width.
TEST_F(LayoutDialog, MatchesItsGoldensAtFullAndNarrowestSizeClass) {
  LDemoWindow window;
  ASSERT_NE(Open(&window), 0u);
  // An average character is 6 pixels wide here, so 420 pixels are 70 characters, which is above 60
  // and gives class 1.0.
  Resize(420, 230);
  EXPECT_DOUBLE_EQ(window.rootBox.GetSizeClass(&window, 420), 1.0);
  Snapshot("wide");
  // The name row shows the sum: margin 11 plus label 48 gives 59, a gap of 6 puts the edit at 65,
  // and it ends at 420 - 11 = 409. The 16 high label is centred beside the 20 high edit, hence top
  // 13 against 11.
  ExpectPlaces({
      {kNameLabel, {11, 13, 59, 29}, true},
      {kNameEdit, {65, 11, 409, 31}, true},
      {kFolderLabel, {11, 40, 59, 56}, true},
      {kFolderEdit, {65, 38, 409, 58}, true},
      {kQualityFrame, {11, 65, 409, 110}, true},
      {kFast, {20, 83, 80, 99}, true},
      {kBest, {86, 83, 146, 99}, true},
      {IDOK, {178, 196, 250, 219}, true},
      {IDCANCEL, {256, 196, 328, 219}, true},
      {9, {334, 196, 409, 219}, true},
  });
  // 170 pixels are a little over 28 characters, so the dialog drops to 0.3.
  Resize(170, 330);
  EXPECT_DOUBLE_EQ(window.rootBox.GetSizeClass(&window, 170), 0.3);
  Snapshot("narrow");
  // The edit now starts 7 pixels below its label, at 27 + 7 = 34. The buttons share 159 - 11 = 148
  // pixels less two gaps of 6; the remaining 136 divide into 45, 45 and 46.
  ExpectPlaces({
      {kNameLabel, {11, 11, 59, 27}, true},
      {kNameEdit, {11, 34, 159, 54}, true},
      {kFolderLabel, {11, 61, 59, 77}, true},
      {kFolderEdit, {11, 84, 159, 104}, true},
      {kQualityFrame, {11, 111, 159, 179}, true},
      {kFast, {55, 129, 115, 145}, true},
      {kBest, {55, 152, 115, 168}, true},
      {IDOK, {11, 296, 56, 319}, true},
      {IDCANCEL, {62, 296, 107, 319}, true},
      {9, {113, 296, 159, 319}, true},
  });
  // Back across the class boundary without rebuilding the tree.
  Resize(420, 230);
  EXPECT_EQ(Place(kBest).left, 86);
}

TEST_F(LayoutDialog, TheStandardButtonRowHasItsWidthsGapsAndShares) {
  LDemoWindow window;
  ASSERT_NE(Open(&window), 0u);
  Resize(600, 230);
  const int32_t gap = LayoutDluX(&window, 4), margin = LayoutDluX(&window, 7);
  const LRect ok = Place(IDOK), cancel = Place(IDCANCEL), help = Place(9);
  EXPECT_EQ(ok.Width(), LayoutDluX(&window, 48));
  EXPECT_EQ(cancel.Width(), LayoutDluX(&window, 48));
  EXPECT_EQ(help.Width(), LayoutDluX(&window, 50));
  EXPECT_EQ(cancel.left - ok.right, gap);
  EXPECT_EQ(help.left - cancel.right, gap);
  EXPECT_EQ(help.right, 600 - margin) << "right-aligned";
  EXPECT_EQ(ok.Height(), LayoutDluY(&window, 14));

  Resize(180, 330);  // 30 average characters: 0.3
  LLayoutCellList cells;
  // The row holds a separate cell for OK in each alternative, both bound to the same control. The
  // second belongs to the narrow one, where a weight of 33 gives each button about a third.
  window.rootBox.CollectCellsWithId(IDOK, &cells);
  ASSERT_EQ(cells.size(), 2u) << "OK in both alternatives";
  EXPECT_EQ(cells[1]->weightX, 33);
  const LRect narrowOk = Place(IDOK), narrowHelp = Place(9);
  // The width rarely divides by three, so one button may be a pixel wider than another.
  EXPECT_NEAR(narrowOk.Width(), narrowHelp.Width(), 1);
  EXPECT_EQ(narrowOk.left, margin);
}

TEST_F(LayoutDialog, TheRootBoxClassesItsWidthByAverageCharacters) {
  LDemoWindow window;
  ASSERT_NE(Open(&window), 0u);
  // Four horizontal dialog units equal one average character, which turns the character counts
  // below into pixels.
  const int32_t c = LayoutDluX(&window, 4);
  struct LCase {
    int32_t characters;
    double sizeClass;
  };
  // Each upper bound belongs to its class: 30 characters still give 0.3 and 31 give 0.6, and
  // likewise at 60 and 125.
  for (const LCase& k : {LCase{30, 0.3}, {31, 0.6}, {60, 0.6}, {61, 1.0}, {100, 1.0}, {125, 1.25}, {126, 1.5}})
    EXPECT_DOUBLE_EQ(window.rootBox.GetSizeClass(&window, k.characters * c), k.sizeClass) << k.characters;
  // With mode 0 even a 10 pixel width gives 2.0, which is above the 0.6 break point. The resize
  // afterwards makes the layout run again under the new mode, and the edit keeps its wide top of
  // 11.
  window.rootBox.sizeClassMode = 0;
  EXPECT_DOUBLE_EQ(window.rootBox.GetSizeClass(&window, 10), 2.0);
  Resize(170, 330);
  EXPECT_EQ(Place(kNameEdit).top, 11) << "at full size the label row never stacks";
}

TEST_F(LayoutDialog, APanelBoxInsetsItsContentAndHidesWithItsFrame) {
  LDemoWindow window;
  ASSERT_NE(Open(&window), 0u);
  Resize(420, 230);
  const LRect frame = Place(kQualityFrame), fast = Place(kFast);
  // The insets are 6 units at the left, 11 at the top to clear the caption and 7 at the bottom: 9,
  // 18 and 11 pixels.
  EXPECT_EQ(fast.left - frame.left, LayoutDluX(&window, 6));
  EXPECT_EQ(fast.top - frame.top, LayoutDluY(&window, 11));
  EXPECT_EQ(frame.bottom - fast.bottom, LayoutDluY(&window, 7));
  LLayoutCell* cell = window.rootBox.FindCell(kFast);
  ASSERT_NE(cell, nullptr);
  std::vector<int32_t> ids;
  window.rootBox.CollectControlIds(&ids);
  ASSERT_FALSE(ids.empty());

  // The panel is the inset box's third row; hide it through its cell.
  LLayoutPanelBox* panel = nullptr;
  // The search goes through three levels of rows and cells, skipping cells that are not boxes.
  // Each loop also tests panel, so the whole nest ends at the first match.
  for (LLayoutRow* row = window.rootBox.firstRow; row && !panel; row = row->next)
    for (LLayoutCell* c = row->first; c && !panel; c = c->next)
      if (auto* box = dynamic_cast<LLayoutBox*>(c))
        for (LLayoutRow* r = box->firstRow; r && !panel; r = r->next)
          for (LLayoutCell* d = r->first; d && !panel; d = d->next)
            if (auto* inner = dynamic_cast<LLayoutBox*>(d))
              for (LLayoutRow* q = inner->firstRow; q && !panel; q = q->next)
                for (LLayoutCell* e = q->first; e && !panel; e = e->next) panel = dynamic_cast<LLayoutPanelBox*>(e);
  ASSERT_NE(panel, nullptr);
  panel->Show(&window, false);
  EXPECT_FALSE(Visible(kQualityFrame));
  EXPECT_FALSE(Visible(kFast));
  EXPECT_FALSE(Visible(kBest));
  // The edit lies outside the panel, so hiding the panel must leave it alone.
  EXPECT_TRUE(Visible(kNameEdit));
  EXPECT_FALSE(panel->IsShown(&window));
}

TEST_F(LayoutDialog, ALateMessageAfterTheWindowObjectIsGoneReachesNothing) {
  // The object is on the heap so that it can be deleted while its dialog still exists; TearDown
  // destroys the dialog later.
  auto* window = new LDemoWindow;
  PlatformWindow dialog = Open(window);
  ASSERT_NE(dialog, 0u);
  delete window;
  // The dialog's user slot must be cleared with the object. A pointer left there would send the
  // WM_SIZE below into freed memory.
  EXPECT_EQ(PlatformGetWindowLong(dialog, DWLP_USER), 0);
  Resize(300, 200);  // WM_SIZE now finds no object
  EXPECT_TRUE(PlatformIsWindow(dialog));
}

}  // namespace
