#include "app/JsonTree.h"

#include <cstring>
#include <new>

#include "base/containers/CheckedAlloc.h"

namespace {

// Records come from the checked allocator so that a failure is counted and
// reported like every other allocation.
template <typename T>
T* NewRecord() {
  void* block = CheckedMalloc(sizeof(T));
  return block ? new (block) T : nullptr;
}

template <typename T>
void FreeRecord(T* record) {
  if (!record) return;
  record->~T();
  CheckedFree(record);
}

template <typename T>
void FreeList(T* head) {
  while (head) {
    T* next = head->next;
    FreeRecord(head);
    head = next;
  }
}

// The link at the end of a list, where the next record goes.
template <typename T>
T** ListEnd(T** head) {
  while (*head) head = &(*head)->next;
  return head;
}

// Moves to the first c at or after the cursor and past it; false (cursor at
// the end) when there is none.
bool MovePast(LJsonTreeCursor* cursor, char c) {
  const char* p = std::strchr(cursor->next, c);
  if (!p) {
    cursor->next += std::strlen(cursor->next);
    return false;
  }
  cursor->next = p + 1;
  return true;
}

// The quoted text after the opening quote: up to the first quote that no
// backslash escapes (a backslash takes the byte after it along), or to the
// end of the text. The cursor moves past the closing quote.
void ReadQuotedValue(LJsonTreeCursor* cursor, LStringA* value) {
  const char* start = cursor->next;
  const char* p = start;
  while (*p && *p != '"') {
    if (*p == '\\' && p[1]) ++p;
    ++p;
  }
  value->AssignMid(start, static_cast<uint64_t>(p - start), 0, static_cast<uint64_t>(p - start));
  cursor->next = *p ? p + 1 : p;
}

// An array of arrays, cursor on the outer "[": the text from the first inner
// "[" to the byte before the outer closing "]", kept as it is.
void ReadNestedArrayText(LJsonTreeCursor* cursor, LStringA* value) {
  ++cursor->next;
  cursor->SkipBlanks();
  const char* start = cursor->next;
  const char* p = start;
  uint64_t depth = 1;
  for (; *p; ++p) {
    if (*p == '[') {
      ++depth;
    } else if (*p == ']' && --depth == 0) {
      break;
    }
  }
  value->AssignMid(start, static_cast<uint64_t>(p - start), 0, static_cast<uint64_t>(p - start));
  cursor->next = *p ? p + 1 : p;
}

// The first byte of the container's next element, past blanks and commas;
// 0 once the closing byte was met (the cursor moves past it).
char NextElement(LJsonTreeCursor* cursor, char closer) {
  for (;;) {
    cursor->SkipBlanks();
    char c = *cursor->next;
    if (c == closer) {
      ++cursor->next;
      return 0;
    }
    if (c != ',') return c;
    ++cursor->next;
  }
}

void StoreName(JsonTreeMember* member, const char* name, uint64_t n) {
  std::memcpy(member->name, name, n);
  member->name[n] = 0;
}

}  // namespace

JsonTreeObject::~JsonTreeObject() { FreeList(members); }

JsonTreeArray::~JsonTreeArray() {
  FreeList(objects);
  FreeList(strings);
}

JsonTreeMember::~JsonTreeMember() {
  FreeRecord(array);
  FreeRecord(object);
}

void LJsonTreeCursor::SkipBlanks() {
  while (static_cast<unsigned char>(*next) - 1u < 0x20u) ++next;
}

void ParseJsonTreeObject(LJsonTreeCursor* cursor, JsonTreeObject* object) {
  if (cursor->depth >= kJsonTreeMaxDepth) return;
  if (!MovePast(cursor, '{')) return;
  ++cursor->depth;
  JsonTreeMember** end = ListEnd(&object->members);
  while (NextElement(cursor, '}') == '"') {
    JsonTreeMember* member = NewRecord<JsonTreeMember>();
    if (!member) break;
    ParseJsonTreeMember(cursor, member);
    *end = member;
    end = &member->next;
  }
  --cursor->depth;
}

void ParseJsonTreeArray(LJsonTreeCursor* cursor, JsonTreeArray* array) {
  if (cursor->depth >= kJsonTreeMaxDepth) return;
  if (!MovePast(cursor, '[')) return;
  ++cursor->depth;
  JsonTreeObject** objectsEnd = ListEnd(&array->objects);
  JsonTreeMember** stringsEnd = ListEnd(&array->strings);
  for (;;) {
    char c = NextElement(cursor, ']');
    if (c == '{') {
      JsonTreeObject* element = NewRecord<JsonTreeObject>();
      if (!element) break;
      ParseJsonTreeObject(cursor, element);
      *objectsEnd = element;
      objectsEnd = &element->next;
    } else if (c == '"') {
      JsonTreeMember* element = NewRecord<JsonTreeMember>();
      if (!element) break;
      ParseJsonTreeMember(cursor, element);
      *stringsEnd = element;
      stringsEnd = &element->next;
    } else {
      break;
    }
  }
  --cursor->depth;
}

void ParseJsonTreeMember(LJsonTreeCursor* cursor, JsonTreeMember* member) {
  if (!MovePast(cursor, '"')) return;
  const char* name = cursor->next;
  const char* nameEnd = std::strchr(name, '"');
  if (!nameEnd) {
    cursor->next += std::strlen(cursor->next);
    return;
  }
  cursor->next = nameEnd + 1;
  uint64_t nameLength = static_cast<uint64_t>(nameEnd - name);
  if (nameLength == 0) return;
  if (nameLength > 259) nameLength = 259;

  cursor->SkipBlanks();
  if (*cursor->next != ':') {
    // A lone string (an array's string element): it is the name.
    StoreName(member, name, nameLength);
    return;
  }
  ++cursor->next;
  cursor->SkipBlanks();

  char c = *cursor->next;
  if (c == '"') {
    ++cursor->next;
    if (!*cursor->next) return;
    ReadQuotedValue(cursor, &member->value);
  } else if (c == '[') {
    LJsonTreeCursor ahead(cursor->next + 1);
    ahead.SkipBlanks();
    if (*ahead.next == '[') {
      ReadNestedArrayText(cursor, &member->value);
    } else {
      member->array = NewRecord<JsonTreeArray>();
      if (!member->array) return;
      ParseJsonTreeArray(cursor, member->array);
    }
  } else if (c == '{') {
    member->object = NewRecord<JsonTreeObject>();
    if (!member->object) return;
    ParseJsonTreeObject(cursor, member->object);
  } else {
    const char* start = cursor->next;
    const char* p = start;
    while (*p && *p != ' ' && *p != '\t' && *p != ',' && *p != '}') ++p;
    cursor->next = p;
    if (p == start) return;
    member->value.AssignMid(start, static_cast<uint64_t>(p - start), 0, static_cast<uint64_t>(p - start));
  }
  StoreName(member, name, nameLength);
}

uint32_t GetCurrentTokenChar(const LJsonTreeCursor& cursor) {
  const auto* p = reinterpret_cast<const uint8_t*>(cursor.next);
  if (!p || p[0] == 0) return 0;
  if (p[0] < 0x80) return p[0];
  int32_t extra = p[0] >= 0xF0 && p[0] <= 0xF4 ? 3 : p[0] >= 0xE0 ? 2 : p[0] >= 0xC2 && p[0] < 0xE0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  uint32_t code = p[0] & (0x3F >> extra);
  for (int32_t i = 1; i <= extra; ++i) {
    // A NUL ends the text, so a cut sequence stops here without reading past it.
    if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
    code = (code << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  if (code < kLeast[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0xFFFD;
  return code;
}
