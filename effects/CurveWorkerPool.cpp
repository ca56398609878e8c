/*
 * Splits an image into bands of rows and runs the curves over them on threads that outlive the
 * call. Apply brings the pixels into CPU memory, posts one band to each worker and waits for them
 * in the same order, keeping the worst result. The workers hold bare pointers to the image and to
 * the pool's curves, so they are stopped before Apply gives up on posted jobs and before the
 * pool's curves are destroyed.
 */
#include "effects/CurveWorkerPool.h"

#include "base/containers/CheckedAlloc.h"
#include "base/media/PixelSizes.h"
#include "base/threads/SilentProgressSink.h"
#include "effects/CurveRows.h"
#include "frame/ImageBuffer.h"
#include "platform/Event.h"
#include "platform/Processors.h"
#include "platform/Thread.h"

LCurveWorker::LCurveWorker() {
  SetName("CurveWorker");
  startEvent = PlatformCreateEvent(true, false);
  doneEvent = PlatformCreateEvent(true, false);
}

LCurveWorker::~LCurveWorker() {
  // Run waits on startEvent and sets doneEvent, so the thread must have ended before either handle
  // is closed.
  StopAndWait();
  PlatformCloseHandle(startEvent);
  PlatformCloseHandle(doneEvent);
}

bool LCurveWorker::Post(int32_t first, int32_t count, LImageBuffer* target, const LCurveTable* m,
                        const LCurveTable* r, const LCurveTable* g, const LCurveTable* b) {
  if (!startEvent || !doneEvent) return false;
  bool started = Start(PlatformGetCurrentThreadPriority());
  // Without this reset the caller's next wait would pass at once on the signal left by the job
  // before.
  PlatformResetEvent(doneEvent);
  firstRow = first;
  rowCount = count;
  image = target;
  master = m;
  red = r;
  green = g;
  blue = b;
  if (!started) {
    LSilentProgressSink never;
    result = ApplyCurvesToRows(*image, firstRow, rowCount, *master, *red, *green, *blue, never);
    PlatformSetEvent(doneEvent);
    return true;
  }
  PlatformSetEvent(startEvent);
  return true;
}

void LCurveWorker::Run() {
  while (!IsCancelled()) {
    if (WaitForHandle(startEvent, kWaitInfinite) != LWaitResult::kSignalled) return;
    // A manual-reset event stays set after the wait; left so, the loop would run the same job
    // again.
    PlatformResetEvent(startEvent);
    result = ApplyCurvesToRows(*image, firstRow, rowCount, *master, *red, *green, *blue, *this);
    PlatformSetEvent(doneEvent);
  }
}

LCurveWorkerPool::LCurveWorkerPool(const LCurveTable& m) : master(m) { CreateWorkers(); }

LCurveWorkerPool::LCurveWorkerPool(const LCurveTable& m, const LCurveTable& r, const LCurveTable& g,
                                   const LCurveTable& b)
    : master(m), red(r), green(g), blue(b) {
  CreateWorkers();
}

void LCurveWorkerPool::CreateWorkers() {
  uint32_t n = PlatformProcessorCount();
  workers = static_cast<LCurveWorker**>(CheckedMalloc(n * sizeof(LCurveWorker*)));
  if (!workers) return;
  for (uint32_t i = 0; i < n; ++i) {
    LCurveWorker* worker = CheckedNew<LCurveWorker>();
    // A worker that could not be allocated is skipped, so the array has no gaps and workerCount
    // may be below n.
    if (worker) workers[workerCount++] = worker;
  }
}

LCurveWorkerPool::~LCurveWorkerPool() {
  // All are told to stop first, so that they wind down together and not one after another.
  for (uint32_t i = 0; i < workerCount; ++i) workers[i]->SignalStop();
  for (uint32_t i = 0; i < workerCount; ++i) delete workers[i];
  CheckedFree(workers);
}

void LCurveWorkerPool::StopWorkers() {
  for (uint32_t i = 0; i < workerCount; ++i) workers[i]->SignalStop();
  for (uint32_t i = 0; i < workerCount; ++i) workers[i]->StopAndWait();
}

int LCurveWorkerPool::Apply(LProgressSink& sink, LImageBuffer& image) {
  if (!image.store || image.format == kPixelNone || image.width < 1 || image.height < 1) return 2;
  // Rows are read as four bytes a pixel; any other layout would be overrun.
  if (BytesPerPixel(image.format) != 4) return 2;
  if (image.IsOnGpu() && !image.DownloadFromGpu()) return 2;
  if (!image.EnsureCpuMemory()) return 2;
  if (workerCount == 0) return ApplyCurvesToRows(image, 0, image.height, master, red, green, blue, sink);

  int32_t n = static_cast<int32_t>(workerCount);
  int32_t band = image.height / n;
  for (int32_t i = 0; i < n; ++i) {
    // 1080 rows on 16 workers give bands of 67, and the last takes 1080 - 15 * 67 = 75; 3 rows on
    // 8 workers give seven empty bands and one of 3.
    int32_t rows = i == n - 1 ? image.height - (n - 1) * band : band;
    if (!workers[i]->Post(i * band, rows, &image, &master, &red, &green, &blue)) {
      StopWorkers();
      return 2;
    }
  }
  int result = 0;
  for (int32_t i = 0; i < n; ++i) {
    LWaitResult waited = sink.WaitForHandleNoTimeout(workers[i]->DoneEvent());
    // The sink is asked even after a finished wait, so a cancelled run returns 1 although this
    // band may be complete.
    if (waited != LWaitResult::kSignalled || sink.IsCancelled()) {
      StopWorkers();
      return 1;
    }
    if (workers[i]->Result() > result) result = workers[i]->Result();
  }
  return result;
}
