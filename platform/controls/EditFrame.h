// An edit whose owner draws its frame: the painter a window property names
// is called in the edit's own paint, after the fill and before the text,
// instead of the standard frame line (edits with WS_BORDER or
// WS_EX_CLIENTEDGE only).
#pragma once

#include "platform/Window.h"
#include "platform/gdi/Gdi.h"

using LEditFramePainter = void (*)(PlatformWindow edit, PlatformDc dc, const LRect& client);
inline constexpr const char16_t* kEditFramePainterProp = u"RoduvidoEditFramePainter";
