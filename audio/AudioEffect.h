// LAudioEffect: the descriptor of one signal-processing effect. It holds the
// effect's parameters, names and describes them, saves and loads them as
// "lsdf" items, and wraps a stream in a processor that applies the effect
// while the stream is pulled. Internal effects (conversion, limiting) only
// implement CreateProcessor.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LSdfReader;
class LSdfWriter;
struct LSdfChunk;
struct LSdfChildIterator;
class LPluginPreset;
struct LEffectParamInfo;

// Item tags of the saved form.
inline constexpr uint16_t kEffectHeaderChunkTag = 0x1000;
inline constexpr uint16_t kEffectHeaderFlagTag = 0x2000;
inline constexpr uint16_t kEffectHeaderValueTag = 0x3000;

class LAudioEffect {
 public:
  LAudioEffect() = default;
  LAudioEffect(const LAudioEffect&) = delete;
  LAudioEffect& operator=(const LAudioEffect&) = delete;
  virtual ~LAudioEffect() = default;

  // Stores in *out, with one reference for the caller, the processor over
  // source; never fails visibly: when the processor cannot be made, the
  // failure is counted and reported and *out gets the shared silent stream.
  // The processor copies what it needs; the descriptor may go at once.
  virtual void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) = 0;
  // Copies the display name into buffer (260 characters) and returns it.
  virtual char16_t* GetName(char16_t* buffer);
  // The effect's number; 0 for internal effects, 32767 for plug-ins.
  virtual int32_t GetTypeId() { return 0; }
  // A new descriptor with the same parameters (the header fields at their
  // defaults); null when memory runs out or the effect has no copies.
  virtual LAudioEffect* Clone() { return nullptr; }
  virtual bool IsAvailable() { return true; }
  virtual int32_t GetParamCount() { return 0; }
  // Reads the value in the parameter's own width; an index out of range is ignored.
  virtual void SetParam(int32_t index, const void* value) {}
  // Fills info and its value; an index out of range leaves info untouched.
  virtual void DescribeParam(int32_t index, LEffectParamInfo* info) {}
  // Writes the header chunk (0x1000 holding 0x2000 and 0x3000) at the
  // writer's level; effects add their parameter items after it.
  virtual void Save(LSdfWriter* writer);
  // Older files: bare 4-byte values in parameter order, from the item the
  // iterator stands on.
  virtual void LoadLegacy(LSdfChildIterator* items) {}
  // Reads the items of chunk: the header chunk, the header items themselves,
  // and whatever ReadParamItem claims; the rest is skipped. Parameters
  // missing from the file keep their values.
  virtual void Load(LSdfReader* reader, const LSdfChunk& chunk);
  // 1 simple built-in, 6 composite voice effects, 32767 plug-ins.
  virtual int32_t GetClassCode() { return 1; }
  virtual bool HasEditor() { return false; }
  virtual void OpenEditor(void* parentWindow) {}
  virtual void CloseEditor() {}
  virtual void IdleEditor() {}
  virtual int32_t GetPresetCount() { return 0; }
  // Copies preset index's name (at most 259 characters) and returns its
  // length; an index outside the presets gives an empty text and 0.
  virtual int32_t GetPresetName(int32_t index, char16_t* buffer);
  virtual void ApplyPreset(int32_t index) {}
  virtual void LoadUserPreset(const LPluginPreset* program) {}
  // The first preset equal to the current parameters, or -1.
  virtual int32_t FindPreset() { return -1; }
  virtual void SetDefaults() {}

  bool headerFlag = false;
  int32_t headerValue = 0;

 protected:
  // Offered every item of the effect's chunk that is not the header chunk.
  // True when the tag names a parameter: the item was read, or skipped when
  // its type or length does not fit the parameter.
  virtual bool ReadParamItem(LSdfChildIterator* item) { return false; }

  // Item readers for ReadParamItem: each reads only an item of its type and
  // exact length (skipping any other) and converts to the field's width.
  static bool ReadInt32Item(LSdfChildIterator* item, int32_t* value);
  static bool ReadInt16Item(LSdfChildIterator* item, int16_t* value);  // stored as 32-bit
  static bool ReadFloatItem(LSdfChildIterator* item, float* value);
  static bool ReadDoubleItem(LSdfChildIterator* item, double* value);  // stored as a 32-bit float
  static bool ReadInt64Item(LSdfChildIterator* item, int64_t* value);
  // LoadLegacy's step: the 4 bytes of the current item (false, nothing
  // stored, when it holds another length), then the move to the next item.
  static bool ReadLegacyWord(LSdfChildIterator* items, uint32_t* word);

 private:
  void LoadItems(LSdfReader* reader, const LSdfChunk& chunk, bool header);
};
