// Dialogs built from element trees: the element dialog (builds its content,
// gives the first focusable child the focus, routes OK 1, Cancel 2 and
// Help 9 through its OnOK, OnCancel and OnHelp) and the standard button
// row, right-aligned as OK, Cancel, Help.
#pragma once

#include <cstdint>

#include "ui/element/ElementHost.h"

class LButtonElement;

class LElementDialog : public LElementDialogHost {
 public:
  void Init() override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  void Relayout() override { Layout(); }
  void End(int32_t value) override;

  virtual void OnHelp() {}
  virtual void BuildContent() {}
  virtual void Layout() {}

  // The window showing the dialog, while it runs.
  LWindow* window = nullptr;
  int32_t result = -1;
  // Button height in lines: 1.8 here, 1.5 for dialogs in windows of their own.
  float buttonLines = 1.8f;
};

// id 1: OnOK then End (1); id 2: OnCancel then End (2); id 9: OnHelp.
void RouteDialogButtonCommand(LElementDialog* dialog, int32_t childId);
// From the right: Help (9), Cancel (2), OK (1), each in the next slot; a
// missing button leaves its slot to the next.
void PlaceElementDialogButtons(LElementDialog* dialog);
// The OK button (id 1) with the caption in the accent look.
LButtonElement* AddAccentOKButton(LPanel* dialog, const char16_t* caption);
LButtonElement* AddHelpButton(LPanel* dialog);
