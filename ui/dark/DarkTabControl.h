// Dark tab controls of dialogs (the dark tab strip, with no pages of its
// own) and the dark size grip of sizable dialogs: six light dots on the
// dialog colour.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "platform/gdi/Gdi.h"

int64_t DarkSizeGripProc(PlatformWindow grip, uint32_t message, uint64_t wparam, int64_t lparam);
// The grip's dots in the rectangle: 2 x 2 squares of 0xC8C8C8 forming a
// triangle toward the bottom-right corner, on 0x4B4B4B.
void PaintSizeGripPattern(PlatformDc dc, const LRect& rect);
