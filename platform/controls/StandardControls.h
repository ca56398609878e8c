// The standard controls: "Button", "Static", "Edit", "ComboBox" (with its
// drop-down list "ComboLBox"), "ScrollBar", speaking the messages, styles
// and notifications code above the layer was written against. Their own
// look is plain and flat; parents recolour them through WM_CTLCOLOR*
// and owner drawing, and the dark theme above subclasses them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/Window.h"

inline constexpr const char16_t* kButtonClassName = u"Button";
inline constexpr const char16_t* kStaticClassName = u"Static";
inline constexpr const char16_t* kEditClassName = u"Edit";
inline constexpr const char16_t* kComboBoxClassName = u"ComboBox";
// The "Extended" combo: a combo box that also answers CBEM_GETITEMW.
inline constexpr const char16_t* kComboBoxExClassName = u"ComboBoxEx32";
inline constexpr const char16_t* kComboListClassName = u"ComboLBox";
inline constexpr const char16_t* kScrollBarClassName = u"ScrollBar";

// Registers the classes once for the process (dialogs do it themselves).
void PlatformRegisterStandardControls();

// Colour messages: wparam the DC, lparam the control; the answer a brush.
inline constexpr uint32_t WM_CTLCOLOREDIT = 0x0133;
inline constexpr uint32_t WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr uint32_t WM_CTLCOLORBTN = 0x0135;
inline constexpr uint32_t WM_CTLCOLORDLG = 0x0136;
inline constexpr uint32_t WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr uint32_t WM_HSCROLL = 0x0114;
inline constexpr uint32_t WM_VSCROLL = 0x0115;
inline constexpr uint32_t WM_NOTIFY = 0x004E;
inline constexpr uint32_t WM_CUT = 0x0300;
inline constexpr uint32_t WM_COPY = 0x0301;
inline constexpr uint32_t WM_PASTE = 0x0302;
inline constexpr uint32_t WM_CLEAR = 0x0303;
inline constexpr uint32_t WM_UNDO = 0x0304;

// Owner drawing of controls (the records of platform/Menu.h; the record's
// menu field holds the control's window).
inline constexpr uint32_t ODT_LISTBOX = 2;
inline constexpr uint32_t ODT_COMBOBOX = 3;
inline constexpr uint32_t ODT_BUTTON = 4;
inline constexpr uint32_t ODT_STATIC = 5;
inline constexpr uint32_t ODA_SELECT = 0x2;
inline constexpr uint32_t ODA_FOCUS = 0x4;
inline constexpr uint32_t ODS_FOCUS = 0x0010;
inline constexpr uint32_t ODS_DEFAULT = 0x0020;
inline constexpr uint32_t ODS_COMBOBOXEDIT = 0x1000;

// WM_GETDLGCODE answers beyond the dialog manager's.
inline constexpr int64_t DLGC_WANTALL_EDIT = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;

