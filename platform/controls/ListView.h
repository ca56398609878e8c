// "SysListView32": a list of items, each with a text per column, an
// image, a param, a state (selected, focused, check box state image), an
// indent and a group; shown as a report under a "SysHeader32" (LVS_REPORT)
// or as a grid of icons (LVS_ICON). The parent hears WM_NOTIFY: item
// changes (LVN_ITEMCHANGED with the old state, then the new), column
// clicks, hot tracking, scrolling, insertion and deletion, drag starts,
// clicks (LNotifyItemActivate) and the custom-draw stages.
#pragma once

#include <cstdint>

#include "platform/controls/CustomDraw.h"
#include "platform/controls/Header.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/StatusBar.h"  // NM_CLICK, NM_RCLICK
#include "platform/gdi/Gdi.h"

inline constexpr const char16_t* kListViewClassName = u"SysListView32";

// Styles.
inline constexpr uint32_t LVS_ICON = 0x0000;
inline constexpr uint32_t LVS_REPORT = 0x0001;
inline constexpr uint32_t LVS_SMALLICON = 0x0002;
inline constexpr uint32_t LVS_LIST = 0x0003;
inline constexpr uint32_t LVS_TYPEMASK = 0x0003;
inline constexpr uint32_t LVS_SINGLESEL = 0x0004;
inline constexpr uint32_t LVS_SHOWSELALWAYS = 0x0008;
inline constexpr uint32_t LVS_SORTASCENDING = 0x0010;
inline constexpr uint32_t LVS_SORTDESCENDING = 0x0020;
inline constexpr uint32_t LVS_SHAREIMAGELISTS = 0x0040;
inline constexpr uint32_t LVS_NOLABELWRAP = 0x0080;
inline constexpr uint32_t LVS_AUTOARRANGE = 0x0100;
inline constexpr uint32_t LVS_EDITLABELS = 0x0200;
inline constexpr uint32_t LVS_OWNERDRAWFIXED = 0x0400;
inline constexpr uint32_t LVS_ALIGNLEFT = 0x0800;
inline constexpr uint32_t LVS_OWNERDATA = 0x1000;
inline constexpr uint32_t LVS_NOSCROLL = 0x2000;
inline constexpr uint32_t LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr uint32_t LVS_NOSORTHEADER = 0x8000;

inline constexpr uint32_t LVS_EX_GRIDLINES = 0x00000001;
inline constexpr uint32_t LVS_EX_SUBITEMIMAGES = 0x00000002;
inline constexpr uint32_t LVS_EX_CHECKBOXES = 0x00000004;
inline constexpr uint32_t LVS_EX_TRACKSELECT = 0x00000008;
inline constexpr uint32_t LVS_EX_HEADERDRAGDROP = 0x00000010;
inline constexpr uint32_t LVS_EX_FULLROWSELECT = 0x00000020;
inline constexpr uint32_t LVS_EX_ONECLICKACTIVATE = 0x00000040;
inline constexpr uint32_t LVS_EX_INFOTIP = 0x00000400;
inline constexpr uint32_t LVS_EX_LABELTIP = 0x00004000;
inline constexpr uint32_t LVS_EX_BORDERSELECT = 0x00008000;
inline constexpr uint32_t LVS_EX_DOUBLEBUFFER = 0x00010000;

