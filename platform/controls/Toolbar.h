// "ToolbarWindow32": a row of buttons with images from image lists and
// labels from its string pool; separators, check buttons and drop-down
// arrows; hidden buttons take no room. Clicks reach the parent as
// WM_COMMAND with the button's command id; drop-down arrows as TBN_DROPDOWN;
// the parent may paint through NM_CUSTOMDRAW. With TBSTYLE_TOOLTIPS the bar
// owns a tooltip window whose tools named by command id follow their buttons.
#pragma once

#include <cstdint>

#include "platform/controls/CustomDraw.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/StandardControls.h"

inline constexpr const char16_t* kToolbarClassName = u"ToolbarWindow32";

inline constexpr uint32_t CCS_NODIVIDER = 0x0040;
inline constexpr uint32_t TBSTYLE_TOOLTIPS = 0x0100;
inline constexpr uint32_t TBSTYLE_WRAPABLE = 0x0200;
inline constexpr uint32_t TBSTYLE_FLAT = 0x0800;
inline constexpr uint32_t TBSTYLE_LIST = 0x1000;

inline constexpr uint32_t TBSTYLE_EX_DRAWDDARROWS = 0x01;
inline constexpr uint32_t TBSTYLE_EX_MIXEDBUTTONS = 0x08;
// Buttons that do not fit whole in the bar's width are not shown.
inline constexpr uint32_t TBSTYLE_EX_HIDECLIPPEDBUTTONS = 0x10;

inline constexpr uint8_t BTNS_BUTTON = 0x00;
inline constexpr uint8_t BTNS_SEP = 0x01;
inline constexpr uint8_t BTNS_CHECK = 0x02;
inline constexpr uint8_t BTNS_GROUP = 0x04;
inline constexpr uint8_t BTNS_CHECKGROUP = BTNS_GROUP | BTNS_CHECK;
inline constexpr uint8_t BTNS_DROPDOWN = 0x08;
inline constexpr uint8_t BTNS_AUTOSIZE = 0x10;
inline constexpr uint8_t BTNS_NOPREFIX = 0x20;
inline constexpr uint8_t BTNS_SHOWTEXT = 0x40;
inline constexpr uint8_t BTNS_WHOLEDROPDOWN = 0x80;

inline constexpr uint8_t TBSTATE_CHECKED = 0x01;
inline constexpr uint8_t TBSTATE_PRESSED = 0x02;
inline constexpr uint8_t TBSTATE_ENABLED = 0x04;
inline constexpr uint8_t TBSTATE_HIDDEN = 0x08;
inline constexpr uint8_t TBSTATE_INDETERMINATE = 0x10;
inline constexpr uint8_t TBSTATE_WRAP = 0x20;

// A button as added: image index (-1 none; for a separator its width, 0 the
// default), command id, state, style, data, and string: an index into the
// string pool, a text pointer, or -1.
struct LTbButton {
  int32_t image = 0;
  int32_t command = 0;
  uint8_t state = 0;
  uint8_t style = 0;
  uint64_t data = 0;
  int64_t string = -1;
};

// TB_ADDBITMAP's record: module kCommonControlsModule with id
// IDB_STD_SMALL_COLOR or IDB_STD_LARGE_COLOR for the standard images;
// module 0 with id a bitmap handle; any other module: the program's bitmap
// resource of that id.
struct LTbAddBitmap {
  uint64_t module = 0;
  uint64_t id = 0;
};
inline constexpr uint64_t kCommonControlsModule = ~uint64_t{0};
inline constexpr uint64_t IDB_STD_SMALL_COLOR = 0;
inline constexpr uint64_t IDB_STD_LARGE_COLOR = 1;

// TB_GETBUTTONINFOW / TB_SETBUTTONINFOW (TBIF_BYINDEX: wparam an index, else
// a command id).
inline constexpr uint32_t TBIF_IMAGE = 0x01;
inline constexpr uint32_t TBIF_TEXT = 0x02;
inline constexpr uint32_t TBIF_STATE = 0x04;
inline constexpr uint32_t TBIF_STYLE = 0x08;
inline constexpr uint32_t TBIF_LPARAM = 0x10;
inline constexpr uint32_t TBIF_COMMAND = 0x20;
inline constexpr uint32_t TBIF_SIZE = 0x40;
inline constexpr uint32_t TBIF_BYINDEX = 0x80000000;
struct LTbButtonInfo {
  uint32_t mask = 0;
  int32_t command = 0;
  int32_t image = 0;
  uint8_t state = 0;
  uint8_t style = 0;
  uint16_t cx = 0;
  uint64_t param = 0;
  char16_t* text = nullptr;
  int32_t textMax = 0;
};

// TB_SETMETRICS / TB_GETMETRICS.
inline constexpr uint32_t TBMF_PAD = 0x1;
inline constexpr uint32_t TBMF_BARPAD = 0x2;
inline constexpr uint32_t TBMF_BUTTONSPACING = 0x4;
struct LTbMetrics {
  uint32_t mask = 0;
  int32_t padX = 0, padY = 0;
  int32_t barPadX = 0, barPadY = 0;
  int32_t spacingX = 0, spacingY = 0;
};

