/*
 * Turns a stack walk into short text and keeps it in one settings section, where a new record
 * takes the place of the last. Recording gathers the time, thread tag and frames first and writes
 * the four values afterwards; the report side reads them back and encodes them as one parameter.
 * The stored time doubles as the sign that a record exists.
 */
#include "app/diagnostics/CallStackRecord.h"

#include <ctime>

#include "app/Settings.h"
#include "base/text/Escape.h"
#include "base/text/Format.h"
#include "base/threads/ThreadTable.h"
#include "platform/ModuleMap.h"
#include "platform/NativePath.h"
#include "platform/StackWalk.h"
#include "platform/Thread.h"

namespace {

constexpr char16_t kSection[] = u"RDF";

void ThreadTagOfCaller(char16_t* out) {
  LThreadTableEntry entries[kThreadTableSize];
  int32_t n = SnapshotThreadTable(entries, kThreadTableSize);
  int64_t self = PlatformCurrentThreadId();
  for (int32_t i = 0; i < n; ++i) {
    if (entries[i].id != self) continue;
    // The fifth byte stays zero and ends the text even when the tag fills its four places.
    char mark[5] = {};
    for (int k = 0; k < 4; ++k) mark[k] = entries[i].mark[k];
    if (NativeToWide(mark, out, kMaxPath)) return;
  }
  CopyMaxPathW(out, u"Unnamed");
}

}  // namespace

void FormatCallStackText(const uint64_t* pcs, int count, LStringW* out) {
  out->Clear();
  LModulePlace places[kCallStackRecordFrames];
  if (count > kCallStackRecordFrames) count = kCallStackRecordFrames;
  // One lookup serves all the frames; if it fails, three frames read "?-?-?".
  bool mapped = count > 0 && PlatformFindModules(0, pcs, count, places);
  for (int i = 0; i < count; ++i) {
    if (i > 0) out->AppendChar(u'-');
    if (!mapped || !places[i].found) {
      out->AppendChar(u'?');
      continue;
    }
    char16_t module[kModuleNameRoom];
    // A name that cannot be converted leaves the offset alone, as in "+1f0".
    if (!NativeToWide(places[i].module, module, kModuleNameRoom)) module[0] = 0;
    AppendFormatString(out, u"%s+%Ix", FormatArgs(module, places[i].offset).data());
  }
  out->Terminate();
}

// Inlined, it would have no frame of its own and the record would begin with its caller.
__attribute__((noinline)) void RecordCallStack(const char16_t* reason) {
  if (!reason || !reason[0]) reason = u"Unknown";
  int64_t now = static_cast<int64_t>(std::time(nullptr));
  char16_t thread[kMaxPath];
  ThreadTagOfCaller(thread);

  uint64_t pcs[kCallStackRecordFrames];
  // The walk starts at this function: its own frame comes first.
  int count = PlatformWalkCallingThread(pcs, kCallStackRecordFrames);
  LStringW stack;
  if (count < 0) {
    stack.Assign(u"ERROR_DL_INIT_FAILED");
  } else {
    FormatCallStackText(pcs, count, &stack);
  }

  WriteSettingString(kSection, u"ID", reason);
  WriteSettingInt64(kSection, u"Time", now);
  WriteSettingString(kSection, u"Thread", thread);
  WriteSettingString(kSection, u"CallStack", stack.c_str());
}

void RecordStringTooLong(int32_t stringId) {
  LStringW reason;
  AppendFormatString(&reason, u"StringTooLong LANG(EN) ID(%i)", FormatArgs(stringId).data());
  reason.Terminate();
  RecordCallStack(reason.IsEmpty() ? u"" : reason.c_str());
}

void FormatCallStackRecord(char16_t* out) {
  out[0] = 0;
  if (ReadSettingInt64(kSection, u"Time", 0) == 0) return;
  char16_t id[kMaxPath];
  char16_t thread[kMaxPath];
  ReadSettingString(kSection, u"ID", u"", id);
  ReadSettingString(kSection, u"Thread", u"", thread);
  LStringW stack;
  ReadSettingStringAlloc(kSection, u"CallStack", u"", &stack);

  char16_t inner[kMaxPath];
  LFixedStringW text(inner, kMaxPath);
  text.Append(u"id=");
  UrlEncodeW(&text, id);
  text.Append(u"&th=");
  UrlEncodeW(&text, thread);
  text.Append(u"&cs=");
  UrlEncodeW(&text, stack.c_str());
  text.Terminate();

  LFixedStringW target(out, kMaxPath);
  // Encoding the whole text again hides its separators from the outer query: the "&" before "th="
  // becomes "%26", while an "&" inside the ID, already "%26" in inner, becomes "%2526".
  UrlEncodeW(&target, inner);
  target.Terminate();
}
