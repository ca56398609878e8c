// NM_CUSTOMDRAW: a control asks its parent (WM_NOTIFY) before painting and
// before each part; the parent may paint a part itself and skip ours.
#pragma once

#include <cstdint>

#include "platform/controls/StandardControls.h"
#include "platform/gdi/Gdi.h"

inline constexpr int32_t NM_CUSTOMDRAW = -12;
inline constexpr uint32_t CDDS_PREPAINT = 0x00001;
inline constexpr uint32_t CDDS_POSTPAINT = 0x00002;
inline constexpr uint32_t CDDS_ITEM = 0x10000;
inline constexpr uint32_t CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr int64_t CDRF_DODEFAULT = 0x00;
inline constexpr int64_t CDRF_SKIPDEFAULT = 0x04;
inline constexpr int64_t CDRF_NOTIFYPOSTPAINT = 0x10;
inline constexpr int64_t CDRF_NOTIFYITEMDRAW = 0x20;
inline constexpr uint32_t CDIS_SELECTED = 0x0001;
inline constexpr uint32_t CDIS_DISABLED = 0x0004;
inline constexpr uint32_t CDIS_HOT = 0x0040;

struct LNotifyCustomDraw {
  LNotifyHeader header;
  uint32_t drawStage = 0;
  PlatformDc dc = 0;
  LRect rect;
  uint64_t itemSpec = 0;
  uint32_t itemState = 0;
  int64_t itemParam = 0;
};

// The later stages and answers lists and trees use.
inline constexpr uint32_t CDDS_SUBITEM = 0x20000;
inline constexpr uint32_t CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
inline constexpr int64_t CDRF_NEWFONT = 0x02;
inline constexpr int64_t CDRF_NOTIFYSUBITEMDRAW = 0x20;
inline constexpr uint32_t CDIS_FOCUS = 0x0010;
inline constexpr uint32_t CDIS_CHECKED = 0x0008;
