// LExportTarget: what one export or conversion run works with, handed from
// the code that prepares it to the frame and sample loop: where frames and
// audio come from and go to, and a few settings of the run. Every member
// starts as a harmless placeholder, so a preparer replaces only what it has.
#pragma once

#include <cstdint>

#include "base/media/AudioSink.h"
#include "base/media/AudioSource.h"
#include "frame/FrameSink.h"
#include "frame/FrameSource.h"

struct LExportTarget {
  // Placeholders: the shared empty frame source, a discarding frame sink of
  // null kind 2, the shared silent stream and a new discarding audio sink;
  // each with the reference the target holds.
  LExportTarget();
  // Members go in reverse order of declaration, so the audio sink, the audio
  // source, the video writer and the frame source are released in that order.
  ~LExportTarget() = default;
  LExportTarget(const LExportTarget&) = delete;
  LExportTarget& operator=(const LExportTarget&) = delete;

  LFrameSourcePtr frameSource;
  LFrameSinkRef videoWriter;
  LAudioSourceRef audioSource;
  LAudioSinkRef audioSink;
  // The run's own values, read and written by the export pipeline.
  uint32_t exportValue = 0;
  uint8_t firstFlag = 0;
  uint8_t frameLoopFlag = 0;  // set by the frame loop
  uint8_t furtherFlags[2] = {};
  uint8_t runSettings[32] = {};
  uint8_t videoWriterPending = 1;  // cleared once the preparer opened its own video writer
  uint8_t settingByte = 0;         // taken from the export settings

  // The frame loop's run: its limits, what it saw and what it asks for.
  int32_t timeLimitMs = 0;               // 0: none
  uint8_t nonIncreasingStamps = 0;       // a frame not later than the one before was dropped
  uint8_t writerFailed = 0;              // the writer refused a frame
  uint8_t writerOutOfMemory = 0;         // ... for lack of memory
  double finalDuration = 0.0;            // ms, the writer's duration at the end
  uint8_t stopAtSourceEnd = 1;           // the audio tail stops where the video ended
  uint8_t waitWithoutLimit = 0;          // frame reads wait without a time-out (exports)
  uint8_t repeatLastFrame = 0;           // the last frame is written once more at the end
};
