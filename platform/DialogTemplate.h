// Dialog templates: the DLGTEMPLATE and DLGTEMPLATEEX byte forms read into
// a description (every walk takes the block's size and stops at its end),
// and the program's dialog tables compiled to DLGTEMPLATEEX bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Dialog styles (the low word of a dialog's style).
inline constexpr uint32_t DS_ABSALIGN = 0x0001;
inline constexpr uint32_t DS_SYSMODAL = 0x0002;
inline constexpr uint32_t DS_3DLOOK = 0x0004;
inline constexpr uint32_t DS_FIXEDSYS = 0x0008;
inline constexpr uint32_t DS_NOFAILCREATE = 0x0010;
inline constexpr uint32_t DS_SETFONT = 0x0040;
inline constexpr uint32_t DS_MODALFRAME = 0x0080;
inline constexpr uint32_t DS_CONTROL = 0x0400;
inline constexpr uint32_t DS_CENTER = 0x0800;
inline constexpr uint32_t DS_CENTERMOUSE = 0x1000;
inline constexpr uint32_t DS_CONTEXTHELP = 0x2000;
inline constexpr uint32_t WS_EX_CONTEXTHELP = 0x00000400;

// One item of a template. A class or title given by ordinal keeps it in
// the ordinal field (the standard control ordinals are turned into their
// class names too).
struct LDialogItemTemplate {
  uint32_t helpId = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  uint16_t classOrdinal = 0;
  std::u16string className;
  uint16_t titleOrdinal = 0;
  std::u16string title;
  std::vector<uint8_t> creationData;
};

struct LDialogTemplateInfo {
  bool extended = false;
  uint32_t helpId = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t menuOrdinal = 0;
  std::u16string menuName;
  uint16_t classOrdinal = 0;
  std::u16string className;
  std::u16string title;
  // With DS_SETFONT.
  uint16_t pointSize = 0;
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charSet = 0;
  std::u16string face;
  std::vector<LDialogItemTemplate> items;
  // Bytes the template takes, from its start to the end of its last item.
  size_t size = 0;
  // Where the font block starts (the point size), from the template's start.
  size_t fontOffset = 0;
};

// False when the bytes end before the template does.
bool PlatformParseDialogTemplate(const uint8_t* data, size_t size, LDialogTemplateInfo* out);
// The class name of a standard control ordinal (0x80 "Button" .. 0x85
// "ComboBox"); null for others.
const char16_t* PlatformDialogOrdinalClass(uint16_t ordinal);

// The program's dialogs as tables: rectangles in dialog units, the item
// order is the tab order. The font is the dialog font at 8 points.
struct LDialogTableItem {
  const char16_t* className = nullptr;
  int32_t id = 0;
  const char16_t* text = nullptr;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct LDialogTable {
  int32_t id = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  const char16_t* caption = nullptr;
  int32_t menu = 0;  // a menu resource id, 0 for none
  const LDialogTableItem* items = nullptr;
  int32_t itemCount = 0;
};

inline constexpr const char16_t* kDialogFace = u"MS Shell Dlg 2";
inline constexpr uint16_t kDialogPointSize = 8;

// Items given without a rectangle (cx and cy 0) are placed by one rule:
// push buttons 50 x 14 in a row at the bottom right, 7 DLU in from the
// dialog's edges with 4 DLU between them (the last item rightmost); the
// rest stacked at the 7-DLU margin, full width, 14 high, 4 DLU apart. A
// dialog without a size of its own lays itself out when it starts, so there
// every such item, buttons too, goes in the plain stack. Items with a
// rectangle keep it.
std::vector<LDialogTableItem> PlatformPlaceMissingGeometry(const LDialogTable& table);

// The DLGTEMPLATEEX bytes of the table (DS_SETFONT added), missing
// geometry placed.
std::vector<uint8_t> PlatformCompileDialogTable(const LDialogTable& table);

// Rewrites the template's font block to the face at the point size (adding
// DS_SETFONT); the items move to the new block's end. An extended template
// keeps its weight, italic and character set (a new block gets normal
// weight, upright, the default set). False, with the bytes unchanged, for a
// template that does not parse.
bool PlatformSetDialogTemplateFont(std::vector<uint8_t>* bytes, uint16_t pointSize, const char16_t* face);

// Compiles each table and adds it as the (RT_DIALOG, id) resource; false
// when an id is taken (by another table or before), naming it in *clash.
bool PlatformAddDialogTables(const LDialogTable* tables, int32_t count, int32_t* clash);
