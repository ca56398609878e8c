// The simple reading of JSON answers: a tree of named properties whose values
// are kept as text, looked up by slash-separated paths such as
// "access_token" or "items[2]/id" (the OAuth token answers are read this way).
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

struct LJsonPropArray;
struct LJsonPropObject;

// One member. Records are CheckedMalloc blocks made by NewJsonPropRecord.
struct LJsonProp {
  LJsonProp* next = nullptr;
  char name[260] = {};  // UTF-8, at most 259 bytes
  LStringA value;       // strings raw (escapes kept), other scalars as written
  LJsonPropArray* array = nullptr;
  LJsonPropObject* object = nullptr;

  LJsonProp() = default;
  LJsonProp(const LJsonProp&) = delete;
  LJsonProp& operator=(const LJsonProp&) = delete;
  ~LJsonProp();
};

struct LJsonPropObject {
  LJsonPropObject* next = nullptr;  // the next element when in an array
  LJsonPropArray* array = nullptr;
  LJsonProp* head = nullptr;        // properties in the order of the text

  LJsonPropObject() = default;
  LJsonPropObject(const LJsonPropObject&) = delete;
  LJsonPropObject& operator=(const LJsonPropObject&) = delete;
  ~LJsonPropObject() { FreeContents(); }

  // Looks the path up and copies the found value text into the target at
  // its length, as much as its free capacity allows (no terminator).
  bool FindPathA(const char* path, LFixedStringA* target) const;
  // The same, appending the whole value text.
  bool FindPathString(const char* path, LStringA* target) const;
  // Wide wrappers: the value converted from UTF-8, into 260 units (cut at
  // 259 bytes of UTF-8) or whole; the empty text when the path is not found.
  void GetPathTextW(const char16_t* path, char16_t* out) const;
  void GetPathStringW(const char16_t* path, LStringW* out) const;

  // Frees the array record and every property; the record itself stays.
  void FreeContents();
};

struct LJsonPropArray {
  LJsonPropObject* objects = nullptr;  // the object elements, in order
  LJsonProp* props = nullptr;          // other elements

  LJsonPropArray() = default;
  LJsonPropArray(const LJsonPropArray&) = delete;
  LJsonPropArray& operator=(const LJsonPropArray&) = delete;
  ~LJsonPropArray();
  // Frees the properties, the objects and the record.
  static void Delete(LJsonPropArray* array);
};

// A zeroed record in a CheckedMalloc block, or null (reported).
template <typename T>
T* NewJsonPropRecord();
// Destroys and frees a record from NewJsonPropRecord; null is ignored.
template <typename T>
void FreeJsonPropRecord(T* record);

// Frees every property of the list (with its array, object and text) and
// leaves the head null.
void FreeJsonPropList(LJsonProp** head);

// Empties out and copies the bare value at text up to the next space, tab,
// CR, LF, comma, closing bracket or brace, or the end; returns the count taken.
uint64_t ReadJsonPropToken(const char* text, LStringA* out);
