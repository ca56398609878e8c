// What the project model itself answers to the project file readers.
#include "project/ModelLoadServices.h"

#include "base/containers/CheckedAlloc.h"
#include "project/Project.h"
#include "project/RecordValues.h"
#include "project/clips/ClipFactory.h"
#include "project/clips/FileClip.h"
#include "project/clips/TextClip.h"
#include "project/clips/TitleClips.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"

LClip* LModelLoadServices::MakeClip(int32_t type, int32_t titleType) {
  // Titles come in several kinds, so they need the second number; it is ignored for other types.
  return type == kClipTitle ? CreateTitleClip(titleType) : CreateClipOfType(type);
}

void LModelLoadServices::SetClipFilePath(LClip& clip, const char16_t* path) {
  // A clip of another kind is left unchanged.
  if (auto* file = dynamic_cast<LFileClip*>(&clip)) file->SetFilePath(path);
}

void LModelLoadServices::ReadSubtitleTrack(LSequence& sequence, const LParamMap& record) {
  sequence.GetMainSubtitleTrack().ReadParams(record);
}

void LModelLoadServices::ReadSubtitleChannel(LSequence& sequence, const LParamMap& record) {
  LSubtitleTrack* channel = CheckedNew<LSubtitleTrack>();
  if (!channel) return;
  // The channel is filled before the sequence receives it; from then on it is not touched here.
  channel->ReadParams(record);
  sequence.AppendSubtitleChannels(channel);
}

bool LModelLoadServices::ReadSubtitleCue(LProject& project, const LParamMap& record) {
  int64_t trackHandle = 0;
  // A cue without a track handle has nowhere to go, so it is refused before anything is allocated.
  if (!RecordUnsigned(record, "hsubtitletrack", &trackHandle) || trackHandle == 0) return false;
  LSubtitleClip* cue = CheckedNew<LSubtitleClip>();
  if (!cue) return false;
  cue->ReadParams(record);
  cue->SetOffset(RecordInt64(record, "offset", 0));
  // Offers the cue to each sequence of the current state until one accepts it for the track. The
  // type test comes first because the cast to a sequence is unchecked.
  for (LClip* c = project.GetCurrentState()->clips; c; c = c->next)
    if (c->GetType() == kClipSequence && static_cast<LSequence*>(c)->AddSubtitleClipToTrack(trackHandle, cue))
      return true;
  // No sequence took the cue, so it still belongs to this method and must be freed.
  delete cue;
  return false;
}

void LModelLoadServices::SetTextClipText(LClip& clip, const char16_t* text) {
  if (auto* t = dynamic_cast<LTextClip*>(&clip)) t->SetText(text);
}

void LModelLoadServices::SetTextClipScrolling(LClip& clip, int32_t mode) {
  if (auto* t = dynamic_cast<LTextClip*>(&clip)) t->SetScrollingMode(mode);
}

bool LModelLoadServices::AddOldSubtitle(LSequence& sequence, const LOldSubtitle& subtitle) {
  LSubtitleClip* cue = CheckedNew<LSubtitleClip>();
  if (!cue) return false;
  // A handle of 0 names no object, so the cue then keeps the one it has.
  if (subtitle.handle != 0) cue->handle = subtitle.handle;
  // The old record's look; the outline is always on in those files.
  LTextStyle& style = cue->style;
  style.Text.Assign(subtitle.text.c_str());
  // Colours and character set are overwritten only when the record holds them; otherwise the cue's
  // own values remain.
  if (subtitle.hasColour) style.TextColor = static_cast<int32_t>(subtitle.colour);
  style.TextHeightPercent = subtitle.height;
  style.TextWeight = subtitle.weight;
  style.TextUnderline = subtitle.underline;
  style.TextItalic = subtitle.italic;
  style.TextStrikeOut = subtitle.strikeout;
  style.TextWrap = subtitle.wrap;
  style.SetFace(subtitle.face.IsEmpty() ? u"Arial" : subtitle.face.c_str());
  if (subtitle.hasCharset) style.TextCharSet = subtitle.charset;
  style.TextBorder = true;
  if (subtitle.hasOutlineColour) style.TextBorderColor = static_cast<int32_t>(subtitle.outlineColour);
  style.TextVerticalAlign = subtitle.verticalAlign;
  style.TextHorizontalAlign = subtitle.horizontalAlign;
  ClampSubtitleCue(cue);
  cue->SetOffset(subtitle.position);
  // Length and out point are set together: a duration of 2500 makes both 2500.
  cue->length = cue->out = subtitle.duration;
  // The cue is handed over last, when its style and times are complete.
  sequence.AddMainSubtitleClip(cue);
  return true;
}
