// Image lists: rows of same-sized images kept as premultiplied 32-bit
// pixels, added from bitmaps (with a mask bitmap, a mask colour, or their
// own alpha) and drawn with alpha onto a DC. Toolbars, tab strips and list
// controls share them by handle; the owner destroys a list it made.
#pragma once

#include <cstdint>

#include "platform/gdi/Gdi.h"

// 0 is "no list"; a destroyed list's handle resolves to nothing.
using PlatformImageList = uint64_t;

inline constexpr uint32_t ILC_MASK = 0x0001;
inline constexpr uint32_t ILC_COLOR24 = 0x0018;
inline constexpr uint32_t ILC_COLOR32 = 0x0020;

inline constexpr uint32_t ILD_NORMAL = 0x0000;
inline constexpr uint32_t ILD_TRANSPARENT = 0x0001;
// Our own: the image in grey at a third of its opacity (disabled buttons
// of a control that has no list of disabled images).
inline constexpr uint32_t ILD_GREYED = 0x10000000;

// A list of images cx x cy; flags ILC_*. initial and grow are hints.
PlatformImageList PlatformImageListCreate(int32_t cx, int32_t cy, uint32_t flags, int32_t initial, int32_t grow);
bool PlatformImageListDestroy(PlatformImageList list);
// The bitmap cut into images of the list's width, left to right. With
// ILC_MASK and a mask bitmap, the mask's light pixels are transparent;
// without one, a 32-bit list keeps the bitmap's alpha (a bitmap whose
// alpha is 0 everywhere counts as opaque). The first new index, -1 on error.
int32_t PlatformImageListAdd(PlatformImageList list, PlatformGdiObject bitmap, PlatformGdiObject mask);
// Pixels of the colour (0x00BBGGRR) become transparent.
int32_t PlatformImageListAddMasked(PlatformImageList list, PlatformGdiObject bitmap, uint32_t maskColour);
// Replaces one image with the first of the bitmap (the mask as in Add).
bool PlatformImageListReplace(PlatformImageList list, int32_t index, PlatformGdiObject bitmap,
                              PlatformGdiObject mask);
// Index -1 removes every image.
bool PlatformImageListRemove(PlatformImageList list, int32_t index);
int32_t PlatformImageListGetImageCount(PlatformImageList list);
bool PlatformImageListGetIconSize(PlatformImageList list, int32_t* cx, int32_t* cy);
PlatformImageList PlatformImageListDuplicate(PlatformImageList list);
// The image's premultiplied pixels (cx * cy, B G R A), for copying; false
// for a bad list or index.
bool PlatformImageListGetPixels(PlatformImageList list, int32_t index, uint32_t* out);
bool PlatformImageListDraw(PlatformImageList list, int32_t index, PlatformDc dc, int32_t x, int32_t y,
                           uint32_t flags);
// Live lists, for leak checks.
int64_t PlatformImageListLiveCount();

// The common controls' standard toolbar images, on light grey
// (RGB(192, 192, 192)): 15 images of 16 x 16 (small) or 24 x 24 in the
// STD_* order. A new bitmap the caller deletes.
inline constexpr int32_t STD_CUT = 0;
inline constexpr int32_t STD_COPY = 1;
inline constexpr int32_t STD_PASTE = 2;
inline constexpr int32_t STD_UNDO = 3;
inline constexpr int32_t STD_REDOW = 4;
inline constexpr int32_t STD_DELETE = 5;
inline constexpr int32_t STD_FILENEW = 6;
inline constexpr int32_t STD_FILEOPEN = 7;
inline constexpr int32_t STD_FILESAVE = 8;
inline constexpr int32_t STD_PRINTPRE = 9;
inline constexpr int32_t STD_PROPERTIES = 10;
inline constexpr int32_t STD_HELP = 11;
inline constexpr int32_t STD_FIND = 12;
inline constexpr int32_t STD_REPLACE = 13;
inline constexpr int32_t STD_PRINT = 14;
inline constexpr int32_t kStandardToolbarImageCount = 15;
inline constexpr uint32_t kStandardImageBackground = 0xC0C0C0;
PlatformGdiObject PlatformCreateStandardToolbarBitmap(bool large);
// The common controls' bitmaps by resource id: 120 the small standard
// images, 121 the large ones; 0 for other ids.
PlatformGdiObject PlatformLoadCommonControlsBitmap(int32_t id);
