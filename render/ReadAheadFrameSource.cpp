/*
 * Decodes ahead of a reader: Run pulls frames from the upstream source on its own thread and
 * queues them as records in a ring, and ReadFrame takes them out on the caller's thread. Used
 * frames travel back through the free list, so Run can give their buffers to the next upstream
 * read. lock_ guards the ring, the free list and the start hint, while events do the waking. A
 * seek or query goes through RunCommand, which first parks the thread between two reads and then
 * hands it the command. Without a running thread, both go straight to upstream_.
 */
#include "render/ReadAheadFrameSource.h"

#include "base/containers/CheckedAlloc.h"
#include "base/threads/ThreadTable.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace {
constexpr uint32_t kPollMs = 15;
}

// The ring has one slot more than it may hold, so that read_ == write_ can only mean empty. A
// capacity of 0 counts as 1 and gives two slots.
LReadAheadThread::LReadAheadThread(const LFrameSourcePtr& upstream, uint64_t capacity, bool autoStartFlag)
    : autoStart(autoStartFlag), upstream_(upstream), capacity_(capacity ? capacity : 1), size_(capacity_ + 1) {
  SetName("tvst");
  pauseRequest_ = PlatformCreateEvent(true, false);
  pausedAck_ = PlatformCreateEvent(true, false);
  command_ = PlatformCreateEvent(true, false);
  commandDone_ = PlatformCreateEvent(true, false);
  frameAvailable_ = PlatformCreateEvent(true, false);
  notEmpty_ = PlatformCreateEvent(true, false);
  space_ = PlatformCreateEvent(true, false);
  ring_.assign(size_, nullptr);
  freeList_.reserve(capacity_);
}

LReadAheadThread::~LReadAheadThread() {
  StopAndWait();
  DropQueued();
  for (LVideoFrame* record : freeList_) delete record;
  freeList_.clear();
  for (PlatformHandle h : {pauseRequest_, pausedAck_, command_, commandDone_, frameAvailable_, notEmpty_, space_})
    PlatformCloseHandle(h);
}

void LReadAheadThread::StartIfIdle() {
  if (!IsRunning()) Start(PlatformGetCurrentThreadPriority());
}

void LReadAheadThread::SetStartTime(int64_t timeMs) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    startTime_ = timeMs;
    startTimeSet_ = true;
    started_ = false;
  }
  StartIfIdle();
}

LVideoFrame* LReadAheadThread::TakeRecord() {
  std::lock_guard<std::mutex> guard(lock_);
  if (freeList_.empty()) return nullptr;
  LVideoFrame* record = freeList_.back();
  freeList_.pop_back();
  return record;
}

void LReadAheadThread::RecycleRecord(LVideoFrame* record) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (freeList_.size() < capacity_) {
      freeList_.push_back(record);
      return;
    }
  }
  delete record;
}

void LReadAheadThread::DropQueued() {
  std::vector<LVideoFrame*> dropped;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // With size_ 4, read_ 3 and write_ 1 this empties slots 3 and 0, then stops. The records are
    // only gathered here and deleted once lock_ is released, so the other thread doesn't wait for
    // that.
    while (read_ != write_) {
      if (ring_[read_]) dropped.push_back(ring_[read_]);
      ring_[read_] = nullptr;
      read_ = (read_ + 1) % size_;
    }
    read_ = write_ = 0;
    PlatformResetEvent(notEmpty_);
    PlatformResetEvent(frameAvailable_);
    PlatformSetEvent(space_);
  }
  for (LVideoFrame* record : dropped) delete record;
}

