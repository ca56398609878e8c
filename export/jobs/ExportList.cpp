/*
 * Keeps one entry per queued export in a singly linked list, newest first, and updates it from the
 * notices that jobs post. ApplyNotice takes a record out of the mailbox and passes it to the
 * matching setter. Each changing call first empties the changed list and then fills it with the
 * ids it affected, so a caller must read that list before the next call.
 */
#include "export/jobs/ExportList.h"

#include <memory>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "export/jobs/NoticeMailbox.h"

LExportListEntry* LExportList::Find(uint64_t jobId) const {
  for (LExportListEntry* e = head; e; e = e->next)
    if (e->jobId == jobId) return e;
  return nullptr;
}

// An unknown id, such as that of an entry already removed, gives null and leaves changed empty, so
// late notices do no harm.
LExportListEntry* LExportList::Touch(uint64_t jobId) {
  changed.clear();
  LExportListEntry* e = Find(jobId);
  if (e) changed.push_back(jobId);
  return e;
}

void LExportList::Add(uint64_t jobId, const LExportJobData& data) {
  changed.clear();
  // When the allocation fails, the list stays as it was and changed remains empty.
  auto* e = CheckedNew<LExportListEntry>(nullptr, jobId, data);
  if (!e) return;
  e->next = head;
  head = e;
  changed.push_back(jobId);
}

void LExportList::MarkStarted(uint64_t jobId) {
  if (LExportListEntry* e = Touch(jobId)) e->state = kExportRunning;
}

void LExportList::SetEntryProgress(uint64_t jobId, double fraction) {
  if (LExportListEntry* e = Touch(jobId)) {
    e->progress = fraction;
    e->state = kExportRunningWithNews;
  }
}

void LExportList::SetEntryError(uint64_t jobId, const char16_t* text) {
  if (LExportListEntry* e = Touch(jobId)) {
    CopyNoticeText(e->errorText, text);
    e->state = kExportRunningWithNews;
  }
}

void LExportList::SetEntryStatus(uint64_t jobId, const char16_t* text, int32_t line) {
  if (LExportListEntry* e = Touch(jobId)) {
    CopyNoticeText(e->statusText, text);
    e->statusLine = line;
    e->state = kExportRunningWithNews;
  }
}

// Leaves the state alone, unlike the progress, error and status setters.
void LExportList::SetEntryCompletion(uint64_t jobId, uint8_t code, const char16_t* path) {
  if (LExportListEntry* e = Touch(jobId)) {
    e->completionCode = code;
    CopyNoticeText(e->completionPath, path);
  }
}

void LExportList::MarkFinished(uint64_t jobId, int32_t result) {
  if (LExportListEntry* e = Touch(jobId))
    e->state = result == 0 ? kExportDone : result == 1 ? kExportCancelled : kExportFailed;
}

void LExportList::Remove(uint64_t jobId) {
  changed.clear();
  // link points at the pointer that leads to the entry, so the head needs no special case when it
  // is unlinked.
  for (LExportListEntry** link = &head; *link; link = &(*link)->next) {
    if ((*link)->jobId != jobId) continue;
    LExportListEntry* e = *link;
    *link = e->next;
    changed.push_back(jobId);
    delete e;
    return;
  }
}

void LExportList::RemoveFinished() {
  changed.clear();
  for (LExportListEntry** link = &head; *link;) {
    LExportListEntry* e = *link;
    // Relies on the numbering of the states: done, cancelled and failed must not lie below
    // kExportDone, and the running states must.
    if (e->state >= kExportDone) {
      *link = e->next;
      changed.push_back(e->jobId);
      delete e;
    } else {
      // Moves on only past an entry that stays; after a removal link already leads to the next
      // one.
      link = &e->next;
    }
  }
}

// Leaves changed empty, so the removed ids are not reported.
void LExportList::Clear() {
  while (head) {
    LExportListEntry* e = head;
    head = e->next;
    delete e;
  }
  changed.clear();
  changed.shrink_to_fit();
}

bool LExportList::ApplyNotice(LNoticeMailbox& mailbox, const LJobNoticeRecord& notice) {
  // The unique_ptr frees the record on every return below.
  std::unique_ptr<LJobNotice> record(mailbox.TakeNotice(notice.noticeKey));
  if (!record) return false;
  if (auto* job = dynamic_cast<LExportJobNotice*>(record.get())) {
    if (notice.stage == kExportNoticeStarted) MarkStarted(job->jobId);
    else if (notice.stage == kExportNoticeFinished) MarkFinished(job->jobId, notice.result);
    return true;
  }
  auto* status = dynamic_cast<LExportJobStatus*>(record.get());
  if (!status) return true;
  // One report updates one thing, in this order: completion, error, status text, progress. A
  // record with a status text and a progress of 0.5 stores just the text, so a job must send
  // progress separately.
  if (notice.stage == kExportNoticeCompletion) {
    SetEntryCompletion(status->jobId, status->completionCode, status->completionPath);
  } else if (status->errorText[0]) {
    SetEntryError(status->jobId, status->errorText);
  } else if (status->statusText[0]) {
    SetEntryStatus(status->jobId, status->statusText, status->textLine);
  } else {
    SetEntryProgress(status->jobId, status->progress);
  }
  return true;
}
