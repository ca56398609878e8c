// Growing wide and narrow strings (LStringW: UTF-16 code units, LStringA:
// bytes, as a rule UTF-8), fixed-capacity text targets over the caller's own
// arrays, the list of owned wide buffers, and the small C-string routines the
// system calls by name. Nothing here throws: allocation failures are counted
// and reported by CheckedMalloc and the operation is dropped or reports false.
#pragma once

#include <cstddef>
#include <cstdint>

struct LFormatArg;

// The builder appends stop growing a string once its capacity passes this.
inline constexpr uint64_t kBuilderCapacityLimit = 0x20000000;

// The common body of LStringW and LStringA. Fields are public and in this
// order because callers read them directly.
template <typename Ch>
class LBasicString {
 public:
  Ch* data = nullptr;     // owned buffer; null means the empty text
  uint64_t length = 0;    // characters of text, NUL not counted
  uint64_t capacity = 0;  // characters the buffer holds, NUL included

  LBasicString() = default;
  explicit LBasicString(const Ch* text);
  LBasicString(const LBasicString& other);
  LBasicString(LBasicString&& other) noexcept;
  ~LBasicString();
  LBasicString& operator=(const LBasicString& other);
  LBasicString& operator=(LBasicString&& other) noexcept;

  // A buffer of n characters holding the empty text (n = 0: no buffer).
  static LBasicString WithCapacity(uint64_t n);

  // Replaces the text by a copy in an exact-size buffer.
  void Assign(const Ch* text);
  // The text becomes count characters of source from start (clipped).
  void AssignMid(const Ch* source, uint64_t sourceLength, uint64_t start, uint64_t count);
  // Grows the buffer to n characters; false (string unchanged) on failure.
  bool Reserve(uint64_t n);

  // Terminating appends: grow to max(capacity + needed, 260) and terminate.
  Ch* Append(const Ch* text);  // null when the append was dropped
  Ch* Append(const LBasicString& other);
  Ch* Append(Ch c);
  Ch* Append(const Ch* text, uint64_t n);

  // Builder appends: grow fourfold (260 from empty) then double, stop past
  // kBuilderCapacityLimit, and do not write the NUL: call Terminate() after.
  void AppendChar(Ch c);
  void AppendN(const Ch* text, uint64_t n);
  void AppendText(const Ch* text);
  void AppendRepeat(Ch c, int64_t n);

  // Stores the NUL at data[length] when there is a buffer.
  void Terminate() {
    if (data) data[length] = 0;
  }

  void Prepend(const Ch* text);
  void ReplaceAll(const Ch* find, const Ch* replacement);
  void TrimLeft();
  void TrimRight();
  bool IsEmpty() const { return !data || data[0] == 0; }
  bool Equals(const LBasicString& other) const;
  bool NotEquals(const LBasicString& other) const { return !Equals(other); }
  bool Equals(const Ch* text) const;
  // Empties the text but keeps the buffer.
  void Clear();
  // The text as a C string; an empty static text when there is no buffer.
  const Ch* c_str() const;
};

class LStringA;

class LStringW : public LBasicString<char16_t> {
 public:
  using LBasicString::LBasicString;
  LStringW() = default;
  LStringW(const LBasicString& other) : LBasicString(other) {}
  LStringW(LBasicString&& other) noexcept : LBasicString(static_cast<LBasicString&&>(other)) {}

  // Builder append of bytes widened one by one (in slices of 64).
  void AppendWidened(const char* bytes, uint64_t n);

  // Character-set conversions (CharsetConversion.cpp).
  void SetUtf8(const char* utf8);
  void SetFromCodePage(uint32_t codePage, const LStringA& text);
};

class LStringA : public LBasicString<char> {
 public:
  using LBasicString::LBasicString;
  LStringA() = default;
  LStringA(const LBasicString& other) : LBasicString(other) {}
  LStringA(LBasicString&& other) noexcept : LBasicString(static_cast<LBasicString&&>(other)) {}

  // Character-set conversions (CharsetConversion.cpp).
  void AssignWide(const char16_t* text, uint64_t n);
  void SetAnsi(const char16_t* text);

  // Reserves 260, appends the formatted text and terminates (Format.cpp).
  void AppendFormat(const char* format, const LFormatArg* args);
};

// A bounded target over the caller's array: writers append at data[length]
// and cut silently at capacity; they never write the NUL.
template <typename Ch>
struct LFixedString {
  Ch* data = nullptr;
  uint64_t length = 0;
  uint64_t capacity = 0;

  LFixedString() = default;
  // Lays the target over an array of n characters (capacity n - 1).
  LFixedString(Ch* array, uint64_t n) : data(array), length(0), capacity(n ? n - 1 : 0) {}

  void Append(const Ch* text);
  void AppendN(const Ch* text, uint64_t n);
  void AppendChar(Ch c) {
    if (length < capacity) data[length++] = c;
  }
  void Terminate() { data[length] = 0; }
};

using LFixedStringW = LFixedString<char16_t>;
using LFixedStringA = LFixedString<char>;

// A growing array of owned wide buffers; items[count] is always null so the
// array can be handed on as a null-terminated list.
class LStrList {
 public:
  char16_t** items = nullptr;
  uint64_t count = 0;
  uint64_t capacity = 0;

  LStrList();
  ~LStrList();
  LStrList(const LStrList&) = delete;
  LStrList& operator=(const LStrList&) = delete;

  char16_t* AddBuffer(uint64_t n);
  char16_t* Add(const char16_t* text);
  int64_t Find(const char16_t* text) const;
  void Clear();
};

// C-string routines on NUL-terminated text.
uint64_t StrLenW(const char16_t* text);
int StrCompareW(const char16_t* a, const char16_t* b);
int StrCompareNW(const char16_t* a, const char16_t* b, uint64_t n);
int StrCompareNoCaseA(const char* a, const char* b);
const char* StrFindA(const char* text, const char* find);
uint64_t CopyStringTo(char16_t* array, const LStringW& text, uint64_t n);
void CopyMaxPathW(char16_t* array, const char16_t* text);
const char16_t* StrStrNoCaseW(const char16_t* text, const char16_t* find);
const char16_t* FindCharW(const char16_t* text, char16_t c);
const char* FindCharA(const char* text, char c);
void GetFileNamePart(char16_t* array, const char16_t* path);
void GetFileTitlePart(char16_t* array, const char16_t* path);
char16_t* RemoveCharW(char16_t* text, char16_t c);
uint64_t ReadTokenW(const char16_t* text, char16_t delimiter, LStringW* out);
uint64_t ReadLineW(const char16_t* text, LStringW* builder);
void AssignFromCursorW(const char16_t** cursor, uint64_t n, LStringW* out);

// The usual size of the system's text arrays (MAX_PATH).
inline constexpr int kMaxPath = 260;
