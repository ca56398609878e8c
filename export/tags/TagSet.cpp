/*
 * Keeps a tag set as one string map plus an optional temporary folder for the cover picture. Text,
 * integers and markers share the map: marker data sits under numbered keys, and marker_count says
 * how many of those indexes are in use. A non-empty coverFolder is the sign that the set owns a
 * folder. Assign, Merge and LoadDefaults begin with Clear and then fill the map; the first two
 * also copy the picture, so that the result does not point into the other set's folder.
 */
#include "export/tags/TagSet.h"

#include <string>

#include "app/Settings.h"
#include "base/text/CharsetConversion.h"
#include "base/media/CoverPicture.h"
#include "base/files/DirectoryTree.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"
#include "base/files/TempFiles.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/KeyStore.h"

namespace {

constexpr char16_t kDefaultsSection[] = u"FileProperties\\Default";
constexpr char16_t kEncodedByDefault[] = u"Roduvido by QVX Software";

uint64_t Length(const char16_t* text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

// A null text gives an empty string. out must hold 260 characters: the limit of 259 leaves the
// last place for the terminator.
void CopyCut(char16_t* out, const char16_t* text) {
  uint64_t n = Length(text);
  if (n > 259) n = 259;
  std::char_traits<char16_t>::copy(out, text ? text : u"", n);
  out[n] = 0;
}

// A marker key: the format ("marker_%u_pos" ...) with the index.
void MarkerKey(char16_t* out, uint32_t index, const char16_t* format) {
  LFixedStringW target(out, 64);
  uint64_t n = FormatString(&target, format, FormatArgs(index).data());
  // Cuts at 63 so that the terminator stays inside the 64-character arrays of the callers; index 2
  // with marker_%u_pos gives marker_2_pos.
  out[n < 63 ? n : 63] = 0;
}

}  // namespace

LTagSet::LTagSet(const LTagSet& other) { Assign(other); }

LTagSet& LTagSet::operator=(const LTagSet& other) {
  if (this != &other) Assign(other);
  return *this;
}

LTagSet::~LTagSet() { Clear(); }

int64_t LTagSet::NormalizeMarkerPosition(int64_t position, uint32_t) const { return position; }

uint64_t LTagSet::GetValue(const char16_t* key, char16_t* out) const {
  CopyCut(out, FindValue(key));
  return Length(out);
}

void LTagSet::GetValueString(const char16_t* key, LStringW* out) const {
  const char16_t* value = FindValue(key);
  out->Assign(value ? value : u"");
}

// The pointer belongs to the map entry, so it must not be used after that entry is removed or the
// set is cleared.
const char16_t* LTagSet::FindValue(const char16_t* key) const {
  const LStringMap::Node* node = map.FindNode(key);
  if (!node) return nullptr;
  return node->value ? node->value->c_str() : u"";
}

void LTagSet::SetValue(const char16_t* key, const char16_t* text) { map.SetString(key, text ? text : u""); }

void LTagSet::Remove(const char16_t* key) { map.Remove(key); }

void LTagSet::SetPrefixed(const char16_t* key, const char16_t* value, const char16_t* prefix) {
  LStringW full;
  full.Assign(prefix);
  full.Append(u'/');
  full.Append(key);
  SetValue(full.c_str(), value);
}

bool LTagSet::SetCoverImage(const char16_t* path) {
  // Only a picture is copied: a project file must not be able to name any
  // readable file and have it carried into the exported file.
  if (!IsAcceptableCoverPicture(path)) return false;
  char16_t extension[260];
  GetFileExtension(extension, path);
  bool madeFolder = false;
  // The first cover creates the folder and later ones reuse it. madeFolder records which case this
  // is, because a failure below may delete only a new folder: an older one can still hold the
  // picture IMAGE names.
  if (!coverFolder[0]) {
    if (!MakeTempFolder(coverFolder)) {
      coverFolder[0] = 0;
      return false;
    }
    madeFolder = true;
  }
  char16_t copy[260];
  if (!MakeUniqueFileName(coverFolder, copy, extension) || !PlatformCopyFile(path, copy, false)) {
    if (madeFolder) {
      DeleteFolderFiles(coverFolder);
      coverFolder[0] = 0;
    }
    return false;
  }
  SetValue(u"IMAGE", copy);
  return true;
}

int64_t LTagSet::GetInt(const char16_t* key) const { return map.GetInt(key, 0); }

void LTagSet::SetInt(const char16_t* key, int64_t value) { map.SetInt64(key, value); }

int64_t LTagSet::GetMarkerValue(uint32_t index, const char16_t* format) const {
  char16_t key[64];
  MarkerKey(key, index, format);
  return GetInt(key);
}

void LTagSet::SetMarkerValue(uint32_t index, const char16_t* format, int64_t value) {
  char16_t key[64];
  MarkerKey(key, index, format);
  SetInt(key, value);
}

void LTagSet::SetMarkerName(uint32_t index, const char16_t* name) {
  char16_t key[64];
  MarkerKey(key, index, u"marker_%u_name");
  SetValue(key, name);
}

void LTagSet::GetMarkerName(uint32_t index, char16_t* out) const {
  char16_t key[64];
  MarkerKey(key, index, u"marker_%u_name");
  GetValue(key, out);
}

void LTagSet::AddMarker(const LMarker& marker) {
  // Type 0 is milliseconds and needs no sample rate; for other types the rates must match, or the
  // marker is dropped silently.
  if (marker.positionType != 0 && static_cast<int64_t>(marker.sampleRate) != GetMarkerSampleRate()) return;
  if (FindMarker(marker) >= 0) return;
  uint32_t n = static_cast<uint32_t>(GetMarkerCount());
  SetMarkerValue(n, u"marker_%u_id", marker.id);
  SetMarkerName(n, marker.name);
  SetMarkerValue(n, u"marker_%u_pos", marker.position);
  SetMarkerValue(n, u"marker_%u_posend", marker.endPosition);
  SetMarkerValue(n, u"marker_%u_postype", marker.positionType);
  // Written last: the loops over markers stop at this count, so a marker counts as present only
  // once its keys are there.
  SetInt(u"marker_count", static_cast<int64_t>(n) + 1);
}

int LTagSet::FindMarker(const LMarker& marker) const {
  int64_t p = NormalizeMarkerPosition(marker.position, marker.positionType);
  int64_t count = GetMarkerCount();
  for (int64_t i = 0; i < count; ++i) {
    uint32_t index = static_cast<uint32_t>(i);
    char16_t name[260];
    GetMarkerName(index, name);
    char16_t wanted[260];
    CopyCut(wanted, marker.name);
    uint64_t n = Length(name);
    if (n != Length(wanted) || std::char_traits<char16_t>::compare(name, wanted, n) != 0) continue;
    int64_t q = NormalizeMarkerPosition(GetMarkerValue(index, u"marker_%u_pos"),
                                        static_cast<uint32_t>(GetMarkerValue(index, u"marker_%u_postype")));
    if (q == p) return static_cast<int>(i);
  }
  return -1;
}

uint32_t LTagSet::NextMarkerId() const {
  int64_t count = GetMarkerCount();
  // Each candidate is tested against the ids in use, so 1, 2 and 4 give 3 and a set without
  // markers gives 1. The loop ends at count + 1 at the latest.
  for (uint32_t id = 1;; ++id) {
    bool used = false;
    for (int64_t i = 0; i < count && !used; ++i)
      used = GetMarkerValue(static_cast<uint32_t>(i), u"marker_%u_id") == id;
    if (!used) return id;
  }
}

void LTagSet::CopyEntries(const LStringMap& source) {
  for (const LStringMap::Node* n = source.FirstNode(); n; n = LStringMap::NextNode(n))
    map.Set(n->key.c_str(), n->value ? LStringMap::NewValue(n->value->c_str()) : nullptr);
}

// Neither a nor b may be this set, as Clear empties it before they are read.
void LTagSet::Merge(const LTagSet& a, const LTagSet& b) {
  Clear();
  for (const LStringMap::Node* n = a.map.FirstNode(); n; n = LStringMap::NextNode(n)) {
    const char16_t* theirs = b.FindValue(n->key.c_str());
    // An empty text in b does not erase the one in a: "Live" in a and "" in b stays "Live".
    const char16_t* value = theirs && theirs[0] ? theirs : (n->value ? n->value->c_str() : nullptr);
    map.Set(n->key.c_str(), value ? LStringMap::NewValue(value) : nullptr);
  }
  for (const LStringMap::Node* n = b.map.FirstNode(); n; n = LStringMap::NextNode(n))
    if (!map.Has(n->key.c_str())) map.Set(n->key.c_str(), n->value ? LStringMap::NewValue(n->value->c_str()) : nullptr);
  const char16_t* image = FindValue(u"IMAGE");
  if (image && image[0]) {
    // The path is copied out first because image points into the entry that Remove takes away.
    // Removing IMAGE before the copy means that a refused picture leaves no path into another
    // set's folder.
    LStringW cover;
    cover.Assign(image);
    Remove(u"IMAGE");
    SetCoverImage(cover.c_str());
  }
  // The numbered keys of both sets came over with the loops above. Resetting the count makes
  // AddMarker write from index 0 and keeps FindMarker from matching the leftovers.
  SetInt(u"marker_count", 0);
  const LTagSet* chosen = b.GetMarkerCount() > 0 ? &b : a.GetMarkerCount() > 0 ? &a : nullptr;
  if (!chosen) return;
  int64_t posType = chosen->GetMarkerPosType();
  SetInt(u"marker_postype", posType);
  int64_t count = chosen->GetMarkerCount();
  for (int64_t i = 0; i < count; ++i) {
    uint32_t index = static_cast<uint32_t>(i);
    LMarker marker;
    marker.id = static_cast<int32_t>(chosen->GetMarkerValue(index, u"marker_%u_id"));
    chosen->GetMarkerName(index, marker.name);
    marker.position = marker.endPosition = chosen->GetMarkerValue(index, u"marker_%u_pos");
    marker.positionType = static_cast<uint32_t>(posType);
    AddMarker(marker);
  }
}

void LTagSet::Assign(const LTagSet& source) {
  if (this == &source) return;
  Clear();
  CopyEntries(source.map);
  const char16_t* image = source.FindValue(u"IMAGE");
  if (image && image[0]) {
    // The copied entry still names the source's file, which goes when the source is cleared. Here
    // image stays valid after Remove, since it belongs to the source's map.
    Remove(u"IMAGE");
    SetCoverImage(image);
  }
  SetInt(u"marker_postype", source.GetMarkerPosType());
}

namespace {

struct LDefaultsWalk {
  LTagSet* set;
};

// Runs for a subkey whose name is itself the tag key: subkey TITLE with the Value "Live" sets
// TITLE to "Live". An empty value adds no entry.
void VisitDefault(void* context, const char* name) {
  auto* walk = static_cast<LDefaultsWalk*>(context);
  char16_t key[260];
  Utf8ToWideMaxPath(key, name);
  LStringW section;
  section.Assign(kDefaultsSection);
  section.Append(u'\\');
  section.Append(key);
  char16_t value[260];
  ReadSettingString(section.c_str(), u"Value", u"", value);
  if (value[0]) walk->set->SetValue(key, value);
}

}  // namespace

void LTagSet::LoadDefaults() {
  Clear();
  LSettingsKey key;
  InitSettingsKey(&key, kDefaultsSection);
  key.root = kKeyRootCurrentUser;
  char path[1040];
  WideToUtf8N(path, key.path, sizeof path);
  LDefaultsWalk walk{this};
  (void)KeyStoreListSubkeys(key.root, path, VisitDefault, &walk);
  char16_t encodedBy[260];
  // Read again apart from the walk, since this tag has a built-in text as its fallback; an empty
  // result removes the key.
  ReadSettingString(u"FileProperties\\Default\\ENCODEDBY", u"Value", kEncodedByDefault, encodedBy);
  if (encodedBy[0]) SetValue(u"ENCODEDBY", encodedBy);
  else Remove(u"ENCODEDBY");
}

void LTagSet::Clear() {
  map.Clear();
  if (coverFolder[0]) {
    DeleteFolderFiles(coverFolder);
    coverFolder[0] = 0;
  }
}
