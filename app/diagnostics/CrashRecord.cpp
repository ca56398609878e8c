/*
 * Copies a crash's facts into and out of the record and builds the texts that name the crash. The
 * kind text and module name go into the crash id, together with the kernel version, the thread's
 * tag and, for the main thread, what it was doing. The module name is also looked up in a table of
 * known modules. The pointer to the table in force is atomic because a crash on one thread can
 * read it while another switches tables.
 */
#include "app/diagnostics/CrashRecord.h"

#include <atomic>
#include <cstring>

#include "app/MainThreadState.h"
#include "app/TextCompare.h"
#include "base/text/Strings.h"
#include "base/system/SystemVersion.h"
#include "base/threads/ThreadTable.h"
#include "platform/SystemInfo.h"
#include "platform/Thread.h"

// Everything here may run inside the crash handler: no allocation, no lock,
// no formatter (texts are put together by hand).

namespace {

// In megabytes: 199 adds "LowHeap" to a named kind, 200 does not.
constexpr int32_t kLowHeapMb = 200;

// A table ends at its first entry with code 0, so a real entry needs a nonzero code. The pattern
// is a whole file name or "*" followed by an extension.
struct LKnownModule {
  const char16_t* pattern;
  int32_t articleCode;
};

// In force from the start of the process.
const LKnownModule kStartModules[] = {
    {u"claud.ax", 10143},
    {u"clvsd.ax", 10143},
    {u"nvtrpdemux.ax", 10145},
    {u"RDSF3260.DLL", 10147},
    {u"REALMEDIASPLITTER.AX", 10147},
    {u"LMPGSPL.AX", 10149},
    {u"DIVXDEC.AX", 10151},
    {u"MPEGSPLITTER.AX", 10153},
    {u"nevideohd.ax", 10155},
    {u"nevideo.ax", 10155},
    {u"NeQTDec.ax", 10155},
    {u"NDParser.ax", 10155},
    {u"AVISPLITTER.AX", 10157},
    {u"QuickTimeAudioSupport.qtx", 10159},
    {u"QuickTimeMPEG4.qtx", 10159},
    {u"QuickTime3GPP.qtx", 10159},
    {u"QuickTimeEssentials.qtx", 10159},
    {u"CLMedia.dll", 10163},
    {u"qedit.dll", 10161},
    {nullptr, 0},
};

// In force once the main window has initialised.
const LKnownModule kMainWindowModules[] = {
    {u"ig7icd32.dll", -1772},  {u"ig4icd32.dll", -1772}, {u"ig4dev32.dll", -1772}, {u"igldev32.dll", -1772},
    {u"igdogl32.dll", -1772},  {u"ialmgicd.dll", -1772}, {u"ialmgdev.dll", -1772}, {u"atioglxx.dll", -1772},
    {u"atioglx1.dll", -1772},  {u"aticfx32.dll", -1772}, {u"ATKOGL32.dll", -1772}, {u"nvoglnt.dll", -1772},
    {u"nvoglv32.DLL", -1772},  {u"sisglv.dll", -1772},   {u"vticd.dll", -1772},    {u"qcap.dll", -1772},
    {u"*.vdf", -1775},         {u"mfmp4srcsnk.dll", -1851}, {u"comppkgsup.dll", 10286}, {nullptr, 0},
};

// A switch replaces the table and does not add to it: once the main window's table is in force,
// "claud.ax" yields 0 instead of 10143.
std::atomic<const LKnownModule*> g_knownModules{kStartModules};

void AppendDecimal(LFixedStringW* text, int64_t value) {
  char16_t digits[24];
  int n = 0;
  // Adding 1 before the negation keeps the smallest int64_t from overflowing; for -5 this is -(-4)
  // + 1 = 5.
  uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
  // Digits come out last first, so 204 is stored as 4, 0, 2 and appended backwards. The body runs
  // once even for 0, which gives "0".
  do {
    digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) text->AppendChar(u'-');
  while (n) text->AppendChar(digits[--n]);
}

// The extension of a file name: from its last '.', dot included; empty
// when there is none.
const char16_t* ExtensionOf(const char16_t* name) {
  const char16_t* dot = nullptr;
  for (const char16_t* p = name; *p; ++p) {
    // A separator cancels an earlier dot, so "a.b/c" has no extension, while "x.y.ax" gives ".ax".
    if (*p == u'.') dot = p;
    else if (*p == u'/' || *p == u'\\') dot = nullptr;
  }
  return dot ? dot : u"";
}

bool PatternMatches(const char16_t* pattern, const char16_t* module) {
  if (pattern[0] == u'*') {
    const char16_t* extension = ExtensionOf(pattern);
    // Without the test for an empty extension, a bare "*" would match modules that have no
    // extension.
    return extension[0] && EqualsNoCaseW(extension, ExtensionOf(module));
  }
  return EqualsNoCaseW(pattern, module);
}

void AppendThreadTag(LFixedStringW* text, uint32_t threadId) {
  LThreadTableEntry entries[kThreadTableSize];
  int32_t n = SnapshotThreadTable(entries, kThreadTableSize);
  for (int32_t i = 0; i < n; ++i) {
    if (entries[i].id != static_cast<int64_t>(threadId)) continue;
    const char* mark = entries[i].mark;
    if (mark[0] >= '0' && mark[0] <= '9') return;  // an automatic tag counts as no name
    // The step through uint8_t keeps a byte above 127 from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (int k = 0; k < 4 && mark[k]; ++k) text->AppendChar(static_cast<char16_t>(static_cast<uint8_t>(mark[k])));
    return;
  }
  text->Append(u"Unknown");
}

void AppendMainThreadText(LFixedStringW* text) {
  int32_t activity = MainActivity();
  switch (activity) {
    case kActivityStartup:
      text->Append(u"GloIni1");
      return;
    case kActivityDialogReady:
      text->Append(u"GuiIni2");
      return;
    case kActivityWindowDestroyed:
      text->Append(u"GuiDes3");
      return;
    case kActivityLoopEnded:
      text->Append(u"GloDes4");
      return;
    case kActivityIdle:
      text->Append(u"Ukn0(Msg");
      AppendDecimal(text, CurrentMainMessage());
      text->Append(u"LstCmd");
      AppendDecimal(text, LastMainCommand());
      text->AppendChar(u')');
      return;
    default:
      // Any value but the five states is taken as a command id, 1234 giving "(Cmd1234)"; an id
      // equal to a state's value would be shown as that state.
      text->Append(u"(Cmd");
      AppendDecimal(text, activity);
      text->AppendChar(u')');
  }
}

}  // namespace

