// The two blocks a failing process hands to a helper copy of the program:
// the crash record (2976 bytes: what the signal said, the registers, the
// crash id and memory facts) and the dump request (528 bytes: which process
// and thread to dump, and where). Also the texts built into the record: the
// kind of crash, the crash id and the known-module article codes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/CrashSignals.h"

static_assert(std::endian::native == std::endian::little, "the records are little-endian");

inline constexpr uint32_t kCrashRecordSignature = 0x52435244;  // "DRCR"
inline constexpr uint32_t kCrashRecordVersion = 1;

// Laid out as the record travels; zeroed before filling or reading.
struct LCrashRecord {
  // What the signal said (this layout's own, versioned).
  uint32_t signature;
  uint32_t version;
  int32_t signal;
  int32_t code;
  uint64_t faultAddress;
  uint64_t instructionPointer;
  uint64_t stackPointer;
  uint32_t threadOfSignal;
  uint8_t reservedSignal[108];
  uint8_t unused1[8];
  // The general registers at the crash (platform/CrashSignals.h's order).
  uint64_t registers[LPlatformCrash::kRegisterCount];
  uint8_t reservedContext[1232 - 8 * LPlatformCrash::kRegisterCount];
  uint32_t processId;
  uint32_t threadId;
  char16_t moduleName[260];  // the file name of the module holding the crash address
  char16_t kindText[260];
  char16_t crashId[260];
  uint32_t freeMemoryMb;
  int32_t largestFreeBlockMb;
  int32_t articleCode;  // 0: none; > 0 the maker's article, < 0 the product's (negated)
  uint32_t unused2;
};
static_assert(sizeof(LCrashRecord) == 2976);
static_assert(offsetof(LCrashRecord, registers) == 160);
static_assert(offsetof(LCrashRecord, processId) == 1392);
static_assert(offsetof(LCrashRecord, moduleName) == 1400);
static_assert(offsetof(LCrashRecord, kindText) == 1920);
static_assert(offsetof(LCrashRecord, crashId) == 2440);
static_assert(offsetof(LCrashRecord, freeMemoryMb) == 2960);

struct LDumpRequest {
  uint32_t processId;
  uint32_t threadId;
  char16_t path[260];
};
static_assert(sizeof(LDumpRequest) == 528);

// The record's signal part from the platform's crash facts, and back (for
// the dump).
void StoreCrashFacts(const LPlatformCrash& crash, LCrashRecord* record);
void CrashFactsOfRecord(const LCrashRecord& record, LPlatformCrash* crash);

// Whole megabytes of a byte count, at most INT32_MAX (the records' unit).
int32_t MegabytesOf(uint64_t bytes);

// "AccessViolation%s", "IllegalInstruction%s", "FltDivideByZero%s",
// "IntDivideByZero%s", "StackOverflow%s" with "LowHeap" when the largest
// free block is below 200 MB; empty for other kinds. Into an array of 260.
void FormatCrashKindText(LCrashKind kind, int32_t largestFreeBlockMb, char16_t* out);

// "<kind>-<system>-<module>-<thread>" into an array of 260 for the calling
// thread: system "Linux<major><minor>" of the kernel ("-wine" added under
// Wine); thread its tag from the thread table (empty for an automatic
// numeric tag, "Unknown" when not registered), and on the main thread the
// main-thread state: "GloIni1", "GuiIni2", "GuiDes3", "GloDes4",
// "Ukn0(Msg<m>LstCmd<c>)" or "(Cmd<id>)". Safe in a crash handler.
void ComposeCrashId(char16_t* out, const char16_t* kindText, const char16_t* moduleName);
// The same for a given thread id.
void ComposeCrashIdForThread(char16_t* out, const char16_t* kindText, const char16_t* moduleName, uint32_t threadId);

// The article code of a module name in the known-module table in force
// (names compared without regard to case, "*.ext" matching an extension);
// 0 when none matches.
int32_t KnownModuleArticleCode(const char16_t* moduleName);
// Puts the main window's table in force (called by its initialisation).
void UseMainWindowKnownModules();
// Back to the table in force at start (tests).
void ResetKnownModulesForTesting();
