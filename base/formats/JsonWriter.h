// Writes compact JSON request bodies for the online services, member by
// member, into an LStringA as UTF-8, inserting the commas itself.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

struct LFormatArg;

class LJsonWriter {
 public:
  LStringA* target;  // not owned; created empty by the caller
  LStringA* chars;   // the same string, for single-character appends
  bool previousValue = false;  // a value was written at this level

  explicit LJsonWriter(LStringA* text) : target(text), chars(text) {}

  // Keys may be null: the value is then written without a key (an array
  // element or the document's root). Nesting is the caller's sequence of
  // begin and end calls.
  void BeginObject();
  void BeginObjectNamed(const char16_t* key);
  void BeginArrayNamed(const char16_t* key);
  void EndObject();
  void EndArray();
  void WriteString(const char16_t* key, const char16_t* value);
  void WriteStringA(const char* key, const char* value);
  void WriteStringAW(const char* key, const char16_t* value);
  void WriteStringWA(const char16_t* key, const char* value);
  void WriteInt(const char16_t* key, int32_t value);
  void WriteUInt(const char16_t* key, uint32_t value);
  void WriteBool(const char16_t* key, bool value);
  void WriteBoolA(const char* key, bool value);

  // The quoted key and colon alone, or with a quoted value; they leave the
  // comma rule to the caller.
  static void WriteKey(LStringA* text, const char* key);
  static void WriteKeyString(LStringA* text, const char* key, const char* value);

 private:
  void Comma();
  void Begin(const char* key, char bracket);
  void End(char bracket);
  void Value(const char* key, const char* value);
  void Literal(const char* key, const char* literal);
  void Number(const char16_t* key, const char* keyedFormat, const char* bareFormat,
              const LFormatArg& number);
};
