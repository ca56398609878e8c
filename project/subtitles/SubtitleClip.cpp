// The subtitle cue: construction, copies and its record.
#include "project/subtitles/SubtitleClip.h"

#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Escape.h"
#include "project/RecordValues.h"
#include "project/file/RecordAppend.h"

LSubtitleClip::LSubtitleClip() : LClip(kClipText) {}

// The export line is rebuilt for every export, so a copy starts without one.
LSubtitleClip::LSubtitleClip(const LSubtitleClip& other)
    : LClip(other), offset(other.offset), hmargin(other.hmargin), vmargin(other.vmargin) {
  text.Assign(other.text.c_str());
}

LClip* LSubtitleClip::Clone() const { return CheckedNew<LSubtitleClip>(*this); }

void LSubtitleClip::SetText(const char16_t* value) {
  text.Assign(value ? value : u"");
  MarkModified();
}

void LSubtitleClip::WriteParams(LStringA* out, bool full, bool rawTimes, const LProject* project,
                                const LClip* otherClip) const {
  WriteBaseParams(out, full, rawTimes, project, otherClip);
  AppendIntParam(out, "&hmargin=%i", hmargin);
  AppendIntParam(out, "&vmargin=%i", vmargin);
  AppendInt64Param(out, "&linkedhandle=%I64d", linkedClip);
  out->AppendText("&text=");
  LUtf8Buf utf8(text);
  UrlEncodeAppendA(out, utf8.text);
  out->Terminate();
}

void LSubtitleClip::ReadParams(const LParamMap& map) {
  ReadBaseParams(map);
  if (out != length) {
    out = length;
    MarkModified();
  }
  hmargin = RecordInt32(map, "hmargin", 0);
  vmargin = RecordInt32(map, "vmargin", 0);
  // Anchors are track clip handles, written with all their 64 bits.
  linkedClip = RecordInt64(map, "linkedhandle", 0);
  const char* value = map.Get("text", nullptr);
  if (value && *value)
    text.SetUtf8(value);
  else
    text.Clear();
  MarkModified();
}
