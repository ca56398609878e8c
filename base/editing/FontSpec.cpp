/*
 * Copies one font record onto another; self-assignment skips copying the face name onto itself.
 */
#include "base/editing/FontSpec.h"

#include "base/text/Strings.h"

void LFontSpec::Assign(const LFontSpec& other) {
  size = other.size;
  sizeUnit = other.sizeUnit;
  scale = other.scale;
  style = other.style;
  if (this != &other) CopyMaxPathW(faceName, other.faceName);
}
