/*
 * Scans a sequence for clips whose compressed video can be copied unchanged and picks the one
 * source file to copy. Clips add their cut points, pass tests on type, effects, speed and frame
 * rate, and are then tied to a stream record per file, which sums the time the file is shown. The
 * longest-shown record must still suit the output settings. The results stay in the caller's scan
 * structure, whose streams own the records that the uses and the returned pointer refer to, so it
 * must outlive both.
 */
#include "export/lossless/LosslessEligibility.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/Settings.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "export/lossless/LosslessRules.h"
#include "export/lossless/LosslessWriter.h"
#include "export/settings/ExportSettings.h"
#include "frame/VideoFormat.h"
#include "media/containers/ContainerReader.h"
#include "project/Project.h"
#include "project/clips/ClipTypes.h"
#include "project/clips/FileClip.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"
#include "project/subtitles/SubtitleClip.h"

namespace {

// At usual frame rates neighbouring doubles lie farther apart than this, so the rate test amounts
// to equality: 29.97 against 30000/1001 fails.
constexpr double kExact = 2.220446049250313e-16;  // 2^-52

// Compares code units exactly, so spellings of a path that differ in case count as different
// files.
bool SamePath(const char16_t* a, const char16_t* b) {
  for (int32_t i = 0; i < 260; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  return true;
}

void AddSubtitleCuts(const LSequence& sequence, LProject& project, std::vector<int64_t>* cuts) {
  if (!sequence.subtitlesEnabled) return;
  for (const LClip* c = sequence.GetMainSubtitleTrack().clips; c; c = c->next) {
    auto* cue = static_cast<const LSubtitleClip*>(c);
    int64_t start = cue->GetOffset();
    int64_t anchorPosition = 0;
    // A cue with an anchor clip stores its start relative to that clip. Offset 500 on a clip at
    // 2000 with duration 1500 gives cuts at 2500 and 4000.
    if (LHandle anchor = cue->GetAnchor())
      if (LTrackClip* clip = project.FindTrackClip(anchor)) anchorPosition = clip->GetPosition();
    cuts->push_back(start + anchorPosition);
    cuts->push_back(start + anchorPosition + cue->GetDuration());
  }
}

// Cuts the timeline wherever the clip's picture may start or stop being the plain source. Order
// and repeats do not matter here, because the caller sorts and removes duplicates at the end.
void AddClipCuts(const LTrack& track, const LTrackClip& clip, std::vector<int64_t>* cuts) {
  int64_t pos = clip.GetPosition(), len = clip.GetDuration();
  if (clip.GetFadeInDuration() > 0) {
    cuts->push_back(pos);
    cuts->push_back(pos + clip.GetFadeInDuration());
  }
  cuts->push_back(pos);
  cuts->push_back(pos + len);
  for (const LTransition* t = track.GetTransitions(); t; t = t->next)
    if (t->GetClipB() == clip.GetHandle()) cuts->push_back(pos + t->durationB);
  // A transition into a clip B takes only durationA from this clip, one without a clip B its whole
  // duration. A clip at 1000 of length 5000 with durationA 400 is cut at 5600.
  if (const LTransition* own = track.FindTransition(clip.GetTransitionHandle()))
    cuts->push_back(pos + len - (own->GetClipB() ? own->durationA : own->duration));
}

// Copied packets keep the source's pictures and timing, so an effect, a changed speed or a
// different frame rate rules the clip out. A variable-rate format accepts every source rate.
bool ClipQualifies(const LClip& original, const LTrackClip& clip, const LVideoFormat& format) {
  if (original.GetType() != kClipVideo && original.GetType() != kClipImageSequence) return false;
  if (clip.GetEffectChain().HasEffects()) return false;
  if (std::fabs(clip.GetEffectChain().speed - 1.0) > kExact) return false;
  double rate = 0, scale = 0;
  clip.GetFrameRate(&rate, &scale);
  return format.variableRate || std::fabs(rate - format.frameRate) <= kExact;
}

// A new record for the file, or null when it cannot be copied.
std::unique_ptr<LLosslessStreamInfo> MakeStream(const char16_t* path, int64_t used) {
  char16_t extension[260];
  GetFileExtension(extension, path);
  // Tested on the name alone, before the file is opened.
  if (IsImageSequenceExtension(extension)) return nullptr;
  auto info = std::make_unique<LLosslessStreamInfo>();
  int32_t i = 0;
  for (; i < 259 && path[i]; ++i) info->path[i] = path[i];
  info->path[i] = 0;
  info->usedDuration = used;
  if (!ReadLosslessStreamInfo(info.get()) || info->width <= 0 || info->height <= 0) return nullptr;
  const uint8_t* cp = info->codecPrivate.data();
  uint64_t cpLength = info->codecPrivate.size();
  if (info->codecKind == kLosslessCodecH264) {
    if (!IsCopyableH264Private(cp, cpLength, extension)) return nullptr;
  } else if (info->codecKind != kLosslessCodecMpeg4 && info->codecKind != kLosslessCodecMpeg4Mf) {
    return nullptr;
  }
  // A quarter turn swaps the coded sides before they are compared with the shown size: 1920x1080
  // coded and turned by 90 is compared as 1080x1920.
  bool turned = info->rotation == 90 || info->rotation == 270;
  int32_t codedW = turned ? info->codedHeight : info->codedWidth;
  int32_t codedH = turned ? info->codedWidth : info->codedHeight;
  if (codedW < info->width || codedH < info->height) return nullptr;
  // H264ProfileLevel leaves -99 in place when it recognises no header, and such a stream is
  // refused here. The MPEG-4 parser falls back to 0, which passes.
  if (info->profile == -99 || info->level == -99) return nullptr;
  return info;
}

// H.264 profile and level from an avcC record or the first SPS of an
// Annex B header run.
void H264ProfileLevel(const std::vector<uint8_t>& cp, int32_t* profile, int32_t* level) {
  if (cp.size() >= 4 && cp[0] == 1) {
    *profile = cp[1];
    *level = cp[3];
    return;
  }
  // Matching the three-byte start code also finds the four-byte one, one position later. The low
  // five bits of the next byte are the NAL type, 7 for an SPS; profile, constraint flags and level
  // follow. In 00 00 01 67 64 00 28 the profile is 100 and the level 40.
  for (uint64_t i = 0; i + 7 < cp.size(); ++i) {
    if (cp[i] == 0 && cp[i + 1] == 0 && cp[i + 2] == 1 && (cp[i + 3] & 0x1F) == 7) {
      *profile = cp[i + 4];
      *level = cp[i + 6];
      return;
    }
  }
}

// MPEG-4 Part 2: the profile-and-level byte of the visual object sequence
// header; 0 when the stream carries none.
void Mpeg4ProfileLevel(const std::vector<uint8_t>& cp, int32_t* profile, int32_t* level) {
  *profile = 0;
  *level = 0;
  // The byte after 00 00 01 B0 holds the profile in its high half and the level in its low half:
  // F5 gives 15 and 5.
  for (uint64_t i = 0; i + 4 < cp.size(); ++i)
    if (cp[i] == 0 && cp[i + 1] == 0 && cp[i + 2] == 1 && cp[i + 3] == 0xB0) {
      *profile = cp[i + 4] >> 4;
      *level = cp[i + 4] & 0x0F;
      return;
    }
}

}  // namespace

bool LLosslessStreamInfo::SameStream(const LLosslessStreamInfo* a, const LLosslessStreamInfo* b) {
  return a && b && a->width == b->width && a->height == b->height && a->codedWidth == b->codedWidth &&
         a->codedHeight == b->codedHeight && a->level == b->level && a->profile == b->profile &&
         a->rotation == b->rotation && a->codecPrivate == b->codecPrivate;
}

bool ReadLosslessStreamInfo(LLosslessStreamInfo* info) {
  std::unique_ptr<LContainerReader> reader(OpenLosslessPacketReader(info->path));
  if (!reader) return false;
  info->codecKind = reader->GetVideoCodec();
  int32_t aspectNum = 1, aspectDen = 1;
  reader->GetPictureSize(&info->codedWidth, &info->codedHeight, &aspectNum, &aspectDen);
  info->rotation = reader->GetRotation();
  bool turned = info->rotation == 90 || info->rotation == 270;
  info->width = turned ? info->codedHeight : info->codedWidth;
  info->height = turned ? info->codedWidth : info->codedHeight;
  const uint8_t* cp = reader->GetCodecPrivateData();
  // The record keeps its own copy, since the reader is destroyed on return. Empty private data
  // counts as failure, as there would be nothing to judge the stream by.
  info->codecPrivate.assign(cp, cp + reader->GetCodecPrivateDataSize());
  if (info->codecPrivate.empty()) return false;
  if (info->codecKind == kLosslessCodecH264)
    H264ProfileLevel(info->codecPrivate, &info->profile, &info->level);
  else
    Mpeg4ProfileLevel(info->codecPrivate, &info->profile, &info->level);
  return true;
}

void ShowLosslessRequirements(LProgressSink& progress, bool showMessages) {
  if (!showMessages) return;
  char16_t text[400];
  int32_t n = 0;
  // Both texts are joined in one buffer; the limit of 399 leaves room for the terminating zero.
  for (const char16_t* part : {kLosslessSourceMessage, kLosslessHelpSentence})
    for (const char16_t* p = part; *p && n < 399; ++p) text[n++] = *p;
  text[n] = 0;
  progress.ShowError(text);
}

const LLosslessStreamInfo* FindLosslessSourceStream(LProgressSink& progress, LProject& project,
                                                    const LSequence& sequence, const LExportSettings* settings,
                                                    const LVideoFormat* format, bool showMessages,
                                                    LLosslessScan* scan) {
  LVideoFormat anyRate;
  anyRate.variableRate = 1;
  const LVideoFormat& f = format ? *format : anyRate;
  scan->streams.clear();
  scan->uses.clear();
  AddSubtitleCuts(sequence, project, &scan->cutPoints);
  for (const LTrack* track = sequence.GetTracks(); track; track = track->next) {
    if (track->GetKind() == 2) continue;
    for (const LTrackClip* clip = track->GetClips(); clip; clip = clip->NextClip()) {
      if (progress.IsCancelled()) return nullptr;
      LHandle originalHandle = clip->GetOriginalClipHandle();
      const LClip* original = originalHandle ? project.FindMediaClip(originalHandle) : nullptr;
      if (!original) continue;
      // Cuts are taken before the clip is judged, because a clip that cannot be copied still
      // bounds the stretches where others can.
      AddClipCuts(*track, *clip, &scan->cutPoints);
      if (!ClipQualifies(*original, *clip, f)) continue;
      const char16_t* path = original->GetMediaPath();
      if (!path) continue;
      int64_t used = clip->GetDuration();
      LLosslessStreamInfo* found = nullptr;
      for (auto& s : scan->streams)
        if (SamePath(s->path, path)) found = s.get();
      if (found) {
        // Several clips of one file add up: two of 4000 and 3000 ms beat another file shown for
        // 6000. Whole clip durations count, without trimming to the played range.
        found->usedDuration += used;
        scan->uses.push_back({found, clip, track->GetHandle()});
        continue;
      }
      std::unique_ptr<LLosslessStreamInfo> made = MakeStream(path, used);
      if (!made) continue;
      // The raw pointer must be taken before the record is moved into the list. It stays valid
      // when the list grows, because the record itself lives on the heap.
      scan->uses.push_back({made.get(), clip, track->GetHandle()});
      scan->streams.push_back(std::move(made));
    }
  }
  // The planner walks neighbouring cuts as segments, so they must be in ascending order and
  // distinct.
  std::sort(scan->cutPoints.begin(), scan->cutPoints.end());
  scan->cutPoints.erase(std::unique(scan->cutPoints.begin(), scan->cutPoints.end()), scan->cutPoints.end());

  const LLosslessStreamInfo* chosen = nullptr;
  if (!scan->uses.empty())
    for (auto& s : scan->streams) {
      if (format && settings && (s->width != format->image.width || s->height != format->image.height)) continue;
      // Strictly greater, so on a tie the file met first wins.
      if (!chosen || s->usedDuration > chosen->usedDuration) chosen = s.get();
    }
  if (chosen) {
    char16_t extension[260];
    GetFileExtension(extension, chosen->path);
    // Only the winner is tested; if its extension is refused, no shorter-used stream takes its
    // place.
    if (!IsLosslessSourceExtension(extension)) {
      if (showMessages) progress.ShowError(kLosslessFormatMessage);
      return nullptr;
    }
    // The export dialogs read the source's container from here.
    WriteSettingString(u"ExportDialog", u"InputFile_Format", extension);
    // The dialogs' query ends here, before any test against an output format.
    if (!settings) return chosen;
    if (const char16_t* problem = LosslessOutputProblem(*settings, chosen->codecKind)) {
      if (showMessages) progress.ShowError(problem);
      return nullptr;
    }
    // LosslessOutputProblem also answers null for codec kinds it does not know, so the kind is
    // checked again before the stream is accepted.
    if (chosen->codecKind == kLosslessCodecH264 || chosen->codecKind == kLosslessCodecMpeg4 ||
        chosen->codecKind == kLosslessCodecMpeg4Mf)
      return chosen;
  }
  ShowLosslessRequirements(progress, showMessages);
  return nullptr;
}
