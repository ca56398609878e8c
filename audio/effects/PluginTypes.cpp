/*
 * Stores which plug-in an effect uses and the state a preset carries. A type holds a name and a
 * kind and is shared through handles that count references inside the type; the last handle to let
 * go deletes it. Saving nests: the handle writes the kind, then opens a chunk for the type's own
 * items, and loading fills a new type before the handle takes it over. A VST program keeps its
 * name inside its byte image, so its name calls need a chunk set first.
 */
#include "audio/effects/PluginTypes.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/formats/SdfReader.h"
#include "base/formats/SdfWriter.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"

namespace {

constexpr uint16_t kKindTag = 0x4001, kNameTag = 0x4002, kTypeChunkTag = 0x4000;
constexpr uint32_t kProgramMagic = 0x43636E4B;  // "CcnK"
constexpr uint64_t kProgramNameOffset = 28, kProgramNameBytes = 28;

// Folds A to Z only; other letters compare by code unit.
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

int32_t ValidPluginKind(int32_t kind) { return kind >= 0 && kind <= 2 ? kind : 0; }

LPluginType::LPluginType() { CopyMaxPathW(name, u"Undefined Plugin Type"); }

void LPluginType::SetName(const char16_t* text) { CopyMaxPathW(name, text ? text : u""); }

// The prefix u"Abc" gives the value AbcPluginType, and null counts as empty. ReadSettings must
// build the same key.
void LPluginType::WriteSettings(const char16_t* prefix) {
  LStringW key;
  AppendFormatW(&key, u"%sPluginType", FormatArgs(prefix ? prefix : u"").data());
  LStringW text;
  AppendFormatW(&text, u"%d", FormatArgs(kind).data());
  WriteSettingString(u"Settings", key.c_str(), text.c_str());
}

void LPluginType::ReadSettings(const char16_t* prefix) {
  LStringW key;
  AppendFormatW(&key, u"%sPluginType", FormatArgs(prefix ? prefix : u"").data());
  int32_t read = ReadSettingInt(u"Settings", key.c_str(), 0);
  kind = read == 1 || read == 2 ? read : 0;
}

void LPluginType::Save(LSdfWriter* writer) {
  SdfWriteInt(writer, kKindTag, kind);
  if (!writer->ok) return;
  LStringA narrow;
  // One byte is stored per UTF-16 unit, so a unit of 128 or more turns into a question mark and
  // does not come back on load.
  for (const char16_t* p = name; *p; ++p) narrow.AppendChar(*p < 128 ? static_cast<char>(*p) : '?');
  narrow.Terminate();
  writer->WriteString(kNameTag, narrow.c_str());
}

void LPluginType::ReadNameItem(LSdfChildIterator* item) {
  // The length is checked before the text is read, so no string is built for an item over the
  // limit.
  if (item->child.type != kSdfString || item->child.length > kPluginNameItemLimit) {
    SdfSkipItem(item);
    return;
  }
  LStringA text;
  if (!SdfReadString(item, &text)) return;
  // The array holds 260 units, so 259 leaves room for the terminator: a 300-byte text gives n =
  // 259.
  uint64_t n = std::min<uint64_t>(text.length, 259);
  for (uint64_t i = 0; i < n; ++i) name[i] = static_cast<unsigned char>(text.c_str()[i]);
  name[n] = 0;
}

void LPluginType::Load(LSdfReader* reader, const LSdfChunk& chunk) {
  for (LSdfChildIterator item(reader, chunk); SdfChildValid(&item); reader->NextChild(&item)) {
    if (item.child.tag == kKindTag && item.child.type == kSdfInt32) {
      int32_t k = 0;
      if (SdfReadInt32Value(&item, &k)) kind = ValidPluginKind(k);
    } else if (item.child.tag == kNameTag) {
      ReadNameItem(&item);
    } else {
      SdfSkipItem(&item);
    }
  }
}

void LPluginType::LoadLegacy(LSdfChildIterator* items) {
  int32_t k = 0;
  // Items are taken by position, whatever their tags. The iterator moves on even if the kind could
  // not be read, so the name is still looked for in second place and the kind stays as it was.
  bool read = items->child.type != kSdfContainer && SdfReadInt32Value(items, &k);
  items->reader->NextChild(items);
  if (read) kind = ValidPluginKind(k);
  if (SdfChildValid(items)) ReadNameItem(items);
}

LPluginTypeRef::LPluginTypeRef() : LPluginTypeRef(CheckedNew<LPluginType>()) {}

LPluginTypeRef::LPluginTypeRef(LPluginType* t) : type(t) {
  if (type) type->refCount.fetch_add(1);
}

LPluginTypeRef& LPluginTypeRef::operator=(const LPluginTypeRef& other) {
  // This also covers self-assignment, where Release would clear other.type before it is copied.
  if (other.type == type) return *this;
  if (other.type) other.type->refCount.fetch_add(1);
  Release();
  type = other.type;
  return *this;
}

void LPluginTypeRef::Release() {
  // fetch_sub returns the count before the decrement, so 1 marks the last handle.
  if (type && type->refCount.fetch_sub(1) == 1) delete type;
  type = nullptr;
}

void LPluginTypeRef::Save(LSdfWriter* writer) {
  SdfWriteInt(writer, kKindTag, type ? type->GetKind() : 0);
  writer->BeginChunk(kTypeChunkTag, kSdfContainer, -1);
  if (type) type->Save(writer);
  writer->EndChunk();
}

void LPluginTypeRef::Load(LSdfReader* reader, const LSdfChunk& chunk) {
  int32_t kind = 0;
  // A local handle owns the new type while the items are read; this handle keeps its old type
  // until the final assignment.
  LPluginTypeRef made(CheckedNew<LPluginType>());
  for (LSdfChildIterator item(reader, chunk); SdfChildValid(&item); reader->NextChild(&item)) {
    if (item.child.tag == kKindTag && item.child.type == kSdfInt32) {
      if (SdfReadInt32Value(&item, &kind)) kind = ValidPluginKind(kind);
    } else if (item.child.tag == kTypeChunkTag && item.child.type == kSdfContainer && made.get()) {
      // The host's VST type reads more; until it is here the base keeps the kind and name.
      made.get()->Load(reader, item.child);
      SdfSkipItem(&item);
    } else {
      SdfSkipItem(&item);
    }
  }
  if (!made.get()) return;
  // The handle's own kind item wins over a kind read from the type's chunk; without that item the
  // kind is 0.
  made.get()->kind = kind;
  *this = made;
}

bool LPluginTypeRef::operator<(const LPluginTypeRef& other) const {
  const char16_t* a = type ? type->GetName() : u"";
  const char16_t* b = other.type ? other.type->GetName() : u"";
  // Stops at the first difference or the end of a name, so a prefix sorts first: "eq" against
  // "EQ2" ends by comparing 0 with '2'.
  for (; *a && LowerAscii(*a) == LowerAscii(*b); ++a, ++b) {
  }
  return LowerAscii(*a) < LowerAscii(*b);
}

char16_t* LPluginPreset::GetName(char16_t* buffer) const {
  CopyMaxPathW(buffer, name);
  return buffer;
}

void LPluginPreset::SetName(const char16_t* text) { CopyMaxPathW(name, text ? text : u""); }

LVstProgram::~LVstProgram() {
  size = 0;
  CheckedFree(chunk);
}

bool LVstProgram::SetChunk(const void* bytes, uint64_t n) {
  // The old chunk is freed before the copy, so bytes must not point into it. An n of 0 or a
  // refused allocation leaves the program empty and returns false.
  CheckedFree(chunk);
  chunk = n ? static_cast<uint8_t*>(CheckedMalloc(n)) : nullptr;
  size = chunk ? n : 0;
  if (chunk) std::memcpy(chunk, bytes, n);
  return chunk != nullptr;
}

bool LVstProgram::IsValid() const {
  if (!chunk || size < 4) return false;
  uint32_t magic;
  std::memcpy(&magic, chunk, 4);
  return magic == kProgramMagic;
}

char16_t* LVstProgram::GetName(char16_t* buffer) const {
  buffer[0] = 0;
  // The name field covers bytes 28 to 55, so an image under 56 bytes has no name.
  if (!chunk || size < kProgramNameOffset + kProgramNameBytes) return buffer;
  uint64_t i = 0;
  for (; i < kProgramNameBytes - 1 && chunk[kProgramNameOffset + i]; ++i) buffer[i] = chunk[kProgramNameOffset + i];
  buffer[i] = 0;
  return buffer;
}

void LVstProgram::SetName(const char16_t* text) {
  if (!chunk || size < kProgramNameOffset + kProgramNameBytes) return;
  uint8_t* at = chunk + kProgramNameOffset;
  // Clearing the whole field removes the tail of a longer old name and keeps the last byte 0, as
  // the loop writes 27 bytes at most. Null text leaves an empty name.
  std::memset(at, 0, kProgramNameBytes);
  for (uint64_t i = 0; text && text[i] && i < kProgramNameBytes - 1; ++i)
    at[i] = static_cast<uint8_t>(text[i] < 256 ? text[i] : '?');
}
