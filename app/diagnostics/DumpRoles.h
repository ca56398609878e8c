// Dumps taken from outside: the helper roles "DebugSaveDumpFile" (dump this
// process for a hang or a live problem report) and "DebugCrashReport" (dump
// the crashed process and report the crash), the parent's request for a
// dump, and the writer the roles share. A role only ever dumps the process
// that started it, and only into the program's own dump folder.
#pragma once

#include <cstdint>

struct LCrashRecord;

// Links both roles into the helper registry (once; later calls do nothing).
void RegisterCrashHelpers();

// Asks a "DebugSaveDumpFile" helper for a dump of this process about the
// thread (0: the calling thread) into path, one of the dump files of
// DumpFiles.h. Blocks until the helper ends; true when it reports success
// (which it does also when the dump itself failed: see WriteDumpOfProcess).
bool SaveDumpOutOfProcess(const char16_t* path, uint32_t threadId);

// The helper's dump writer: the fuller kind when the largest free block is
// below 200 MB on an even second, else (or when that fails) the small one.
// When no dump can be written, settings value "DmpErr" of section "Errors"
// gets the error number and no file remains. crash may be null.
bool WriteDumpOfProcess(uint32_t processId, uint32_t threadId, const char16_t* path, const LCrashRecord* crash,
                        int32_t largestFreeBlockMb);
