// The sequence part of the sequence record: the multicam points, and in full
// mode the points, view and output keys.
#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "base/text/Format.h"
#include "base/text/NumberText.h"
#include "project/RecordValues.h"
#include "project/sequence/Sequence.h"

void LSequence::WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                            const LClip* otherClip) const {
  WriteBaseParams(text, full, rawTimes, project, otherClip);
  bool videoInMulticam = false;
  for (const LTrack* t = tracks; t; t = t->next)
    if (t->kind == kTrackVideo && !t->multicamInit) videoInMulticam = true;
  if (full || (multicamEnabled && (multicamPoints || videoInMulticam))) {
    int32_t count = 0;
    LStringA point;
    for (const LMulticamPoint* p = multicamPoints; p; p = p->next, ++count) {
      p->WriteText(&point);
      AppendFormatStringA(text, "&mcp%i=%U", FormatArgs(count, point.c_str()).data());
    }
    AppendFormatStringA(text, "&mcpcount=%i&mcenabled=%i", FormatArgs(count, multicamEnabled ? 1 : 0).data());
  }
  if (full) {
    AppendFormatStringA(text, "&in=%I64d&out=%I64d&timelinepos=%I64d", FormatArgs(in, out, GetTimelinePosition()).data());
    AppendFormatStringA(text, "&vchhd=%i&arcn=%i&arcd=%i&restype=%i",
                        FormatArgs(int32_t{hdCacheId}, aspectNum, aspectDen, resizeType).data());
  }
  text->Terminate();
}

void LSequence::ReadParams(const LParamMap& map) {
  ReadBaseParams(map);
  for (int32_t kind : {kTrackVideo, kTrackAudio}) {
    for (const LTrack* t = tracks; t; t = t->next) {
      if (t->kind != kind) continue;
      RemoveTrack(t->handle);
      break;
    }
  }

  for (int64_t* time : {&in, &out}) {
    int64_t value = *time;
    RecordClipTime(map, time == &in ? "in" : "out", &value);
    if (value != *time) MarkModified();
    *time = value;
  }
  const int64_t position = RecordInt64(map, "timelinepos", timelinePosition);
  timelinePosition = position <= 0 ? 0 : std::min(position, SaturatedTimeSum(length, 300000));

  // A damaged count cannot name more points than the record has values.
  const int64_t count = std::min(RecordInt64(map, "mcpcount", 0), RecordPairCount(map));
  if (count > 0) {
    FreeList(multicamPoints);
    LMulticamPoint** link = &multicamPoints;
    for (int64_t i = 0; i < count; ++i) {
      auto* point = CheckedNew<LMulticamPoint>();
      if (!point) continue;
      if (!point->ReadText(map.Get(LIndexedKey("mcp%I64d", i), ""))) {
        delete point;  // a transition type this version cannot make
        continue;
      }
      *link = point;
      link = &point->next;
    }
  }
  const char* enabled = map.Get("mcenabled", nullptr);
  multicamEnabled = enabled && *enabled ? *enabled == '1' : count > 0;

  // A full record carries "vchhd" twice: the base clip's full-size flag
  // (only when set) and then the sequence's cache id. A single occurrence is
  // the id alone, which the base reader must not take for the flag.
  int32_t occurrences = 0;
  const char* hd = RecordLastValue(map, "vchhd", &occurrences);
  if (occurrences == 1) cacheWithEffectsFullSize = false;
  hdCacheId = hd && *hd ? static_cast<uint16_t>(StrToInt64A(hd)) : 0;
  aspectDen = RecordInt32(map, "arcd", 0);
  aspectNum = RecordInt32(map, "arcn", 0);
  resizeType = RecordInt32(map, "restype", 0);
}
