// "SysTreeView32": a tree of items with text, images and a param, expanded
// and collapsed by buttons, keys and TVM_EXPAND; one caret item is the
// selection. The parent hears WM_NOTIFY with the TVN_* codes (an
// LNotifyTreeView) and may custom-draw items (NM_CUSTOMDRAW with an
// LNotifyTreeCustomDraw, text and background colours it may change).
//
// Items are integer handles (never 0); TVI_ROOT, TVI_FIRST, TVI_LAST and
// TVI_SORT are the special values of the insert position and parent.
#pragma once

#include <cstdint>

#include "platform/controls/CustomDraw.h"
#include "platform/controls/StandardControls.h"

inline constexpr const char16_t* kTreeViewClassName = u"SysTreeView32";

using LTreeItemHandle = int64_t;

inline constexpr uint32_t TVS_HASBUTTONS = 0x0001;
inline constexpr uint32_t TVS_HASLINES = 0x0002;
inline constexpr uint32_t TVS_LINESATROOT = 0x0004;
inline constexpr uint32_t TVS_EDITLABELS = 0x0008;
inline constexpr uint32_t TVS_DISABLEDRAGDROP = 0x0010;
inline constexpr uint32_t TVS_SHOWSELALWAYS = 0x0020;
inline constexpr uint32_t TVS_NOTOOLTIPS = 0x0080;
inline constexpr uint32_t TVS_CHECKBOXES = 0x0100;
inline constexpr uint32_t TVS_TRACKSELECT = 0x0200;
inline constexpr uint32_t TVS_SINGLEEXPAND = 0x0400;
inline constexpr uint32_t TVS_FULLROWSELECT = 0x1000;
inline constexpr uint32_t TVS_NOSCROLL = 0x2000;
inline constexpr uint32_t TVS_NOHSCROLL = 0x8000;

inline constexpr uint32_t TVM_DELETEITEM = 0x1101;    // lparam the item (TVI_ROOT: all); 1 on success
inline constexpr uint32_t TVM_EXPAND = 0x1102;        // wparam TVE_*, lparam the item; 1 on change
inline constexpr uint32_t TVM_GETITEMRECT = 0x1104;   // wparam 1: the text only, lparam LTreeItemRect*
inline constexpr uint32_t TVM_GETCOUNT = 0x1105;
inline constexpr uint32_t TVM_GETINDENT = 0x1106;
inline constexpr uint32_t TVM_SETINDENT = 0x1107;     // wparam the pixels
inline constexpr uint32_t TVM_GETIMAGELIST = 0x1108;  // wparam TVSIL_*
inline constexpr uint32_t TVM_SETIMAGELIST = 0x1109;  // wparam TVSIL_*, lparam the list; the old one
inline constexpr uint32_t TVM_GETNEXTITEM = 0x110A;   // wparam TVGN_*, lparam the item
inline constexpr uint32_t TVM_SELECTITEM = 0x110B;    // wparam TVGN_CARET, lparam the item (0: none)
inline constexpr uint32_t TVM_GETVISIBLECOUNT = 0x1110;
inline constexpr uint32_t TVM_HITTEST = 0x1111;       // lparam LTreeHitTest*; the item or 0
inline constexpr uint32_t TVM_ENSUREVISIBLE = 0x1114;  // lparam the item
inline constexpr uint32_t TVM_SETITEMHEIGHT = 0x111B;
inline constexpr uint32_t TVM_GETITEMHEIGHT = 0x111C;
inline constexpr uint32_t TVM_SETBKCOLOR = 0x111D;    // lparam the colour (-1: the system's); the old one
inline constexpr uint32_t TVM_SETTEXTCOLOR = 0x111E;
inline constexpr uint32_t TVM_GETBKCOLOR = 0x111F;
inline constexpr uint32_t TVM_GETTEXTCOLOR = 0x1120;
inline constexpr uint32_t TVM_GETITEMSTATE = 0x1127;  // wparam the item, lparam the mask
inline constexpr uint32_t TVM_SETLINECOLOR = 0x1128;
inline constexpr uint32_t TVM_GETLINECOLOR = 0x1129;
inline constexpr uint32_t TVM_INSERTITEMW = 0x1132;   // lparam LTreeInsert*; the new item or 0
inline constexpr uint32_t TVM_GETITEMW = 0x113E;      // lparam LTreeItem* (item set); 1 on success
inline constexpr uint32_t TVM_SETITEMW = 0x113F;      // lparam LTreeItem* (item set); 1 on success

inline constexpr uint32_t TVIF_TEXT = 0x0001;
inline constexpr uint32_t TVIF_IMAGE = 0x0002;
inline constexpr uint32_t TVIF_PARAM = 0x0004;
inline constexpr uint32_t TVIF_STATE = 0x0008;
inline constexpr uint32_t TVIF_HANDLE = 0x0010;
inline constexpr uint32_t TVIF_SELECTEDIMAGE = 0x0020;
inline constexpr uint32_t TVIF_CHILDREN = 0x0040;

inline constexpr uint32_t TVIS_SELECTED = 0x0002;
inline constexpr uint32_t TVIS_CUT = 0x0004;
inline constexpr uint32_t TVIS_DROPHILITED = 0x0008;
inline constexpr uint32_t TVIS_BOLD = 0x0010;
inline constexpr uint32_t TVIS_EXPANDED = 0x0020;
inline constexpr uint32_t TVIS_EXPANDEDONCE = 0x0040;
inline constexpr uint32_t TVIS_STATEIMAGEMASK = 0xF000;