// Messages.
inline constexpr uint32_t LVM_GETBKCOLOR = 0x1000;
inline constexpr uint32_t LVM_SETBKCOLOR = 0x1001;    // lparam colour
inline constexpr uint32_t LVM_GETIMAGELIST = 0x1002;  // wparam LVSIL_*
inline constexpr uint32_t LVM_SETIMAGELIST = 0x1003;  // wparam LVSIL_*, lparam image list; the old one
inline constexpr uint32_t LVM_GETITEMCOUNT = 0x1004;
inline constexpr uint32_t LVM_DELETEITEM = 0x1008;  // wparam index
inline constexpr uint32_t LVM_DELETEALLITEMS = 0x1009;
inline constexpr uint32_t LVM_GETNEXTITEM = 0x100C;  // wparam start (-1: from the top), lparam LVNI_*
inline constexpr uint32_t LVM_GETITEMRECT = 0x100E;  // wparam index, lparam LRect* (left: LVIR_*)
inline constexpr uint32_t LVM_SETITEMPOSITION = 0x100F;
inline constexpr uint32_t LVM_GETITEMPOSITION = 0x1010;  // wparam index, lparam LPoint*
inline constexpr uint32_t LVM_HITTEST = 0x1012;          // lparam LListViewHitTest*; the item or -1
inline constexpr uint32_t LVM_ENSUREVISIBLE = 0x1013;    // wparam index
inline constexpr uint32_t LVM_SCROLL = 0x1014;           // wparam dx, lparam dy (pixels)
inline constexpr uint32_t LVM_REDRAWITEMS = 0x1015;      // wparam first, lparam last
inline constexpr uint32_t LVM_ARRANGE = 0x1016;
inline constexpr uint32_t LVM_DELETECOLUMN = 0x101C;
inline constexpr uint32_t LVM_GETCOLUMNWIDTH = 0x101D;
inline constexpr uint32_t LVM_SETCOLUMNWIDTH = 0x101E;  // wparam column, lparam width
inline constexpr uint32_t LVM_GETHEADER = 0x101F;
inline constexpr uint32_t LVM_GETVIEWRECT = 0x1022;  // lparam LRect*
inline constexpr uint32_t LVM_GETTEXTCOLOR = 0x1023;
inline constexpr uint32_t LVM_SETTEXTCOLOR = 0x1024;
inline constexpr uint32_t LVM_GETTEXTBKCOLOR = 0x1025;
inline constexpr uint32_t LVM_SETTEXTBKCOLOR = 0x1026;
inline constexpr uint32_t LVM_GETTOPINDEX = 0x1027;
inline constexpr uint32_t LVM_GETCOUNTPERPAGE = 0x1028;
inline constexpr uint32_t LVM_GETORIGIN = 0x1029;  // lparam LPoint*
inline constexpr uint32_t LVM_UPDATE = 0x102A;
inline constexpr uint32_t LVM_SETITEMSTATE = 0x102B;  // wparam index (-1: every item), lparam LListViewItem*
inline constexpr uint32_t LVM_GETITEMSTATE = 0x102C;  // wparam index, lparam mask
inline constexpr uint32_t LVM_SETITEMCOUNT = 0x102F;
inline constexpr uint32_t LVM_SORTITEMS = 0x1030;  // wparam context, lparam LListViewCompare on params
inline constexpr uint32_t LVM_GETSELECTEDCOUNT = 0x1032;
inline constexpr uint32_t LVM_GETITEMSPACING = 0x1033;   // wparam small; (cx, cy) in the low and high words
inline constexpr uint32_t LVM_SETICONSPACING = 0x1035;   // lparam (cx, cy); the old spacing
inline constexpr uint32_t LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036;  // wparam mask (0: all), lparam styles
inline constexpr uint32_t LVM_GETEXTENDEDLISTVIEWSTYLE = 0x1037;
inline constexpr uint32_t LVM_GETSUBITEMRECT = 0x1038;  // wparam index, lparam LRect* (top: column, left: LVIR_*)
inline constexpr uint32_t LVM_SUBITEMHITTEST = 0x1039;
inline constexpr uint32_t LVM_SETCOLUMNORDERARRAY = 0x103A;  // wparam count, lparam const int32_t*
inline constexpr uint32_t LVM_GETCOLUMNORDERARRAY = 0x103B;
inline constexpr uint32_t LVM_SETHOTITEM = 0x103C;
inline constexpr uint32_t LVM_GETHOTITEM = 0x103D;
inline constexpr uint32_t LVM_APPROXIMATEVIEWRECT = 0x1040;  // wparam count (-1: all), lparam (cx, cy) or -1
inline constexpr uint32_t LVM_GETSELECTIONMARK = 0x1042;
inline constexpr uint32_t LVM_SETSELECTIONMARK = 0x1043;
inline constexpr uint32_t LVM_SETTOOLTIPS = 0x104A;
inline constexpr uint32_t LVM_GETITEMW = 0x104B;     // lparam LListViewItem*
inline constexpr uint32_t LVM_SETITEMW = 0x104C;     // lparam LListViewItem*
inline constexpr uint32_t LVM_INSERTITEMW = 0x104D;  // lparam LListViewItem*; the index or -1
inline constexpr uint32_t LVM_SORTITEMSEX = 0x1051;  // wparam context, lparam LListViewCompare on indexes
inline constexpr uint32_t LVM_FINDITEMW = 0x1053;    // wparam start (-1: from the top), lparam LListViewFindInfo*
inline constexpr uint32_t LVM_GETSTRINGWIDTHW = 0x1057;
inline constexpr uint32_t LVM_GETCOLUMNW = 0x105F;     // wparam column, lparam LListViewColumn*
inline constexpr uint32_t LVM_SETCOLUMNW = 0x1060;     // wparam column, lparam LListViewColumn*
inline constexpr uint32_t LVM_INSERTCOLUMNW = 0x1061;  // wparam index, lparam LListViewColumn*; the index or -1
inline constexpr uint32_t LVM_GETITEMTEXTW = 0x1073;   // wparam index, lparam LListViewItem* (subItem, text)
inline constexpr uint32_t LVM_SETITEMTEXTW = 0x1074;   // wparam index, lparam LListViewItem* (subItem, text)
inline constexpr uint32_t LVM_SETBKIMAGEW = 0x108A;    // lparam LListViewBackImage*
inline constexpr uint32_t LVM_GETBKIMAGEW = 0x108B;
inline constexpr uint32_t LVM_SETVIEW = 0x108E;  // wparam LV_VIEW_*
inline constexpr uint32_t LVM_GETVIEW = 0x108F;
inline constexpr uint32_t LVM_INSERTGROUP = 0x1091;   // wparam index (-1: last), lparam LListViewGroup*; the index
inline constexpr uint32_t LVM_SETGROUPINFO = 0x1093;  // wparam group id, lparam LListViewGroup*
inline constexpr uint32_t LVM_GETGROUPINFO = 0x1095;  // wparam group id, lparam LListViewGroup*
inline constexpr uint32_t LVM_REMOVEGROUP = 0x1096;
inline constexpr uint32_t LVM_ENABLEGROUPVIEW = 0x109D;  // wparam on; 1 changed, 0 unchanged
inline constexpr uint32_t LVM_REMOVEALLGROUPS = 0x10A0;
inline constexpr uint32_t LVM_HASGROUP = 0x10A1;
inline constexpr uint32_t LVM_SETINSERTMARK = 0x10A6;         // lparam LListViewInsertMark*
inline constexpr uint32_t LVM_GETINSERTMARK = 0x10A7;         // lparam LListViewInsertMark*
inline constexpr uint32_t LVM_INSERTMARKHITTEST = 0x10A8;     // wparam LPoint*, lparam LListViewInsertMark*
inline constexpr uint32_t LVM_GETINSERTMARKRECT = 0x10A9;     // lparam LRect*
inline constexpr uint32_t LVM_SETINSERTMARKCOLOR = 0x10AA;    // lparam colour; the old colour
inline constexpr uint32_t LVM_GETINSERTMARKCOLOR = 0x10AB;
inline constexpr uint32_t LVM_ISGROUPVIEWENABLED = 0x10AF;
inline constexpr uint32_t LVM_GETOUTLINECOLOR = 0x10B0;
inline constexpr uint32_t LVM_SETOUTLINECOLOR = 0x10B1;

