#include "base/formats/JsonPropertyParser.h"

#include <cstring>

namespace {

inline bool IsSpace(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

void SkipSpaces(LJsonPropContext* context) {
  while (IsSpace(*context->cursor)) ++context->cursor;
}

// Ends the whole parse: every loop stops at the end of the text.
void StopParse(LJsonPropContext* context) { context->cursor += std::strlen(context->cursor); }

// Moves past the next occurrence of c and enters one more level; false
// (parse stopped) when there is none or the nesting is too deep.
bool EnterLevel(LJsonPropContext* context, char c) {
  const char* open = std::strchr(context->cursor, c);
  if (!open || context->depth >= LJsonPropContext::kMaxDepth) {
    StopParse(context);
    return false;
  }
  context->cursor = open + 1;
  ++context->depth;
  return true;
}

// The end of the bracketed text opened at open (just after its "]"), or null.
const char* MatchingBracket(const char* open) {
  int64_t level = 0;
  for (const char* p = open; *p; ++p) {
    if (*p == '[') ++level;
    if (*p == ']' && --level == 0) return p + 1;
  }
  return nullptr;
}

// An array kept whole as text: its characters without the spaces.
void KeepWithoutSpaces(const char* begin, const char* end, LStringA* out) {
  out->Clear();
  for (const char* p = begin; p < end; ++p)
    if (!IsSpace(*p)) out->AppendChar(*p);
  out->Terminate();
}

// A new zeroed record linked at *tail, which moves on to its link; null, with
// the parse stopped, when the allocation fails.
template <typename T>
T* AppendRecord(LJsonPropContext* context, T*** tail) {
  T* record = NewJsonPropRecord<T>();
  if (!record) {
    StopParse(context);
    return nullptr;
  }
  **tail = record;
  *tail = &record->next;
  return record;
}

template <typename T>
T** ListEnd(T** head) {
  while (*head) head = &(*head)->next;
  return head;
}

}  // namespace

void ParseJsonPropObject(LJsonPropContext* context, LJsonPropObject* object) {
  if (!EnterLevel(context, '{')) return;
  LJsonProp** tail = ListEnd(&object->head);
  for (;;) {
    SkipSpaces(context);
    char c = *context->cursor;
    if (c == '}') {
      ++context->cursor;
      break;
    }
    if (c == ',') {
      ++context->cursor;
    } else if (c == '"') {
      LJsonProp* property = AppendRecord(context, &tail);
      if (!property) break;
      ParseJsonProp(context, property);
    } else {
      break;
    }
  }
  --context->depth;
}

void ParseJsonPropArray(LJsonPropContext* context, LJsonPropArray* array) {
  if (!EnterLevel(context, '[')) return;
  LJsonPropObject** objectTail = ListEnd(&array->objects);
  LJsonProp** propTail = ListEnd(&array->props);
  LStringA skipped;
  for (;;) {
    SkipSpaces(context);
    char c = *context->cursor;
    if (c == ']') {
      ++context->cursor;
      break;
    }
    if (c == ',') {
      ++context->cursor;
    } else if (c == '{') {
      LJsonPropObject* object = AppendRecord(context, &objectTail);
      if (!object) break;
      ParseJsonPropObject(context, object);
    } else if (c == '"') {
      LJsonProp* property = AppendRecord(context, &propTail);
      if (!property) break;
      ParseJsonProp(context, property);
    } else if (c == '[') {
      // A nested array is passed over whole, so the members after the array
      // are still read.
      const char* end = MatchingBracket(context->cursor);
      if (!end) {
        StopParse(context);
        break;
      }
      context->cursor = end;
    } else {
      // A bare element (number, true, null) is passed over for the same reason.
      uint64_t n = ReadJsonPropToken(context->cursor, &skipped);
      if (!n) break;
      context->cursor += n;
    }
  }
  --context->depth;
}

void ParseJsonProp(LJsonPropContext* context, LJsonProp* property) {
  const char* open = std::strchr(context->cursor, '"');
  if (!open) {
    StopParse(context);
    return;
  }
  const char* close = std::strchr(open + 1, '"');
  if (!close) {
    StopParse(context);
    return;
  }
  uint64_t nameLength = static_cast<uint64_t>(close - open - 1);
  if (nameLength > sizeof property->name - 1) nameLength = sizeof property->name - 1;
  char name[sizeof property->name];
  std::memcpy(name, open + 1, nameLength);
  name[nameLength] = 0;
  context->cursor = close + 1;
  SkipSpaces(context);
  if (*context->cursor == ':') ++context->cursor;
  SkipSpaces(context);

  bool read = false;
  const char* p = context->cursor;
  if (*p == '"') {
    // Kept raw up to the first quote not preceded by a backslash.
    const char* end = p + 1;
    while (*end && !(*end == '"' && end[-1] != '\\')) ++end;
    if (*end) {
      property->value.AssignMid(p + 1, static_cast<uint64_t>(end - p - 1), 0, static_cast<uint64_t>(end - p - 1));
      context->cursor = end + 1;
      read = true;
    } else {
      context->cursor = end;
    }
  } else if (*p == '{') {
    property->object = NewJsonPropRecord<LJsonPropObject>();
    if (property->object) {
      ParseJsonPropObject(context, property->object);
      read = true;
    } else {
      StopParse(context);
    }
  } else if (*p == '[') {
    const char* q = p + 1;
    while (IsSpace(*q)) ++q;
    if (*q == '[') {
      const char* end = MatchingBracket(p);
      if (end) {
        KeepWithoutSpaces(p, end, &property->value);
        context->cursor = end;
        read = true;
      } else {
        StopParse(context);
      }
    } else {
      property->array = NewJsonPropRecord<LJsonPropArray>();
      if (property->array) {
        ParseJsonPropArray(context, property->array);
        read = true;
      } else {
        StopParse(context);
      }
    }
  } else {
    uint64_t n = ReadJsonPropToken(p, &property->value);
    context->cursor += n;
    read = n > 0;
  }

  if (read && nameLength) {
    std::memcpy(property->name, name, nameLength + 1);
    return;
  }
  // No name or no value: the record stays without either.
  property->name[0] = 0;
  property->value = LStringA();
  LJsonPropArray::Delete(property->array);
  property->array = nullptr;
  FreeJsonPropRecord(property->object);
  property->object = nullptr;
}