void StoreCrashFacts(const LPlatformCrash& crash, LCrashRecord* record) {
  record->signature = kCrashRecordSignature;
  record->version = kCrashRecordVersion;
  record->signal = crash.signal;
  record->code = crash.code;
  record->faultAddress = crash.faultAddress;
  record->instructionPointer = crash.instructionPointer;
  record->stackPointer = crash.stackPointer;
  record->threadOfSignal = crash.threadId;
  std::memcpy(record->registers, crash.registers, sizeof record->registers);
}

void CrashFactsOfRecord(const LCrashRecord& record, LPlatformCrash* crash) {
  // Facts the record does not carry read as zero.
  std::memset(crash, 0, sizeof *crash);
  crash->signal = record.signal;
  crash->code = record.code;
  crash->faultAddress = record.faultAddress;
  crash->instructionPointer = record.instructionPointer;
  crash->stackPointer = record.stackPointer;
  crash->threadId = record.threadOfSignal;
  std::memcpy(crash->registers, record.registers, sizeof crash->registers);
}

int32_t MegabytesOf(uint64_t bytes) {
  // Rounds down, so 1.5 MB gives 1; 2^51 bytes would be 2^31 MB and is cut to INT32_MAX.
  uint64_t mb = bytes >> 20;
  return mb > INT32_MAX ? INT32_MAX : static_cast<int32_t>(mb);
}

void FormatCrashKindText(LCrashKind kind, int32_t largestFreeBlockMb, char16_t* out) {
  LFixedStringW text(out, 260);
  const char16_t* name = nullptr;
  switch (kind) {
    case LCrashKind::kAccessViolation:
      name = u"AccessViolation";
      break;
    case LCrashKind::kIllegalInstruction:
      name = u"IllegalInstruction";
      break;
    case LCrashKind::kFltDivideByZero:
      name = u"FltDivideByZero";
      break;
    case LCrashKind::kIntDivideByZero:
      name = u"IntDivideByZero";
      break;
    case LCrashKind::kStackOverflow:
      name = u"StackOverflow";
      break;
    case LCrashKind::kOther:
      break;
  }
  if (name) {
    text.Append(name);
    if (largestFreeBlockMb < kLowHeapMb) text.Append(u"LowHeap");
  }
  text.Terminate();
}

void ComposeCrashIdForThread(char16_t* out, const char16_t* kindText, const char16_t* moduleName,
                             uint32_t threadId) {
  LFixedStringW text(out, 260);
  text.Append(kindText ? kindText : u"");
  text.Append(u"-Linux");
  LKernelVersion kernel = PlatformKernelVersion();
  // Major and minor are joined without a separator: 5.15 reads "Linux515".
  AppendDecimal(&text, kernel.major);
  AppendDecimal(&text, kernel.minor);
  if (IsRunningUnderWine()) text.Append(u"-wine");
  text.AppendChar(u'-');
  text.Append(moduleName ? moduleName : u"");
  text.AppendChar(u'-');
  AppendThreadTag(&text, threadId);
  // The state follows the tag directly, so a main thread with an automatic tag can give
  // "AccessViolation-Linux515-qedit.dll-GloIni1". The zero test keeps an id of 0 from matching a
  // UI thread id that is itself 0.
  if (threadId != 0 && threadId == UiThreadId()) AppendMainThreadText(&text);
  text.Terminate();
}

void ComposeCrashId(char16_t* out, const char16_t* kindText, const char16_t* moduleName) {
  ComposeCrashIdForThread(out, kindText, moduleName, PlatformCurrentThreadId());
}

int32_t KnownModuleArticleCode(const char16_t* moduleName) {
  if (!moduleName || !moduleName[0]) return 0;
  // The pointer is loaded once, so the loop stays in one table even if another thread switches it;
  // the first match wins.
  for (const LKnownModule* entry = g_knownModules.load(); entry->articleCode != 0; ++entry) {
    if (PatternMatches(entry->pattern, moduleName)) return entry->articleCode;
  }
  return 0;
}

void UseMainWindowKnownModules() { g_knownModules.store(kMainWindowModules); }

void ResetKnownModulesForTesting() { g_knownModules.store(kStartModules); }
