/*
 * Owns and edits the tree of parsed JSON values for both character widths. A value holds its
 * string, a linked list of members and a counted array of elements, and ReleaseContents frees all
 * three, so destroying a root takes down the whole tree. Contents change place by MoveFrom, which
 * leaves the source empty, since values cannot be copied. Array slots past elementCount stay
 * constructed, so growth, removal and clearing reset slots to empty objects instead of leaving raw
 * memory. Pointers to elements last only until the array is next replaced.
 */
#include "base/formats/JsonValue.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/CountedArray.h"
#include "base/formats/JsonReader.h"
#include "base/text/NumberText.h"

namespace {

template <typename Ch>
LJsonValueOf<Ch>* NewValueArray(uint64_t n, bool memoryChecked) {
  // Every slot is constructed up front as an empty object, including those that only serve as
  // spare capacity.
  return NewCountedArrayWith<LJsonValueOf<Ch>>(
      n, memoryChecked, [](void* slot) { new (slot) LJsonValueOf<Ch>(kJsonObject); });
}

template <typename Ch>
bool SameName(const Ch* a, const Ch* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (*a == 0) return true;
  }
}

}  // namespace

template <typename Ch>
LJsonValueOf<Ch>* AllocJsonValueArray(uint64_t n) {
  return NewValueArray<Ch>(n, true);
}

template <typename Ch>
void DestroyJsonValue(LJsonValueOf<Ch>* value) {
  value->ReleaseContents();
}

// A null name gives an empty one. The buffer past the NUL stays unset, so read the name only up to
// its terminator.
template <typename Ch>
LJsonMemberOf<Ch>::LJsonMemberOf(const Ch* memberName) {
  int n = 0;
  if (memberName)
    for (; n < kJsonNameUnits - 1 && memberName[n]; ++n) name[n] = memberName[n];
  name[n] = 0;
}

template <typename Ch>
LJsonValueOf<Ch>::~LJsonValueOf() {
  ReleaseContents();
}

// Siblings are freed in the loop, but a member's destructor re-enters this routine for its own
// value, so stack use follows nesting depth, not list length.
template <typename Ch>
void LJsonValueOf<Ch>::ReleaseContents() {
  string = String();
  // The member list is walked, not recursed, so long lists cost no stack.
  for (Member* m = members; m;) {
    // The link has to be read before the destructor and CheckedFree end the record that holds it.
    Member* next = m->next;
    m->~Member();
    CheckedFree(m);
    m = next;
  }
  members = nullptr;
  DeleteCountedArray(elements);
  elements = nullptr;
  elementCount = elementCapacity = 0;
  type = kJsonNone;
  numberKind = kJsonNotNumber;
  scalar = 0;
}

// Overwrites members and elements without freeing them, so MoveFrom releases this value first.
template <typename Ch>
void LJsonValueOf<Ch>::TakeContents(LJsonValueOf* other) {
  type = std::exchange(other->type, kJsonNone);
  numberKind = std::exchange(other->numberKind, kJsonNotNumber);
  scalar = std::exchange(other->scalar, 0);
  string = std::move(other->string);
  members = std::exchange(other->members, nullptr);
  elements = std::exchange(other->elements, nullptr);
  elementCount = std::exchange(other->elementCount, 0);
  elementCapacity = std::exchange(other->elementCapacity, 0);
}

template <typename Ch>
double LJsonValueOf<Ch>::Double() const {
  double d;
  // Copying the bytes reads the stored bits as a double without breaking the aliasing rules;
  // SetDouble stores them the same way.
  std::memcpy(&d, &scalar, sizeof d);
  return d;
}

template <typename Ch>
int64_t LJsonValueOf<Ch>::Integer() const {
  return static_cast<int64_t>(scalar);
}

// Like the other scalar setters, this drops the string but leaves members and elements as they
// are.
template <typename Ch>
void LJsonValueOf<Ch>::SetDouble(double value) {
  string = String();
  type = kJsonNumber;
  numberKind = kJsonDouble;
  std::memcpy(&scalar, &value, sizeof scalar);
}

template <typename Ch>
void LJsonValueOf<Ch>::SetInteger(int64_t value) {
  string = String();
  type = kJsonNumber;
  numberKind = kJsonInteger;
  scalar = static_cast<uint64_t>(value);
}

template <typename Ch>
void LJsonValueOf<Ch>::SetBoolean(bool value) {
  string = String();
  type = kJsonBool;
  numberKind = kJsonNotNumber;
  scalar = value ? 1 : 0;
}

template <typename Ch>
void LJsonValueOf<Ch>::SetNull() {
  string = String();
  type = kJsonNull;
  numberKind = kJsonNotNumber;
  scalar = 0;
}

template <typename Ch>
void LJsonValueOf<Ch>::SetString(const Ch* text, uint64_t n) {
  string.AssignMid(text, n, 0, n);
  type = kJsonString;
  numberKind = kJsonNotNumber;
  scalar = 0;
}