void LReadAheadThread::Run() {
  SetThreadActivityMark("tvst");
  LVideoFrame working;
  while (!IsCancelled()) {
    bool passStartHint = false;
    int64_t hintTime = 0;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (autoStart && !started_ && startTimeSet_) {
        passStartHint = true;
        hintTime = startTime_;
        started_ = true;
      }
    }
    if (passStartHint) {
      upstream_->Start(&hintTime, 1000);
      DropQueued();
    }
    bool atEnd;
    {
      std::lock_guard<std::mutex> guard(lock_);
      atEnd = endReached_;
    }
    // After the end the thread sleeps here until RunCommand asks for a pause, since from here only
    // a seek clears endReached_.
    if (atEnd && WaitForHandle(pauseRequest_, kWaitInfinite) == LWaitResult::kCancelled) break;
    if (PlatformIsEventSet(pauseRequest_)) {
      PlatformResetEvent(pauseRequest_);
      PlatformSetEvent(pausedAck_);
      if (WaitForHandle(command_, kWaitInfinite) == LWaitResult::kCancelled) break;
    }
    if (PlatformIsEventSet(command_)) {
      PlatformResetEvent(command_);
      int32_t code = commandCode_;
      commandCode_ = kCommandNone;
      if (code == kCommandSeek) {
        DropQueued();
        bool ok = upstream_->SeekWithMargin(seekTime_, seekBefore_, seekAfter_);
        std::lock_guard<std::mutex> guard(lock_);
        seekResult_ = ok;
        endReached_ = false;
        endNullKind = 0;
      } else if (code == kCommandQuery) {
        // The ring stands between the upstream's position and the reader's.
        queryResult_ = queryCode_ == kQueryNextFrameTime ? false
                                                         : upstream_->Query(queryCode_, queryData_, queryExtra_);
      }
      PlatformSetEvent(commandDone_);
      continue;
    }
    // space_ is reset before the count, not after it: a frame taken in between sets it again and
    // the wait below returns at once. That wait is short because a pause request doesn't signal
    // space_.
    PlatformResetEvent(space_);
    bool full;
    {
      std::lock_guard<std::mutex> guard(lock_);
      full = HeldLocked() >= capacity_;
    }
    if (full) {
      if (WaitForHandle(space_, kPollMs) == LWaitResult::kCancelled) break;
      continue;
    }
    if (LVideoFrame* record = TakeRecord()) {
      working.MoveFrom(*record);
      delete record;
    }
    // The thread is its own sink, so cancelling it reaches this endless wait. lock_ is free
    // meanwhile, but a pause request has to wait for the read to return.
    if (upstream_->ReadFrame(*this, working, kWaitInfinite)) {
      if (working.buffer.store && working.buffer.store->kind == kImageStoreExternal) {
        LImageBuffer copy;
        if (copy.CopyFrom(working.buffer)) working.buffer.Swap(copy);
      }
      LVideoFrame* record = CheckedNew<LVideoFrame>();
      if (!record) {
        (void)WaitMs(kPollMs);
        continue;
      }
      record->MoveFrom(working);
      std::lock_guard<std::mutex> guard(lock_);
      ring_[write_] = record;
      write_ = (write_ + 1) % size_;
      PlatformSetEvent(notEmpty_);
      PlatformSetEvent(frameAvailable_);
      continue;
    }
    // A cancelled read fails too and must not be recorded as the end of the source.
    if (IsCancelled()) break;
    bool upstreamNull = upstream_->IsNull();
    // A failed read ends an ordinary source at once. An auto-start source ends only when it has
    // become null; otherwise it is read again after the rest below.
    if (!autoStart || upstreamNull) {
      if (!autoStart && upstreamNull) {
        uint8_t kind = upstream_->GetNullKind();
        endNullKind = kind ? kind : kFrameNullUnusable;
      }
      std::lock_guard<std::mutex> guard(lock_);
      endReached_ = true;
      ring_[write_] = nullptr;  // the end marker
      write_ = (write_ + 1) % size_;
      PlatformSetEvent(notEmpty_);
      PlatformSetEvent(frameAvailable_);
    } else {
      std::lock_guard<std::mutex> guard(lock_);
      endReached_ = false;  // a live source may deliver later
    }
    (void)WaitMs(kPollMs);
  }
  DropQueued();
  upstream_.Clear();
  std::lock_guard<std::mutex> guard(lock_);
  startTime_ = 0;
  startTimeSet_ = false;
  started_ = false;
}

