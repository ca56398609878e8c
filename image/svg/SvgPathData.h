// SVG path data ("d"): the command and number scanners, the builder that
// turns a path element into a path shape (draw mode) or into the reader's
// working path (collect mode), the outline of a path shape, and the
// elliptical arc as rotated Bézier arcs.
#pragma once

#include <cstdint>

#include "platform/gdi/GdiPlus.h"

class LSvgReader;
struct LSvgShape;

// Skips separators; returns a command letter (consumed), the implicit one
// ("L" after "M", "l" after "m", else the previous), or 0 at the end.
char16_t ReadSvgCommand(const char16_t** cursor, char16_t previous);
// Reads count numbers; false when one is missing.
bool ReadSvgNumbers(const char16_t** cursor, float* values, int count);
// The "d" attribute of a path element in the reader's current record.
void BuildSvgPath(LSvgReader& reader, const char16_t* text);
// The outline of a path shape's segments.
void BuildSvgOutline(const LSvgShape& shape, LGpPath* path);
// Appends the arc of the ellipse inscribed in the box, rotated about the
// box centre, as cubic Béziers of at most 45° each (angles in degrees).
void AddRotatedArc(LGpPath* path, float x, float y, float width, float height, float start, float sweep,
                   float rotation);
// The SVG arc from (x0, y0) to (x, y): Béziers appended to the open figure;
// a zero radius draws a line.
void AddSvgArc(LGpPath* path, float x0, float y0, float rx, float ry, float rotation, bool large, bool sweep,
               float x, float y);
