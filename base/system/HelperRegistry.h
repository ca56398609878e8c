// The helpers a helper process can run: entries registered by name, the
// three capture-device helpers of this library, and RunHelperMode, the
// entry of a process started as "<program> -exe <helper name>".
#pragma once

#include <cstdint>

class LHelperChannel;

class LHelperEntry {
 public:
  // The name is kept by pointer and must outlive the entry.
  explicit LHelperEntry(const char16_t* helperName) : name(helperName) {}
  virtual ~LHelperEntry() = default;
  LHelperEntry(const LHelperEntry&) = delete;
  LHelperEntry& operator=(const LHelperEntry&) = delete;

  // The helper's work: reads its input with channel->ReadInput, reports
  // through the channel as a sink, ends with channel->WriteResult; returns
  // 0, 1 or 2.
  virtual int32_t Run(LHelperChannel* channel) = 0;

  const char16_t* name;
  LHelperEntry* next = nullptr;
};

// Links an entry (usually a static object of the subsystem owning the
// helper) at the head of the process-wide list; the subsystems call this
// from their start-up registration, before any helper runs.
void RegisterHelper(LHelperEntry* entry);
// The entry of that name (exact, case-sensitive), or null.
LHelperEntry* FindHelper(const char16_t* name);

// The helper process's entry: sets the thread's activity mark, makes a
// crash end the process with exit code 1, looks the helper up and runs it
// on standard output and input. 2 for an unknown name; the caller exits
// with 1 when the result is not 0, else 0.
int32_t RunHelperMode(const char16_t* helperName);
// True for the arguments that select helper mode: at least three, the
// second exactly "-exe"; the helper's name is then the third.
bool IsHelperModeCommandLine(int32_t count, const char16_t* const* arguments);