// A valid frame passed in gives up its picture to the free list before the wait, even if the call
// then returns false.
bool LReadAheadThread::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  StartIfIdle();
  if (frame.IsValid()) {
    if (LVideoFrame* record = CheckedNew<LVideoFrame>()) {
      record->MoveFrom(frame);
      RecycleRecord(record);
    }
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    // After the end marker, further reads answer at once instead of
    // waiting out their time-out (a compositor asks ended layers often).
    if (endReached_ && (read_ == write_ || !ring_[read_])) return false;
  }
  if (sink.WaitForHandle(frameAvailable_, waitMs) != LWaitResult::kSignalled || sink.IsCancelled()) return false;
  LVideoFrame* record = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    PlatformResetEvent(notEmpty_);
    if (read_ == write_) return false;
    record = ring_[read_];
    if (!record) {
      // The end marker stays until a seek drops the ring.
      if (HeldLocked() == 1) PlatformResetEvent(frameAvailable_);
      return false;
    }
    ring_[read_] = nullptr;
    read_ = (read_ + 1) % size_;
    PlatformSetEvent(space_);
    // Run sets this event under the same lock, so the reset can't wipe out the signal of a frame
    // queued just after.
    if (read_ == write_) PlatformResetEvent(frameAvailable_);
  }
  frame.MoveFrom(*record);
  delete record;
  return true;
}

bool LReadAheadThread::HasFrame() {
  std::lock_guard<std::mutex> guard(lock_);
  PlatformResetEvent(notEmpty_);
  if (read_ == write_) {
    PlatformResetEvent(frameAvailable_);
    return false;
  }
  return true;
}

bool LReadAheadThread::RunCommand(int32_t code) {
  // pausedAck_ is still set from the command before; left so, the wait below would pass while the
  // thread is in the middle of a read.
  PlatformResetEvent(pausedAck_);
  PlatformSetEvent(pauseRequest_);
  // The thread's own handle is waited on too, so a thread that ends without answering gives false
  // instead of a hang.
  PlatformHandle pauseWait[2] = {pausedAck_, Handle()};
  if (PlatformWaitForHandles(pauseWait, 2, kPlatformInfinite) != kPlatformWaitObject0) return false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    commandCode_ = code;
  }
  if (code == kCommandSeek) DropQueued();
  // Must come before command_ is set, or a quick answer would be wiped out and the wait would not
  // end.
  PlatformResetEvent(commandDone_);
  PlatformSetEvent(command_);
  PlatformHandle doneWait[2] = {commandDone_, Handle()};
  if (PlatformWaitForHandles(doneWait, 2, kPlatformInfinite) != kPlatformWaitObject0) return false;
  std::lock_guard<std::mutex> guard(lock_);
  return code == kCommandSeek ? seekResult_ : queryResult_;
}

// The command fields and events serve one command at a time, so seeks and queries must not
// overlap. While the thread is idle the seek runs on the caller's thread and starts nothing.
bool LReadAheadThread::Seek(int64_t timeMs, int64_t beforeMs, int64_t afterMs) {
  if (!IsRunning()) {
    endReached_ = false;
    endNullKind = 0;
    DropQueued();
    return upstream_->SeekWithMargin(timeMs, beforeMs, afterMs);
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    seekTime_ = timeMs;
    seekBefore_ = beforeMs;
    seekAfter_ = afterMs;
  }
  return RunCommand(kCommandSeek);
}

bool LReadAheadThread::Query(uint32_t code, void* data, uint64_t extra) {
  if (!IsRunning()) return upstream_->Query(code, data, extra);
  {
    std::lock_guard<std::mutex> guard(lock_);
    queryCode_ = code;
    queryData_ = data;
    queryExtra_ = extra;
  }
  return RunCommand(kCommandQuery);
}

LReadAheadFrameSource::LReadAheadFrameSource(const LFrameSourcePtr& upstream, uint64_t capacity, bool autoStart)
    : thread_(upstream, capacity, autoStart) {
  format = upstream->format;
  length = upstream->length;
}

bool LReadAheadFrameSource::Start(int64_t* startClockMs, int64_t counterFrequency) {
  if (!thread_.autoStart) return false;
  thread_.SetStartTime(startClockMs ? *startClockMs : 0);
  return true;
}