// "Button".
inline constexpr uint32_t BS_CHECKBOX = 0x2;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x3;
inline constexpr uint32_t BS_RADIOBUTTON = 0x4;
inline constexpr uint32_t BS_3STATE = 0x5;
inline constexpr uint32_t BS_AUTO3STATE = 0x6;
inline constexpr uint32_t BS_GROUPBOX = 0x7;
inline constexpr uint32_t BS_AUTORADIOBUTTON = 0x9;
inline constexpr uint32_t BS_OWNERDRAW = 0xB;
inline constexpr uint32_t BS_SPLITBUTTON = 0xC;
inline constexpr uint32_t BS_DEFSPLITBUTTON = 0xD;
inline constexpr uint32_t BS_COMMANDLINK = 0xE;
inline constexpr uint32_t BS_DEFCOMMANDLINK = 0xF;
inline constexpr uint32_t BS_TYPEMASK = 0xF;
inline constexpr uint32_t BS_LEFTTEXT = 0x20;
inline constexpr uint32_t BS_ICON = 0x40;
inline constexpr uint32_t BS_BITMAP = 0x80;
inline constexpr uint32_t BS_LEFT = 0x100;
inline constexpr uint32_t BS_RIGHT = 0x200;
inline constexpr uint32_t BS_CENTER = 0x300;
inline constexpr uint32_t BS_TOP = 0x400;
inline constexpr uint32_t BS_BOTTOM = 0x800;
inline constexpr uint32_t BS_VCENTER = 0xC00;
inline constexpr uint32_t BS_PUSHLIKE = 0x1000;
inline constexpr uint32_t BS_MULTILINE = 0x2000;
inline constexpr uint32_t BS_FLAT = 0x8000;
inline constexpr uint32_t BST_INDETERMINATE = 2;
inline constexpr uint32_t BST_PUSHED = 4;
inline constexpr uint32_t BST_FOCUS = 8;
inline constexpr uint32_t BM_GETSTATE = 0x00F2;
inline constexpr uint32_t BM_SETSTATE = 0x00F3;
inline constexpr uint32_t BM_GETIMAGE = 0x00F6;
inline constexpr uint32_t BM_SETIMAGE = 0x00F7;
inline constexpr uint16_t BN_SETFOCUS = 6;
inline constexpr uint16_t BN_KILLFOCUS = 7;
inline constexpr uint32_t IMAGE_BITMAP = 0;
inline constexpr uint32_t IMAGE_ICON = 1;
// BCN_DROPDOWN comes as WM_NOTIFY with an LNotifyDropDown.
inline constexpr int32_t BCN_DROPDOWN = -1248;
struct LNotifyHeader {
  PlatformWindow from = 0;
  uint64_t id = 0;
  int32_t code = 0;
};
struct LNotifyDropDown {
  LNotifyHeader header;
  LRect button;  // the split part, client coordinates
};

// "Static".
inline constexpr uint32_t SS_LEFT = 0x0;
inline constexpr uint32_t SS_CENTER = 0x1;
inline constexpr uint32_t SS_RIGHT = 0x2;
inline constexpr uint32_t SS_ICON = 0x3;
inline constexpr uint32_t SS_BLACKRECT = 0x4;
inline constexpr uint32_t SS_LEFTNOWORDWRAP = 0xC;
inline constexpr uint32_t SS_OWNERDRAW = 0xD;
inline constexpr uint32_t SS_BITMAP = 0xE;
inline constexpr uint32_t SS_ETCHEDHORZ = 0x10;
inline constexpr uint32_t SS_ETCHEDVERT = 0x11;
inline constexpr uint32_t SS_ETCHEDFRAME = 0x12;
inline constexpr uint32_t SS_TYPEMASK = 0x1F;
inline constexpr uint32_t SS_NOPREFIX = 0x80;
inline constexpr uint32_t SS_NOTIFY = 0x100;
inline constexpr uint32_t SS_CENTERIMAGE = 0x200;
inline constexpr uint32_t SS_SUNKEN = 0x1000;
inline constexpr uint32_t SS_ENDELLIPSIS = 0x4000;
inline constexpr uint32_t SS_PATHELLIPSIS = 0x8000;
inline constexpr uint32_t SS_WORDELLIPSIS = 0xC000;
inline constexpr uint32_t SS_ELLIPSISMASK = 0xC000;
inline constexpr uint32_t STM_SETICON = 0x0170;
inline constexpr uint32_t STM_GETICON = 0x0171;
inline constexpr uint32_t STM_SETIMAGE = 0x0172;
inline constexpr uint32_t STM_GETIMAGE = 0x0173;
inline constexpr uint16_t STN_CLICKED = 0;
inline constexpr uint16_t STN_DBLCLK = 1;