inline constexpr uint32_t LV_VIEW_ICON = 0;
inline constexpr uint32_t LV_VIEW_DETAILS = 1;

// No colour: LVM_SETBKCOLOR / LVM_SETTEXTBKCOLOR with it paint no background.
inline constexpr uint32_t CLR_NONE = 0xFFFFFFFF;
inline constexpr uint32_t CLR_DEFAULT = 0xFF000000;

// Image lists: LVSIL_STATE holds the check box images (1 unchecked, 2 checked).
inline constexpr uint64_t LVSIL_NORMAL = 0;
inline constexpr uint64_t LVSIL_SMALL = 1;
inline constexpr uint64_t LVSIL_STATE = 2;

// Item fields and states.
inline constexpr uint32_t LVIF_TEXT = 0x0001;
inline constexpr uint32_t LVIF_IMAGE = 0x0002;
inline constexpr uint32_t LVIF_PARAM = 0x0004;
inline constexpr uint32_t LVIF_STATE = 0x0008;
inline constexpr uint32_t LVIF_INDENT = 0x0010;
inline constexpr uint32_t LVIF_GROUPID = 0x0100;
inline constexpr uint32_t LVIF_NORECOMPUTE = 0x0800;

inline constexpr uint32_t LVIS_FOCUSED = 0x0001;
inline constexpr uint32_t LVIS_SELECTED = 0x0002;
inline constexpr uint32_t LVIS_CUT = 0x0004;
inline constexpr uint32_t LVIS_DROPHILITED = 0x0008;
inline constexpr uint32_t LVIS_OVERLAYMASK = 0x0F00;
inline constexpr uint32_t LVIS_STATEIMAGEMASK = 0xF000;
constexpr uint32_t IndexToStateImageMask(uint32_t index) { return index << 12; }
constexpr uint32_t StateImageIndexOf(uint32_t state) { return (state & LVIS_STATEIMAGEMASK) >> 12; }

