#include "ui/window/PressKeyDialog.h"

#include "app/KnowledgeBaseArticle.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "ui/window/LoopDialog.h"

namespace {

constexpr int32_t kPressKeyDialogId = 87;
constexpr uint32_t kEnter = 13;
constexpr int32_t kHelpArticle = 10224;

class LPressKeyDialog final : public LLoopDialog {
 public:
  bool OnKeyDown(uint32_t keyCode) override {
    const uint32_t vk = keyCode & 0xFFFF;
    if (vk == kEnter) return true;
    // Shift, Ctrl, Alt, Esc, the Windows and application keys go on (Esc
    // thus cancels).
    if ((vk >= 16 && vk <= 18) || vk == 27 || (vk >= 91 && vk <= 93)) return false;
    if (!stored) {
      key = keyCode;
      stored = true;
      PlatformPostWindowMessage(hwnd, WM_COMMAND, IDOK, 0);
    }
    return true;
  }
  void OnHelp() override { OpenProductKnowledgeBaseArticle(kHelpArticle); }

  uint32_t key = 0;
  bool stored = false;
};

}  // namespace

bool RunPressKeyDialog(PlatformWindow parent, uint32_t* key) {
  if (key) *key = 0;
  LPressKeyDialog dialog;
  // Off before the window exists: WM_INITDIALOG then themes every control.
  dialog.DisableDarkTheme();
  (void)RunDialogResource(&dialog, parent, kPressKeyDialogId);
  if (dialog.stored && key) *key = dialog.key;
  return dialog.stored;
}
