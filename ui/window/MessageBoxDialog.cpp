/*
 * Shows the choices as a task dialog when comctl32 offers TaskDialogIndirect, and otherwise runs
 * the classic template dialog, whose controls OnInitDialog creates. Show decides this anew on each
 * call and records it in usedTaskDialog, which OnOK and OnCancel consult. Both forms leave the
 * check box state in checkBoxChecked.
 */
#include "ui/window/MessageBoxDialog.h"

#include <vector>

#include "platform/ModuleBinder.h"
#include "platform/controls/TaskDialog.h"
#include "ui/dark/DialogTemplates.h"

namespace {

constexpr size_t kLabelLimit = 519;

int64_t OnTaskDialog(PlatformWindow dialog, uint32_t code, uint64_t, int64_t, int64_t data) {
  auto* box = reinterpret_cast<LMessageBoxDialog*>(data);
  if (code == TDN_CREATED) box->OnCreated(dialog);
  // The flag follows the box by flipping on each click. This holds because Show starts the box
  // from the same flag.
  if (code == TDN_VERIFICATION_CLICKED) box->checkBoxChecked = !box->checkBoxChecked;
  return 0;
}

}  // namespace

LMessageBoxDialog::LMessageBoxDialog(PlatformWindow ownerWindow, const char16_t* titleText,
                                     const char16_t* instruction, const char16_t* contentText,
                                     const LMessageBoxChoice* choiceList, int32_t defaultId, bool closeButton)
    : owner(ownerWindow),
      title(titleText),
      mainInstruction(instruction),
      content(contentText),
      choices(choiceList),
      defaultChoiceId(defaultId),
      hasCloseButton(closeButton) {
  while (choices && choices[choiceCount].id > 0) ++choiceCount;
}

LMessageBoxDialog::~LMessageBoxDialog() {
  if (instructionFont) PlatformDeleteObject(instructionFont);
}

int32_t LMessageBoxDialog::Show() {
  if (!cancellable) hasCancelButton = false;
  auto taskDialog = reinterpret_cast<PlatformTaskDialogIndirectProc>(
      PlatformGetModuleProc(PlatformLoadModule("comctl32.dll"), "TaskDialogIndirect"));
  usedTaskDialog = taskDialog != nullptr;
  if (!taskDialog) {
    // The classic form sizes itself as it starts.
    result = -1;
    // These sizes are only a starting point, since OnInitDialog computes the final ones from the
    // texts.
    const bool ok = RunModalTemplateDialog(this, owner, widthChars > 0 ? widthChars : 70.0f,
                                           heightChars > 0 ? heightChars : 20.0f);
    return ok ? result : -1;
  }
  std::vector<std::u16string> labels;
  std::vector<LTaskDialogButton> buttons;
  // The buttons keep pointers into these strings. Without the reservation, a growing vector would
  // move them and leave the pointers of short labels dangling.
  labels.reserve(static_cast<size_t>(choiceCount));
  for (int32_t i = 0; i < choiceCount; ++i) {
    std::u16string label = choices[i].label ? choices[i].label : u"";
    // A command link shows what follows the first line break as its smaller note.
    if (choices[i].description && *choices[i].description) label += u"\n" + std::u16string(choices[i].description);
    if (label.size() > kLabelLimit) label.resize(kLabelLimit);
    labels.push_back(std::move(label));
    buttons.push_back({choices[i].id, labels.back().c_str()});
  }
  LTaskDialogConfig c;
  c.owner = owner;
  c.flags = TDF_USE_COMMAND_LINKS | (cancellable ? TDF_ALLOW_DIALOG_CANCELLATION : 0) |
            (checkBoxChecked ? TDF_VERIFICATION_FLAG_CHECKED : 0);
  c.commonButtons = hasCloseButton ? TDCBF_CLOSE_BUTTON : hasCancelButton ? TDCBF_CANCEL_BUTTON : 0;
  c.windowTitle = title;
  c.mainInstruction = mainInstruction;
  c.content = content;
  c.buttons = buttons.data();
  c.buttonCount = static_cast<int32_t>(buttons.size());
  c.defaultButton = defaultChoiceId;
  c.verificationText = showCheckBox ? checkBoxText.c_str() : nullptr;
  c.mainIcon = iconId > 0 ? static_cast<uint16_t>(iconId) : 0;
  // The task dialog takes its width in dialog units, four to an average character: 70 characters
  // give 280. A width of 0 lets it choose for itself.
  c.width = static_cast<uint32_t>(widthChars * 4);
  c.callback = &OnTaskDialog;
  c.callbackData = reinterpret_cast<int64_t>(this);
  int32_t chosen = 0;
  // IDCANCEL is 2, which is why no choice may use that id.
  if (taskDialog(&c, &chosen, nullptr, nullptr) != kTaskDialogOk || chosen == IDCANCEL || chosen <= 0) return -1;
  result = chosen;
  return chosen;
}
