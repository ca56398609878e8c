// A small, forgiving JSON reader for the token answers of online services:
// it turns UTF-8 text into a tree of objects, named members and arrays, and
// keeps every value as its raw text (escapes and numbers are not decoded).
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

struct JsonTreeMember;

// Records are allocated one by one and freed with their owner: destroying an
// object, array or member frees everything below it. Lists keep document
// order.
struct JsonTreeObject {
  JsonTreeObject* next = nullptr;
  JsonTreeMember* members = nullptr;

  JsonTreeObject() = default;
  ~JsonTreeObject();
  JsonTreeObject(const JsonTreeObject&) = delete;
  JsonTreeObject& operator=(const JsonTreeObject&) = delete;
};

struct JsonTreeArray {
  JsonTreeObject* objects = nullptr;
  JsonTreeMember* strings = nullptr;  // each string element in a member's name

  JsonTreeArray() = default;
  ~JsonTreeArray();
  JsonTreeArray(const JsonTreeArray&) = delete;
  JsonTreeArray& operator=(const JsonTreeArray&) = delete;
};

struct JsonTreeMember {
  JsonTreeMember* next = nullptr;
  char name[260] = {};  // at most 259 bytes
  // Empty unless the value was a string, a bare value or an array of arrays.
  LStringA value;
  JsonTreeArray* array = nullptr;
  JsonTreeObject* object = nullptr;

  JsonTreeMember() = default;
  ~JsonTreeMember();
  JsonTreeMember(const JsonTreeMember&) = delete;
  JsonTreeMember& operator=(const JsonTreeMember&) = delete;
};

// Containers open at once (the root object counts); a deeper one is not
// read, which ends reading as malformed text does.
inline constexpr uint32_t kJsonTreeMaxDepth = 128;

// The narrow-text cursor: the next byte of a NUL-terminated text.
struct LJsonTreeCursor {
  const char* next = nullptr;
  uint32_t depth = 0;

  explicit LJsonTreeCursor(const char* text) : next(text) {}
  // Moves past every byte from 0x01 to 0x20.
  void SkipBlanks();
};

// The character the cursor is at, as a code point: 0 at the end of the text,
// U+FFFD for a byte that does not start a whole UTF-8 sequence (the readers
// compare it with delimiters such as "}").
uint32_t GetCurrentTokenChar(const LJsonTreeCursor& cursor);

// Nothing returns a result: malformed text leaves a partly filled tree and
// the cursor where reading stopped. A failed allocation is counted and
// reported and ends the list being read.

// Reads from the first "{" on into the object (the caller creates the root).
void ParseJsonTreeObject(LJsonTreeCursor* cursor, JsonTreeObject* object);
// Reads from the first "[" on: objects and strings; a number, literal or
// nested array as an element stops the array.
void ParseJsonTreeArray(LJsonTreeCursor* cursor, JsonTreeArray* array);
// Reads one member from the next quote on: its name, then after ":" a
// string (backslash escapes kept as written), an array, an array of arrays
// (kept as the raw text between the outer brackets), an object, or a bare
// value (up to a blank, tab, comma or "}"). The name is stored only with its
// value; a name without ":" after it is a lone string, stored as the name.
void ParseJsonTreeMember(LJsonTreeCursor* cursor, JsonTreeMember* member);
