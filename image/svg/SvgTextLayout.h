// SVG text layout: runs of text placed from the record's position lists,
// and glyphs placed along a path, measured with the same fonts that draw
// them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "image/svg/SvgPicture.h"

class LSvgReader;
struct LSvgStyle;

// The font of a record; bold from weight 600 in runs, 700 on paths.
LSvgFont SvgFontFromStyle(const LSvgStyle& style, bool onPath);
// Width and height of the text's line box; false when nothing could be
// measured (the outputs keep their values).
bool MeasureSvgText(const LSvgFont& font, const char16_t* text, size_t length, float* width, float* height);
// Lays the text out from the record's x and y in runs of at most 259
// characters, consuming the position lists and advancing x, y and rotate;
// returns the text shape when asked for one. maxHeight gets the largest
// run height.
std::unique_ptr<LSvgShape> LayoutSvgTextRun(LSvgReader& reader, LSvgStyle& style, const std::u16string& text,
                                            float* maxHeight, bool makeShape);
// Lays the text along the reader's working path and appends its shape.
void LayoutSvgTextOnPath(LSvgReader& reader, const std::u16string& text, bool continues);
// The point at a distance along a polyline, its unit tangent, normal and
// angle in degrees; false before two points or past the end.
bool SvgPointAtDistance(const LGpPointF* points, size_t count, float distance, LGpPointF* point,
                        LGpPointF* tangent, LGpPointF* normal, float* angle);
