// Builds the property tree (base/formats/JsonPropertyTree.h) from UTF-8 JSON text:
// names and values kept as text, strings raw, objects and arrays of objects
// as nested records.
#pragma once

#include <cstdint>

#include "base/formats/JsonPropertyTree.h"

// The parse position. Nesting past kMaxDepth objects and arrays ends the
// parse (the cursor moves to the end of the text), so no input can exhaust
// the stack.
struct LJsonPropContext {
  static constexpr uint32_t kMaxDepth = 128;
  const char* cursor = nullptr;
  uint32_t depth = 0;
};

// Moves past the next "{" and reads properties into the object until its "}"
// or something that is not a property.
void ParseJsonPropObject(LJsonPropContext* context, LJsonPropObject* object);
// Reads one "name": value pair from the next double quote on; the property
// keeps no name and no value when either is missing.
void ParseJsonProp(LJsonPropContext* context, LJsonProp* property);
// Moves past the next "[" and reads object elements (and quoted ones as
// properties) until the "]"; other elements are passed over.
void ParseJsonPropArray(LJsonPropContext* context, LJsonPropArray* array);
