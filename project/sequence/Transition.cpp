// The transition object: construction, copies, the duration editor and the
// record.
#include "project/sequence/Transition.h"

#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"
#include "project/RecordValues.h"
#include "project/TransitionDialogs.h"

LTransition::LTransition() : handle(NewHandle()) {}

void LTransition::SetData(const char16_t* text) {
  if (text)
    data.Assign(text);
  else
    data.Clear();
}

// Leaves next alone, so copying never links this object into the other's list. The cache id is
// shared with the original until one of them is given a new one.
void LTransition::CopyFrom(const LTransition& other) {
  handle = other.handle;
  clipA = other.clipA;
  clipB = other.clipB;
  durationA = other.durationA;
  durationB = other.durationB;
  duration = other.duration;
  data = other.data;
  cacheId = other.cacheId;
}

LTransition* CopyTransition(const LTransition& other) {
  // The new object starts with its type's initial data, which CopyFrom then replaces, even with an
  // empty text.
  LTransition* copy = CreateTransition(other.GetType());
  if (copy) copy->CopyFrom(other);
  return copy;
}

bool LTransition::Edit(void* owner, int64_t maxDuration) {
  // The dialog works on a limited copy, so cancelling changes nothing: a duration of 3000 with a
  // maximum of 2000 is offered as 2000 but stays 3000 on cancel. Only the whole length is set
  // here; durationA and durationB are left as they were.
  int64_t value = duration < maxDuration ? duration : maxDuration;
  if (!EditTransitionDuration(owner, &value, maxDuration)) return false;
  duration = value;
  return true;
}

void LTransition::WriteParams(LStringA* out) const {
  out->Clear();
  // The data text is percent-encoded like every other record value, so that
  // a text holding "&" or "=" cannot break the record.
  LUtf8Buf utf8(data);
  AppendFormatStringA(out, "data=%U&hclipa=%I64d&hclipb=%I64d&kqdurationa=%I64d&kqdurationb=%I64d&kqduration=%I64d",
                      FormatArgs(utf8.text, clipA, clipB, durationA, durationB, duration).data());
  AppendFormatStringA(out, "&vch=%i", FormatArgs(int32_t{cacheId}).data());
  out->Terminate();
}

void LTransition::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  ReadParams(map);
}

void LTransition::ReadParams(const LParamMap& map) {
  char16_t text[kMaxPath];
  map.GetTextUtf8AsWide("data", u"", text);
  data.Assign(text);
  RecordUnsigned(map, "hclipa", &clipA);
  RecordUnsigned(map, "hclipb", &clipB);
  RecordUnsigned(map, "kqdurationa", &durationA);
  RecordUnsigned(map, "kqdurationb", &durationB);
  // Has to follow both parts, because their sum stands in for a missing whole: 400 and 600 give
  // 1000.
  if (!RecordUnsigned(map, "kqduration", &duration)) duration = durationA + durationB;
  // The cast keeps the low 16 bits, so 65537 would become 1.
  cacheId = static_cast<uint16_t>(RecordInt32(map, "vch", 0));
}
