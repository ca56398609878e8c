// The dialog manager: dialog templates made into windows (the dialog class
// "#32770" and items created by class name), modal and modeless dialogs,
// the default dialog processing, dialog units from the dialog's font, the
// item calls and the keyboard interface of IsDialogMessage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/DialogTemplate.h"
#include "platform/Window.h"
#include "platform/gdi/Gdi.h"

// A dialog procedure answers non-zero when it handled the message; the
// message's result then comes from DWLP_MSGRESULT (except for the few
// messages whose answer is the result itself, WM_INITDIALOG among them).
using PlatformDialogProc = PlatformWindowProc;

inline constexpr const char16_t* kDialogClassName = u"#32770";

// Messages and codes of dialogs and their items.
inline constexpr uint32_t WM_SETFONT = 0x0030;
inline constexpr uint32_t WM_GETFONT = 0x0031;
inline constexpr uint32_t WM_NEXTDLGCTL = 0x0028;
inline constexpr uint32_t WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr uint32_t WM_CTLCOLORSTATIC = 0x0138;
inline constexpr uint32_t WM_COMPAREITEM = 0x0039;
inline constexpr uint32_t WM_VKEYTOITEM = 0x002E;
inline constexpr uint32_t WM_CHARTOITEM = 0x002F;
inline constexpr uint32_t WM_QUERYDRAGICON = 0x0037;
inline constexpr uint32_t DM_GETDEFID = 0x0400;
inline constexpr uint32_t DM_SETDEFID = 0x0401;
inline constexpr int64_t DC_HASDEFID = 0x534B;
inline constexpr uint32_t BM_GETCHECK = 0x00F0;
inline constexpr uint32_t BM_SETCHECK = 0x00F1;
inline constexpr uint32_t BM_SETSTYLE = 0x00F4;
inline constexpr uint32_t BM_CLICK = 0x00F5;
inline constexpr uint32_t BS_PUSHBUTTON = 0x0;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
inline constexpr uint32_t BST_UNCHECKED = 0;
inline constexpr uint32_t BST_CHECKED = 1;
inline constexpr uint16_t BN_CLICKED = 0;
inline constexpr int32_t IDOK = 1;
inline constexpr int32_t IDCANCEL = 2;

// WM_GETDLGCODE answers.
inline constexpr int64_t DLGC_WANTARROWS = 0x0001;
inline constexpr int64_t DLGC_WANTTAB = 0x0002;
inline constexpr int64_t DLGC_WANTALLKEYS = 0x0004;
inline constexpr int64_t DLGC_WANTMESSAGE = 0x0004;
inline constexpr int64_t DLGC_HASSETSEL = 0x0008;
inline constexpr int64_t DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr int64_t DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr int64_t DLGC_RADIOBUTTON = 0x0040;
inline constexpr int64_t DLGC_WANTCHARS = 0x0080;
inline constexpr int64_t DLGC_STATIC = 0x0100;
inline constexpr int64_t DLGC_BUTTON = 0x2000;

// Modeless: the dialog window (shown when the template says WS_VISIBLE), 0
// when the template is bad or a window could not be made. An item whose
// class is unknown fails the dialog unless the template has DS_NOFAILCREATE.
// param reaches the procedure as WM_INITDIALOG's lparam.
PlatformWindow PlatformCreateDialogIndirectParam(const uint8_t* tmpl, size_t size, PlatformWindow owner,
                                                 PlatformDialogProc proc, int64_t param);
// From the program's dialog resource of that id.
PlatformWindow PlatformCreateDialogParam(int32_t resourceId, PlatformWindow owner, PlatformDialogProc proc,
                                         int64_t param);
