// One question with a list of choices shown as command links, an optional
// Cancel or Close button and an optional "Show this dialog again" check
// box. The dialog stores nothing: a remembered answer is the caller's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Gdi.h"
#include "ui/window/WindowBase.h"

// A choice; the caller's array ends with a record whose id is 0 or less.
struct LMessageBoxChoice {
  int32_t id = 0;  // positive, never 2
  const char16_t* label = nullptr;
  const char16_t* description = nullptr;  // a second line, or null
};

class LMessageBoxDialog : public LWindow {
 public:
  LMessageBoxDialog(PlatformWindow owner, const char16_t* title, const char16_t* mainInstruction,
                    const char16_t* content, const LMessageBoxChoice* choices, int32_t defaultChoiceId,
                    bool hasCloseButton);
  ~LMessageBoxDialog() override;

  // The taken choice's id; -1 when cancelled, closed or not shown.
  // checkBoxChecked then holds the check box.
  int32_t Show();
  // Once the dialog window exists; derived dialogs adjust it here.
  virtual void OnCreated(PlatformWindow window) { (void)window; }
  // The classic form (without task dialogs): radio buttons for the choices.
  void OnInitDialog() override;
  bool OnOK() override;
  bool OnCancel() override;

  PlatformWindow owner = 0;
  const char16_t* title = nullptr;
  const char16_t* mainInstruction = nullptr;
  const char16_t* content = nullptr;
  float widthChars = 0;
  float heightChars = 0;
  int32_t choiceCount = 0;
  const LMessageBoxChoice* choices = nullptr;
  int32_t result = -1;
  int32_t defaultChoiceId = 0;
  bool cancellable = true;
  bool hasCancelButton = true;
  bool showCheckBox = false;
  bool checkBoxChecked = true;
  std::u16string checkBoxText = u"Show this dialog again";
  bool hasCloseButton = false;
  bool usedTaskDialog = false;
  int32_t iconId = 0;
  PlatformGdiObject instructionFont = 0;  // the classic form's; owned
};

// The classic form's item ids.
inline constexpr int32_t kChoiceInstructionId = 101;
inline constexpr int32_t kChoiceContentId = 102;
inline constexpr int32_t kChoiceCheckBoxId = 104;
inline constexpr int32_t kChoiceRadioBaseId = 200;
inline constexpr int32_t kChoiceDescriptionBaseId = 300;
inline constexpr int32_t kChoiceRuleId = 583;