// Column fields and formats.
inline constexpr uint32_t LVCF_FMT = 0x0001;
inline constexpr uint32_t LVCF_WIDTH = 0x0002;
inline constexpr uint32_t LVCF_TEXT = 0x0004;
inline constexpr uint32_t LVCF_SUBITEM = 0x0008;
inline constexpr uint32_t LVCF_IMAGE = 0x0010;
inline constexpr uint32_t LVCF_ORDER = 0x0020;
inline constexpr int32_t LVCFMT_LEFT = 0x0000;
inline constexpr int32_t LVCFMT_RIGHT = 0x0001;
inline constexpr int32_t LVCFMT_CENTER = 0x0002;
inline constexpr int32_t LVCFMT_JUSTIFYMASK = 0x0003;

// LVM_GETNEXTITEM.
inline constexpr uint32_t LVNI_ALL = 0x0000;
inline constexpr uint32_t LVNI_FOCUSED = 0x0001;
inline constexpr uint32_t LVNI_SELECTED = 0x0002;
inline constexpr uint32_t LVNI_ABOVE = 0x0100;
inline constexpr uint32_t LVNI_BELOW = 0x0200;
inline constexpr uint32_t LVNI_TOLEFT = 0x0400;
inline constexpr uint32_t LVNI_TORIGHT = 0x0800;

// LVM_FINDITEMW.
inline constexpr uint32_t LVFI_PARAM = 0x0001;
inline constexpr uint32_t LVFI_STRING = 0x0002;
inline constexpr uint32_t LVFI_SUBSTRING = 0x0004;  // a prefix, as LVFI_PARTIAL
inline constexpr uint32_t LVFI_PARTIAL = 0x0008;
inline constexpr uint32_t LVFI_WRAP = 0x0020;

// LVM_HITTEST.
inline constexpr uint32_t LVHT_NOWHERE = 0x0001;
inline constexpr uint32_t LVHT_ONITEMICON = 0x0002;
inline constexpr uint32_t LVHT_ONITEMLABEL = 0x0004;
inline constexpr uint32_t LVHT_ONITEMSTATEICON = 0x0008;
inline constexpr uint32_t LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;