// "Edit".
inline constexpr uint32_t ES_LEFT = 0x0;
inline constexpr uint32_t ES_CENTER = 0x1;
inline constexpr uint32_t ES_RIGHT = 0x2;
inline constexpr uint32_t ES_MULTILINE = 0x4;
inline constexpr uint32_t ES_UPPERCASE = 0x8;
inline constexpr uint32_t ES_LOWERCASE = 0x10;
inline constexpr uint32_t ES_PASSWORD = 0x20;
inline constexpr uint32_t ES_AUTOVSCROLL = 0x40;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x80;
inline constexpr uint32_t ES_NOHIDESEL = 0x100;
inline constexpr uint32_t ES_READONLY = 0x800;
inline constexpr uint32_t ES_WANTRETURN = 0x1000;
inline constexpr uint32_t ES_NUMBER = 0x2000;
inline constexpr uint32_t EM_GETSEL = 0x00B0;
inline constexpr uint32_t EM_SETSEL = 0x00B1;
inline constexpr uint32_t EM_SCROLLCARET = 0x00B7;
inline constexpr uint32_t EM_GETMODIFY = 0x00B8;
inline constexpr uint32_t EM_SETMODIFY = 0x00B9;
inline constexpr uint32_t EM_GETLINECOUNT = 0x00BA;
inline constexpr uint32_t EM_LINEINDEX = 0x00BB;
inline constexpr uint32_t EM_LINELENGTH = 0x00C1;
inline constexpr uint32_t EM_REPLACESEL = 0x00C2;
inline constexpr uint32_t EM_GETLINE = 0x00C4;
inline constexpr uint32_t EM_LIMITTEXT = 0x00C5;
inline constexpr uint32_t EM_CANUNDO = 0x00C6;
inline constexpr uint32_t EM_UNDO = 0x00C7;
inline constexpr uint32_t EM_LINEFROMCHAR = 0x00C9;
inline constexpr uint32_t EM_EMPTYUNDOBUFFER = 0x00CD;
inline constexpr uint32_t EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr uint32_t EM_SETREADONLY = 0x00CF;
inline constexpr uint32_t EM_GETLIMITTEXT = 0x00D5;
inline constexpr uint32_t EM_SETCUEBANNER = 0x1501;
inline constexpr uint32_t EM_GETCUEBANNER = 0x1502;
inline constexpr uint16_t EN_SETFOCUS = 0x0100;
inline constexpr uint16_t EN_KILLFOCUS = 0x0200;
inline constexpr uint16_t EN_CHANGE = 0x0300;
inline constexpr uint16_t EN_UPDATE = 0x0400;
inline constexpr uint16_t EN_MAXTEXT = 0x0501;
inline constexpr uint16_t EN_VSCROLL = 0x0602;
// An edit holds at most this many characters unless EM_LIMITTEXT says less.
inline constexpr int32_t kEditDefaultLimit = 32767;

