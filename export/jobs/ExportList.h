// The export list of the main window: one entry per queued export with its
// state, progress and texts, which the export queue dialog draws. Touched
// only on the UI thread; every operation rebuilds the list of changed job
// ids. ApplyNotice turns one posted export notice into these operations.
#pragma once

#include <cstdint>
#include <vector>

#include "base/threads/QueuedJob.h"
#include "export/jobs/ExportJob.h"

class LNoticeMailbox;

enum : int32_t {
  kExportQueued = 0,
  kExportRunning = 1,
  kExportRunningWithNews = 2,
  kExportDone = 3,
  kExportCancelled = 4,
  kExportFailed = 5,
};

struct LExportListEntry {
  LExportListEntry* next = nullptr;
  uint64_t jobId = 0;
  LExportJobData data;
  int32_t state = kExportQueued;
  double progress = 0;
  char16_t statusText[260] = {};
  int32_t statusLine = 0;
  char16_t errorText[260] = {};
  // The last completion notice (code and kept-copy path).
  uint8_t completionCode = 0;
  char16_t completionPath[260] = {};
};

class LExportList {
 public:
  LExportList() = default;
  ~LExportList() { Clear(); }
  LExportList(const LExportList&) = delete;
  LExportList& operator=(const LExportList&) = delete;

  // Prepends a queued entry with a copy of the job data.
  void Add(uint64_t jobId, const LExportJobData& data);
  void MarkStarted(uint64_t jobId);
  void SetEntryProgress(uint64_t jobId, double fraction);
  void SetEntryError(uint64_t jobId, const char16_t* text);
  void SetEntryStatus(uint64_t jobId, const char16_t* text, int32_t line);
  void SetEntryCompletion(uint64_t jobId, uint8_t code, const char16_t* path);
  // 0 done, 1 cancelled, 2 failed.
  void MarkFinished(uint64_t jobId, int32_t result);
  void Remove(uint64_t jobId);
  // Removes the entries that are done, cancelled or failed.
  void RemoveFinished();
  void Clear();

  // Takes the notice's record out of the mailbox and applies it; false when
  // the record is not there (already taken, or never filed).
  bool ApplyNotice(LNoticeMailbox& mailbox, const LJobNoticeRecord& notice);

  LExportListEntry* Find(uint64_t jobId) const;
  LExportListEntry* First() const { return head; }
  const std::vector<uint64_t>& Changed() const { return changed; }

 private:
  LExportListEntry* Touch(uint64_t jobId);

  LExportListEntry* head = nullptr;
  std::vector<uint64_t> changed;
};
