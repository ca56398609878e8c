// "SysHeader32": the row of column titles above a report list. Items have
// a width, a text, a format (alignment, sort arrow, bitmap) and a param;
// a click on an item reaches the parent as HDN_ITEMCLICKW, dragging a
// divider as HDN_BEGINTRACKW / HDN_TRACKW / HDN_ENDTRACKW and
// HDN_ITEMCHANGEDW, a double click on one as HDN_DIVIDERDBLCLICKW.
#pragma once

#include <cstdint>

#include "platform/controls/StandardControls.h"
#include "platform/gdi/Gdi.h"

inline constexpr const char16_t* kHeaderClassName = u"SysHeader32";

inline constexpr uint32_t HDS_HORZ = 0x0000;
inline constexpr uint32_t HDS_BUTTONS = 0x0002;
inline constexpr uint32_t HDS_HOTTRACK = 0x0004;
inline constexpr uint32_t HDS_HIDDEN = 0x0008;
inline constexpr uint32_t HDS_DRAGDROP = 0x0040;
inline constexpr uint32_t HDS_FULLDRAG = 0x0080;

inline constexpr uint32_t HDM_GETITEMCOUNT = 0x1200;
inline constexpr uint32_t HDM_DELETEITEM = 0x1202;   // wparam index
inline constexpr uint32_t HDM_LAYOUT = 0x1205;       // lparam LHeaderLayout*
inline constexpr uint32_t HDM_HITTEST = 0x1206;      // lparam LHeaderHitTest*; the item or -1
inline constexpr uint32_t HDM_GETITEMRECT = 0x1207;  // wparam index, lparam LRect*
inline constexpr uint32_t HDM_INSERTITEMW = 0x120A;  // wparam index, lparam LHeaderItem*; the index or -1
inline constexpr uint32_t HDM_GETITEMW = 0x120B;     // wparam index, lparam LHeaderItem*
inline constexpr uint32_t HDM_SETITEMW = 0x120C;     // wparam index, lparam LHeaderItem*
inline constexpr uint32_t HDM_ORDERTOINDEX = 0x120F;
inline constexpr uint32_t HDM_GETORDERARRAY = 0x1211;  // wparam count, lparam int32_t*
inline constexpr uint32_t HDM_SETORDERARRAY = 0x1212;  // wparam count, lparam const int32_t*

// Notifications (WM_NOTIFY with an LNotifyHeaderItem). The "A" forms are
// never sent here; they are named so code that listens for both compiles.
inline constexpr int32_t HDN_ITEMCHANGINGW = -320;
inline constexpr int32_t HDN_ITEMCHANGEDW = -321;
inline constexpr int32_t HDN_ITEMCLICKW = -322;
inline constexpr int32_t HDN_ITEMDBLCLICKW = -323;
inline constexpr int32_t HDN_DIVIDERDBLCLICKW = -325;
inline constexpr int32_t HDN_BEGINTRACKW = -326;
inline constexpr int32_t HDN_ENDTRACKW = -327;
inline constexpr int32_t HDN_TRACKW = -328;
inline constexpr int32_t HDN_ITEMCHANGEDA = -301;
inline constexpr int32_t HDN_ITEMCLICKA = -302;
inline constexpr int32_t HDN_DIVIDERDBLCLICKA = -305;
inline constexpr int32_t HDN_BEGINTRACKA = -306;
inline constexpr int32_t HDN_ENDTRACKA = -307;

// Which fields of an LHeaderItem are meant.
inline constexpr uint32_t HDI_WIDTH = 0x0001;
inline constexpr uint32_t HDI_HEIGHT = HDI_WIDTH;
inline constexpr uint32_t HDI_TEXT = 0x0002;
inline constexpr uint32_t HDI_FORMAT = 0x0004;
inline constexpr uint32_t HDI_LPARAM = 0x0008;
inline constexpr uint32_t HDI_BITMAP = 0x0010;
inline constexpr uint32_t HDI_IMAGE = 0x0020;
inline constexpr uint32_t HDI_ORDER = 0x0080;

inline constexpr int32_t HDF_LEFT = 0x0000;
inline constexpr int32_t HDF_RIGHT = 0x0001;
inline constexpr int32_t HDF_CENTER = 0x0002;
inline constexpr int32_t HDF_JUSTIFYMASK = 0x0003;
inline constexpr int32_t HDF_SORTDOWN = 0x0200;
inline constexpr int32_t HDF_SORTUP = 0x0400;
inline constexpr int32_t HDF_IMAGE = 0x0800;
inline constexpr int32_t HDF_BITMAP_ON_RIGHT = 0x1000;
inline constexpr int32_t HDF_BITMAP = 0x2000;
inline constexpr int32_t HDF_STRING = 0x4000;
inline constexpr int32_t HDF_OWNERDRAW = 0x8000;

inline constexpr uint32_t HHT_NOWHERE = 0x0001;
inline constexpr uint32_t HHT_ONHEADER = 0x0002;
inline constexpr uint32_t HHT_ONDIVIDER = 0x0004;

struct LHeaderItem {
  uint32_t mask = 0;
  int32_t width = 0;
  char16_t* text = nullptr;  // HDM_GETITEMW copies at most textMax - 1 characters and a terminator
  PlatformGdiObject bitmap = 0;
  int32_t textMax = 0;
  int32_t format = 0;
  int64_t param = 0;
  int32_t image = 0;
  int32_t order = 0;
};

struct LNotifyHeaderItem {
  LNotifyHeader header;
  int32_t item = -1;
  int32_t button = 0;  // 0 left, 1 right, 2 middle
  LHeaderItem* itemData = nullptr;  // the changed fields, or null
};

struct LHeaderHitTest {
  LPoint point;
  uint32_t flags = 0;
  int32_t item = -1;
};

// HDM_LAYOUT: given the rectangle the header shares with its list, answers
// where the header goes and takes its height off the top of the rectangle.
struct LHeaderLayout {
  LRect* rect = nullptr;
  LRect* place = nullptr;
};

// The height the header takes in its list.
inline constexpr int32_t kHeaderHeight = 24;
