#include "export/jobs/NoticeMailbox.h"

namespace {

std::mutex gIdLock;
uint64_t gLastId = 0;

}  // namespace

uint64_t DrawExportId() {
  std::lock_guard<std::mutex> hold(gIdLock);
  return ++gLastId;
}

LNoticeMailbox::~LNoticeMailbox() { DestroyAll(); }

uint64_t LNoticeMailbox::PostNotice(LJobNotice* record) {
  uint64_t id = DrawExportId();
  if (!record) return id;
  std::lock_guard<std::mutex> hold(lock);
  entries.push_back({id, record});
  return id;
}

LJobNotice* LNoticeMailbox::TakeNotice(uint64_t id) {
  std::lock_guard<std::mutex> hold(lock);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].id != id) continue;
    LJobNotice* record = entries[i].record;
    // Records are found by id, never by place: the last one fills the gap,
    // so taking stays cheap however many notices wait.
    entries[i] = entries.back();
    entries.pop_back();
    return record;
  }
  return nullptr;
}

void LNoticeMailbox::DestroyAll() {
  std::vector<LEntry> left;
  {
    std::lock_guard<std::mutex> hold(lock);
    left.swap(entries);
  }
  for (LEntry& e : left) delete e.record;
}

uint64_t LNoticeMailbox::PendingCount() {
  std::lock_guard<std::mutex> hold(lock);
  return entries.size();
}
