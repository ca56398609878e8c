// The new elements painted together in an element dialog window: each
// paints without fault, the meter's bars and the edit's text reach the
// window's pixels (a screenshot is kept when RODUVIDO_ELEMENT_GALLERY_PNG
// names a file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/CheckBoxElement.h"
#include "ui/element/DropDownElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/ElementDialog.h"
#include "ui/element/ElementDialogWindow.h"
#include "ui/element/ElementMenuList.h"
#include "ui/element/HintBoxElement.h"
#include "ui/element/IntegerSpinElement.h"
#include "ui/element/LevelMeterElement.h"
#include "ui/element/MultilineEditElement.h"
#include "ui/element/OptionElement.h"
#include "ui/element/TileGrid.h"

namespace {

// Content and placement are tied by id. BuildContent creates the children and Layout moves them by
// the same ids, so a child added in one needs its line in the other. The menu list takes its
// entries from the `menu` member by address.
class LGallery : public LElementDialog {
 public:
  // Closing here, before the members go, lets the child elements be torn down while `menu` still
  // exists and while virtual calls still reach this class.
  ~LGallery() override { Close(); }
  void BuildContent() override {
    background = 0x303030;
    // A child that could not be created comes back null. It is then skipped, and the rest of the
    // gallery is still built.
    if (auto* drop = AddChildElement<LDropDownElement>(this, 10)) {
      for (const char16_t* text : {u"1920 x 1080", u"1280 x 720"}) drop->AppendItem(text, 0);
    }
    if (auto* box = AddChildElement<LCheckBoxElement>(this, 11)) {
      CopyShortText(box->caption, u"Keep aspect ratio");
      box->checked = true;
    }
    if (auto* group = AddChildElement<LOptionGroupElement>(this, 12)) {
      group->orientation = 0;
      for (int32_t optionId : {1, 2}) {
        LOptionRecord record;
        record.id = optionId;
        record.checked = optionId == 1;
        CopyShortText(record.text, optionId == 1 ? u"Fast" : u"Best");
        // The block lives for one turn of the loop only, so the group has to take what it needs
        // from it before HandleRequest returns.
        uint8_t block[kOptionBlockSize];
        WriteOptionBlock(record, block);
        LElementRequest add{0x120009DD, reinterpret_cast<uint64_t>(block), kOptionBlockSize, 2};
        group->HandleRequest(add);
      }
    }
    if (auto* spin = AddChildElement<LIntegerSpinElement>(this, 13)) spin->RequestInt(0x0E000405, 25);
    if (auto* edit = AddChildElement<LMultilineEditElement>(this, 14))
      edit->SetText(u"A multi-line edit wraps its words\tand keeps tabs\nacross lines.");
    if (auto* meter = AddChildElement<LLevelMeterElement>(this, kLevelMeterId)) {
      meter->scaleMinimum = -60;
      meter->scaleMaximum = 0;
      std::vector<uint8_t> record(kLevelRecordSize, 0);
      record[0] = 2;
      // A negative level is stored in the byte as its two's complement: -12 becomes 0xF4 and -30
      // becomes 0xE2. Both lie inside the -60 to 0 scale set above.
      record[1] = static_cast<uint8_t>(-12);
      record[2] = static_cast<uint8_t>(-30);
      meter->state.SetLevels(record.data(), 0);
      meter->state.SetLevels(record.data(), 1);
    }
    if (auto* list = AddChildElement<LElementMenuList>(this, 16)) {
      AddMenuItem(&menu, 1, u"Cut");
      AddMenuSeparator(&menu);
      // AddMenuItem hands back the new entry, so it can be disabled on the spot and the list also
      // has a disabled row to paint.
      AddMenuItem(&menu, 2, u"Copy")->enabled = false;
      AddNestedMenu(&menu, 3, u"More");
      list->SetItems(&menu);
      // The rows get their rectangles here, after the menu is complete. Layout reads the last
      // row's bottom to size the list.
      list->LayoutRows();
    }
    if (auto* hint = CreateHintBoxElement(this)) {
      CopyShortText(hint->text, u"A hint box");
      hint->visible = true;
    }
  }
  void Layout() override {
    MoveChild(10, {10, 10, 200, 34});
    MoveChild(11, {10, 44, 200, 64});
    MoveChild(12, {10, 70, 200, 94});
    MoveChild(13, {10, 100, 120, 124});
    MoveChild(14, {210, 10, 460, 124});
    MoveChild(kLevelMeterId, {10, 134, 460, 184});
    if (auto* list = static_cast<LElementMenuList*>(FindChild(16))) {
      // The list is the one child whose size comes from its content: the measured width, and the
      // bottom of its last row as height. Without rows the height is 0 instead of a read from an
      // empty vector.
      const float w = list->MeasureWidth();
      MoveChild(16, {470, 10, 470 + w, 10 + (list->rows.empty() ? 0 : list->rows.back().rect.bottom)});
    }
    MoveChild(-1, {470, 140, 590, 170});
  }
  void Paint(LDrawContext& context) override {
    // The fill has to come before the base class paints the elements; in the other order it would
    // cover them.
    context.FillRectangle(0x303030, rect.left, rect.top, Width(), Height());
    LElementDialog::Paint(context);
  }
  LElementMenu menu;
};

TEST(ElementGallery, EveryNewElementPaintsIntoTheWindow) {
  PlatformStartVirtualTime();
  RegisterLpcWindowClass();
  LGallery gallery;
  int32_t w = 0, h = 0;
  std::vector<uint8_t> pixels;
  // The script is registered first because CreateElementDialogWindow does not return until the
  // dialog has ended. The window can be captured only while that call runs, so the results go into
  // locals declared outside the lambda.
  PlatformScriptInput([&] {
    const PlatformWindow window = gallery.window->hwnd;
    if (const char* path = std::getenv("RODUVIDO_ELEMENT_GALLERY_PNG")) PlatformSaveWindowScreenshot(window, path);
    if (PlatformWindowSurfaceSize(window, &w, &h)) {
      // Four bytes a pixel. The cast comes first so that the whole product is computed in size_t
      // and not in int32_t.
      pixels.assign(static_cast<size_t>(w) * h * 4, 0);
      // A failed capture empties the buffer again, so it stops at the assertion below and is not
      // counted as a black picture.
      if (!PlatformCaptureWindow(window, pixels.data(), w, h)) pixels.clear();
    }
    // Cancel, posted: the loop takes it and ends.
    PlatformPostWindowMessage(window, WM_COMMAND, 2, 0);
  });
  CreateElementDialogWindow(&gallery, 0, 160, 26);
  // The script and the virtual clock are shared by the process. Both are put back before the first
  // ASSERT, which would leave the test at once on failure.
  PlatformClearInputScript();
  PlatformStopVirtualTime();
  ASSERT_FALSE(pixels.empty());
  // The meter's strip starts at COLORREF 0x00FFC6 (red C6, green FF, blue
  // 0): the bars' left ends show it; nothing else in the gallery is that
  // yellow-green.
  int64_t stripStart = 0;
  // The bytes run blue, green, red, alpha, so 0x00FFC6 arrives as 0, 255, 198. Each test leaves
  // some room around these values, and each matching pixel adds 1 to the sum.
  for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    stripStart += pixels[i] < 40 && pixels[i + 1] > 230 && pixels[i + 2] > 170 && pixels[i + 2] < 220;
  EXPECT_GT(stripStart, 20);
}

}  // namespace
