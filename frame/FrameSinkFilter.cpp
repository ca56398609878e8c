/*
 * Forwards frames to the downstream sink and mirrors its format and last written time here.
 */
#include "frame/FrameSinkFilter.h"

LFrameSinkFilter::LFrameSinkFilter(const LFrameSinkRef& sink) : downstream(sink) { format = downstream->format; }

bool LFrameSinkFilter::PutDownstream(const LVideoFrame& frame) {
  bool written = downstream->PutFrame(frame);
  writtenTime = downstream->writtenTime;
  return written;
}
