/*
 * Builds JSON text by appending to the caller's string, with one flag deciding where commas go.
 * Each public call turns its key and value into UTF-8 and passes them to Begin, End, Value,
 * Literal or Number, which write the comma, the key and the value in that order. Nesting is not
 * tracked, so the caller must balance the begin and end calls.
 */
#include "base/formats/JsonWriter.h"

#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"

namespace {

constexpr uint64_t kRoom = 260;

void AppendFormatted(LStringA* text, const char* format, const LFormatArg* args) {
  text->Reserve(kRoom);
  AppendFormatStringA(text, format, args);
  text->Terminate();
}

// A wide key in a 260-byte UTF-8 buffer (keys are short words).
class LKeyUtf8 {
 public:
  explicit LKeyUtf8(const char16_t* key) {
    if (key) WideToUtf8N(bytes_, key, sizeof bytes_);
  }
  // Takes the key again so that a null key stays null, meaning no key, while an empty one is still
  // written.
  const char* get(const char16_t* key) const { return key ? bytes_ : nullptr; }

 private:
  char bytes_[260] = {};
};

}  // namespace

// Writing a = 1 and b = 2 inside an object gives {"a":1,"b":2}: the flag is false after the
// bracket and true after the first number.
void LJsonWriter::Comma() {
  if (previousValue) chars->AppendChar(',');
}

void LJsonWriter::Begin(const char* key, char bracket) {
  Comma();
  if (key) WriteKey(target, key);
  chars->AppendChar(bracket);
  chars->Terminate();
  // The first item inside the new container must not get a comma.
  previousValue = false;
}

void LJsonWriter::End(char bracket) {
  chars->AppendChar(bracket);
  chars->Terminate();
  // A closed container counts as a value of its parent, so the flag is right for the outer level
  // without a stack.
  previousValue = true;
}

// A null value is written as an empty string, not as the JSON null.
void LJsonWriter::Value(const char* key, const char* value) {
  Comma();
  if (key)
    WriteKeyString(target, key, value);
  else
    AppendFormatted(target, "\"%J\"", FormatArgs(value ? value : "").data());
  previousValue = true;
}

// The text goes out unquoted, so it must already be valid JSON.
void LJsonWriter::Literal(const char* key, const char* literal) {
  Comma();
  if (key) WriteKey(target, key);
  AppendFormatted(target, "%s", FormatArgs(literal).data());
  previousValue = true;
}

void LJsonWriter::BeginObject() { Begin(nullptr, '{'); }

// The temporary buffer lives until the full expression ends, so the key pointer holds throughout
// Begin.
void LJsonWriter::BeginObjectNamed(const char16_t* key) { Begin(LKeyUtf8(key).get(key), '{'); }

void LJsonWriter::BeginArrayNamed(const char16_t* key) { Begin(LKeyUtf8(key).get(key), '['); }

void LJsonWriter::EndObject() { End('}'); }

void LJsonWriter::EndArray() { End(']'); }

void LJsonWriter::WriteString(const char16_t* key, const char16_t* value) {
  LKeyUtf8 keyUtf8(key);
  Value(keyUtf8.get(key), LUtf8Buf(value ? value : u"").text);
}

void LJsonWriter::WriteStringA(const char* key, const char* value) { Value(key, value); }

void LJsonWriter::WriteStringAW(const char* key, const char16_t* value) {
  Value(key, LUtf8Buf(value ? value : u"").text);
}

void LJsonWriter::WriteStringWA(const char16_t* key, const char* value) {
  LKeyUtf8 keyUtf8(key);
  Value(keyUtf8.get(key), value);
}

// The keyed format must take the key first and then the number, the bare one the number alone.
void LJsonWriter::Number(const char16_t* key, const char* keyedFormat, const char* bareFormat,
                         const LFormatArg& number) {
  LKeyUtf8 keyUtf8(key);
  Comma();
  if (key)
    AppendFormatted(target, keyedFormat, FormatArgs(keyUtf8.get(key), number).data());
  else
    AppendFormatted(target, bareFormat, FormatArgs(number).data());
  previousValue = true;
}

void LJsonWriter::WriteInt(const char16_t* key, int32_t value) {
  Number(key, "\"%J\":%d", "%d", FormatArgInt(value));
}

void LJsonWriter::WriteUInt(const char16_t* key, uint32_t value) {
  // The cast keeps the 32 bits and %u prints them as unsigned, so 4294967295 passes through as -1
  // and comes out unchanged.
  Number(key, "\"%J\":%u", "%u", FormatArgInt(static_cast<int32_t>(value)));
}

void LJsonWriter::WriteBool(const char16_t* key, bool value) {
  LKeyUtf8 keyUtf8(key);
  Literal(keyUtf8.get(key), value ? "true" : "false");
}

void LJsonWriter::WriteBoolA(const char* key, bool value) {
  Literal(key, value ? "true" : "false");
}

// Being static, this neither reads nor sets the comma flag. A null key is written as an empty one.
void LJsonWriter::WriteKey(LStringA* text, const char* key) {
  AppendFormatted(text, "\"%J\":", FormatArgs(key ? key : "").data());
}

void LJsonWriter::WriteKeyString(LStringA* text, const char* key, const char* value) {
  AppendFormatted(text, "\"%J\":\"%J\"", FormatArgs(key ? key : "", value ? value : "").data());
}
