/*
 * Creates, frees and searches the records of the property tree. Ownership runs downward: a
 * property owns its array and object, an array owns its two lists, and destroying a record
 * releases what hangs below it but not its siblings. Path look-ups share one search that descends
 * from an object segment by segment and yields a property, whose value text is then copied out.
 * The wide look-ups convert the path to UTF-8 first and the value back afterwards.
 */
#include "base/formats/JsonPropertyTree.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"

template <typename T>
T* NewJsonPropRecord() {
  void* block = CheckedMalloc(sizeof(T));
  return block ? new (block) T() : nullptr;
}

template <typename T>
void FreeJsonPropRecord(T* record) {
  if (!record) return;
  // The record was built by placement new in a CheckedMalloc block, so the destructor is called by
  // hand and the block returned separately.
  record->~T();
  CheckedFree(record);
}

// The template bodies are in this source file, so a further record type needs its own pair of
// instantiations here.
template LJsonProp* NewJsonPropRecord<LJsonProp>();
template LJsonPropObject* NewJsonPropRecord<LJsonPropObject>();
template LJsonPropArray* NewJsonPropRecord<LJsonPropArray>();
template void FreeJsonPropRecord(LJsonProp*);
template void FreeJsonPropRecord(LJsonPropObject*);
template void FreeJsonPropRecord(LJsonPropArray*);

// The next link is left alone; whoever owns the list walks it.
LJsonProp::~LJsonProp() {
  LJsonPropArray::Delete(array);
  FreeJsonPropRecord(object);
}

void FreeJsonPropList(LJsonProp** head) {
  for (LJsonProp* p = *head; p;) {
    // The link is read first because the record holding it is about to be freed.
    LJsonProp* next = p->next;
    FreeJsonPropRecord(p);
    p = next;
  }
  *head = nullptr;
}

// Both pointers end up null, so the destructor can run after an explicit call without freeing
// anything twice.
void LJsonPropObject::FreeContents() {
  LJsonPropArray::Delete(array);
  array = nullptr;
  FreeJsonPropList(&head);
}

LJsonPropArray::~LJsonPropArray() {
  FreeJsonPropList(&props);
  for (LJsonPropObject* o = objects; o;) {
    LJsonPropObject* next = o->next;
    FreeJsonPropRecord(o);
    o = next;
  }
  objects = nullptr;
}

void LJsonPropArray::Delete(LJsonPropArray* array) { FreeJsonPropRecord(array); }

// For the text 12,"a" this gives "12" and returns 2; directly at a comma or bracket it gives an
// empty text and 0, which the parser takes as no value.
uint64_t ReadJsonPropToken(const char* text, LStringA* out) {
  out->Clear();
  uint64_t n = 0;
  // CR, LF and ']' end a token too: no bare JSON value holds them, and a
  // value ending a line or an array must not keep them.
  while (text[n] && !std::strchr(" \t\r\n,}]", text[n])) ++n;
  out->Append(text, n);
  return n;
}

namespace {

constexpr uint64_t kPathUnits = 260;

// Copies at most 259 bytes of [begin, end) and a NUL; the source may lie in
// the output (the rest of a path moves to the front of its buffer).
void CopySegment(char* out, const char* begin, const char* end) {
  uint64_t n = static_cast<uint64_t>(end - begin);
  if (n > kPathUnits - 1) n = kPathUnits - 1;
  std::memmove(out, begin, n);
  out[n] = 0;
}

void CopyRest(char* out, const char* rest) { CopySegment(out, rest, rest + std::strlen(rest)); }

// The property the path names, or null. Each step takes one segment: a
// member name, optionally with "[index]" choosing an object of its array.
const LJsonProp* FindPathProp(const LJsonPropObject* object, const char* path) {
  char buffer[kPathUnits];
  CopyRest(buffer, path);
  // For "items[2]/id" the first round takes name "items" and index 2, moves to the third object
  // and leaves "id" in the buffer; the second round finds no bracket or slash and returns that
  // property.
  for (;;) {
    const char* p = buffer;
    while (*p && *p != '[' && *p != '/') ++p;
    char name[kPathUnits];
    CopySegment(name, buffer, p);
    if (*p == '[') {
      const char* indexBegin = ++p;
      while (*p && *p != ']') ++p;
      char indexText[kPathUnits];
      CopySegment(indexText, indexBegin, p);
      long index = std::strtol(indexText, nullptr, 10);
      if (*p == ']') ++p;
      if (*p == '/') ++p;
      // Properties without an array are passed over even when the name matches.
      const LJsonProp* prop = object->head;
      while (prop && !(prop->array && std::strcmp(prop->name, name) == 0)) prop = prop->next;
      if (!prop || index < 0) return nullptr;
      const LJsonPropObject* element = prop->array->objects;
      for (; element && index > 0; --index) element = element->next;
      if (!element) return nullptr;
      object = element;
      CopyRest(buffer, p);
      continue;
    }
    // A slash with nothing after it does not descend, so "name/" finds the same property as
    // "name".
    if (*p == '/' && p[1]) {
      const LJsonProp* prop = object->head;
      while (prop && !(prop->object && std::strcmp(prop->name, name) == 0)) prop = prop->next;
      if (!prop) return nullptr;
      object = prop->object;
      CopyRest(buffer, p + 1);
      continue;
    }
    // With duplicate names the first in text order wins.
    const LJsonProp* prop = object->head;
    while (prop && std::strcmp(prop->name, name) != 0) prop = prop->next;
    return prop;
  }
}

}  // namespace

bool LJsonPropObject::FindPathA(const char* path, LFixedStringA* target) const {
  const LJsonProp* prop = FindPathProp(this, path);
  if (!prop) return false;
  // The comparison keeps the unsigned subtraction from wrapping; capacity 260 with length 10
  // leaves room for 250 bytes.
  uint64_t room = target->capacity > target->length ? target->capacity - target->length : 0;
  uint64_t n = prop->value.data ? prop->value.length : 0;
  target->AppendN(prop->value.c_str(), n < room ? n : room);
  return true;
}

bool LJsonPropObject::FindPathString(const char* path, LStringA* target) const {
  const LJsonProp* prop = FindPathProp(this, path);
  if (!prop) return false;
  target->Append(prop->value);
  return true;
}

void LJsonPropObject::GetPathTextW(const char16_t* path, char16_t* out) const {
  char utf8Path[kPathUnits];
  WideToUtf8MaxPath(utf8Path, path);
  char text[kPathUnits];
  LFixedStringA target(text, kPathUnits);
  if (!FindPathA(utf8Path, &target)) {
    out[0] = 0;
    return;
  }
  // FindPathA adds no terminator, and the conversion below reads the text up to its NUL.
  target.Terminate();
  Utf8ToWideMaxPath(out, text);
}

void LJsonPropObject::GetPathStringW(const char16_t* path, LStringW* out) const {
  char utf8Path[kPathUnits];
  WideToUtf8MaxPath(utf8Path, path);
  LStringA text = LStringA::WithCapacity(kPathUnits);
  if (FindPathString(utf8Path, &text))
    out->SetUtf8(text.c_str());
  else
    out->Clear();
}
