/*
 * Turns a list of clip handles into track clips on the current sequence. AddClipsToSequence checks
 * the entries, replaces folders by their clips, has LayOutClips compute start offsets and links,
 * then picks an insert mode the host accepts and asks it to place the list. Project and engine are
 * reached through the LClipPlacementHost passed in; the registered global pointer is just stored
 * and handed out here. The last part saves ready-made Scale presets and shares no state with the
 * placement code.
 */
#include "mainwindow/ClipPlacement.h"

#include <algorithm>
#include <memory>
#include <set>

#include "base/text/Strings.h"
#include "effects/EffectPresets.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"
#include "effects/TransformEffects.h"

namespace {
// Not owned: nothing here deletes it, so a registered host must outlive its use or be replaced by
// null first.
LClipPlacementHost* g_placementHost = nullptr;
}  // namespace

void SetClipPlacementHost(LClipPlacementHost* host) { g_placementHost = host; }
LClipPlacementHost* ClipPlacementHost() { return g_placementHost; }

int64_t DefaultAddPosition(int32_t kind, const LSequenceFacts& s) {
  switch (kind) {
    case kAddAtCursor:
    case kAddOverlayAtCursor:
      // The cursor may lie past the end, but by no more than kCursorReachMs. With a duration of
      // 10000 and the cursor at 400000 the clips go to 310000; a cursor at zero or below gives 0.
      return s.cursor > 0 ? std::min(s.cursor, s.duration + kCursorReachMs) : 0;
    case kAddAtEnd:
    case kAddOverlayAtEnd:
      return s.outPoint - s.inPoint;
    default:
      return 0;
  }
}

// Walks the nesting with an explicit stack instead of recursion. The start itself is not compared
// with the target, so asking whether a sequence contains itself is true only if a loop leads back
// to it.
bool SequenceContains(LClipPlacementHost* host, int64_t sequence, int64_t target) {
  std::set<int64_t> visited{sequence};
  std::vector<int64_t> pending{sequence};
  while (!pending.empty()) {
    const int64_t s = pending.back();
    pending.pop_back();
    for (int64_t child : host->ChildSequences(s)) {
      if (child == target) return true;
      // Only a child seen for the first time is queued; without this a project whose sequences
      // hold each other would never finish.
      if (visited.insert(child).second) pending.push_back(child);
    }
  }
  return false;
}

// Keeps one running end for video and one for audio. Take a 5000 ms video with 4800 ms linked
// audio, then a lone 2000 ms audio clip: the pair starts at 0, the audio at 4800 and ends at 6800.
// A further linked pair would start at 6800, the later of the two ends, so that its halves stay
// together.
LPlacementList LayOutClips(LClipPlacementHost* host, const std::vector<int64_t>& clips, bool ignorePartners) {
  LPlacementList list;
  int64_t videoEnd = 0;
  int64_t audioEnd = 0;
  std::set<int64_t> placed;
  for (int64_t handle : clips) {
    LClipFacts clip;
    // Unknown handles are passed over, and a handle listed twice is laid out once.
    if (!host->Clip(handle, &clip) || placed.count(handle)) continue;
    const bool hasPartner = clip.partner != 0 && !ignorePartners;
    // Audio that has a partner comes with it.
    if (clip.type == kClipAudio && clip.partner != 0 && !ignorePartners) continue;
    // A clip whose partner is marked missing is left out altogether, unless partners are ignored;
    // then it is laid out alone.
    if (hasPartner && clip.partnerMissing) continue;
    const bool audio = clip.type == kClipAudio || clip.type == kClipAudioPlaceholder;
    LClipFacts partner;
    bool withPartner = hasPartner && host->Clip(clip.partner, &partner);
    // These two kinds carry their sound themselves, so the same handle is placed a second time on
    // the audio lane and linked to the first.
    const bool ownAudio = !withPartner && ((clip.type == kClipSequence && clip.hasAudioTracks) ||
                                           clip.type == kClipJoinedVideo);
    int64_t start = audio ? audioEnd : videoEnd;
    if (clip.ownOffset && !audio) {
      videoEnd = std::max(videoEnd, clip.offset);
      start = clip.offset;
    }
    // Linked halves must start together, so this overrides the start chosen above, even one taken
    // from the clip's own offset.
    if (withPartner || ownAudio) start = std::max(videoEnd, audioEnd);
    // Links are indexes into placements, so the index is taken before the push. A pair added to a
    // list of two gets 2 and 3, each naming the other.
    const int32_t index = static_cast<int32_t>(list.placements.size());
    list.placements.push_back({handle, start, audio, -1});
    placed.insert(handle);
    if (audio) {
      audioEnd = start + clip.length;
    } else {
      videoEnd = start + clip.length;
    }
    if (withPartner || ownAudio) {
      const int64_t second = withPartner ? clip.partner : handle;
      list.placements.push_back({second, start, true, index});
      list.placements[static_cast<size_t>(index)].linkedWith = index + 1;
      placed.insert(second);
      audioEnd = start + (withPartner ? partner.length : clip.length);
    }
  }
  list.videoExtent = videoEnd;
  list.audioExtent = audioEnd;
  list.totalExtent = std::max(videoEnd, audioEnd);
  return list;
}

