/*
 * Decides which stretches of the played range can be copied from the chosen source and starts the
 * writer on them. The scan's cut points split each clip into segments, and segments touched by a
 * fade, transition, subtitle or clip on another video track are left out. The rest become ranges
 * that are moved to key frames, sorted, tested for their share and turned into pieces. Result
 * codes pass straight through: 0 done, 1 cancelled, 2 not possible, and the job record changes
 * only on 0.
 */
#include "export/lossless/LosslessPlan.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/threads/ProgressSink.h"
#include "export/jobs/ExportJob.h"
#include "export/lossless/LosslessEligibility.h"
#include "export/lossless/LosslessRules.h"
#include "export/lossless/LosslessWriter.h"
#include "media/containers/ContainerReader.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"
#include "project/subtitles/SubtitleClip.h"

namespace {

// A stretch of timeline in ms where a fade or transition changes the picture; the end is
// exclusive.
struct LBlocked {
  int64_t start;
  int64_t end;
};

// Stretches that merely touch do not overlap: 0-1000 and 1000-2000 are apart, while 500-1500 and
// 1000-2000 meet. The third case catches a stretch that encloses the segment.
bool Overlaps(int64_t s, int64_t e, int64_t m, int64_t o) {
  return (s >= m && s < o) || (e > m && e <= o) || (s <= m && e >= o);
}

// Transitions name their clips by handle, so the clip is searched for across all tracks.
const LTrackClip* FindTrackClipOf(const LSequence& sequence, LHandle handle) {
  if (!handle) return nullptr;
  for (const LTrack* t = sequence.GetTracks(); t; t = t->next)
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->GetHandle() == handle) return c;
  return nullptr;
}

// Fades and transitions: false when a transition names no clip.
bool CollectBlocked(const LSequence& sequence, std::vector<LBlocked>* blocked) {
  for (const LTrack* t = sequence.GetTracks(); t; t = t->next) {
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->GetFadeInDuration() > 0) blocked->push_back({c->GetPosition(), c->GetPosition() + c->GetFadeInDuration()});
    for (const LTransition* x = t->GetTransitions(); x; x = x->next) {
      const LTrackClip* a = FindTrackClipOf(sequence, x->GetClipA());
      if (!a) return false;
      int64_t endA = a->GetTimelineEnd();
      // Without a clip B the transition lies wholly before the end of A. With one it straddles the
      // cut: A ending at 6000, durationA 400 and duration 1000 block 5600-6600.
      if (!x->GetClipB())
        blocked->push_back({endA - x->duration, endA});
      else
        blocked->push_back({endA - x->durationA, endA - x->durationA + x->duration});
    }
  }
  return true;
}

// Tells whether something other than the plain source shows between m and o. Since m and o come
// from neighbouring cuts, a short subtitle costs only its own stretch and not the whole clip.
bool SegmentBlocked(const LSequence& sequence, LProject& project, const std::vector<LBlocked>& blocked,
                    LHandle ownTrack, int64_t m, int64_t o) {
  if (sequence.subtitlesEnabled)
    for (const LClip* c = sequence.GetMainSubtitleTrack().clips; c; c = c->next) {
      auto* cue = static_cast<const LSubtitleClip*>(c);
      int64_t start = cue->GetOffset();
      int64_t anchorPosition = 0;
      if (LHandle anchor = cue->GetAnchor())
        if (LTrackClip* clip = project.FindTrackClip(anchor)) anchorPosition = clip->GetPosition();
      if (Overlaps(start + anchorPosition, start + anchorPosition + cue->GetDuration(), m, o)) return true;
    }
  for (const LBlocked& b : blocked)
    if (Overlaps(b.start, b.end, m, o)) return true;
  for (const LTrack* t = sequence.GetTracks(); t; t = t->next) {
    // A clip on any other track of kind 1 blocks the segment, whatever the order of the tracks.
    if (t->GetKind() != 1 || t->GetHandle() == ownTrack) continue;
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->GetHandle() && c->GetPosition() < o && m < c->GetPosition() + c->GetDuration()) return true;
  }
  return false;
}

}  // namespace

int32_t FindKeyFrameAtOrAfter(LProgressSink& progress, const char16_t* path, int64_t sourceStart,
                              int64_t* distance) {
  // Answered without opening the file; it also keeps the progress division below from dividing by
  // zero.
  if (sourceStart == 0) {
    *distance = 0;
    progress.SetProgress(1.0);
    return 0;
  }
  std::unique_ptr<LContainerReader> reader(OpenLosslessPacketReader(path));
  if (!reader) return 2;
  // Packets read after the seek may still lie before sourceStart, so the loop passes over them.
  // With key frames at 2000 and 4000 and sourceStart 3000 the distance is 1000.
  reader->Seek(sourceStart);
  LMediaPacket packet;
  while (reader->ReadPacket(packet)) {
    if (progress.IsCancelled()) return 1;
    if (packet.timeBaseDen == 0) return 2;
    int64_t stamp = packet.pts != kNoTimestamp ? packet.pts : packet.dts;
    // The scaling runs through the checked rescale: stamps are outside input.
    int64_t t = PacketTimeMs(stamp, packet.timeBaseNum, packet.timeBaseDen);
    // A packet without a usable time cannot be placed, so it is passed over and the search goes
    // on.
    if (t == INT64_MIN) continue;
    if (t >= sourceStart && packet.keyFrame) {
      *distance = t - sourceStart;
      break;
    }
    if (t >= sourceStart) progress.SetProgress(static_cast<double>(t) / static_cast<double>(sourceStart));
  }
  // Running out of packets also ends here with 0 and leaves *distance untouched, so the caller
  // must set it to -1 beforehand.
  progress.SetProgress(1.0);
  return 0;
}

