/*
 * Passes each call to the ring input for kind 2 and to the block input for other kinds. SetDevice
 * sets the kind and so picks the part that all later calls reach; Open alone refuses kinds other
 * than 0 and 2.
 */
#include "audio/record/SoundInput.h"

void LSoundInput::SetDevice(const LSoundInputDevice& device) {
  kind = device.kind;
  if (kind == 2)
    ring.SetDevice(device);
  else
    block.device = device;
}

void LSoundInput::ClearError() {
  if (kind == 2)
    ring.error = 0;
  else
    block.error = 0;
}

bool LSoundInput::Open(LAudioSinkRef* sink) {
  if (kind == 0) return block.Open(sink);
  if (kind == 2) {
    // The entry's PCM is looked up again: the device list may have changed.
    ring.SetDevice(ring.device);
    return ring.Open(sink);
  }
  return false;
}

bool LSoundInput::Start() { return kind == 2 ? ring.StartCapture() : block.Start(); }

void LSoundInput::Stop() {
  if (kind == 2)
    ring.StopCapture();
  else
    block.Stop();
}

bool LSoundInput::ReadBlock(LThread* reader, float* buffer, int64_t* frames) {
  *frames = 0;
  if (kind == 2) {
    // The ring's frame count is passed on even when the read fails; a failed block read leaves it
    // at 0.
    bool ok = ring.ReadBlock(reader, buffer);
    *frames = ring.framesRead;
    return ok;
  }
  if (!block.ReadBlock(reader, buffer)) return false;
  *frames = block.blockFrames;
  return true;
}

int64_t LSoundInput::Drain(float* buffer) { return kind == 2 ? ring.Drain(buffer) : block.DrainBlock(buffer); }

void LSoundInput::Close() {
  if (kind == 2)
    ring.Close();
  else
    block.Close();
}

// The ring's channel count is settled by Open, so buffers must be sized after it.
int64_t LSoundInput::BlockSamples() const {
  return kind == 2 ? static_cast<int64_t>(ring.channels) * 8192 : block.blockSamples;
}