bool AddClipsToSequence(LClipPlacementHost* host, int32_t kind, int32_t trackIndex, int64_t position,
                        const std::vector<int64_t>* given, bool recordUndo, int32_t engineFlag, bool ignorePartners) {
  const int64_t sequence = host->CurrentSequence();
  std::vector<int64_t> entries = given ? *given : host->BinSelection();
  // Every entry is checked before anything changes.
  for (int64_t entry : entries) {
    // The sequence itself gets its own message here; found inside a folder it is caught by the
    // member check below.
    if (entry == sequence) {
      host->Warn(u"You can not add a sequence to itself.");
      return false;
    }
    LClipFacts facts;
    if (!host->Clip(entry, &facts)) continue;
    std::vector<int64_t> members = facts.isFolder ? facts.folderClips : std::vector<int64_t>{entry};
    for (int64_t member : members) {
      LClipFacts m;
      if (!host->Clip(member, &m)) continue;
      // A sequence that already holds the current one, at whatever depth, is refused, because
      // placing it would make the nesting circular.
      const bool bad = member == sequence || !m.usable ||
                       (m.type == kClipSequence && SequenceContains(host, member, sequence));
      if (bad) {
        host->Warn(u"Can not add this clip to sequence, please make sure this clip is valid.");
        return false;
      }
    }
  }
  const LSequenceFacts seq = host->Sequence(sequence);
  // Resolved before the kind may turn into an overlay kind below, so the position follows the kind
  // the caller asked for.
  if (position == -1) position = DefaultAddPosition(kind, seq);
  // Folders give their clips, at the end of the list.
  std::vector<int64_t> clips;
  std::vector<int64_t> fromFolders;
  for (int64_t entry : entries) {
    LClipFacts facts;
    if (host->Clip(entry, &facts) && facts.isFolder) {
      fromFolders.insert(fromFolders.end(), facts.folderClips.begin(), facts.folderClips.end());
    } else {
      clips.push_back(entry);
    }
  }
  clips.insert(clips.end(), fromFolders.begin(), fromFolders.end());
  bool overlayNotice = false;
  if (kind <= kAddAtEnd && host->ShouldAddAsOverlay(clips)) {
    // Only the three plain kinds, 0 to 2, get here, and each keeps its place: start, cursor or
    // end.
    kind = kind == kAddAtStart ? kAddOverlayAtStart : kind == kAddAtCursor ? kAddOverlayAtCursor : kAddOverlayAtEnd;
    overlayNotice = true;
  }
  LPlacementList list = LayOutClips(host, clips, ignorePartners);
  if (list.placements.empty()) return false;
  // Opened only after the checks and the layout, so a refused or empty list leaves no undo step.
  if (recordUndo) host->PushUndo(u"Drop Clips to Track");

  int32_t mode = kPlaceInsert;
  const bool hasVideo = std::any_of(list.placements.begin(), list.placements.end(),
                                    [](const LPlacement& p) { return !p.audioLane; });
  const bool hasAudio = std::any_of(list.placements.begin(), list.placements.end(),
                                    [](const LPlacement& p) { return p.audioLane; });
  if (seq.storyboard) {
    mode = kPlaceInsert;
  } else if (kind >= kAddOverlayAtCursor && kind <= kAddOverlayAtEnd) {
    mode = kPlaceNewTrack;
  } else {
    // The condition is the whole "Alt or a locked track"; either one selects overwriting.
    mode = host->AltDown() || seq.anyTrackLocked ? kPlaceOverwrite : kPlaceInsert;
    if (trackIndex < 0) {
      if (kind == kAddOnTrack) {
        mode = kPlaceNewTrack;
      } else if (seq.currentTrackKind == 1) {
        list.videoTrack = seq.currentTrack;
      } else if (seq.currentTrackKind == 2) {
        list.audioTrack = seq.currentTrack;
      }
      (void)hasVideo;
      (void)hasAudio;
    } else {
      list.videoTrack = trackIndex;
      list.audioTrack = trackIndex;
      // A given track is tried in falling order: the mode chosen above, then overwrite, then a new
      // track. The test after this block gives the other paths the same last resort.
      if (!host->CanPlaceClips(list, position, mode)) mode = kPlaceOverwrite;
      if (!host->CanPlaceClips(list, position, mode)) mode = kPlaceNewTrack;
    }
  }
  if (!host->CanPlaceClips(list, position, mode)) mode = kPlaceNewTrack;
  std::vector<int64_t> created;
  const int32_t option = kind == kAddOnClipTrack ? 2 : 4;
  // An engine that reports success but created nothing is treated as a failure too.
  if (!host->PlaceClips(list, position, mode, option, engineFlag, &created) || created.empty()) {
    // Nothing changed: the step just opened must not stay as an empty undo.
    if (recordUndo) host->DropUndo();
    return false;
  }
  host->AfterPlacement(created, position, list.totalExtent, overlayNotice);
  return true;
}