inline constexpr LTreeItemHandle TVI_ROOT = -0x10000;
inline constexpr LTreeItemHandle TVI_FIRST = -0x0FFFF;
inline constexpr LTreeItemHandle TVI_LAST = -0x0FFFE;
inline constexpr LTreeItemHandle TVI_SORT = -0x0FFFD;

inline constexpr uint64_t TVGN_ROOT = 0x0;
inline constexpr uint64_t TVGN_NEXT = 0x1;
inline constexpr uint64_t TVGN_PREVIOUS = 0x2;
inline constexpr uint64_t TVGN_PARENT = 0x3;
inline constexpr uint64_t TVGN_CHILD = 0x4;
inline constexpr uint64_t TVGN_FIRSTVISIBLE = 0x5;
inline constexpr uint64_t TVGN_NEXTVISIBLE = 0x6;
inline constexpr uint64_t TVGN_PREVIOUSVISIBLE = 0x7;
inline constexpr uint64_t TVGN_DROPHILITE = 0x8;
inline constexpr uint64_t TVGN_CARET = 0x9;
inline constexpr uint64_t TVGN_LASTVISIBLE = 0xA;

inline constexpr uint64_t TVE_COLLAPSE = 0x0001;
inline constexpr uint64_t TVE_EXPAND = 0x0002;
inline constexpr uint64_t TVE_TOGGLE = 0x0003;
inline constexpr uint64_t TVE_COLLAPSERESET = 0x8000;

inline constexpr uint64_t TVSIL_NORMAL = 0;
inline constexpr uint64_t TVSIL_STATE = 2;

inline constexpr uint32_t TVHT_NOWHERE = 0x0001;
inline constexpr uint32_t TVHT_ONITEMICON = 0x0002;
inline constexpr uint32_t TVHT_ONITEMLABEL = 0x0004;
inline constexpr uint32_t TVHT_ONITEMINDENT = 0x0008;
inline constexpr uint32_t TVHT_ONITEMBUTTON = 0x0010;
inline constexpr uint32_t TVHT_ONITEMRIGHT = 0x0020;
inline constexpr uint32_t TVHT_ONITEMSTATEICON = 0x0040;
inline constexpr uint32_t TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
inline constexpr uint32_t TVHT_ABOVE = 0x0100;
inline constexpr uint32_t TVHT_BELOW = 0x0200;
inline constexpr uint32_t TVHT_TORIGHT = 0x0400;
inline constexpr uint32_t TVHT_TOLEFT = 0x0800;

// The action of TVN_SELCHANGEDW.
inline constexpr uint32_t TVC_UNKNOWN = 0;
inline constexpr uint32_t TVC_BYMOUSE = 1;
inline constexpr uint32_t TVC_BYKEYBOARD = 2;

// WM_NOTIFY codes; all but TVN_SINGLEEXPAND carry an LNotifyTreeView.
// TVN_SELCHANGINGW and TVN_ITEMEXPANDINGW answered nonzero refuse.
inline constexpr int32_t TVN_SINGLEEXPAND = -415;
inline constexpr int32_t TVN_SELCHANGINGW = -450;
inline constexpr int32_t TVN_SELCHANGEDW = -451;
inline constexpr int32_t TVN_ITEMEXPANDINGW = -454;
inline constexpr int32_t TVN_ITEMEXPANDEDW = -455;
inline constexpr int32_t TVN_DELETEITEMW = -458;

// An item's fields; mask says which are read or written. TVM_GETITEMW
// copies the text into text (textMax characters with the terminator).
struct LTreeItem {
  uint32_t mask = 0;
  LTreeItemHandle item = 0;
  uint32_t state = 0;
  uint32_t stateMask = 0;
  char16_t* text = nullptr;
  int32_t textMax = 0;
  int32_t image = 0;
  int32_t selectedImage = 0;
  int32_t children = 0;
  int64_t param = 0;
};

// TVM_INSERTITEMW: parent TVI_ROOT or an item; after TVI_FIRST, TVI_LAST,
// TVI_SORT or an item among the parent's children. The text is copied.
struct LTreeInsert {
  LTreeItemHandle parent = TVI_ROOT;
  LTreeItemHandle insertAfter = TVI_LAST;
  LTreeItem item;
};

// TVM_GETITEMRECT: the item's row (or its text) in client coordinates;
// 0 when the item is collapsed away under its parent.
struct LTreeItemRect {
  LTreeItemHandle item = 0;
  LRect rect;
};

// TVM_HITTEST: point in client coordinates; flags and item answered.
struct LTreeHitTest {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t flags = 0;
  LTreeItemHandle item = 0;
};

struct LNotifyTreeView {
  LNotifyHeader header;
  uint32_t action = 0;  // TVC_* for selection, TVE_* for expansion
  LTreeItem itemOld;
  LTreeItem itemNew;
  int32_t x = 0;  // the pointer, client coordinates
  int32_t y = 0;
};

// NM_CUSTOMDRAW of a tree: at CDDS_ITEMPREPAINT the parent may change the
// colours the item's text is drawn in; level is the item's depth (0 at
// the root). CDRF_NOTIFYPOSTPAINT asks for CDDS_POSTPAINT after the items.
struct LNotifyTreeCustomDraw {
  LNotifyCustomDraw draw;
  uint32_t textColour = 0;
  uint32_t textBackColour = 0;
  int32_t level = 0;
};
