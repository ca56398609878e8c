/*
 * Copies a multicam switch point and turns it into text and back, with the hidden tracks as a
 * comma-separated list and the transition as a nested record beside its type.
 */
#include "project/sequence/MulticamPoint.h"

#include "base/text/Format.h"
#include "base/text/NumberText.h"
#include "base/formats/ParamMap.h"
#include "project/RecordValues.h"
#include "project/sequence/Transition.h"

namespace {

// The next item of a comma-separated list: blanks around it are skipped, a
// double-quoted item may hold commas and "" for a quote. Null at the end.
const char* NextListItem(const char* s, LStringA* item) {
  item->Clear();
  while (*s == ' ' || *s == '\t') ++s;
  if (!*s) return nullptr;
  if (*s == '"') {
    for (++s; *s; ++s) {
      if (*s == '"') {
        // A quote followed by another stands for one quote in the item, so "a""b" yields a"b; a
        // single one closes the item.
        if (s[1] != '"') {
          ++s;
          break;
        }
        ++s;
      }
      item->AppendChar(*s);
    }
    while (*s && *s != ',') ++s;
  } else {
    while (*s && *s != ',') item->AppendChar(*s++);
  }
  item->Terminate();
  // At the end of the text this returns the terminator, not null, so the last item is still
  // delivered and the next call ends the list.
  return *s == ',' ? s + 1 : s;
}

}  // namespace

LMulticamPoint::LMulticamPoint() : handle(NewHandle()) {}

// The copy keeps the handle but not next, so it belongs to no list yet.
LMulticamPoint::LMulticamPoint(const LMulticamPoint& other) : handle(other.handle), position(other.position) {
  CopyHandleList(hiddenTracks, other.hiddenTracks);
  if (other.transition) transition = CopyTransition(*other.transition);
}

LMulticamPoint::~LMulticamPoint() {
  FreeHandleList(hiddenTracks);
  delete transition;
}

void LMulticamPoint::WriteText(LStringA* out) const {
  out->Clear();
  AppendFormatStringA(out, "vp=%I64d&hl=", FormatArgs(position).data());
  // Handles are written whole; a track handle beyond 32 bits stays intact.
  for (const LHandleItem* h = hiddenTracks; h; h = h->next)
    AppendFormatStringA(out, h == hiddenTracks ? "%I64d" : ",%I64d", FormatArgs(h->handle).data());
  LStringA record;
  if (transition) transition->WriteParams(&record);
  // The record has its own separators; encoding keeps them from being read as fields of this text.
  // Without a transition, td is empty and tt is 0.
  AppendFormatStringA(out, "&td=%U&tt=%i",
                      FormatArgs(record.c_str(), transition ? transition->GetType() : 0).data());
  out->Terminate();
}

bool LMulticamPoint::ReadText(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  position = RecordInt64(map, "vp", 0);
  // The old list is freed first, so reading replaces the hidden tracks rather than adding to them.
  FreeHandleList(hiddenTracks);
  LStringA item;
  // Empty items are skipped: "5,,7" gives two handles, and an empty list gives none.
  for (const char* s = map.Get("hl", ""); (s = NextListItem(s, &item));)
    if (!item.IsEmpty()) PushHandle(hiddenTracks, StrToInt64A(item.c_str()));
  const int32_t type = RecordInt32(map, "tt", 0);
  const char* record = map.Get("td", "");
  // The old transition goes before the new type is tried, and the pointer is cleared so that a
  // failed creation leaves none behind.
  delete transition;
  transition = nullptr;
  // Both a record and a nonzero type are needed; otherwise the point is read without a transition,
  // which still counts as success.
  if (*record && type != 0) {
    transition = CreateTransition(type);
    if (!transition) return false;
    transition->ReadParams(record);
  }
  return true;
}
