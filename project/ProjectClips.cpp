// Adding clips and new sequences to the current state, naming clips so
// that names do not clash, removing clips, and the values that change on
// every clip of one file or sound.
#include <utility>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "project/Project.h"
#include "project/bins/Folder.h"

namespace {

// Reads "Sequence %i" as a formatted read would: the word, any blanks, and
// an integer in C notation (sign, 0x hexadecimal, 0 octal). Saturates.
bool MatchSequenceNumber(const char16_t* text, int64_t* number) {
  static const char16_t kWord[] = u"Sequence";
  // A text shorter than the word differs at its terminator, so the comparison stops before reading
  // past the end.
  for (const char16_t* w = kWord; *w; ++w, ++text)
    if (*text != *w) return false;
  auto blank = [](char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (blank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int base = 10;
  // The 0x prefix is skipped, but a leading 0 stays to be read as an octal digit. So "Sequence 0"
  // gives 0, "Sequence 010" gives 8 and "Sequence 0x10" gives 16.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  } else if (text[0] == '0') {
    base = 8;
  }
  auto digit = [base](char16_t c) -> int {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return d < base ? d : -1;
  };
  // At least one digit is required: "Sequence" and "Sequence A" fail here and leave the number
  // unset. Text after the digits is ignored, so "Sequence 3 final" reads as 3.
  if (digit(*text) < 0) return false;
  int64_t value = 0;
  // The limit is tested before multiplying, so the value cannot overflow; once it has reached
  // INT32_MAX it stays there while digits follow.
  for (int d; (d = digit(*text)) >= 0; ++text) value = value > (INT32_MAX - d) / base ? INT32_MAX : value * base + d;
  *number = negative ? -value : value;
  return true;
}

// The number a sequence's name carries after its first blank; 0 without.
int64_t NumberAfterFirstBlank(const LStringW& name) {
  // Only the first blank counts and a digit must follow it directly: "Sequence 12" gives 12, but
  // "My Sequence 4" gives 0.
  const char16_t* blank = FindCharW(name.c_str(), u' ');
  if (!blank || blank[1] < '0' || blank[1] > '9') return 0;
  int64_t value = 0;
  for (const char16_t* p = blank + 1; *p >= '0' && *p <= '9'; ++p)
    value = value > (INT32_MAX - (*p - '0')) / 10 ? INT32_MAX : value * 10 + (*p - '0');
  return value;
}

// A number below 1 means the plain name: stem "clip" and extension ".mp4" give "clip.mp4" for 0
// and "clip (2).mp4" for 2.
void FormatCandidate(LStringW* out, const char16_t* stem, int64_t number, const char16_t* extension) {
  out->Clear();
  if (number < 1)
    AppendFormatString(out, u"%s%s", FormatArgs(stem, extension).data());
  else
    AppendFormatString(out, u"%s (%I64d)%s", FormatArgs(stem, number, extension).data());
  out->Terminate();
  // Keeps the name short enough for a kMaxPath buffer with its terminator.
  if (out->length > kMaxPath - 1) {
    out->length = kMaxPath - 1;
    out->Terminate();
  }
}

}  // namespace

// DeleteClip and its relatives later free a linked clip with delete, so it must be allocated with
// new and the caller must not free it.
void LProject::AddClip(LClip* clip) {
  if (!clip || clip->GetHandle() == 0) return;
  GetCurrentState()->AppendClip(clip);
}

LSequence* LProject::AddNewSequence() {
  auto* sequence = CheckedNew<LSequence>();
  if (!sequence) return nullptr;
  LProjectState* state = GetCurrentState();
  sequence->folder = FindRootFolder(kClipSequence);
  // This can still yield 0, at the folder limit for example; the sequence is then added without a
  // folder.
  if (sequence->folder == 0) sequence->folder = CreateRootFolder(kClipSequence);
  // The new number is one above the highest in use, counted over all folders, and gaps are not
  // refilled: with "Sequence 2" and "Sequence 7" present the new one is "Sequence 8".
  int64_t highest = 0;
  for (const LClip* c = state->clips; c; c = c->next)
    if (c->GetType() == kClipSequence)
      if (int64_t n = NumberAfterFirstBlank(c->name); n > highest) highest = n;
  sequence->name.Clear();
  AppendFormatString(&sequence->name, u"Sequence %I64d", FormatArgs(highest + 1).data());
  sequence->name.Terminate();
  state->AppendClip(sequence);
  state->currentSequence = sequence->GetHandle();
  return sequence;
}

// Walks by the address of the pointer leading to each clip, so the head and later clips are
// unlinked the same way. Track clips of a sequence are tried when the sequence itself does not
// match.
bool LProject::DeleteClip(LHandle handle) {
  if (handle == 0) return false;
  LProjectState* state = GetCurrentState();
  bool removed = false;
  for (LClip** link = &state->clips; *link; link = &(*link)->next) {
    LClip* c = *link;
    if (c->GetHandle() == handle) {
      *link = c->next;
      delete c;
      removed = true;
      // The walk must end here: the link already points to the following clip, or to null at the
      // tail, and the loop's step would read through it.
      break;
    }
    if (c->GetType() == kClipSequence && static_cast<LSequence*>(c)->RemoveTrackClip(handle)) {
      removed = true;
      break;
    }
  }
  // Otherwise the state would go on naming a sequence that is gone, and GetCurrentSequence would
  // answer the default sequence.
  if (handle == state->currentSequence) SelectFirstSequence();
  return removed;
}

// Unlike DeleteClip this leaves the tracks alone: a handle that belongs to a track clip removes
// nothing.
void LProject::DeleteMediaClip(LHandle handle) {
  if (handle == 0) return;
  LProjectState* state = GetCurrentState();
  for (LClip** link = &state->clips; *link; link = &(*link)->next) {
    LClip* c = *link;
    if (c->GetHandle() != handle) continue;
    *link = c->next;
    delete c;
    break;
  }
  if (handle == state->currentSequence) SelectFirstSequence();
}

void LProject::DeleteClips(LHandleArray& handles) {
  LProjectState* state = GetCurrentState();
  // Has to be found out before the loop, which takes the handle of each deleted clip out of the
  // array.
  const bool currentGoes = state->currentSequence != 0 && FindInHandleArray(handles, state->currentSequence) >= 0;
  for (LClip** link = &state->clips; *link && handles.used > 0;) {
    LClip* c = *link;
    const int64_t at = FindInHandleArray(handles, c->GetHandle());
    if (at < 0) {
      // The link moves on only past a clip that stays. After a deletion it already leads to the
      // next clip, so neighbours that both go are both caught.
      link = &c->next;
      continue;
    }
    RemoveFromHandleArrayAt(handles, static_cast<uint64_t>(at));
    *link = c->next;
    delete c;
  }
  if (currentGoes) SelectFirstSequence();
}

// Sequence names without an extension are renumbered across the project. Other names get a counter
// that rises until FindClipByName finds no clip of that name in the folder.
bool LProject::MakeUniqueClipName(const char16_t* input, LStringW* output, LHandle folderHandle) const {
  const char16_t* text = input ? input : u"";
  char16_t base[kMaxPath], extension[kMaxPath];
  GetFileTitlePart(base, text);
  GetFileExtension(extension, text);
  // A name that begins with its only dot keeps it: it has no extension.
  char16_t name[kMaxPath];
  GetFileNamePart(name, text);
  if (name[0] == '.' && StrCompareW(name, extension) == 0) extension[0] = 0;

  int64_t number = 0;
  char16_t stem[kMaxPath];
  CopyMaxPathW(stem, base);
  if (!extension[0]) {
    int64_t asked = 0;
    if (MatchSequenceNumber(base, &asked)) {
      int64_t next = asked + 1;
      // The folder is not consulted here: every sequence counts. Input "Sequence 2" with "Sequence
      // 5" present gives "Sequence 6", and with no higher number present "Sequence 3".
      for (const LClip* c = GetCurrentState()->clips; c; c = c->next) {
        int64_t existing = 0;
        if (c->GetType() == kClipSequence && MatchSequenceNumber(c->name.c_str(), &existing) && existing + 1 > next)
          next = existing + 1;
      }
      output->Clear();
      AppendFormatString(output, u"Sequence %I64d", FormatArgs(next).data());
      output->Terminate();
      return true;
    }
    // "Name (3)" continues from 3.
    const uint64_t length = StrLenW(base);
    if (length >= 3 && base[length - 1] == ')') {
      uint64_t open = length - 1;
      while (open > 0 && base[open - 1] >= '0' && base[open - 1] <= '9') --open;
      // Needs digits between the brackets, so "Name ()" is kept whole as the stem.
      if (open > 0 && open < length - 1 && base[open - 1] == '(') {
        number = 0;
        for (uint64_t i = open; i < length - 1; ++i)
          number = number > (INT32_MAX - (base[i] - '0')) / 10 ? INT32_MAX : number * 10 + (base[i] - '0');
        // Cuts the bracket and one blank before it. "Clip (3)" has its digit at index 6 and the
        // bracket at 5, so the cut falls at 4, leaving stem "Clip" and number 3; if that name is
        // taken, "Clip (4)" is tried next.
        uint64_t cut = open - 1;
        if (cut > 0 && base[cut - 1] == ' ') --cut;
        stem[cut] = 0;
      }
    }
  }
  LStringW candidate;
  // The first candidate carries the number found in the input, or none, so a name that is still
  // free passes without a counter being added.
  FormatCandidate(&candidate, stem, number, extension);
  bool changed = false;
  while (FindClipByName(candidate.c_str(), folderHandle) != 0) {
    changed = true;
    FormatCandidate(&candidate, stem, ++number, extension);
  }
  *output = candidate;
  return changed;
}

// Top-level clips take the status directly. Their handles are collected so that one walk over the
// tracks can then update the track clips made from them.
void LProject::SetFileStatusOfPath(const char16_t* path, int32_t status) {
  LHandleItem* matched = nullptr;
  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    const char16_t* own = c->GetMediaPath();
    const int32_t type = c->GetType();
    const bool fileClip = type == kClipImage || type == kClipVideo || type == kClipAudio || type == kClipImageSequence;
    if (!fileClip || !own || !path || StrCompareW(own, path) != 0) continue;
    c->fileStatus = status;
    PushHandle(matched, c->GetHandle());
  }
  SetFileStatusOfTrackClips(matched, status);
  FreeHandleList(matched);
}