int32_t RunLosslessExport(LProgressSink& progress, LExportJobData& job, bool userAsked) {
  if (!job.project) return 2;
  LProject& project = *job.project;
  LSequence* sequence = project.GetCurrentSequence();
  if (!sequence) return 2;
  const LVideoFormat& format = job.videoSource->format;
  LLosslessScan scan;
  const LLosslessStreamInfo* chosen =
      FindLosslessSourceStream(progress, project, *sequence, &job.settings, &format, userAsked, &scan);
  // A null stream can mean a cancelled scan or an unsuitable sequence; the sink tells which.
  if (!chosen) return progress.IsCancelled() ? 1 : 2;
  // The own container writers copy H.264 only; an MPEG-4 Part 2 source is
  // told so rather than failing without a word.
  if (chosen->codecKind != kLosslessCodecH264) {
    ShowLosslessRequirements(progress, userAsked);
    return 2;
  }

  std::vector<LBlocked> blocked;
  if (!CollectBlocked(*sequence, &blocked)) {
    ShowLosslessRequirements(progress, userAsked);
    return 2;
  }
  int64_t playedIn = sequence->GetPlayedIn(), playedOut = sequence->GetPlayedOut();
  std::vector<LLosslessCopyRange> ranges;
  const std::vector<int64_t>& cuts = scan.cutPoints;
  for (const LLosslessClipUse& use : scan.uses) {
    if (!LLosslessStreamInfo::SameStream(use.stream, chosen)) continue;
    int64_t pos = use.clip->GetPosition(), len = use.clip->GetDuration();
    for (uint64_t k = 0; k < cuts.size(); ++k) {
      int64_t m = std::max(playedIn, cuts[k]);
      // The last cut has no successor, so a very large end stands in and is then limited to the
      // played out-point. Segments outside the played range come out empty and are dropped by the
      // next test.
      int64_t o = std::min(k + 1 < cuts.size() ? cuts[k + 1] : int64_t{2147483647}, playedOut);
      if (!(m < pos + len && pos < o) || m >= o) continue;
      if (SegmentBlocked(*sequence, project, blocked, use.track, m, o)) continue;
      LLosslessCopyRange r;
      r.timelineStart = std::max(pos, m);
      r.timelineEnd = std::min(o, pos + len);
      // Qualified clips run at speed 1, so a timeline offset equals a source offset. A clip at
      // 1000 with in-point 2000 and a segment 3000-4000 gives source 4000-5000.
      r.sourceStart = use.clip->GetIn() + std::max<int64_t>(m - pos, 0);
      r.sourceEnd = r.sourceStart + (r.timelineEnd - r.timelineStart);
      ranges.push_back(r);
    }
  }
  // Starting at -1 marks a range as having no key frame until the search finds one.
  std::vector<int64_t> distances(ranges.size(), -1);
  for (uint64_t i = 0; i < ranges.size(); ++i) {
    if (progress.IsCancelled()) return 1;
    int32_t r = FindKeyFrameAtOrAfter(progress, chosen->path, ranges[i].sourceStart, &distances[i]);
    if (r) return r;
  }
  // Distances are matched to ranges by index, so this has to happen before the sort.
  MoveRangesToKeyFrames(&ranges, distances);
  std::sort(ranges.begin(), ranges.end(),
            [](const LLosslessCopyRange& a, const LLosslessCopyRange& b) { return a.timelineStart < b.timelineStart; });
  // The share is measured after the move, so the parts before each key frame, which must be
  // encoded, do not count as copied.
  if (ranges.empty() || !LosslessShareReached(ranges, playedOut - playedIn, userAsked)) {
    ShowLosslessRequirements(progress, userAsked);
    return 2;
  }

  LLosslessWriteJob write;
  write.settings = job.settings;
  write.outputPath = DestinationOutputPath(job.destination);
  write.codecKind = chosen->codecKind;
  write.profile = chosen->profile;
  write.level = chosen->level;
  write.video = job.videoSource;
  write.audio = job.audioSource;
  if (!BuildLosslessPieces(ranges, chosen->path, playedIn, playedOut, &write.pieces)) return 2;
  if (progress.IsCancelled()) return 1;
  int32_t result = WriteLosslessExport(progress, write);
  if (result == 0) job.exportPath = kExportPathLosslessCopy;
  return result;
}
