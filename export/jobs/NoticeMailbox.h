// The notice mailbox: workers file heap records under new ids and post only
// the id; the UI thread takes the record out by that id. Ids come from the
// process-wide counter that also numbers export jobs, so they never repeat.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "base/threads/QueuedJob.h"

// The next id of the process-wide counter (the first is 1).
uint64_t DrawExportId();

class LNoticeMailbox final : public LJobNoticeOwner {
 public:
  LNoticeMailbox() = default;
  // Destroys every record nobody took.
  ~LNoticeMailbox();
  LNoticeMailbox(const LNoticeMailbox&) = delete;
  LNoticeMailbox& operator=(const LNoticeMailbox&) = delete;

  // Takes the record and returns its id.
  uint64_t PostNotice(LJobNotice* record);
  // The record filed under the id (the caller owns it now), or null.
  LJobNotice* TakeNotice(uint64_t id);
  // Destroys every record left (shut-down).
  void DestroyAll();
  uint64_t PendingCount();

  uint64_t StoreJobNotice(LJobNotice* notice) override { return PostNotice(notice); }

 private:
  struct LEntry {
    uint64_t id;
    LJobNotice* record;
  };
  std::mutex lock;
  std::vector<LEntry> entries;
};
