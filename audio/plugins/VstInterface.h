// The binary interface of a VST 2 plug-in as this host uses it, declared
// here from the published calling convention: the plug-in's entry point
// returns an effect record whose first word is "VstP"; the host talks to it
// through its dispatcher with operation codes, and it calls the host back.
#pragma once

#include <cstdint>

struct LVstPluginRecord;

using LVstHostCallback = intptr_t (*)(LVstPluginRecord* effect, int32_t opcode, int32_t index, intptr_t value,
                                      void* ptr, float option);
using LVstDispatcher = intptr_t (*)(LVstPluginRecord* effect, int32_t opcode, int32_t index, intptr_t value,
                                    void* ptr, float option);
using LVstProcessFunction = void (*)(LVstPluginRecord* effect, float** inputs, float** outputs, int32_t frames);
using LVstEntryPoint = LVstPluginRecord* (*)(LVstHostCallback host);

struct LVstPluginRecord {
  int32_t magic;  // kVstMagic
  LVstDispatcher dispatcher;
  LVstProcessFunction processAccumulating;  // the old adding form; not used
  void (*setParameter)(LVstPluginRecord* effect, int32_t index, float value);
  float (*getParameter)(LVstPluginRecord* effect, int32_t index);
  int32_t programCount;
  int32_t parameterCount;
  int32_t inputCount;
  int32_t outputCount;
  int32_t flags;
  intptr_t reserved1;
  intptr_t reserved2;
  int32_t initialDelay;
  int32_t realQualities;
  int32_t offQualities;
  float ioRatio;
  void* object;
  void* user;
  int32_t uniqueId;
  int32_t version;
  LVstProcessFunction processReplacing;
  void (*processDoubleReplacing)(LVstPluginRecord* effect, double** inputs, double** outputs, int32_t frames);
  char future[56];
};

inline constexpr int32_t kVstMagic = 0x56737450;  // "VstP"
inline constexpr const char* kVstEntryName = "VSTPluginMain";

// Dispatcher operations.
enum : int32_t {
  kVstOpOpen = 0,
  kVstOpClose = 1,
  kVstOpSetSampleRate = 10,
  kVstOpSetBlockSize = 11,
  kVstOpMainsChanged = 12,
  kVstOpGetChunk = 23,
  kVstOpSetChunk = 24,
};
// Host callback operations answered.
inline constexpr int32_t kVstHostVersion = 1;
// Flags.
inline constexpr int32_t kVstFlagCanReplace = 1 << 4;
inline constexpr int32_t kVstFlagProgramChunks = 1 << 5;
