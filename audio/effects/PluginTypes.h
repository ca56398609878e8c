// The small objects hosted plug-in effects are built from: the plug-in type
// (which plug-in, of which kind) shared through counted handles, the
// plug-in preset (a named stored state) with its VST program form, and the
// base of every plug-in audio effect.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/AudioEffect.h"

class LSdfReader;
class LSdfWriter;
struct LSdfChunk;
struct LSdfChildIterator;

// Plug-in kinds: 0 undefined, 1 a VST plug-in, 2 the second kind settings accept.
inline constexpr int32_t kPluginKindVst = 1;
// The longest name item a saved type may carry; longer ones are refused.
inline constexpr int64_t kPluginNameItemLimit = 65536;

class LPluginType {
 public:
  LPluginType();
  LPluginType(const LPluginType&) = delete;
  LPluginType& operator=(const LPluginType&) = delete;
  virtual ~LPluginType() = default;
  virtual const char16_t* GetName() const { return name; }
  virtual void SetName(const char16_t* text);
  virtual const char16_t* GetDisplayName() const { return GetName(); }
  virtual int32_t GetKind() const { return kind; }
  // The plug-in's effect; null in the base (the host's types make theirs).
  virtual LAudioEffect* CreateEffect() { return nullptr; }
  virtual int32_t GetValue() const { return value; }
  virtual void SetValue(int32_t v) { value = v; }
  // Section "Settings", value "<prefix>PluginType": the kind as decimal text.
  virtual void WriteSettings(const char16_t* prefix);
  virtual void ReadSettings(const char16_t* prefix);
  // Item 0x4001 the kind, then 0x4002 the name as narrow text.
  virtual void Save(LSdfWriter* writer);
  // The items of the chunk: a 32-bit 0x4001 and a text 0x4002 of at most
  // 64 KiB; items of another type or size are skipped.
  virtual void Load(LSdfReader* reader, const LSdfChunk& chunk);
  // A bare 4-byte kind, then the name item.
  virtual void LoadLegacy(LSdfChildIterator* items);
  virtual bool IsLoaded() const { return false; }
  virtual bool IsPresent() const { return false; }
  virtual bool IsUsable() const { return false; }
  virtual bool HasLibrary() const { return false; }
  virtual bool SameAs(const LPluginType& other) const { return false; }

  char16_t name[260] = {};
  int32_t kind = 0;
  int32_t value = 0;
  std::atomic<int32_t> refCount{0};

 protected:
  void ReadNameItem(LSdfChildIterator* item);
};

// Kinds outside 0..2 read as 0.
int32_t ValidPluginKind(int32_t kind);

// A counted handle on a plug-in type; a default handle holds a new base type.
class LPluginTypeRef {
 public:
  LPluginTypeRef();
  explicit LPluginTypeRef(LPluginType* type);  // takes a reference (null: none)
  LPluginTypeRef(const LPluginTypeRef& other) : LPluginTypeRef(other.type) {}
  LPluginTypeRef& operator=(const LPluginTypeRef& other);
  virtual ~LPluginTypeRef() { Release(); }
  // Item 0x4001 the kind, then chunk 0x4000 holding the type's own items.
  virtual void Save(LSdfWriter* writer);
  // Reads the kind, makes a type of it that reads its own chunk, holds it.
  virtual void Load(LSdfReader* reader, const LSdfChunk& chunk);
  LPluginType* get() const { return type; }
  // Handles sort by their types' names, without regard to case.
  bool operator<(const LPluginTypeRef& other) const;

 private:
  void Release();
  LPluginType* type = nullptr;
};

class LPluginPreset {
 public:
  LPluginPreset() = default;
  LPluginPreset(const LPluginPreset&) = delete;
  LPluginPreset& operator=(const LPluginPreset&) = delete;
  virtual ~LPluginPreset() = default;
  virtual char16_t* GetName(char16_t* buffer) const;
  virtual void SetName(const char16_t* text);
  LPluginTypeRef GetTypeRef() const { return typeRef; }

  char16_t name[260] = {};
  LPluginTypeRef typeRef;
  std::atomic<int32_t> refCount{0};
};

// A VST program: the image of a program file, its header words in host order.
class LVstProgram : public LPluginPreset {
 public:
  ~LVstProgram() override;
  // The chunk exists and its first word is "CcnK".
  bool IsValid() const;
  // The 28 bytes at offset 28 widened; empty without a chunk long enough.
  char16_t* GetName(char16_t* buffer) const override;
  // At most 27 characters and a terminator into those bytes.
  void SetName(const char16_t* text) override;
  // Takes a copy of the bytes.
  bool SetChunk(const void* bytes, uint64_t size);

  uint8_t* chunk = nullptr;
  uint64_t size = 0;
};

// The base of every plug-in audio effect: its type handle and a value the
// host keeps.
class LPluginEffect : public LAudioEffect {
 public:
  int32_t GetTypeId() override { return 32767; }
  int32_t GetClassCode() override { return 32767; }
  int32_t GetKind() const { return typeRef.get() ? typeRef.get()->GetKind() : 0; }
  int32_t hostValue = 0;
  LPluginTypeRef typeRef;
};
