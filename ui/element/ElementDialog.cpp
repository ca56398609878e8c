/*
 * Drives a dialog built from elements: Init fills the tree, focuses a child and only then lays it
 * out, and a child's notification is routed by its id. OK and Cancel end the dialog only when OnOK
 * or OnCancel agrees. End stores the result before it closes anything.
 */
#include "ui/element/ElementDialog.h"

#include "ui/element/ButtonElement.h"
#include "ui/window/WindowBase.h"

void LElementDialog::Init() {
  BuildContent();
  // Only direct children are asked, in list order; if none accepts, no focus call is made.
  for (LElement* child = firstChild; child; child = child->nextSibling) {
    if (AskElementFlag(child, kReqCanTakeFocus)) {
      SetFocus(child->handle, true);
      break;
    }
  }
  Layout();
}

void LElementDialog::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  (void)code, (void)sender;
  RouteDialogButtonCommand(this, childId);
}

void LElementDialog::End(int32_t value) {
  result = value;
  if (window) {
    window->End(value);
    return;
  }
  LElementDialogHost::End(value);
}

void RouteDialogButtonCommand(LElementDialog* dialog, int32_t childId) {
  switch (childId) {
    case 1:
      if (dialog->OnOK()) dialog->End(1);
      break;
    case 2:
      if (dialog->OnCancel()) dialog->End(2);
      break;
    case 9:
      dialog->OnHelp();
      break;
    default:
      break;
  }
}

void PlaceElementDialogButtons(LElementDialog* dialog) {
  const float width = static_cast<float>(dialog->CharsToPixelsX(13.5f));
  const float gap = static_cast<float>(dialog->CharsToPixelsX(2.0f));
  const float height = static_cast<float>(dialog->LinesToPixelsY(dialog->buttonLines));
  const float bottom = static_cast<float>(dialog->LinesToPixelsY(0.7f));
  const float y = dialog->Height() - (height + bottom);
  // The slot counts columns from the right edge and advances only for buttons that exist. With
  // width 100, gap 10 and a dialog 500 wide, Help lands at x 390 and Cancel at 280; without Help,
  // Cancel takes 390.
  int32_t slot = 1;
  for (int32_t buttonId : {9, 2, 1}) {
    if (!dialog->FindChild(buttonId)) continue;
    const float x = dialog->Width() - (width + gap) * static_cast<float>(slot);
    dialog->MoveChild(buttonId, {x, y, x + width, y + height});
    ++slot;
  }
}

LButtonElement* AddAccentOKButton(LPanel* dialog, const char16_t* caption) {
  LButtonElement* button = MakeAcceptButton(dialog);
  if (button) CopyShortText(button->caption, caption);
  return button;
}

LButtonElement* AddHelpButton(LPanel* dialog) { return CreateButtonElement(dialog, 9, LFloatRect{}, u"Help"); }