template <typename Ch>
void LJsonValueOf<Ch>::MoveFrom(LJsonValueOf* other) {
  // Without this test a self-move would release the contents before taking them. For the same
  // reason the source must not lie inside this value's own tree.
  if (other == this) return;
  ReleaseContents();
  TakeContents(other);
}

template <typename Ch>
LJsonValueOf<Ch>* LJsonValueOf<Ch>::TakeElement(uint64_t n) {
  if (n >= elementCount) return nullptr;
  auto* taken = new (std::nothrow) LJsonValueOf();
  if (!taken) {
    ReportAllocationFailure();
    return nullptr;
  }
  // From here on the element belongs to the caller's new value, and slot n is an empty one still
  // to be squeezed out.
  taken->MoveFrom(&elements[n]);
  uint64_t rest = elementCount - 1;
  // Taking the only element makes rest 0: no array is made, and the value ends with null elements
  // and capacity 0.
  LJsonValueOf* array = rest ? NewValueArray<Ch>(rest, false) : nullptr;
  if (rest && !array) {
    // No room for the shorter array: close the gap in place instead.
    for (uint64_t i = n; i < rest; ++i) elements[i].MoveFrom(&elements[i + 1]);
    // The last move left this slot with type none; it goes back to the state of a fresh spare
    // slot. The capacity is unchanged.
    elements[rest].type = kJsonObject;
    elementCount = rest;
    return taken;
  }
  // With four elements and n = 1, old slots 0, 2 and 3 land in new slots 0, 1 and 2.
  for (uint64_t i = 0, j = 0; i < elementCount; ++i)
    if (i != n) array[j++].MoveFrom(&elements[i]);
  DeleteCountedArray(elements);
  elements = array;
  elementCount = elementCapacity = rest;
  return taken;
}

template <typename Ch>
void LJsonValueOf<Ch>::Clear() {
  for (uint64_t i = 0; i < elementCount; ++i) {
    elements[i].ReleaseContents();
    elements[i].type = kJsonObject;
  }
  // The array is detached so that ReleaseContents does not delete it, then put back with its
  // capacity. The count stays 0.
  LJsonValueOf* keep = std::exchange(elements, nullptr);
  uint64_t keepCapacity = elementCapacity;
  ReleaseContents();
  elements = keep;
  elementCapacity = keepCapacity;
}

// Moves only the array: both values keep their type, string and members.
template <typename Ch>
void LJsonValueOf<Ch>::TakeElementsFrom(LJsonValueOf* other) {
  if (other == this) return;
  DeleteCountedArray(elements);
  elements = std::exchange(other->elements, nullptr);
  elementCount = std::exchange(other->elementCount, 0);
  elementCapacity = std::exchange(other->elementCapacity, 0);
}

// Called when the array is full. Capacity grows by half with a minimum of 4, so repeated appends
// give 4, 6, 9, 13.
template <typename Ch>
bool LJsonValueOf<Ch>::GrowElements() {
  uint64_t wanted = elementCount + elementCount / 2;
  if (wanted < 4) wanted = 4;
  // Array growth is sized by the document: memory-checked.
  LJsonValueOf* array = AllocJsonValueArray<Ch>(wanted);
  if (!array) {
    // When the larger block is refused, room for just one more element is tried. If that fails
    // too, the old array is still intact.
    wanted = elementCount + 1;
    array = AllocJsonValueArray<Ch>(wanted);
    if (!array) return false;
  }
  for (uint64_t i = 0; i < elementCount; ++i) array[i].MoveFrom(&elements[i]);
  DeleteCountedArray(elements);
  elements = array;
  elementCapacity = wanted;
  return true;
}

template <typename Ch>
LJsonValueOf<Ch>* LJsonValueOf<Ch>::AppendNewElement() {
  if (elementCount == elementCapacity && !GrowElements()) return nullptr;
  LJsonValueOf* slot = &elements[elementCount++];
  // A spare slot may have been used before, so anything left in it is released before it is handed
  // out.
  if (slot->type != kJsonObject || slot->members || slot->elements || slot->string.data) {
    slot->ReleaseContents();
    slot->type = kJsonObject;
  }
  return slot;
}

// On failure the source keeps its contents. It must not be an element of this same array, because
// growing would free its slot before the move.
template <typename Ch>
LJsonValueOf<Ch>* LJsonValueOf<Ch>::AppendElement(LJsonValueOf* source) {
  LJsonValueOf* slot = AppendNewElement();
  if (slot) slot->MoveFrom(source);
  return slot;
}

template <typename Ch>
void LJsonValueOf<Ch>::ResetElements(uint64_t n) {
  DeleteCountedArray(elements);
  elements = n ? NewValueArray<Ch>(n, false) : nullptr;
  elementCount = 0;
  elementCapacity = elements ? n : 0;
}

