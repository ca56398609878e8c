// The outlines preview overlays draw over the video: rectangles, ellipses
// and lines, mostly as a coloured dashed line over a white one (4 on, 4 off)
// so that they show on any picture. Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>

#include "frame/ColorAlpha.h"

class LDrawContext;
class LGraphicsPath;

void DrawDashedPath(LDrawContext& context, uint32_t colour, const LGraphicsPath& path, float width);
void DrawDashedRectangle(LDrawContext& context, uint32_t colour, int32_t left, int32_t top, int32_t right,
                         int32_t bottom);
void DrawDashedRectangleF(LDrawContext& context, uint32_t colour, float left, float top, float right, float bottom);
void DrawRectangleOutline(LDrawContext& context, uint32_t colour, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, float width);
void DrawDashedEllipse(LDrawContext& context, uint32_t colour, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);
void DrawEllipseOutline(LDrawContext& context, uint32_t colour, int32_t left, int32_t top, int32_t right,
                        int32_t bottom, float width);
void FillEllipse(LDrawContext& context, const LColorAlpha& colour, int32_t left, int32_t top, int32_t right,
                 int32_t bottom);