// "ComboBox".
inline constexpr uint32_t CBS_SIMPLE = 0x1;
inline constexpr uint32_t CBS_DROPDOWN = 0x2;
inline constexpr uint32_t CBS_DROPDOWNLIST = 0x3;
inline constexpr uint32_t CBS_OWNERDRAWFIXED = 0x10;
inline constexpr uint32_t CBS_OWNERDRAWVARIABLE = 0x20;
inline constexpr uint32_t CBS_AUTOHSCROLL = 0x40;
inline constexpr uint32_t CBS_SORT = 0x100;
inline constexpr uint32_t CBS_HASSTRINGS = 0x200;
inline constexpr uint32_t CB_GETEDITSEL = 0x0140;
inline constexpr uint32_t CB_LIMITTEXT = 0x0141;
inline constexpr uint32_t CB_SETEDITSEL = 0x0142;
inline constexpr uint32_t CB_ADDSTRING = 0x0143;
inline constexpr uint32_t CB_DELETESTRING = 0x0144;
inline constexpr uint32_t CB_GETCOUNT = 0x0146;
inline constexpr uint32_t CB_GETCURSEL = 0x0147;
inline constexpr uint32_t CB_GETLBTEXT = 0x0148;
inline constexpr uint32_t CB_GETLBTEXTLEN = 0x0149;
inline constexpr uint32_t CB_INSERTSTRING = 0x014A;
inline constexpr uint32_t CB_RESETCONTENT = 0x014B;
inline constexpr uint32_t CB_FINDSTRING = 0x014C;
inline constexpr uint32_t CB_SELECTSTRING = 0x014D;
inline constexpr uint32_t CB_SETCURSEL = 0x014E;
inline constexpr uint32_t CB_SHOWDROPDOWN = 0x014F;
inline constexpr uint32_t CB_GETITEMDATA = 0x0150;
inline constexpr uint32_t CB_SETITEMDATA = 0x0151;
inline constexpr uint32_t CB_GETDROPPEDCONTROLRECT = 0x0152;
inline constexpr uint32_t CB_SETITEMHEIGHT = 0x0153;
inline constexpr uint32_t CB_GETITEMHEIGHT = 0x0154;
inline constexpr uint32_t CB_FINDSTRINGEXACT = 0x0158;
inline constexpr uint32_t CB_GETDROPPEDSTATE = 0x0157;
inline constexpr uint32_t CB_GETTOPINDEX = 0x015B;
inline constexpr uint32_t CB_SETTOPINDEX = 0x015C;
inline constexpr uint32_t CB_SETMINVISIBLE = 0x1701;
inline constexpr uint32_t CB_GETMINVISIBLE = 0x1702;
inline constexpr int64_t CB_ERR = -1;
inline constexpr uint16_t CBN_SELCHANGE = 1;
inline constexpr uint16_t CBN_DBLCLK = 2;
inline constexpr uint16_t CBN_SETFOCUS = 3;
inline constexpr uint16_t CBN_KILLFOCUS = 4;
inline constexpr uint16_t CBN_EDITCHANGE = 5;
inline constexpr uint16_t CBN_DROPDOWN = 7;
inline constexpr uint16_t CBN_CLOSEUP = 8;
inline constexpr uint16_t CBN_SELENDOK = 9;
inline constexpr uint16_t CBN_SELENDCANCEL = 10;
// The "Extended" combo's item query (its record: mask, item, text, size).
inline constexpr uint32_t CBEM_GETITEMW = 0x040D;
struct LComboBoxExItem {
  uint32_t mask = 0;
  int64_t item = 0;
  char16_t* text = nullptr;
  int32_t textMax = 0;
  uint64_t param = 0;
};
inline constexpr uint32_t CBEIF_TEXT = 0x1;
inline constexpr uint32_t CBEIF_LPARAM = 0x20;
// The list's messages (also answered by the combo's drop-down list).
inline constexpr uint32_t LB_GETCOUNT = 0x018B;
inline constexpr uint32_t LB_GETTOPINDEX = 0x018E;
inline constexpr uint32_t LB_SETTOPINDEX = 0x0197;
inline constexpr uint32_t LB_GETITEMHEIGHT = 0x01A1;
inline constexpr uint32_t LB_GETCURSEL = 0x0188;

struct LComboBoxInfo {
  LRect item;    // the selection field, client coordinates
  LRect button;  // the drop-down arrow
  uint32_t buttonState = 0;  // STATE_SYSTEM_PRESSED while dropped
  PlatformWindow combo = 0;
  PlatformWindow edit = 0;  // the edit of CBS_DROPDOWN, else the combo
  PlatformWindow list = 0;
};
inline constexpr uint32_t STATE_SYSTEM_PRESSED = 0x8;
inline constexpr uint32_t STATE_SYSTEM_INVISIBLE = 0x8000;
bool PlatformGetComboBoxInfo(PlatformWindow combo, LComboBoxInfo* info);

