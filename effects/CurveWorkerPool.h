// LCurveWorkerPool: applies four tone curves (red, green and blue, each
// followed by the master curve) to images on one worker thread per
// processor, each worker taking one band of whole rows. A render node keeps
// its pool for every frame it renders; the workers start on their first job
// and idle between frames.
#pragma once

#include <cstdint>

#include "base/threads/Thread.h"
#include "effects/CurveTable.h"

struct LImageBuffer;

// One worker: a thread that waits for a job, applies the curves to its rows
// and signals that it is done.
class LCurveWorker : public LThread {
 public:
  LCurveWorker();
  // Stops the thread, then closes the events.
  ~LCurveWorker() override;

  // Starts the thread when it is not running (at the caller's priority) and
  // hands it the job. When no thread can run, the job is done at once on the
  // calling thread. False when the worker has no events.
  bool Post(int32_t firstRow, int32_t rowCount, LImageBuffer* image, const LCurveTable* master,
            const LCurveTable* red, const LCurveTable* green, const LCurveTable* blue);
  // Signalled when the posted job is finished (or was cancelled).
  PlatformHandle DoneEvent() const { return doneEvent; }
  // The job's result: 0 done, 1 cancelled, 2 failed.
  int Result() const { return result; }

  void Run() override;

 private:
  PlatformHandle startEvent = nullptr;  // manual reset
  PlatformHandle doneEvent = nullptr;   // manual reset
  // The job, written before the start event is set and read after the wait.
  int32_t firstRow = 0;
  int32_t rowCount = 0;
  LImageBuffer* image = nullptr;
  const LCurveTable* master = nullptr;
  const LCurveTable* red = nullptr;
  const LCurveTable* green = nullptr;
  const LCurveTable* blue = nullptr;
  int result = 0;
};

class LCurveWorkerPool {
 public:
  // The master curve with identity channel curves.
  explicit LCurveWorkerPool(const LCurveTable& master);
  LCurveWorkerPool(const LCurveTable& master, const LCurveTable& red, const LCurveTable& green,
                   const LCurveTable& blue);
  // Stops and frees the workers.
  ~LCurveWorkerPool();
  LCurveWorkerPool(const LCurveWorkerPool&) = delete;
  LCurveWorkerPool& operator=(const LCurveWorkerPool&) = delete;

  // Applies the curves to the image in place (read as BGRA, alpha kept):
  // with h rows and n workers each worker gets h / n rows in order and the
  // last one the rest; the caller waits for each through the sink. 0 done;
  // 1 cancelled through the sink (every worker is stopped and starts again
  // on the next Apply); 2 failed: no pixels, no format, a size below 1, no
  // packed 32-bit layout, or pixels that cannot be brought into CPU memory.
  int Apply(LProgressSink& sink, LImageBuffer& image);

  uint32_t WorkerCount() const { return workerCount; }

  // Fixed for the pool's life: a node with new curves makes a new pool.
  const LCurveTable master;
  const LCurveTable red;
  const LCurveTable green;
  const LCurveTable blue;

 private:
  void CreateWorkers();
  void StopWorkers();

  LCurveWorker** workers = nullptr;
  uint32_t workerCount = 0;
};
