// The task dialog and the message box, built from the standard controls: a
// white content area (icon, main instruction, text, command links) over a
// grey footer (verification check box, push buttons). The task dialog is
// also bound by name as "TaskDialogIndirect" of "comctl32.dll".
#pragma once

#include <cstdint>

#include "platform/Window.h"

inline constexpr uint32_t TDF_ENABLE_HYPERLINKS = 0x0001;
inline constexpr uint32_t TDF_ALLOW_DIALOG_CANCELLATION = 0x0008;
inline constexpr uint32_t TDF_USE_COMMAND_LINKS = 0x0010;
inline constexpr uint32_t TDF_USE_COMMAND_LINKS_NO_ICON = 0x0020;
inline constexpr uint32_t TDF_VERIFICATION_FLAG_CHECKED = 0x0100;
inline constexpr uint32_t TDF_POSITION_RELATIVE_TO_WINDOW = 0x1000;
inline constexpr uint32_t TDF_NO_DEFAULT_RADIO_BUTTON = 0x4000;

// Common buttons and their results.
inline constexpr uint32_t TDCBF_OK_BUTTON = 0x01;
inline constexpr uint32_t TDCBF_YES_BUTTON = 0x02;
inline constexpr uint32_t TDCBF_NO_BUTTON = 0x04;
inline constexpr uint32_t TDCBF_CANCEL_BUTTON = 0x08;
inline constexpr uint32_t TDCBF_RETRY_BUTTON = 0x10;
inline constexpr uint32_t TDCBF_CLOSE_BUTTON = 0x20;
inline constexpr int32_t IDRETRY = 4;
inline constexpr int32_t IDYES = 6;
inline constexpr int32_t IDNO = 7;
inline constexpr int32_t IDCLOSE = 8;

// The main icon ids.
inline constexpr uint16_t TD_WARNING_ICON = 0xFFFF;
inline constexpr uint16_t TD_ERROR_ICON = 0xFFFE;
inline constexpr uint16_t TD_INFORMATION_ICON = 0xFFFD;

// Callback notifications; an answer of 1 to TDN_BUTTON_CLICKED keeps the
// dialog open.
inline constexpr uint32_t TDN_CREATED = 0;
inline constexpr uint32_t TDN_BUTTON_CLICKED = 2;
// lparam the link's href (a wide string).
inline constexpr uint32_t TDN_HYPERLINK_CLICKED = 3;
// wparam the radio button's id.
inline constexpr uint32_t TDN_RADIO_BUTTON_CLICKED = 6;
inline constexpr uint32_t TDN_DESTROYED = 5;
inline constexpr uint32_t TDN_DIALOG_CONSTRUCTED = 7;
inline constexpr uint32_t TDN_VERIFICATION_CLICKED = 8;

// A button: its result id and label (for a command link "label\nnote").
struct LTaskDialogButton {
  int32_t id = 0;
  const char16_t* text = nullptr;
};

using PlatformTaskDialogCallback = int64_t (*)(PlatformWindow dialog, uint32_t notification, uint64_t wparam,
                                               int64_t lparam, int64_t data);

struct LTaskDialogConfig {
  uint32_t size = sizeof(LTaskDialogConfig);
  PlatformWindow owner = 0;
  uint32_t flags = 0;
  uint32_t commonButtons = 0;
  const char16_t* windowTitle = nullptr;
  uint16_t mainIcon = 0;
  const char16_t* mainInstruction = nullptr;
  const char16_t* content = nullptr;
  int32_t buttonCount = 0;
  const LTaskDialogButton* buttons = nullptr;
  int32_t defaultButton = 0;  // 0: the first
  const char16_t* verificationText = nullptr;
  PlatformTaskDialogCallback callback = nullptr;
  int64_t callbackData = 0;
  uint32_t width = 0;  // of the content, dialog units; 0 chooses
  // Radio buttons under the content; the default one (0: the first) starts
  // checked unless TDF_NO_DEFAULT_RADIO_BUTTON.
  int32_t radioButtonCount = 0;
  const LTaskDialogButton* radioButtons = nullptr;
  int32_t defaultRadioButton = 0;
};

// Results of the task dialog.
inline constexpr int32_t kTaskDialogOk = 0;
inline constexpr int32_t kTaskDialogInvalidArgument = -2147024809;  // 0x80070057
inline constexpr int32_t kTaskDialogFailed = -2147467259;           // 0x80004005

// Runs the dialog modally; button gets the chosen id (2 for a cancelled
// dialog), verification 1 when the check box was checked, radio the checked
// radio button's id (0 for none). With TDF_ENABLE_HYPERLINKS, the content's
// <a href="...">text</a> links are shown as the text alone, and each link
// also as a line of its own under the content that answers a click with
// TDN_HYPERLINK_CLICKED.
int32_t PlatformTaskDialogIndirect(const LTaskDialogConfig* config, int32_t* button, int32_t* radio,
                                   int32_t* verification);
using PlatformTaskDialogIndirectProc = int32_t (*)(const LTaskDialogConfig* config, int32_t* button,
                                                   int32_t* radio, int32_t* verification);

// MessageBoxW: the button set, the icon, the default button and the
// window flags. The buttons carry their result ids as control ids, and the
// text is control 0xFFFF.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_TYPEMASK = 0xF;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;
inline constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
inline constexpr uint32_t MB_SETFOREGROUND = 0x10000;
inline constexpr uint32_t MB_TOPMOST = 0x40000;
inline constexpr int32_t kMessageBoxTextId = 0xFFFF;

// The chosen button's id; 0 when no box could be made. Esc gives IDCANCEL
// where there is a Cancel button, IDOK for a lone OK, nothing otherwise.
int32_t PlatformMessageBox(PlatformWindow owner, const char16_t* text, const char16_t* caption, uint32_t type);