template <typename Ch>
void LJsonValueOf<Ch>::ResetElementsChecked(uint64_t n) {
  DeleteCountedArray(elements);
  elements = n ? AllocJsonValueArray<Ch>(n) : nullptr;
  elementCount = 0;
  elementCapacity = elements ? n : 0;
}

// The record comes from CheckedMalloc and is built in place, which is why ReleaseContents pairs an
// explicit destructor call with CheckedFree.
template <typename Ch>
LJsonMemberOf<Ch>* LJsonValueOf<Ch>::AppendMemberAfter(Member* last, const Ch* name) {
  void* block = CheckedMalloc(sizeof(Member));
  if (!block) return nullptr;
  auto* member = new (block) Member(name);
  if (last) {
    member->next = last->next;
    last->next = member;
  } else {
    member->next = members;
    members = member;
  }
  return member;
}

template <typename Ch>
LJsonMemberOf<Ch>* LJsonValueOf<Ch>::AppendMemberA(const char* name) requires kNarrow {
  // Finding the tail costs a walk per call. Duplicate names are not looked for; a repeated one is
  // appended, and FindMember keeps returning the earlier.
  Member* last = members;
  while (last && last->next) last = last->next;
  return AppendMemberAfter(last, name);
}

template <typename Ch>
LJsonMemberOf<Ch>* LJsonValueOf<Ch>::AppendMemberW(const char16_t* name) requires(!kNarrow) {
  Member* last = members;
  while (last && last->next) last = last->next;
  return AppendMemberAfter(last, name);
}

template <typename Ch>
uint64_t LJsonValueOf<Ch>::ChildCount() const {
  uint64_t n = elementCount;
  for (const Member* m = members; m; m = m->next) ++n;
  return n;
}

// Stored names are cut to 259 units, so searching for a longer name finds nothing.
template <typename Ch>
LJsonMemberOf<Ch>* LJsonValueOf<Ch>::FindMember(const Ch* name) const {
  for (Member* m = members; m; m = m->next)
    if (SameName<Ch>(m->name, name)) return m;
  return nullptr;
}

template <typename Ch>
int64_t LJsonValueOf<Ch>::GetMemberInt64(const char16_t* name, int64_t defaultValue) const
    requires(!kNarrow) {
  const Member* m = FindMember(name);
  if (!m) return defaultValue;
  const LJsonValueOf& v = m->value;
  if (v.type == kJsonString) return StrToInt64W(v.string.c_str());
  // The default is for a missing member only; a null, boolean, array or object that is present
  // gives 0.
  if (v.type != kJsonNumber) return 0;
  if (v.numberKind == kJsonInteger) return v.Integer();
  // Truncated toward zero; saturated where the double does not fit.
  double d = std::trunc(v.Double());
  if (std::isnan(d)) return 0;
  // INT64_MAX has no exact double and the literal rounds up to 2^63, so >= catches the first value
  // that would overflow the cast. In range, -2.9 gives -2.
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(d);
}

template <typename Ch>
bool LJsonValueOf<Ch>::GetMemberBool(const char16_t* name) const requires(!kNarrow) {
  const Member* m = FindMember(name);
  // Tests the low byte of scalar whatever the type: integer 1 is true, but integer 256 and the
  // double 1.0 are false, as is a string.
  return m && m->value.Boolean();
}

template <typename Ch>
void LJsonValueOf<Ch>::GetTranslatedText(LStringA* out) const requires kNarrow {
  const Member* m = FindMember("translated");
  if (m && m->value.type == kJsonString)
    out->AssignMid(m->value.string.data, m->value.string.length, 0, m->value.string.length);
  else
    out->Clear();
}

template <typename Ch>
LWaitResult LJsonValueOf<Ch>::ParseUtf8Text(LProgressSink* sink, const char* utf8)
    requires(!kNarrow) {
  // Parse expects an empty root. A null text is parsed as an empty one, and the wide copy lives
  // until the parser returns.
  Clear();
  LStringW wide;
  wide.SetUtf8(utf8 ? utf8 : "");
  LJsonReader reader;
  return reader.Parse(sink, this, wide.c_str());
}

// The template bodies are visible only here, so both widths are instantiated for other sources to
// link against. Members whose requires clause fails for a width are skipped, and the free
// functions need lines of their own.
template class LJsonValueOf<char>;
template class LJsonValueOf<char16_t>;
template struct LJsonMemberOf<char>;
template struct LJsonMemberOf<char16_t>;
template void DestroyJsonValue(LJsonValueOf<char>*);
template void DestroyJsonValue(LJsonValueOf<char16_t>*);
template LJsonValueOf<char>* AllocJsonValueArray(uint64_t);
template LJsonValueOf<char16_t>* AllocJsonValueArray(uint64_t);