// LVM_GETITEMRECT.
inline constexpr int32_t LVIR_BOUNDS = 0;
inline constexpr int32_t LVIR_ICON = 1;
inline constexpr int32_t LVIR_LABEL = 2;
inline constexpr int32_t LVIR_SELECTBOUNDS = 3;

// LVM_SETBKIMAGEW.
inline constexpr uint32_t LVBKIF_SOURCE_NONE = 0x00000000;
inline constexpr uint32_t LVBKIF_SOURCE_HBITMAP = 0x00000001;
inline constexpr uint32_t LVBKIF_TYPE_WATERMARK = 0x10000000;
inline constexpr uint32_t LVBKIF_FLAG_ALPHABLEND = 0x20000000;

// LVM_SETINSERTMARK.
inline constexpr uint32_t LVIM_AFTER = 0x0001;

// Groups.
inline constexpr uint32_t LVGF_NONE = 0x0000;
inline constexpr uint32_t LVGF_HEADER = 0x0001;
inline constexpr uint32_t LVGF_STATE = 0x0004;
inline constexpr uint32_t LVGF_ALIGN = 0x0008;
inline constexpr uint32_t LVGF_GROUPID = 0x0010;
inline constexpr uint32_t LVGS_NORMAL = 0x0000;
inline constexpr uint32_t LVGS_COLLAPSED = 0x0001;
inline constexpr uint32_t LVGS_HIDDEN = 0x0002;
inline constexpr uint32_t LVGA_HEADER_LEFT = 0x0001;
// An item in no group.
inline constexpr int32_t I_GROUPIDNONE = -2;

// Notifications (WM_NOTIFY).
inline constexpr int32_t NM_DBLCLK = -3;
inline constexpr int32_t NM_RETURN = -4;
inline constexpr int32_t NM_RDBLCLK = -6;
inline constexpr int32_t NM_SETFOCUS = -7;
inline constexpr int32_t NM_KILLFOCUS = -8;
inline constexpr int32_t NM_HOVER = -13;
inline constexpr int32_t LVN_ITEMCHANGING = -100;
inline constexpr int32_t LVN_ITEMCHANGED = -101;
inline constexpr int32_t LVN_INSERTITEM = -102;
inline constexpr int32_t LVN_DELETEITEM = -103;
inline constexpr int32_t LVN_DELETEALLITEMS = -104;
inline constexpr int32_t LVN_COLUMNCLICK = -108;
inline constexpr int32_t LVN_BEGINDRAG = -109;
inline constexpr int32_t LVN_BEGINRDRAG = -111;
inline constexpr int32_t LVN_ITEMACTIVATE = -114;
inline constexpr int32_t LVN_HOTTRACK = -121;
inline constexpr int32_t LVN_KEYDOWN = -155;
inline constexpr int32_t LVN_MARQUEEBEGIN = -156;
inline constexpr int32_t LVN_BEGINSCROLL = -180;
inline constexpr int32_t LVN_ENDSCROLL = -181;

// Custom draw of list items: the item types and an answer bit.
inline constexpr uint32_t LVCDI_ITEM = 0x0;
inline constexpr uint32_t LVCDI_GROUP = 0x1;
inline constexpr int64_t LVCDRF_NOSELECT = 0x10000;

struct LListViewItem {
  uint32_t mask = 0;
  int32_t item = 0;
  int32_t subItem = 0;
  uint32_t state = 0;
  uint32_t stateMask = 0;
  char16_t* text = nullptr;  // LVM_GETITEMW copies at most textMax - 1 characters and a terminator
  int32_t textMax = 0;
  int32_t image = 0;
  int64_t param = 0;
  int32_t indent = 0;
  int32_t groupId = I_GROUPIDNONE;
};

