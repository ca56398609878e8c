// LMuxWriter: the interface of the export's container writers, fed with
// encoded packets by the encode-and-multiplex step. (base/formats/ContainerWriter.h
// is the sample-level interface of the AVI writer below this library;
// export/mux/AviMuxWriter.h adapts it.)
#pragma once

#include <cstdint>

#include "export/jobs/StreamPacket.h"

class LMuxWriter {
 public:
  virtual ~LMuxWriter() = default;
  // Writes the file header once the streams are announced.
  virtual bool Begin() = 0;
  virtual bool WritePacket(const LStreamPacket& packet, int32_t stream) = 0;
  virtual void SetVideoCodecPrivate(const uint8_t* bytes, uint32_t length) = 0;
  virtual void SetAudioCodecPrivate(const uint8_t* bytes, uint32_t length) = 0;
  // The duration (ms) every header reports.
  virtual void SetDuration(int64_t value) {
    duration = value;
    durationSet = true;
  }
  // Completes the file; false when anything could not be written.
  virtual bool Finish() = 0;

  int64_t duration = 0;
  bool durationSet = false;
};
