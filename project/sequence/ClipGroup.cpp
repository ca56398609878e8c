#include "project/sequence/ClipGroup.h"

#include "base/text/Format.h"
#include "base/formats/ParamMap.h"
#include "project/RecordValues.h"
#include "project/sequence/Sequence.h"

LClipGroup::LClipGroup(const LClipGroup& other) {
  for (uint64_t i = 0; i < other.members.used; ++i) AddMember(other.members.items[i]);
}

void LClipGroup::WriteRecord(LStringA* text) const {
  text->Clear();
  AppendFormatStringA(text, "members=%I64d", FormatArgs(members.used).data());
  for (uint64_t i = 0; i < members.used; ++i)
    AppendFormatStringA(text, "&hmember%i=%I64d", FormatArgs(static_cast<int32_t>(i), members.items[i]).data());
  text->Terminate();
}

int32_t LClipGroup::ReadRecord(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  int64_t count = RecordInt32(map, "members", 0);
  // A damaged count cannot ask for more members than the record has pairs.
  if (count < 0) count = 0;
  if (count > RecordPairCount(map)) count = RecordPairCount(map);
  members.used = 0;
  for (int64_t i = 0; i < count; ++i) {
    // Handles are read whole: the counter is 64 bits wide.
    if (!AddMember(RecordInt64(map, LIndexedKey("hmember%d", i), 0))) break;
  }
  return 0;
}

void LClipGroup::SplitAt(LClipGroup& other, const LSequence& sequence, int64_t position) {
  for (uint64_t i = 0; i < members.used;) {
    const LTrackClip* clip = sequence.FindTrackClip(members.items[i]);
    if (!clip || clip->GetPosition() < position) {
      ++i;
      continue;
    }
    other.AddMember(members.items[i]);
    // Removing keeps the order of the members that stay.
    for (uint64_t j = i + 1; j < members.used; ++j) members.items[j - 1] = members.items[j];
    --members.used;
  }
}
