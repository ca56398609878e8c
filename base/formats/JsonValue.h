// The value tree that JSON answers are read into: one record per value, its
// members in a list in the order of the text, its elements in a counted
// array. The narrow tree (LJsonValueA) holds UTF-8, the wide one (LJsonValue)
// UTF-16; the online-service clients walk either by member name.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"

enum LJsonType : int32_t {
  kJsonNone = 0,  // a cleared or emptied value
  kJsonNull = 1,
  kJsonNumber = 2,
  kJsonString = 3,
  kJsonBool = 4,
  kJsonArray = 5,
  kJsonObject = 6,
};

enum LJsonNumberKind : int32_t {
  kJsonNotNumber = 0,
  kJsonDouble = 1,
  kJsonInteger = 2,
};

// Member names are held inside the member record: at most 259 units and a NUL.
inline constexpr int kJsonNameUnits = 260;

template <typename Ch>
struct LJsonMemberOf;
template <typename Ch>
class LJsonValueOf;

// Releases everything the value owns (string, members, elements) but not the
// record itself, and leaves it empty (type none). The destructor does the same.
template <typename Ch>
void DestroyJsonValue(LJsonValueOf<Ch>* value);

// A memory-checked counted array of n new values (type object), or null:
// above 1,000,000 bytes of values (13,888 of them) the check asks the
// system. Arrays grow through it.
template <typename Ch>
LJsonValueOf<Ch>* AllocJsonValueArray(uint64_t n);

template <typename Ch>
class LJsonValueOf {
 public:
  static constexpr bool kNarrow = sizeof(Ch) == 1;
  using String = std::conditional_t<kNarrow, LStringA, LStringW>;
  using Member = LJsonMemberOf<Ch>;

  int32_t type = kJsonNone;
  int32_t numberKind = kJsonNotNumber;
  uint64_t scalar = 0;  // the double's or the integer's bits; a boolean in the low byte
  String string;
  Member* members = nullptr;  // owned list, in order of first appearance
  // Owned counted array (all capacity slots are live values); the first
  // elementCount are in use.
  LJsonValueOf* elements = nullptr;
  uint64_t elementCount = 0;
  uint64_t elementCapacity = 0;

  LJsonValueOf() = default;
  explicit LJsonValueOf(int32_t initialType) : type(initialType) {}
  ~LJsonValueOf();
  LJsonValueOf(const LJsonValueOf&) = delete;
  LJsonValueOf& operator=(const LJsonValueOf&) = delete;

  double Double() const;
  int64_t Integer() const;
  bool Boolean() const { return (scalar & 0xFF) != 0; }
  void SetDouble(double value);
  void SetInteger(int64_t value);
  void SetBoolean(bool value);
  void SetNull();
  void SetString(const Ch* text, uint64_t n);

  // Releases what this value owns and takes everything the other owned; the
  // other is left empty (type none).
  void MoveFrom(LJsonValueOf* other);
  // Element n moved into a new heap value (the caller deletes it); the rest
  // keep their order in an array one shorter. Null when n is out of range.
  LJsonValueOf* TakeElement(uint64_t n);
  // Frees the members and the string, empties the elements (the array keeps
  // its slots, each made new) and sets the type to none.
  void Clear();
  void TakeElementsFrom(LJsonValueOf* other);
  // A new slot (type object, empty) at the end, or null (reported) when the
  // array cannot grow.
  LJsonValueOf* AppendNewElement();
  LJsonValueOf* AppendElement(LJsonValueOf* source);
  // An array of n new slots in place of the old one (count 0, capacity n;
  // capacity 0 on failure); the checked form refuses large requests when
  // memory is short.
  void ResetElements(uint64_t n);
  void ResetElementsChecked(uint64_t n);
  // A new member of that name (cut to 259 units) at the end of the list, or
  // null (reported) on failure.
  Member* AppendMemberA(const char* name) requires kNarrow;
  Member* AppendMemberW(const char16_t* name) requires(!kNarrow);
  uint64_t ChildCount() const;
  // The first member whose name is equal unit by unit, or null.
  Member* FindMember(const Ch* name) const;

  // Accessors of the clients; a missing member gives the default.
  int64_t GetMemberInt64(const char16_t* name, int64_t defaultValue) const requires(!kNarrow);
  bool GetMemberBool(const char16_t* name) const requires(!kNarrow);
  void GetTranslatedText(LStringA* out) const requires kNarrow;
  // Clears this root, converts the UTF-8 text to UTF-16 and parses it.
  LWaitResult ParseUtf8Text(LProgressSink* sink, const char* utf8) requires(!kNarrow);

  // The member append of the parser's index: no walk, links after last (or
  // at the head when last is null).
  Member* AppendMemberAfter(Member* last, const Ch* name);

 private:
  friend void DestroyJsonValue<Ch>(LJsonValueOf* value);
  void ReleaseContents();
  void TakeContents(LJsonValueOf* other);
  bool GrowElements();
};

template <typename Ch>
struct LJsonMemberOf {
  LJsonValueOf<Ch> value{kJsonObject};
  LJsonMemberOf* next = nullptr;
  Ch name[kJsonNameUnits];

  explicit LJsonMemberOf(const Ch* memberName);
};

using LJsonValue = LJsonValueOf<char16_t>;
using LJsonValueA = LJsonValueOf<char>;
using LJsonMember = LJsonMemberOf<char16_t>;
using LJsonMemberA = LJsonMemberOf<char>;

extern template class LJsonValueOf<char>;
extern template class LJsonValueOf<char16_t>;