struct LListViewColumn {
  uint32_t mask = 0;
  int32_t format = LVCFMT_LEFT;
  int32_t width = 0;
  char16_t* text = nullptr;
  int32_t textMax = 0;
  int32_t subItem = 0;
  int32_t image = 0;
  int32_t order = 0;
};

// LVN_ITEMCHANGED and the other item notifications; for LVN_COLUMNCLICK
// the column is in subItem and item is -1.
struct LNotifyListView {
  LNotifyHeader header;
  int32_t item = -1;
  int32_t subItem = 0;
  uint32_t newState = 0;
  uint32_t oldState = 0;
  uint32_t changed = 0;  // LVIF_* of what changed
  LPoint action;
  int64_t param = 0;
};

// NM_CLICK, NM_RCLICK, NM_DBLCLK of a list: the item (-1 off the items)
// and the point.
struct LNotifyItemActivate {
  LNotifyHeader header;
  int32_t item = -1;
  int32_t subItem = 0;
  uint32_t newState = 0;
  uint32_t oldState = 0;
  uint32_t changed = 0;
  LPoint action;
  int64_t param = 0;
  uint32_t keyFlags = 0;
};

// NM_CUSTOMDRAW of a list: the parent may change the colours at
// CDDS_ITEMPREPAINT; subItem names the column at CDDS_SUBITEM stages.
struct LNotifyListViewCustomDraw {
  LNotifyCustomDraw draw;
  uint32_t textColour = 0;
  uint32_t textBackColour = 0;
  int32_t subItem = 0;
  uint32_t itemType = LVCDI_ITEM;
};

// LVN_BEGINSCROLL and LVN_ENDSCROLL: how far the view moved, in pixels.
struct LNotifyListViewScroll {
  LNotifyHeader header;
  int32_t dx = 0;
  int32_t dy = 0;
};

// LVN_KEYDOWN: the key before the list acts on it.
struct LNotifyListViewKey {
  LNotifyHeader header;
  uint16_t key = 0;
  uint32_t flags = 0;
};

struct LListViewFindInfo {
  uint32_t flags = 0;
  const char16_t* text = nullptr;
  int64_t param = 0;
};

struct LListViewHitTest {
  LPoint point;
  uint32_t flags = 0;
  int32_t item = -1;
  int32_t subItem = 0;
};

struct LListViewGroup {
  uint32_t mask = 0;
  char16_t* header = nullptr;
  int32_t headerMax = 0;
  int32_t groupId = 0;
  uint32_t stateMask = 0;
  uint32_t state = 0;
  uint32_t align = LVGA_HEADER_LEFT;
};

// An insert mark: before the item, or after it with LVIM_AFTER; item -1
// shows none.
struct LListViewInsertMark {
  uint32_t flags = 0;
  int32_t item = -1;
};

// A background picture: LVBKIF_TYPE_WATERMARK | LVBKIF_SOURCE_HBITMAP with
// the bitmap shows it at the bottom right, under the items; the list takes
// the bitmap over.
struct LListViewBackImage {
  uint32_t flags = 0;
  PlatformGdiObject bitmap = 0;
  int32_t xOffsetPercent = 0;
  int32_t yOffsetPercent = 0;
};

// The sort comparisons: LVM_SORTITEMSEX passes the two items' indexes
// (in the order before the sort), LVM_SORTITEMS their params.
using LListViewCompare = int32_t (*)(int64_t first, int64_t second, int64_t context);

// Sizes of the light look.
inline constexpr int32_t kListRowHeight = 20;
inline constexpr int32_t kListCheckSize = 13;
inline constexpr int32_t kListIconCellWidth = 76;
inline constexpr int32_t kListIconCellHeight = 74;

// LVM_SETCOLUMNWIDTH: as wide as the widest text, or filling the rest of
// the list for the last column.
inline constexpr int32_t LVSCW_AUTOSIZE = -1;
inline constexpr int32_t LVSCW_AUTOSIZE_USEHEADER = -2;
