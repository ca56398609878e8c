/*
 * Copies a font description, cutting the face name at 259 characters plus its terminator.
 */
#include "base/FontSpec.h"

void LFontSpec::Assign(const LFontSpec& other) {
  size = other.size;
  sizeUnit = other.sizeUnit;
  scale = other.scale;
  style = other.style;
  if (this == &other) return;
  int i = 0;
  for (; i < 259 && other.faceName[i]; ++i) faceName[i] = other.faceName[i];
  faceName[i] = 0;
}