void LProject::MarkClipsWithAudioFound(const LAudioInfo& info) {
  LHandleItem* matched = nullptr;
  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    // Matches by the sound's record instead of the path, and for any clip type.
    if (!AudioInfoEquals(c->audioInfo, info)) continue;
    c->fileStatus = kClipFileFound;
    PushHandle(matched, c->GetHandle());
  }
  SetFileStatusOfTrackClips(matched, kClipFileFound);
  FreeHandleList(matched);
}

void LProject::SetFileStatusOfTrackClips(const LHandleItem* originals, int32_t status) {
  if (!originals) return;
  // Leaving out clips that already have the status lets their tracks stay shared with the undo
  // states.
  auto needs = [&](const LTrackClip& tc) {
    return tc.fileStatus != status && ContainsHandle(originals, tc.GetOriginalClipHandle());
  };
  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    if (c->GetType() != kClipSequence) continue;
    for (LTrack* t = static_cast<LSequence*>(c)->GetTracks(); t; t = t->next) {
      // Only tracks with a clip to change get their own copy of shared clips.
      if (!std::as_const(*t).AnyClip(needs)) continue;
      for (LTrackClip* tc = t->GetClips(); tc; tc = tc->NextClip())
        if (needs(*tc)) tc->fileStatus = status;
    }
  }
}

bool LProject::SetClipAudioInfo(LHandle handle, const LAudioInfo& info) {
  if (LClip* clip = FindMediaClip(handle)) {
    clip->SetAudioInfo(info);
    return true;
  }
  // All sequences are visited without an early stop, because clips made from one handle can lie in
  // several of them.
  for (LClip* c = GetCurrentState()->clips; c; c = c->next)
    if (c->GetType() == kClipSequence) static_cast<LSequence*>(c)->GiveAudioDataToClipsOf(handle, info);
  return false;
}

void LProject::FitClipRange(LClip& clip) {
  // The end is corrected first because the start is then measured against it: length 100, in 150
  // and out 200 become out 100 and in 99.
  if (clip.out > clip.length) {
    clip.MarkModified();
    clip.out = clip.length;
  }
  // A start of 0 is left as it is, so a clip with in 0 and out 0 does not get a start of -1.
  if (clip.in >= 1 && clip.in >= clip.out) {
    clip.MarkModified();
    clip.in = clip.out - 1;
  }
}