void CreatePictureInPicturePresets() {
  struct LPreset {
    const char16_t* name;
    double originX, originY;
  };
  // Origins are x then y: negative x is left and positive y is bottom, so -95, 95 is the
  // bottom-left corner.
  static const LPreset kPresets[] = {
      {u"Picture in Picture: Centered", 0, 0},       {u"Picture in Picture: Bottom-Left", -95, 95},
      {u"Picture in Picture: Bottom-Right", 95, 95}, {u"Picture in Picture: Top-Left", -95, -95},
      {u"Picture in Picture: Top-Right", 95, -95},
  };
  for (const LPreset& preset : kPresets) {
    // A fresh effect for each preset keeps values from one out of the next; unique_ptr frees it on
    // the early return as well.
    std::unique_ptr<LEffect> made(MakeTransformEffect(kEffectTypeScale));
    auto* scale = dynamic_cast<LFieldEffect<LEffect>*>(made.get());
    if (!scale) return;
    for (const char* key : {"x", "y"}) {
      if (LEffectParam* p = scale->Number(key)) p->value = 0.3;
    }
    if (LEffectParam* p = scale->Number("originx")) p->value = preset.originX;
    if (LEffectParam* p = scale->Number("originy")) p->value = preset.originY;
    LStringA text;
    scale->WriteParams(&text);
    LStringW wide;
    wide.SetUtf8(text.c_str());
    SaveEffectPreset(kEffectTypeScale, preset.name, wide.c_str());
  }
}

bool EnsurePictureInPicturePresets() {
  // One preset stands for the whole set. If another of the five is deleted it stays away, but
  // deleting this one has all five saved again.
  if (EffectPresetExists(kEffectTypeScale, u"Picture in Picture: Bottom-Left")) return false;
  CreatePictureInPicturePresets();
  return true;
}