// Modal: shows the dialog, disables the owner's top-level window and runs
// the dialog's loop until EndDialog; the owner is enabled again before the
// dialog is destroyed. The EndDialog result; -1 when no dialog was made. A
// WM_QUIT ends the loop and is posted again for the caller's loop.
int64_t PlatformDialogBoxIndirectParam(const uint8_t* tmpl, size_t size, PlatformWindow owner,
                                       PlatformDialogProc proc, int64_t param);
int64_t PlatformDialogBoxParam(int32_t resourceId, PlatformWindow owner, PlatformDialogProc proc, int64_t param);
// Ends a modal dialog's loop with the result (a modeless dialog is hidden;
// its owner destroys it). False for a window that is not a dialog.
bool PlatformEndDialog(PlatformWindow dialog, int64_t result);

// The default processing of the dialog class: the dialog procedure first,
// then WM_CLOSE posts IDCANCEL, focus is kept over deactivation, the default
// button answers DM_GETDEFID, WM_NEXTDLGCTL moves the focus.
int64_t PlatformDefDlgProc(PlatformWindow dialog, uint32_t message, uint64_t wparam, int64_t lparam);

// Dialog units to pixels through the dialog font's base units: x by
// width / 4, y by height / 8 (the dialog font at 8 points: 6 x 13).
bool PlatformMapDialogRect(PlatformWindow dialog, LRect* rect);
// The base units of the dialog font at 8 points (dialogs without a font
// use it too).
LSize PlatformGetDialogBaseUnits();

// Item calls.
int32_t PlatformGetDlgCtrlID(PlatformWindow item);
int64_t PlatformSendDlgItemMessage(PlatformWindow dialog, int32_t id, uint32_t message, uint64_t wparam,
                                   int64_t lparam);
bool PlatformSetDlgItemText(PlatformWindow dialog, int32_t id, const char16_t* text);
int32_t PlatformGetDlgItemText(PlatformWindow dialog, int32_t id, char16_t* buffer, int32_t size);
bool PlatformSetDlgItemInt(PlatformWindow dialog, int32_t id, uint32_t value, bool isSigned);
// ok (when given) is false for text that is not a number in range.
uint32_t PlatformGetDlgItemInt(PlatformWindow dialog, int32_t id, bool* ok, bool isSigned);
bool PlatformCheckDlgButton(PlatformWindow dialog, int32_t id, uint32_t check);
uint32_t PlatformIsDlgButtonChecked(PlatformWindow dialog, int32_t id);
// Checks last .. first's one id and unchecks the others.
bool PlatformCheckRadioButton(PlatformWindow dialog, int32_t first, int32_t last, int32_t check);

// The next (or previous) visible, enabled WS_TABSTOP control in tab order
// (children of WS_EX_CONTROLPARENT controls take part in their place),
// wrapping; from is 0 for the first. 0 when there is none.
PlatformWindow PlatformGetNextDlgTabItem(PlatformWindow dialog, PlatformWindow from, bool previous);
// The next (or previous) visible, enabled control of from's group (a group
// starts at a WS_GROUP control), wrapping within it.
PlatformWindow PlatformGetNextDlgGroupItem(PlatformWindow dialog, PlatformWindow from, bool previous);

// Registers a class that works as the dialog class does (its default
// procedure, extra bytes and face colour) under another name and class
// style; false when the name is taken.
bool PlatformRegisterDialogClass(const char16_t* name, uint32_t classStyle);

// The "&x" letter of a control's or menu item's text, letters in capitals;
// 0 for none ("&&" is an ampersand).
char16_t PlatformMnemonicOf(const std::u16string& text);
// The text as shown: "&x" shows x, "&&" one ampersand.
std::u16string PlatformShownText(const std::u16string& text);

// The keyboard interface: for a message to the dialog or one of its
// controls, handles Tab, arrows, Enter, Esc and mnemonics as the focused
// control's WM_GETDLGCODE allows and dispatches the rest; true when the
// message was the dialog's (handled or dispatched here).
bool PlatformIsDialogMessage(PlatformWindow dialog, const LWindowMessage& message);
