// The commands the interface thread queues for a preview player's thread,
// and the queue between them: at most one command of each type waits, a
// newer one replacing the older.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "frame/FrameSink.h"
#include "frame/VideoFormat.h"
#include "platform/Waitable.h"

class LRenderSource;

enum : int32_t {
  kPlayerQuit = 0,
  kPlayerStop = 1,
  kPlayerPlay = 2,
  kPlayerSeek = 3,
  kPlayerRefresh = 4,
  kPlayerSetSource = 5,
  kPlayerRelease = 6,
  kPlayerNeighbourSinks = 7,
  kPlayerDisplaySink = 8,
  kPlayerStreams = 9,
  kPlayerStreamSinks = 10,
  kPlayerClearStreams = 11,
  kPlayerStepBack = 12,
  kPlayerStepForward = 13,
};

// One record for every type; each type reads only its own payload fields.
class LPlayerCommand {
 public:
  explicit LPlayerCommand(int32_t type) : type(type) {}
  virtual ~LPlayerCommand();

  LPlayerCommand* next = nullptr;
  int32_t type;
  // play: start, end, position, keep-going; seek: position, force, margin;
  // set source: position.
  int64_t start = 0;
  int64_t end = 0;
  int64_t position = 0;
  bool keepGoing = false;
  bool force = false;
  int64_t margin = 0;
  // set source: the owned clone and the output format.
  std::unique_ptr<LRenderSource> source;
  LVideoFormat format;
  // neighbour sinks (previous, next); display sink in the first.
  LFrameSinkRef sinks[2];
  // streams (clones; null entries stay null), stream sinks, clear streams.
  std::vector<std::unique_ptr<LRenderSource>> streams;
  std::vector<LFrameSinkRef> streamSinks;
};

// Builders; null when memory runs out (counted and reported).
LPlayerCommand* MakePlayCommand(int64_t start, int64_t end, int64_t position, bool keepGoing);
LPlayerCommand* MakeSeekCommand(int64_t position, bool force, int64_t margin);
LPlayerCommand* MakePlayerCommand(int32_t type);

class LPlayerCommandQueue {
 public:
  LPlayerCommandQueue();
  ~LPlayerCommandQueue();
  LPlayerCommandQueue(const LPlayerCommandQueue&) = delete;
  LPlayerCommandQueue& operator=(const LPlayerCommandQueue&) = delete;

  // Destroys every queued command of the same type, appends this one and
  // signals the event and the interrupt event, all under the lock: a play
  // that pops the command cannot see its interrupt arrive afterwards.
  void Push(LPlayerCommand* command);
  // Borrowed; signalled with every push.
  void SetInterruptEvent(PlatformHandle interrupt) { interruptEvent = interrupt; }
  // The oldest command, unlinked; null when none (the event is then reset).
  LPlayerCommand* Pop();
  void RemoveType(int32_t type);
  bool HasType(int32_t type);
  bool IsEmpty();
  // Nothing waits but commands of this type (or nothing at all).
  bool HoldsOnly(int32_t type);
  void Clear();
  PlatformHandle Event() const { return event; }

 private:
  // Unlinks every command of the type; the chain of them, linked by next.
  LPlayerCommand* UnlinkTypeLocked(int32_t type);
  static void DestroyChain(LPlayerCommand* chain);

  std::mutex lock;
  LPlayerCommand* head = nullptr;
  PlatformHandle event = nullptr;  // manual reset: a command was queued
  PlatformHandle interruptEvent = nullptr;
};
