// A VST 2 plug-in of our own for the host's tests: one parameter, a gain
// from 0 to 1 (default 1) applied to two channels; its state is a chunk of
// the gain's four bytes. Built as a shared library beside the tests (the
// ".cc" keeps it out of the test program's sources).
#include <cstring>

#include "audio/plugins/VstInterface.h"

namespace {

struct LGainPlugin {
  LVstPluginRecord record{};
  float gain = 1.0f;
  float chunk = 1.0f;
};

LGainPlugin* Self(LVstPluginRecord* e) { return static_cast<LGainPlugin*>(e->object); }

intptr_t Dispatch(LVstPluginRecord* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float) {
  LGainPlugin* self = Self(e);
  switch (opcode) {
    case kVstOpClose:
      delete self;
      return 1;
    case kVstOpGetChunk:
      self->chunk = self->gain;
      *static_cast<void**>(ptr) = &self->chunk;
      return 4;
    case kVstOpSetChunk:
      if (value == 4) std::memcpy(&self->gain, ptr, 4);
      return 1;
    default:
      return 0;
  }
}

void SetParameter(LVstPluginRecord* e, int32_t index, float v) {
  if (index == 0) Self(e)->gain = v;
}
float GetParameter(LVstPluginRecord* e, int32_t index) { return index == 0 ? Self(e)->gain : 0.0f; }

void Process(LVstPluginRecord* e, float** in, float** out, int32_t frames) {
  const float g = Self(e)->gain;
  for (int c = 0; c < 2; ++c)
    for (int32_t t = 0; t < frames; ++t) out[c][t] = in[c][t] * g;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) LVstPluginRecord* VSTPluginMain(LVstHostCallback host) {
  if (!host || host(nullptr, kVstHostVersion, 0, 0, nullptr, 0.0f) < 2400) return nullptr;
  auto* self = new LGainPlugin;
  LVstPluginRecord& r = self->record;
  r.magic = kVstMagic;
  r.dispatcher = &Dispatch;
  r.setParameter = &SetParameter;
  r.getParameter = &GetParameter;
  r.programCount = 1;
  r.parameterCount = 1;
  r.inputCount = 2;
  r.outputCount = 2;
  r.flags = kVstFlagCanReplace | kVstFlagProgramChunks;
  r.object = self;
  r.uniqueId = 0x52644761;
  r.version = 1;
  r.processReplacing = &Process;
  return &r;
}
