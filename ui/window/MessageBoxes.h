// The program's questions, warnings and errors: a task dialog where the
// common controls offer one, else a message box whose buttons are relabelled
// with the caller's texts. The ids are the standard results (1 OK, 2
// Cancel, 6 Yes, 7 No) in both forms.
#pragma once

#include <cstdint>

#include "platform/controls/TaskDialog.h"

// The chosen id; 2 when a cancellable box is dismissed; 0 when no box could
// be shown. defaultId 0 means the first button. icon is a TD_*_ICON id and
// type the MessageBoxW flags meaning the same.
int32_t ShowMessageBox(PlatformWindow owner, const char16_t* text, const char16_t* caption,
                       const LTaskDialogButton* buttons, int32_t count, uint16_t icon, uint32_t type,
                       int32_t defaultId);
// With a check box under the text; *checked presets it and receives its
// state. 0 ("no answer") when another such box is already open in the
// message-box form.
int32_t ShowMessageBoxWithCheck(PlatformWindow owner, const char16_t* text, const char16_t* caption,
                                const char16_t* checkText, bool* checked, const LTaskDialogButton* buttons,
                                int32_t count, uint32_t type);
void ShowInfoBox(PlatformWindow owner, const char16_t* text, const char16_t* caption);
void ShowWarningBox(PlatformWindow owner, const char16_t* text, const char16_t* caption);
void ShowErrorBox(PlatformWindow owner, const char16_t* text, const char16_t* caption);
bool AskYesNo(PlatformWindow owner, const char16_t* text, const char16_t* caption, const char16_t* yesText,
              const char16_t* noText);
// A top-most, system-modal yes/no message box without an owner.
bool ShowSystemModalYesNo(const char16_t* text, const char16_t* caption, const char16_t* yesText,
                          const char16_t* noText);

// Makes these boxes the program's confirmation question and the crash
// reports' system-modal question (called once a display is open).
void RegisterMessageBoxQuestions();
