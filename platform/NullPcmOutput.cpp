/*
 * Stands in for a sound card by arithmetic alone: no sample is read or kept, just the count of
 * frames written and the device time at which frame 0 began. The frames played are worked out from
 * the clock at each question, and the queue is what was written less those. Pauses and underruns
 * move the start time forward, so one formula serves throughout. Configure must come first, since
 * the buffer has no room before it.
 */
#include "platform/NullPcmOutput.h"

#include <time.h>

#include <algorithm>

#include "platform/Thread.h"

int64_t LNullPcmOutput::MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

LNullPcmOutput::LNullPcmOutput(LNullPcmLog* log, ClockFunction clock)
    : log(log), clock(clock ? clock : &LNullPcmOutput::MonotonicNs) {}

int32_t LNullPcmOutput::Configure(LPcmConfig* requested) {
  if (requested->rate < 1000 || requested->rate > 768000 || requested->channels < 1 ||
      requested->channels > 32)
    return kPcmErrorFormat;
  std::lock_guard<std::mutex> hold(lock);
  config = *requested;
  // Without a wish: half a second in periods of 10 ms.
  if (config.bufferFrames <= 0) config.bufferFrames = config.rate / 2;
  if (config.periodFrames <= 0 || config.periodFrames > config.bufferFrames)
    config.periodFrames = std::max(1, config.rate / 100);
  *requested = config;
  written = 0;
  running = false;
  paused = false;
  return 0;
}

// Whole seconds and the rest are converted apart, because frames * 1000000000 would overflow 64
// bits after about 9.2 billion frames. At 44100 Hz, 66150 frames give 1 s plus 22050 / 44100 s, so
// 1500000000 ns.
int64_t LNullPcmOutput::NanosecondsOf(int64_t frames) const {
  return frames / config.rate * 1000000000 + frames % config.rate * 1000000000 / config.rate;
}

int64_t LNullPcmOutput::PlayedAt(int64_t now) const {
  if (!running) return 0;
  int64_t elapsed = (paused ? pausedAtNs : now) - startNs;
  if (elapsed <= 0) return 0;
  int64_t frames = elapsed / 1000000000 * config.rate + elapsed % 1000000000 * config.rate / 1000000000;
  // The clock runs on after the last frame; the cap keeps the queue from going negative.
  return std::min(frames, written);
}

int64_t LNullPcmOutput::Write(const void* data, int64_t frames) {
  if (frames <= 0) return 0;
  std::lock_guard<std::mutex> hold(lock);
  int64_t now = clock();
  if (running && !paused) {
    // Ran dry before this write: an underrun. The device starts again from
    // here, as a recovered PCM does; the gap is recorded, not played.
    int64_t endNs = startNs + NanosecondsOf(written);
    if (now > endNs) {
      if (log) {
        log->underrunNs += now - endNs;
        ++log->underruns;
      }
      // Moving the start by the gap makes the old frames end exactly now: with 500 ms written from
      // 0 and a write at 800 ms, the start becomes 300 ms and the queue is empty.
      startNs += now - endNs;
    }
  }
  int64_t room = config.bufferFrames - (written - PlayedAt(now));
  int64_t n = std::min(frames, std::max<int64_t>(room, 0));
  if (n == 0) return 0;
  if (!running) {
    running = true;
    startNs = now - NanosecondsOf(written);
    if (log && log->firstStartNs < 0) log->firstStartNs = now;
  }
  written += n;
  if (log) {
    log->framesWritten += n;
    log->drainedAtNs = startNs + NanosecondsOf(written);
  }
  return n;
}

int64_t LNullPcmOutput::Delay() {
  std::lock_guard<std::mutex> hold(lock);
  return written - PlayedAt(clock());
}

int64_t LNullPcmOutput::Available() {
  std::lock_guard<std::mutex> hold(lock);
  return config.bufferFrames - (written - PlayedAt(clock()));
}

bool LNullPcmOutput::SetPaused(bool pause) {
  std::lock_guard<std::mutex> hold(lock);
  if (pause == paused) return true;
  int64_t now = clock();
  if (pause) {
    pausedAtNs = now;
  } else {
    // The position resumes at the same frame: paused at 2 s and resumed at 5 s, a start of 0
    // becomes 3 s, so 2 s still count as played.
    startNs += now - pausedAtNs;
    if (log) {
      log->pausedNs += now - pausedAtNs;
      log->drainedAtNs = startNs + NanosecondsOf(written);
    }
  }
  paused = pause;
  return true;
}

bool LNullPcmOutput::Drop() {
  std::lock_guard<std::mutex> hold(lock);
  written = 0;
  running = false;
  paused = false;
  return true;
}

bool LNullPcmOutput::WaitForRoom(int64_t frames, uint32_t ms) {
  int64_t deadline = clock() + static_cast<int64_t>(ms) * 1000000;
  for (;;) {
    int64_t wait;
    {
      std::lock_guard<std::mutex> hold(lock);
      int64_t now = clock();
      int64_t room = config.bufferFrames - (written - PlayedAt(now));
      if (room >= frames) return true;
      if (now >= deadline || paused || !running) return false;
      // Sleep until the missing frames have played, by the device's clock.
      wait = std::min(deadline - now, NanosecondsOf(frames - room));
    }
    // Slept without the lock, so that Drop or SetPaused can get in; the loop then checks the state
    // afresh. The minimum of 1 ms keeps a shorter remainder from spinning.
    PlatformSleep(static_cast<uint32_t>(std::max<int64_t>(1, wait / 1000000)));
  }
}

int64_t LNullPcmOutput::Rewind(int64_t frames) {
  std::lock_guard<std::mutex> hold(lock);
  int64_t queued = written - PlayedAt(clock());
  int64_t n = std::max<int64_t>(0, std::min(frames, queued));
  written -= n;
  if (log) {
    log->framesWritten -= n;
    log->drainedAtNs = startNs + NanosecondsOf(written);
  }
  return n;
}
