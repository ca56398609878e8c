// The accessors of LDatParamFile and its close.
#include "base/formats/ParamFile.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/text/NumberText.h"

// The result of the save is lost here, so a caller that must know whether it worked calls Close
// first; this second Close then finds no saver and no entries.
LDatParamFile::~LDatParamFile() { Close(); }

LDatEntry* LDatParamFile::Find(const char16_t* key) const {
  for (LDatEntry* e = entries; e; e = e->next) {
    if (StrCompareW(e->key, key ? key : u"") == 0) return e;
  }
  return nullptr;
}

void LDatParamFile::SetString(const char16_t* key, const char16_t* text) {
  if (!text) text = u"";
  if (LDatEntry* e = Find(key)) {
    if (e->fixed) return;
    // A deleted entry goes on even when the text is the same, since it must lose its deleted mark
    // to be written again.
    if (!e->deleted && e->value.Equals(text)) return;
    e->value.Assign(text);
    e->changed = true;
    e->deleted = false;
    changed = true;
    return;
  }
  LDatEntry* e = new (std::nothrow) LDatEntry;
  if (!e) {
    ReportAllocationFailure();
    return;
  }
  int i = 0;
  // The array starts zeroed and the loop stops at 63 characters, so the terminator is already in
  // place.
  for (; key && i < kDatKeyLength && key[i]; ++i) e->key[i] = key[i];
  e->value.Assign(text);
  e->changed = true;
  LDatEntry** tail = &entries;
  while (*tail) tail = &(*tail)->next;
  *tail = e;
  changed = true;
}

void LDatParamFile::Delete(const char16_t* key) {
  LDatEntry* e = Find(key);
  if (!e || e->fixed || e->deleted) return;
  // The entry stays in the list as a marker: if it were unlinked, the merge in SaveDatParamFile
  // would find the key in the file and append it again.
  e->deleted = true;
  e->changed = true;
  changed = true;
}

void LDatParamFile::GetString(const char16_t* key, const char16_t* defaultText, char16_t* out) const {
  const LDatEntry* e = Find(key);
  if (!e || e->deleted) {
    CopyMaxPathW(out, defaultText);
  } else {
    CopyMaxPathW(out, e->fixed ? u"" : e->value.c_str());
  }
}

int32_t LDatParamFile::GetInt(const char16_t* key, int32_t defaultValue) const {
  const LDatEntry* e = Find(key);
  if (!e || e->fixed || e->deleted || e->value.IsEmpty()) return defaultValue;
  // Parsing in 64 bits makes the overflow visible: "3000000000" is read whole and returned as
  // 2147483647.
  int64_t v = StrToInt64W(e->value.c_str());
  // As the C run time's conversion does, an out-of-range value saturates.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void LDatParamFile::SetInt64(const char16_t* key, int64_t value) {
  char16_t text[32];
  FormatToArrayArgs(text, 32, u"%lld", FormatArgs(value).data());
  SetString(key, text);
}

void LDatParamFile::SetVideoVfrMin(double value) {
  // The formatter writes '.' whatever the locale.
  char16_t text[400];
  FormatToArrayArgs(text, 400, u"%f", FormatArgs(value).data());
  SetString(u"VIDEO_VFRMIN", text);
}

bool LDatParamFile::Close() {
  bool saved = true;
  if (saver) {
    // Saving comes first because it reads the names and entries emptied below. They are dropped
    // even when it fails, so only the return value tells of the loss.
    if (changed) saved = saver->Save(this);
    delete saver;
    saver = nullptr;
  }
  currentName[0] = storedName[0] = 0;
  while (LDatEntry* e = entries) {
    entries = e->next;
    delete e;
  }
  changed = false;
  return saved;
}
