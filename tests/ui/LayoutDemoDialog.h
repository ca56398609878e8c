// A dialog laid out by its root box: two label rows that stack when
// narrow, a group frame (an "LPC" control) around two radio buttons and the
// standard button row. Shared by the layout and control tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Dialog.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/control/Control.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/draw/DrawContext.h"
#include "ui/layout/ArrangeOnResize.h"
#include "ui/window/WindowBase.h"

namespace layout_demo {

// Supplies a complete sample dialog for tests: the control table, the window class that builds the
// layout tree, and a painted group frame. The table gives the controls only dummy positions;
// OnInitDialog then describes their arrangement through nested boxes, which place them when the
// dialog is sized. The ids tie the two halves together, since the layout finds the controls by the
// same numbers the table creates them with.
enum : int32_t {
  kNameLabel = 100,
  kNameEdit,
  kFolderLabel,
  kFolderEdit,
  kQualityFrame,
  kFast,
  kBest,
};

// A group frame: a line round the control with the caption at its top.
class LGroupFrame : public LControl {
 public:
  void Paint(LDrawContext& context) override {
    // The caption box is 13 pixels high, so a line at y 6 runs through its middle row. The lines
    // are drawn first, then the background patch cuts a gap in the top one, and the text goes into
    // that gap.
    const int32_t top = 6;
    context.FillRectGdi(0x808080, 0, top, width, 1);
    context.FillRectGdi(0x808080, 0, height - 1, width, 1);
    context.FillRectGdi(0x808080, 0, top, 1, height - top);
    context.FillRectGdi(0x808080, width - 1, top, 1, height - top);
    context.FillRectGdi(0xF0F0F0, 6, 0, 52, 13);
    // The font is taken from the parent dialog so that the caption matches the other controls.
    PlatformSelectObject(context.hdc, static_cast<PlatformGdiObject>(
                                          PlatformSendMessage(PlatformGetParent(hwnd), WM_GETFONT, 0, 0)));
    context.DrawTextBoxGdi(u"Quality", 9, 0, 50, 13);
  }
};

inline const std::vector<LDialogTableItem>& Items() {
  using namespace dialog_test;
  constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
  // The vector is static because the table returned by Table keeps a bare pointer to its items,
  // which must outlive that call.
  static const std::vector<LDialogTableItem> items = {
      {kLabel, kNameLabel, u"Name:", kChild, 0, 0, 0, 10, 10},
      {kEdit, kNameEdit, u"clip 1", kChild | WS_TABSTOP, 0, 0, 0, 10, 10},
      {kLabel, kFolderLabel, u"Folder:", kChild, 0, 0, 0, 10, 10},
      {kEdit, kFolderEdit, u"Videos", kChild | WS_TABSTOP, 0, 0, 0, 10, 10},
      {kLpcClassName, kQualityFrame, u"", kChild, 0, 0, 0, 10, 10},
      {kRadio, kFast, u"Fast", kChild | WS_TABSTOP, 0, 0, 0, 10, 10},
      {kRadio, kBest, u"Best", kChild, 0, 0, 0, 10, 10},
      {kButton, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 10, 10},
      {kButton, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, 0, 0, 10, 10},
      {kButton, 9, u"Help", kChild | WS_TABSTOP, 0, 0, 0, 10, 10},
  };
  return items;
}

inline LDialogTable Table(uint32_t style = WS_POPUP | WS_VISIBLE) {
  const auto& items = Items();
  return {9300, style, 0, 0, 0, 200, 120, u"Layout", 0, items.data(), static_cast<int32_t>(items.size())};
}

class LDemoWindow : public LWindow {
 public:
  void OnInitDialog() override {
    // The frame object is attached to its control before the layout tree is built round that
    // control.
    frame.Attach(this, kQualityFrame);
    ArrangeRootBoxOnResize(this);
    // The owner has to be set before the button row is added below; a box without one adds no such
    // row.
    rootBox.SetOwner(this);
    const int32_t marginX = LayoutDluX(this, 7), marginY = LayoutDluY(this, 7);
    rootBox.BeginRow();
    LLayoutBox* inner = rootBox.AddInsetBox(marginX, marginY, marginX, 0);
    rootBox.EndRow();
    const int32_t label = LayoutDluX(this, 32), edit = LayoutDluY(this, 12);
    inner->BeginRow();
    // 0.6 is the break point: at size class 1.0 the label sits left of its edit, at 0.6 or less
    // the two stack.
    inner->AddLabelRow(this, kNameLabel, label, kNameEdit, edit, 0.6);
    inner->EndRow();
    inner->AddDefaultGap();
    inner->BeginRow();
    inner->AddLabelRow(this, kFolderLabel, label, kFolderEdit, edit, 0.6);
    inner->EndRow();
    inner->AddDefaultGap();
    LLayoutPanelBox* panel = inner->AddPanelBox(kQualityFrame);
    panel->SetOwner(this);
    panel->BeginRow();
    // These radio buttons break later than the label rows, at 0.3, so at 0.6 the labels already
    // stack while the buttons still stand side by side.
    LLayoutChildBox* choices = panel->AddChildBox(this, 0.3);
    choices->AddControl(kFast, LayoutDluX(this, 40), LayoutDluY(this, 10));
    choices->AddDefaultGapCell();
    choices->AddControl(kBest, LayoutDluX(this, 40), LayoutDluY(this, 10));
    choices->AddWeightedSpacer(0, 100);
    panel->EndRow();
    // Boxes are finished from the inside out: the panel, then the inset box, then the root.
    panel->Finish(this);
    // The stretch takes the spare height, which keeps the button row at the bottom. In a 230 high
    // dialog the frame ends at 110 and the buttons begin at 196.
    inner->AddStretch(0);
    inner->Finish(this);
    rootBox.AddButtonRow(true, false, true, 0, -1);
    rootBox.Finish(this);
  }
  LGroupFrame frame;
};

}  // namespace layout_demo
