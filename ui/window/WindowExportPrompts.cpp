/*
 * Lets the export run steps and ask questions through windows. RunWithProgress wraps a step in a
 * progress dialog whose Work calls it, and Ask turns button labels into standard result ids, shows
 * a message box and turns the chosen id back into a button index. Both pass the window active at
 * that moment to the dialog they open.
 */
#include "ui/window/WindowExportPrompts.h"

#include <vector>

#include "export/jobs/ExportPrompts.h"
#include "export/jobs/ExportPromptsHost.h"
#include "platform/WindowInput.h"
#include "platform/controls/TaskDialog.h"
#include "ui/window/MessageBoxes.h"
#include "ui/window/ProgressDialog.h"

namespace {

// A progress window whose work is one step.
class LStepProgressDialog final : public LProgressDialog {
 public:
  LStepProgressDialog(const char16_t* title, LProgressStep step, void* context)
      : LProgressDialog(title, true), step(step), context(context) {}
  // Without a step the answer is 2, the result LWindowBase gives End on cancel.
  int32_t Work(LProgressSink& progress) override { return step ? step(progress, context) : 2; }

 private:
  LProgressStep step;
  void* context;
};

// The standard results the boxes answer for one, two and three buttons.
constexpr int32_t kIdsOne[] = {1};
constexpr int32_t kIdsTwo[] = {6, 7};
// Positions here are the button indexes Ask returns, so the order must match both the caller's
// labels and the MB_ type chosen there.
constexpr int32_t kIdsThree[] = {6, 7, 2};

class LWindowPrompts final : public LExportPrompts {
 public:
  int32_t RunWithProgress(const char16_t* title, LProgressStep step, void* context) override {
    LStepProgressDialog dialog(title, step, context);
    return dialog.Run(PlatformGetActiveWindow());
  }

  int32_t Ask(const char16_t* text, const char16_t* title, int32_t icon, const char16_t* const* buttons,
              int32_t buttonCount) override {
    if (buttonCount < 1) return 0;
    // Labels past the third are ignored, as the tables hold no id for them.
    if (buttonCount > 3) buttonCount = 3;
    const int32_t* ids = buttonCount == 1 ? kIdsOne : buttonCount == 2 ? kIdsTwo : kIdsThree;
    std::vector<LTaskDialogButton> list;
    for (int32_t i = 0; i < buttonCount; ++i) list.push_back({ids[i], buttons[i]});
    uint16_t taskIcon = 0;
    uint32_t type = buttonCount == 1 ? MB_OK : buttonCount == 2 ? MB_YESNO : MB_YESNOCANCEL;
    switch (icon) {
      case kPromptIconError: taskIcon = TD_ERROR_ICON, type |= MB_ICONERROR; break;
      case kPromptIconWarning: taskIcon = TD_WARNING_ICON, type |= MB_ICONWARNING; break;
      case kPromptIconInformation: taskIcon = TD_INFORMATION_ICON, type |= MB_ICONINFORMATION; break;
      // No task icon is set for a question, so taskIcon stays 0 and the type flag alone carries
      // it.
      case kPromptIconQuestion: type |= MB_ICONQUESTION; break;
      default: break;
    }
    const int32_t chosen =
        ShowMessageBox(PlatformGetActiveWindow(), text, title, list.data(), buttonCount, taskIcon, type, ids[0]);
    // With three buttons, 7 is found at index 1. With two, a result of 2 is not in the table and
    // gives index 1, the last.
    for (int32_t i = 0; i < buttonCount; ++i)
      if (ids[i] == chosen) return i;
    // Closing the box chooses the last button.
    return buttonCount - 1;
  }
};

}  // namespace

LExportPrompts& WindowExportPrompts() {
  static LWindowPrompts prompts;
  return prompts;
}

void RegisterWindowExportPrompts() { SetExportPrompts(&WindowExportPrompts()); }