inline constexpr uint32_t TB_ENABLEBUTTON = 0x0401;   // wparam command, lparam enable
inline constexpr uint32_t TB_CHECKBUTTON = 0x0402;
inline constexpr uint32_t TB_PRESSBUTTON = 0x0403;
inline constexpr uint32_t TB_HIDEBUTTON = 0x0404;
inline constexpr uint32_t TB_INDETERMINATE = 0x0405;
inline constexpr uint32_t TB_ISBUTTONENABLED = 0x0409;
inline constexpr uint32_t TB_ISBUTTONCHECKED = 0x040A;
inline constexpr uint32_t TB_ISBUTTONPRESSED = 0x040B;
inline constexpr uint32_t TB_ISBUTTONHIDDEN = 0x040C;
inline constexpr uint32_t TB_SETSTATE = 0x0411;       // wparam command, lparam state
inline constexpr uint32_t TB_GETSTATE = 0x0412;       // -1 for no such button
inline constexpr uint32_t TB_ADDBITMAP = 0x0413;      // wparam count, lparam LTbAddBitmap*; first index
inline constexpr uint32_t TB_DELETEBUTTON = 0x0416;   // wparam index
inline constexpr uint32_t TB_GETBUTTON = 0x0417;      // wparam index, lparam LTbButton*
inline constexpr uint32_t TB_BUTTONCOUNT = 0x0418;
inline constexpr uint32_t TB_COMMANDTOINDEX = 0x0419;
inline constexpr uint32_t TB_GETITEMRECT = 0x041D;    // wparam index, lparam LRect*; false when hidden
inline constexpr uint32_t TB_BUTTONSTRUCTSIZE = 0x041E;
inline constexpr uint32_t TB_SETBUTTONSIZE = 0x041F;  // lparam MAKELONG(cx, cy)
inline constexpr uint32_t TB_SETBITMAPSIZE = 0x0420;
inline constexpr uint32_t TB_AUTOSIZE = 0x0421;
inline constexpr uint32_t TB_GETTOOLTIPS = 0x0423;
inline constexpr uint32_t TB_SETTOOLTIPS = 0x0424;
inline constexpr uint32_t TB_GETROWS = 0x0428;
inline constexpr uint32_t TB_SETIMAGELIST = 0x0430;   // the list it replaces
inline constexpr uint32_t TB_GETIMAGELIST = 0x0431;
inline constexpr uint32_t TB_GETRECT = 0x0433;        // wparam command, lparam LRect*
inline constexpr uint32_t TB_SETHOTIMAGELIST = 0x0434;
inline constexpr uint32_t TB_GETHOTIMAGELIST = 0x0435;
inline constexpr uint32_t TB_SETDISABLEDIMAGELIST = 0x0436;
inline constexpr uint32_t TB_GETDISABLEDIMAGELIST = 0x0437;
inline constexpr uint32_t TB_GETBUTTONSIZE = 0x043A;
inline constexpr uint32_t TB_SETBUTTONWIDTH = 0x043B; // lparam MAKELONG(min, max)
inline constexpr uint32_t TB_GETBUTTONINFOW = 0x043F; // the index, -1 when none
inline constexpr uint32_t TB_SETBUTTONINFOW = 0x0440;
inline constexpr uint32_t TB_INSERTBUTTONW = 0x0443;  // wparam index, lparam LTbButton*
inline constexpr uint32_t TB_ADDBUTTONSW = 0x0444;    // wparam count, lparam LTbButton*
inline constexpr uint32_t TB_HITTEST = 0x0445;        // lparam LPoint*; index, negative outside
inline constexpr uint32_t TB_GETHOTITEM = 0x0447;
inline constexpr uint32_t TB_SETHOTITEM = 0x0448;
inline constexpr uint32_t TB_GETBUTTONTEXTW = 0x044B; // wparam command, lparam buffer; the length
inline constexpr uint32_t TB_ADDSTRINGW = 0x044D;     // lparam texts, each ended by 0, ended by 0; first index
inline constexpr uint32_t TB_SETEXTENDEDSTYLE = 0x0454;
inline constexpr uint32_t TB_GETEXTENDEDSTYLE = 0x0455;
inline constexpr uint32_t TB_SETMETRICS = 0x0466;
inline constexpr uint32_t TB_GETMETRICS = 0x0465;

// Notifications (WM_NOTIFY to the parent).
inline constexpr int32_t TBN_DROPDOWN = -710;
inline constexpr int32_t TBN_HOTITEMCHANGE = -713;
inline constexpr int32_t TBN_DRAGOUT = -714;
inline constexpr int64_t TBDDRET_DEFAULT = 0;
struct LNotifyToolbar {
  LNotifyHeader header;
  int32_t item = 0;  // the command id
  LTbButton button;
  LRect rect;        // the button, client coordinates
};

// NM_CUSTOMDRAW of a toolbar: the common record and the colours used.
inline constexpr int64_t TBCDRF_NOEDGES = 0x10000;
inline constexpr int64_t TBCDRF_NOOFFSET = 0x40000;
inline constexpr int64_t TBCDRF_NOBACKGROUND = 0x400000;
inline constexpr int64_t TBCDRF_USECDCOLORS = 0x800000;
struct LNotifyToolbarCustomDraw {
  LNotifyCustomDraw common;
  uint32_t textColour = 0;
  uint32_t faceColour = 0;
  uint32_t hotColour = 0;
  LRect textRect;
};

// CreateToolbarEx: a toolbar child with the bitmap's images (bitmapCount of
// them; bitmapModule and bitmapId as in LTbAddBitmap) and the buttons;
// button and image sizes 0 keep the defaults.
PlatformWindow PlatformCreateToolbarEx(PlatformWindow parent, uint32_t style, uint64_t id, int32_t bitmapCount,
                                       uint64_t bitmapModule, uint64_t bitmapId, const LTbButton* buttons,
                                       int32_t buttonCount, int32_t buttonCx, int32_t buttonCy, int32_t imageCx,
                                       int32_t imageCy);
