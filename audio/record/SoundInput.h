// LSoundInput: the recorder's input, one of two kinds chosen by the device
// entry: 0 the plain input read in blocks (LBlockSoundInput), 2 the
// described input behind a capture ring (LRingSoundInput).
#pragma once

#include <cstdint>

#include "audio/record/BlockSoundInput.h"
#include "audio/record/CaptureDevice.h"
#include "audio/record/RingSoundInput.h"

class LSoundInput {
 public:
  // Kind 0 on the default entry.
  LSoundInput() = default;

  const LSoundInputDevice& GetDevice() const { return kind == 2 ? ring.device : block.device; }
  void SetDevice(const LSoundInputDevice& device);
  // The error code of the part in use.
  int32_t Error() const { return kind == 2 ? ring.error.load() : block.error.load(); }
  void ClearError();
  // Opens the part in use for the sink (the sink may be adapted); another
  // kind fails.
  bool Open(LAudioSinkRef* sink);
  bool Start();
  void Stop();
  // One block into buffer; *frames the frames read (0: read again).
  bool ReadBlock(LThread* reader, float* buffer, int64_t* frames);
  // After Stop: one more piece of what the device or ring holds; 0 when none.
  int64_t Drain(float* buffer);
  void Close();
  // The samples of the largest block ReadBlock delivers.
  int64_t BlockSamples() const;

  int32_t kind = 0;
  LBlockSoundInput block;
  LRingSoundInput ring;
};