// "ScrollBar" and the scroll information of bars.
inline constexpr uint32_t SBS_HORZ = 0x0;
inline constexpr uint32_t SBS_VERT = 0x1;
inline constexpr uint32_t SBS_SIZEGRIP = 0x10;
inline constexpr int32_t SB_HORZ = 0;
inline constexpr int32_t SB_VERT = 1;
inline constexpr int32_t SB_CTL = 2;
inline constexpr uint32_t SB_LINEUP = 0;
inline constexpr uint32_t SB_LINEDOWN = 1;
inline constexpr uint32_t SB_PAGEUP = 2;
inline constexpr uint32_t SB_PAGEDOWN = 3;
inline constexpr uint32_t SB_THUMBPOSITION = 4;
inline constexpr uint32_t SB_THUMBTRACK = 5;
inline constexpr uint32_t SB_TOP = 6;
inline constexpr uint32_t SB_BOTTOM = 7;
inline constexpr uint32_t SB_ENDSCROLL = 8;
inline constexpr uint32_t SBM_SETPOS = 0x00E0;
inline constexpr uint32_t SBM_GETPOS = 0x00E1;
inline constexpr uint32_t SBM_SETRANGE = 0x00E2;
inline constexpr uint32_t SBM_GETRANGE = 0x00E3;
inline constexpr uint32_t SBM_SETSCROLLINFO = 0x00E9;
inline constexpr uint32_t SBM_GETSCROLLINFO = 0x00EA;
inline constexpr uint32_t SBM_GETSCROLLBARINFO = 0x00EB;
inline constexpr uint32_t SIF_RANGE = 0x1;
inline constexpr uint32_t SIF_PAGE = 0x2;
inline constexpr uint32_t SIF_POS = 0x4;
inline constexpr uint32_t SIF_DISABLENOSCROLL = 0x8;
inline constexpr uint32_t SIF_TRACKPOS = 0x10;
inline constexpr uint32_t SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
struct LScrollInfo {
  uint32_t mask = SIF_ALL;
  int32_t min = 0;
  int32_t max = 0;
  uint32_t page = 0;
  int32_t pos = 0;
  int32_t trackPos = 0;
};
// Bar geometry: the bar in screen coordinates, the thumb's top and bottom
// along the bar, and the states (STATE_SYSTEM_INVISIBLE for a hidden bar).
struct LScrollBarInfo {
  LRect bar;
  int32_t arrowSize = 0;
  int32_t thumbTop = 0;
  int32_t thumbBottom = 0;
  uint32_t state = 0;
};
// The bars of a window: SB_CTL is a "ScrollBar" control itself, SB_HORZ and
// SB_VERT the bars a window keeps for itself (kept while hidden, so their
// information reads back). The new position.
int32_t PlatformSetScrollInfo(PlatformWindow window, int32_t bar, const LScrollInfo& info, bool redraw);
bool PlatformGetScrollInfo(PlatformWindow window, int32_t bar, LScrollInfo* info);
// OBJID_HSCROLL, OBJID_VSCROLL or OBJID_CLIENT (a "ScrollBar" control).
inline constexpr int32_t OBJID_HSCROLL = -6;
inline constexpr int32_t OBJID_VSCROLL = -5;
inline constexpr int32_t OBJID_CLIENT = -4;
bool PlatformGetScrollBarInfo(PlatformWindow window, int32_t object, LScrollBarInfo* info);
bool PlatformShowScrollBar(PlatformWindow window, int32_t bar, bool show);
// A window that shows its own bar with a "ScrollBar" child names it in
// one of these properties; the bar calls above then go to that child.
inline constexpr const char16_t* kVerticalBarProp = u"RoduvidoVerticalBar";
inline constexpr const char16_t* kHorizontalBarProp = u"RoduvidoHorizontalBar";
// The standard bar's width (and arrow height).
inline constexpr int32_t kScrollBarSize = 17;
