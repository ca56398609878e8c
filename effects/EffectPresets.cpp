/*
 * Stores, finds, lists, renames and applies named parameter texts in the settings store.
 * PresetKeyPath turns a type and a name into a key path, escaping the name on the way, and the
 * public functions reach the store through it. PresetExists adds the check that both the type's
 * key and the preset's key are there, and loading, renaming and the built-in test rely on it.
 * Listing goes the other way and unescapes the subkey names.
 */
#include "effects/EffectPresets.h"

#include "app/RegistryAccess.h"
#include "app/Settings.h"
#include "app/TextCompare.h"
#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/containers/LinkedList.h"
#include "platform/KeyStore.h"
#include "project/Effect.h"

namespace {

constexpr LKeyRoot kRoot = kKeyRootCurrentUser;

char16_t HexDigit(unsigned v) { return static_cast<char16_t>(v < 10 ? u'0' + v : u'A' + v - 10); }

// The name as it stands in a key path (see the header); false when it does
// not fit 259 characters.
bool EscapePresetName(const char16_t* name, char16_t* out) {
  // Dots are escaped only when the name has nothing else: ".." becomes "%2E%2E", while "Soft 1.5"
  // stays as it is.
  bool onlyDots = *name != 0;
  for (const char16_t* c = name; *c; ++c)
    if (*c != u'.') onlyDots = false;
  uint64_t n = 0;
  for (const char16_t* c = name; *c; ++c) {
    bool escape = *c == u'%' || *c == u'\\' || *c == u'/' || (onlyDots && *c == u'.');
    // Tested before anything is written, so an escape is never cut in half and one place is left
    // for the terminator.
    if (n + (escape ? 3 : 1) > kMaxPath - 1) return false;
    if (!escape) {
      out[n++] = *c;
      continue;
    }
    out[n++] = u'%';
    // The escaped characters are all ASCII, so two digits hold the whole code: the backslash,
    // 0x5C, gives 5 and C.
    out[n++] = HexDigit(*c >> 4);
    out[n++] = HexDigit(*c & 15);
  }
  out[n] = 0;
  return true;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Works in place, since the result is never longer than the input. A '%' that is not followed by
// two hex digits is kept as an ordinary character.
void UnescapePresetName(char16_t* name) {
  char16_t* out = name;
  for (const char16_t* c = name; *c; ++c) {
    int high = c[0] == u'%' ? HexValue(c[1]) : -1;
    // The third character is read only when the second was a hex digit and so not the terminator;
    // a '%' at the very end therefore reads nothing beyond the string.
    int low = high >= 0 ? HexValue(c[2]) : -1;
    if (low >= 0) {
      *out++ = static_cast<char16_t>(high * 16 + low);
      c += 2;
    } else {
      *out++ = *c;
    }
  }
  *out = 0;
}

// "...\EffectPresets\<type>" and, with a name, "\<escaped name>" after it;
// false when the name is empty or the path does not fit.
bool PresetKeyPath(int32_t typeId, const char16_t* name, char16_t* path) {
  char16_t root[kMaxPath];
  GetSettingsKeyPath(u"EffectPresets", root);
  char16_t escaped[kMaxPath] = {};
  // A null name asks for the type's own key, whereas an empty one is refused, as it would
  // otherwise lead to that same key.
  if (name && (!*name || !EscapePresetName(name, escaped))) return false;
  // Large enough for a root and an escaped name of 259 characters each, two backslashes and an
  // 11-character number, 531 in all. An overlong path is thus noticed by its length below instead
  // of being cut.
  char16_t full[2 * kMaxPath + 16];
  LFixedStringW target(full, sizeof full / sizeof full[0]);
  if (name)
    FormatString(&target, u"%s\\%i\\%s", FormatArgs(root, typeId, escaped).data());
  else
    FormatString(&target, u"%s\\%i", FormatArgs(root, typeId).data());
  if (target.length > kMaxPath - 1) return false;
  target.Terminate();
  CopyMaxPathW(path, full);
  return true;
}

bool KeyExists(const char16_t* path) {
  LUtf8Buf utf8(path);
  return KeyStoreKeyExists(kRoot, utf8.text);
}

bool PresetExists(int32_t typeId, const char16_t* name, char16_t* path) {
  char16_t typePath[kMaxPath];
  return name && PresetKeyPath(typeId, nullptr, typePath) && KeyExists(typePath) && PresetKeyPath(typeId, name, path) &&
         KeyExists(path);
}

struct LListing {
  LPresetName** list;
  bool sawDefault = false;
};

void AddListedName(void* context, const char* utf8) {
  auto* listing = static_cast<LListing*>(context);
  char16_t name[kMaxPath];
  Utf8ToWideMaxPath(name, utf8);
  UnescapePresetName(name);
  if (StrCompareW(name, u"Default Preset") == 0) {
    // Only noted here; ListEffectPresets adds its node once the others are sorted.
    listing->sawDefault = true;
    return;
  }
  LPresetName* node = CheckedNew<LPresetName>();
  if (!node) return;
  CopyMaxPathW(node->name, name);
  node->next = *listing->list;
  *listing->list = node;
}

}  // namespace

bool LoadEffectPreset(int32_t typeId, const char16_t* name, LStringW* text) {
  char16_t path[kMaxPath];
  if (!PresetExists(typeId, name, path)) return false;
  ReadRegistryStringAlloc(kRoot, path, u"Value", u"", text);
  return true;
}

bool EffectPresetExists(int32_t typeId, const char16_t* name) {
  char16_t path[kMaxPath];
  return PresetExists(typeId, name, path);
}

bool IsBuiltInEffectPreset(int32_t typeId, const char16_t* name) {
  char16_t path[kMaxPath];
  if (!PresetExists(typeId, name, path)) return false;
  char16_t builtIn[kMaxPath];
  if (!ReadRegistryString(kRoot, path, u"BuiltIn", u"", builtIn)) return false;
  return builtIn[0] != 0 && builtIn[0] != u'0';
}

void SortPresetNameList(LPresetName** list) { SortList(*list, CompareByWideName<LPresetName>); }

void ListEffectPresets(int32_t typeId, LPresetName** list) {
  char16_t typePath[kMaxPath];
  if (!PresetKeyPath(typeId, nullptr, typePath) || !KeyExists(typePath)) return;
  LListing listing{list};
  LUtf8Buf utf8(typePath);
  (void)KeyStoreListSubkeys(kRoot, utf8.text, AddListedName, &listing);
  // Sorting comes before the default is put in front, or "Blur" would end up ahead of it. Stored
  // names Zoom, Default Preset and Blur come out as Default Preset, Blur, Zoom.
  SortPresetNameList(list);
  if (!listing.sawDefault) return;
  LPresetName* node = CheckedNew<LPresetName>();
  if (!node) return;
  CopyMaxPathW(node->name, u"Default Preset");
  node->next = *list;
  *list = node;
}

void SaveEffectPreset(int32_t typeId, const char16_t* name, const char16_t* text) {
  char16_t path[kMaxPath];
  if (!name || IsBuiltInEffectPreset(typeId, name) || !PresetKeyPath(typeId, name, path)) return;
  WriteRegistryString(kRoot, path, u"Value", text ? text : u"");
}

void SaveBuiltInEffectPreset(int32_t typeId, const char16_t* name, const char16_t* text) {
  // For a new name or a user preset this stores the text before the mark is set. For a name that
  // is already built-in it does nothing, and the last write below replaces the text.
  SaveEffectPreset(typeId, name, text);
  char16_t path[kMaxPath];
  if (!name || !PresetKeyPath(typeId, name, path)) return;
  if (!WriteRegistryString(kRoot, path, u"BuiltIn", u"1")) return;
  WriteRegistryString(kRoot, path, u"Value", text ? text : u"");
}

bool RenameEffectPreset(int32_t typeId, const char16_t* oldName, const char16_t* newName) {
  char16_t oldPath[kMaxPath], newPath[kMaxPath];
  if (!oldName || !newName || EqualsNoCaseW(oldName, newName)) return false;
  if (!PresetExists(typeId, oldName, oldPath) || IsBuiltInEffectPreset(typeId, oldName)) return false;
  // Moving onto an existing preset would merge the two and lose one text.
  if (!PresetKeyPath(typeId, newName, newPath) || KeyExists(newPath)) return false;
  char16_t escaped[kMaxPath];
  // The result needs no check: PresetKeyPath has already escaped the same name successfully.
  EscapePresetName(newName, escaped);
  LSettingsKey key;
  key.root = kRoot;
  EscapePresetName(oldName, key.section);
  CopyMaxPathW(key.path, oldPath);
  RenameSettingsKey(&key, escaped);
  // Success is judged by the path left in key, which must be exactly the one built for the new
  // name.
  return StrCompareW(key.path, newPath) == 0;
}

bool LEffect::ApplyPreset(const char16_t* name) {
  LStringW text;
  if (!LoadEffectPreset(typeId, name, &text)) return false;
  LUtf8Buf utf8(text);
  ReadParams(utf8.text);
  // The name is set only after the preset was found, so a failed load leaves both parameters and
  // name alone.
  SetPresetName(name);
  return true;
}
