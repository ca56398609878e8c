// LProcessQueueHost: the main window's holder of its background job queues
// (audio analysis, thumbnails, clip classification: made by their owners
// and handed over), the project copy their jobs read, and the notice
// mailbox every queue worker, the export workers included, files into.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "export/jobs/ExportJob.h"
#include "export/jobs/NoticeMailbox.h"

class LJobQueue;
class LProgressSink;
class LProject;

struct LQueueControl {
  PlatformTarget notifyTarget = 0;
  bool cancel = false;
  bool stop = false;
  bool restart = false;  // only together with stop
};

class LProcessQueueHost {
 public:
  static constexpr int32_t kQueueCount = 3;

  LProcessQueueHost();
  // Stops the queues and destroys the records nobody took.
  ~LProcessQueueHost();
  LProcessQueueHost(const LProcessQueueHost&) = delete;
  LProcessQueueHost& operator=(const LProcessQueueHost&) = delete;

  // Takes queue 0, 1 or 2 (made with Mailbox() as its notice owner).
  void SetQueue(int32_t index, std::unique_ptr<LJobQueue> queue);
  LJobQueue* Queue(int32_t index) const;
  LNoticeMailbox& Mailbox() { return mailbox; }

  // A deep copy of the project (export settings included) replaces the one
  // background jobs read; when the copy cannot be made the old one stays.
  void SetQueueProjectCopy(const LProject& project);
  // Runs the reader with the project copy under its lock (null: none yet).
  template <typename Reader>
  void ReadProjectCopy(Reader reader) {
    std::lock_guard<std::mutex> hold(projectLock);
    reader(static_cast<const LProject*>(projectCopy.get()));
  }

  // Starts every queue that is not running, posting to the target.
  void StartQueues(PlatformTarget notifyTarget);
  // Asks queue 3, 1 and 2 to stop, then waits for 1, 2 and 3.
  void StopQueues();
  // StopQueues, then destroys every record left in the mailbox.
  void Shutdown();
  // The queue control task: 0 done, 1 cancelled before anything happened.
  int32_t RunQueueControl(LProgressSink& progress, const LQueueControl& options);

 private:
  LNoticeMailbox mailbox;
  std::mutex projectLock;
  LProjectCopy projectCopy;
  std::unique_ptr<LJobQueue> queues[kQueueCount];
};
