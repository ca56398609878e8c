// The one creation routine of elements: construct with (parent, id,
// rectangle), link at the end of the parent's child list, register in the
// element table and run the element's Init (after the handle is stored, so
// an element may look itself up from Init). Null when memory or the table
// ran out; nothing stays linked then.
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "ui/element/Panel.h"

template <typename T>
T* AddChildElement(LPanel* panel, int32_t id, const LFloatRect& rect = LFloatRect{}) {
  if (!panel) return nullptr;
  T* element = CheckedNew<T>(panel, id, rect);
  if (!element) return nullptr;
  return static_cast<T*>(panel->AddChild(element));
}

class LLabelElement;
LLabelElement* CreateLabelElement(LPanel* panel, int32_t id, const LFloatRect& rect);
