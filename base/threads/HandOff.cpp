#include "base/threads/HandOff.h"

#include "base/threads/QueuedNotify.h"

namespace {

// The message that carries a task: lparam is the heap-held LTask.
constexpr uint32_t kTaskMessage = kMessageUser;

thread_local PlatformTarget currentInbox = 0;

LTask* TaskOf(int64_t lparam) { return reinterpret_cast<LTask*>(lparam); }

int64_t InboxProc(PlatformTarget, uint32_t message, uint64_t, int64_t lparam, void*) {
  if (message != kTaskMessage) return 0;
  // Taken out of its block first: a task that posts or pumps messages itself
  // never sees its own block again.
  std::unique_ptr<LTask> task(TaskOf(lparam));
  if (task && *task) (*task)();
  return 0;
}

// A task nobody will run (the inbox destroyed, its thread ended).
void DropTask(const LPlatformMessage& message) {
  if (message.message == kTaskMessage) delete TaskOf(message.lparam);
}

}  // namespace

LTaskInbox::LTaskInbox() : previous(currentInbox) {
  target = PlatformCreateTarget(InboxProc, this, DropTask);
  if (target) currentInbox = target;
}

LTaskInbox::~LTaskInbox() {
  if (currentInbox == target) currentInbox = previous;
  // Destroying the target hands every queued task of it to DropTask.
  PlatformDestroyTarget(target);
  target = 0;
}

void LTaskInbox::DeliverPending() { DeliverQueuedMessages(target, kTaskMessage, kTaskMessage); }

PlatformTarget CurrentTaskInbox() { return currentInbox; }

bool PostTask(PlatformTarget inbox, LTask task) {
  if (!inbox || !task) return false;
  auto* held = new (std::nothrow) LTask(std::move(task));
  if (!held) {
    ReportAllocationFailure();
    return false;
  }
  if (PlatformPostMessage(inbox, kTaskMessage, 0, reinterpret_cast<int64_t>(held))) return true;
  delete held;
  return false;
}
