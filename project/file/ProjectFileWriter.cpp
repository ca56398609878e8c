/*
 * Turns a project in memory into its text and puts that text on disk. SaveProjectFile has
 * BuildProjectText collect the whole text in memory, and only a complete one goes on to
 * SaveProjectText, which writes it under a lock. WriteProjectText frames the body with the version
 * and handle counter lines before it and the checksum line at the end. WriteProjectBody fixes one
 * clip order first and then walks that same order section by section, counting a list before
 * writing it. An append that was lost is remembered in LOut and reaches the caller as false.
 */
#include "project/file/ProjectFileWriter.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/files/LockFile.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "project/ArrayAppend.h"
#include "project/ExportConfig.h"
#include "project/Handles.h"
#include "project/Project.h"
#include "project/bins/Folder.h"
#include "project/clips/Clip.h"
#include "project/clips/ClipBookmark.h"
#include "project/clips/ClipTypes.h"
#include "project/clips/EffectChain.h"
#include "project/file/ProjectChecksum.h"
#include "project/file/RecordAppend.h"
#include "project/sequence/ClipGroup.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"

namespace {

// Null until a writer is registered; WriteProjectBody then writes full records even when relative
// paths are asked for.
LRelativeClipRecordWriter gRelativeWriter = nullptr;

constexpr int32_t kTypeImage = 2, kTypeVideo = 3, kTypeAudio = 5, kTypeSequence = 6, kTypeImageSequence = 13;
constexpr uint64_t kTagItemBytes = 259;

// Appends to the output and remembers whether any append was dropped. A
// piece is built by many appends before it is put, so the piece's own length
// cannot tell a dropped one: any allocation that failed since writing began
// makes the text incomplete.
struct LOut {
  LStringA* text;
  bool complete = true;
  // Taken when the LOut is created, so only allocations that fail after that point count against
  // this text.
  int32_t failuresAtStart = AllocationFailureCount();

  bool Complete() const { return complete && AllocationFailureCount() == failuresAtStart; }

  void Put(const LStringA& piece) {
    const uint64_t before = text->length;
    text->Append(piece.c_str(), piece.length);
    // A failed append shows only in the length, which then falls short of the old length plus the
    // piece.
    if (text->length != before + piece.length) complete = false;
  }
  template <typename... T>
  void Format(const char* format, const T&... values) {
    LStringA piece;
    AppendFormatStringA(&piece, format, FormatArgs(values...).data());
    piece.Terminate();
    Put(piece);
  }
};

// The main subtitle track, then the channels in order.
template <typename Visit>
void ForEachSubtitleTrack(const LSequence& sequence, Visit visit) {
  visit(sequence.GetMainSubtitleTrack());
  for (const LSubtitleTrack* t = sequence.GetSubtitleChannels(); t; t = t->next) visit(*t);
}

// The type number decides the cast, so the clip must not be null and only a real LSequence may
// report kTypeSequence.
const LSequence* AsSequence(const LClip* clip) {
  return clip->GetType() == kTypeSequence ? static_cast<const LSequence*>(clip) : nullptr;
}

// Sequences first, then the other clips; a video clip linked to an audio
// clip follows that audio clip and is not written on its own.
void BuildClipOrder(const LProjectState& state, LArray<const LClip*>& order) {
  for (const LClip* c = state.clips; c; c = c->next)
    if (c->GetType() == kTypeSequence) AppendToArray(order, c);
  for (const LClip* c = state.clips; c; c = c->next) {
    if (c->GetType() == kTypeSequence) continue;
    // Left to the audio clip it is linked to, which brings it in below; adding it here as well
    // would write it twice.
    if (c->GetType() == kTypeVideo && c->GetLinkedClip() != 0) continue;
    AppendToArray(order, c);
    const LHandle linked = c->GetLinkedClip();
    if (c->GetType() != kTypeAudio || linked == 0) continue;
    // Two audio clips can name the same linked clip. The search through the order so far keeps it
    // from being listed a second time. With a sequence S, an audio clip A and its video V, the
    // order becomes S, A, V wherever V stands in the project's list.
    bool listed = false;
    for (uint64_t i = 0; i < order.used && !listed; ++i) listed = order[i]->GetHandle() == linked;
    if (listed) continue;
    for (const LClip* l = state.clips; l; l = l->next)
      if (l->GetHandle() == linked) {
        AppendToArray(order, l);
        break;
      }
  }
}

// Handle 0 means no clip and is never found, so a track clip without an original is left out of
// the text.
bool InOrder(const LArray<const LClip*>& order, LHandle handle) {
  if (handle == 0) return false;
  for (uint64_t i = 0; i < order.used; ++i)
    if (order[i]->GetHandle() == handle) return true;
  return false;
}

bool ChainDiffersFromEmpty(const LEffectChain& chain) {
  // Built once, on the first call, and only compared against afterwards.
  static const LEffectChain empty;
  return !chain.Equals(empty);
}

// ownerKey is a format that also carries the line break, such as "&hclip=%I64d\n", so the owner
// must be the last parameter. With handle 42 the line ends in "&hclip=42".
void WriteBookmarks(LOut& out, const LClip& clip, const char* ownerKey, LHandle owner) {
  for (const LClipBookmark* b = clip.GetBookmarks(); b; b = b->next) {
    LStringA piece;
    piece.Append("name=");
    // Percent-encoded like every other value, so "&", "=" or a line break
    // in a name cannot break the record.
    AppendEncodedCut(&piece, b->name, kTagItemBytes);
    AppendInt64Param(&piece, "&position=%I64d", b->position);
    AppendUIntParam(&piece, "&color=%i", b->colour);
    AppendInt64Param(&piece, ownerKey, owner);
    out.Put(piece);
  }
}

// Visits the track clips by sequence in the written order, then by track, then by position in the
// track's list. Counting and writing both go through here, which keeps the two passes in step.
template <typename F>
void ForEachTrackClip(const LArray<const LClip*>& order, F&& f) {
  for (uint64_t i = 0; i < order.used; ++i) {
    const LSequence* seq = AsSequence(order[i]);
    if (!seq) continue;
    for (const LTrack* t = seq->GetTracks(); t; t = t->next)
      for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) f(*seq, *t, *c);
  }
}

}  // namespace

void SetRelativeClipRecordWriter(LRelativeClipRecordWriter writer) { gRelativeWriter = writer; }

// The folder buffer must hold kMaxPath characters. "/home/a/p.kqj" gives "/home/a", "/p.kqj" gives
// "/" and "p.kqj" gives an empty folder.
void GetProjectFolder(const char16_t* sourcePath, char16_t* folder) {
  folder[0] = 0;
  if (!sourcePath) return;
  int64_t last = -1;
  // Stopping at kMaxPath - 1 keeps the last separator low enough for the copied part and its
  // ending zero to fit in the folder buffer.
  for (int64_t i = 0; sourcePath[i] && i < kMaxPath - 1; ++i)
    if (sourcePath[i] == u'/' || sourcePath[i] == u'\\') last = i;
  if (last < 0) return;
  // Cutting at index 0 would leave an empty folder, which already stands for a path without a
  // separator, so the root keeps its slash.
  if (last == 0 && sourcePath[0] == u'/') {
    folder[0] = u'/';
    folder[1] = 0;
    return;
  }
  std::memcpy(folder, sourcePath, static_cast<size_t>(last) * sizeof(char16_t));
  folder[last] = 0;
}

bool WriteProjectBody(const LProject& project, LStringA* text, bool relativePaths) {
  // Created before the clip order is built, so that an allocation that fails there also marks the
  // text incomplete.
  LOut out{text};
  const LProjectState& state = *project.GetCurrentState();
  LArray<const LClip*> order;
  BuildClipOrder(state, order);
  LStringA work = LStringA::WithCapacity(10000);

  // Folders.
  out.Format("folders=%i\n", static_cast<int32_t>(state.CountFolders()));
  for (const LFolder* f = state.folders; f; f = f->next) {
    // The buffer is not cleared here, so the loop relies on WriteRecord to start it afresh;
    // otherwise each folder line would repeat the ones before it.
    f->WriteRecord(&work);
    // Only folders at the top level carry the selected flag, and it is 1 for the current folder.
    if (f->parent == 0) AppendIntParam(&work, "&selected=%i", f->handle == state.currentFolder ? 1 : 0);
    work.Append("\n");
    out.Put(work);
  }

  // Clips and sequences.
  char16_t folder[kMaxPath];
  GetProjectFolder(project.projectPath, folder);
  // The count is the length of the order, not of the project's clip list, because a video clip
  // whose linked audio clip is absent is not written.
  out.Format(relativePaths ? "clips=%I64d&relativepaths=1\n" : "clips=%I64d&relativepaths=0\n",
             static_cast<int64_t>(order.used));
  for (uint64_t i = 0; i < order.used; ++i) {
    const LClip& clip = *order[i];
    const int32_t type = clip.GetType();
    work.Clear();
    if (type == kTypeSequence) {
      clip.WriteParams(&work, true, true, &project, nullptr);
      AppendIntParam(&work, "&selected=%i\n", clip.GetHandle() == state.currentSequence ? 1 : 0);
    } else if (relativePaths && gRelativeWriter &&
               (type == kTypeImage || type == kTypeVideo || type == kTypeAudio || type == kTypeImageSequence) &&
               gRelativeWriter(clip, &work, folder)) {
      // The relative record comes without a line break, while in the branch below WriteRecord has
      // to end the line itself.
      work.Append("\n");
    } else {
      clip.WriteRecord(&work);
    }
    out.Put(work);
  }

  // Tracks.
  int64_t trackCount = 0;
  for (uint64_t i = 0; i < order.used; ++i)
    if (const LSequence* seq = AsSequence(order[i]))
      for (const LTrack* t = seq->GetTracks(); t; t = t->next) ++trackCount;
  out.Format("tracks=%I64d\n", trackCount);
  for (uint64_t i = 0; i < order.used; ++i)
    if (const LSequence* seq = AsSequence(order[i]))
      for (const LTrack* t = seq->GetTracks(); t; t = t->next) {
        work.Clear();
        t->WriteParams(&work);
        // Ties the track to its sequence by handle, since the track lines of all sequences stand
        // in one list.
        AppendInt64Param(&work, "&hsequence=%I64d\n", seq->GetHandle());
        out.Put(work);
      }

  // Track clips whose original clip is written.
  int64_t trackClipCount = 0;
  ForEachTrackClip(order, [&](const LSequence&, const LTrack&, const LTrackClip& c) {
    // This test must stay the same as the one in the writing pass below, or the count line would
    // no longer match the number of records after it.
    if (InOrder(order, c.GetOriginalClipHandle())) ++trackClipCount;
  });
  out.Format("trackclips=%I64d\n", trackClipCount);
  ForEachTrackClip(order, [&](const LSequence&, const LTrack& t, const LTrackClip& c) {
    if (!InOrder(order, c.GetOriginalClipHandle())) return;
    work.Clear();
    c.WriteParams(&work, true, true, &project, nullptr);
    AppendInt64Param(&work, "&htrack=%I64d\n", t.GetHandle());
    out.Put(work);
  });

  // Subtitle tracks: a line per sequence (its channel lines follow and are
  // not counted), then every cue with the handle of its track.
  int64_t sequenceCount = 0, cueCount = 0;
  for (uint64_t i = 0; i < order.used; ++i)
    if (const LSequence* seq = AsSequence(order[i])) {
      ++sequenceCount;
      ForEachSubtitleTrack(*seq, [&](const LSubtitleTrack& t) {
        for (const LClip* c = t.clips; c; c = c->next) ++cueCount;
      });
    }
  out.Format("subtitletracks=%I64d\n", sequenceCount);
  for (uint64_t i = 0; i < order.used; ++i)
    if (const LSequence* seq = AsSequence(order[i])) {
      int64_t channels = 0;
      for (const LSubtitleTrack* t = seq->GetSubtitleChannels(); t; t = t->next) ++channels;
      seq->GetMainSubtitleTrack().WriteParams(&work);
      // Tells how many channel lines follow this one, as the section's count covers only the
      // sequences.
      AppendInt64Param(&work, "&subtitlechannels=%I64d", channels);
      AppendInt64Param(&work, "&hsequence=%I64d\n", seq->GetHandle());
      out.Put(work);
      for (const LSubtitleTrack* t = seq->GetSubtitleChannels(); t; t = t->next) {
        t->WriteParams(&work);
        work.Append("\n");
        out.Put(work);
      }
    }
  out.Format("subtitleclips=%I64d\n", cueCount);
  // A cue's record is built in a buffer of its own so that the track handle and the offset can
  // stand in front of it.
  LStringA cueRecord;
  for (uint64_t i = 0; i < order.used; ++i)
    if (const LSequence* seq = AsSequence(order[i]))
      ForEachSubtitleTrack(*seq, [&](const LSubtitleTrack& t) {
        for (const LSubtitleClip* c = t.clips; c; c = static_cast<const LSubtitleClip*>(c->next)) {
          work.Clear();
          AppendInt64Param(&work, "hsubtitletrack=%I64d&", t.handle);
          AppendInt64Param(&work, "offset=%I64d&", c->GetOffset());
          c->WriteRecord(&cueRecord);
          work.Append(cueRecord.c_str(), cueRecord.length);
          out.Put(work);
        }
      });

  // Transitions.
  int64_t transitionCount = 0;
  for (uint64_t i = 0; i < order.used; ++i)
    if (const LSequence* seq = AsSequence(order[i]))
      for (const LTrack* t = seq->GetTracks(); t; t = t->next)
        for (const LTransition* x = t->GetTransitions(); x; x = x->next) ++transitionCount;
  out.Format("transitions=%I64d\n", transitionCount);
  for (uint64_t i = 0; i < order.used; ++i)
    if (const LSequence* seq = AsSequence(order[i]))
      for (const LTrack* t = seq->GetTracks(); t; t = t->next)
        for (const LTransition* x = t->GetTransitions(); x; x = x->next) {
          work.Clear();
          x->WriteParams(&work);
          AppendIntParam(&work, "&type=%i", x->GetType());
          // The transition itself does not supply its track here; the handle comes from the track
          // being walked.
          AppendInt64Param(&work, "&htrack=%I64d\n", t->GetHandle());
          out.Put(work);
        }

  // Effect chains that differ from the empty chain: track clips first.
  int64_t chainCount = 0;
  ForEachTrackClip(order, [&](const LSequence&, const LTrack&, const LTrackClip& c) {
    // Track clips and listed clips are counted with the same test that writeChain applies, so a
    // clip with an empty chain neither counts nor gets a line.
    if (ChainDiffersFromEmpty(c.GetEffectChain())) ++chainCount;
  });
  for (uint64_t i = 0; i < order.used; ++i)
    if (ChainDiffersFromEmpty(order[i]->GetEffectChain())) ++chainCount;
  out.Format("effectchains=%I64d\n", chainCount);
  auto writeChain = [&](const LClip& c) {
    if (!ChainDiffersFromEmpty(c.GetEffectChain())) return;
    work.Clear();
    c.GetEffectChain().WriteRecord(&work, false);
    AppendInt64Param(&work, "&hclip=%I64d\n", c.GetHandle());
    out.Put(work);
  };
  ForEachTrackClip(order, [&](const LSequence&, const LTrack&, const LTrackClip& c) { writeChain(c); });
  for (uint64_t i = 0; i < order.used; ++i) writeChain(*order[i]);

  // Groups.
  int64_t groupCount = 0;
  for (uint64_t i = 0; i < order.used; ++i)
    if (const LSequence* seq = AsSequence(order[i]))
      for (const LClipGroup* g = seq->GetClipGroups(); g; g = g->next) ++groupCount;
  out.Format("groups=%I64d\n", groupCount);
  for (uint64_t i = 0; i < order.used; ++i)
    if (const LSequence* seq = AsSequence(order[i]))
      for (const LClipGroup* g = seq->GetClipGroups(); g; g = g->next) {
        g->WriteRecord(&work);
        AppendInt64Param(&work, "&hsequence=%I64d\n", seq->GetHandle());
        out.Put(work);
      }

  // Bookmarks: a sequence's own, then those of its track clips.
  int64_t bookmarkCount = 0;
  auto countBookmarks = [](const LClip& c) {
    int64_t n = 0;
    for (const LClipBookmark* b = c.GetBookmarks(); b; b = b->next) ++n;
    return n;
  };
  // The total is taken in a different order from the writing below, which does not matter because
  // both passes cover the same clips and track clips.
  for (uint64_t i = 0; i < order.used; ++i) bookmarkCount += countBookmarks(*order[i]);
  ForEachTrackClip(order, [&](const LSequence&, const LTrack&, const LTrackClip& c) {
    bookmarkCount += countBookmarks(c);
  });
  out.Format("bookmarks=%I64d\n", bookmarkCount);
  for (uint64_t i = 0; i < order.used; ++i) {
    const LClip& clip = *order[i];
    const LSequence* seq = AsSequence(&clip);
    WriteBookmarks(out, clip, seq ? "&hsequence=%I64d\n" : "&hclip=%I64d\n", clip.GetHandle());
    if (!seq) continue;
    for (const LTrack* t = seq->GetTracks(); t; t = t->next)
      for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
        WriteBookmarks(out, *c, "&htrack=%I64d\n", c->GetHandle());
  }

  // Export dialog state and its video output settings.
  work.Clear();
  // A load fails without an export settings record, so a project that has none gets the lines of a
  // freshly created one. If even that cannot be created, the text counts as incomplete.
  if (const LExportConfig* config = project.GetExportConfig()) {
    config->WriteLines(&work);
  } else if (LExportConfig* fresh = CreateExportConfig()) {
    fresh->WriteLines(&work);
    delete fresh;
  } else {
    out.complete = false;
  }
  out.Put(work);

  // Tags: one line, the cover picture first.
  const LStringMap& tags = state.fileProperties;
  out.Format("tags=%I64d\n", static_cast<int64_t>(LStringMap::CountNodes(tags.root)));
  if (tags.root) {
    work.Clear();
    const char16_t* image = tags.Get(u"IMAGE", u"");
    if (image && image[0]) {
      work.Append("IMAGE=");
      // The limit is the largest 64-bit value, so the picture's value is not cut, while the other
      // keys and values are held to kTagItemBytes.
      AppendEncodedCut(&work, image, ~uint64_t{0});
    }
    for (const LStringMap::Node* n = tags.FirstNode(); n; n = LStringMap::NextNode(n)) {
      if (n->key.Equals(u"IMAGE")) continue;
      // The separator goes in only once something is on the line, so the first pair has none
      // whether or not a picture came before it.
      if (work.length) work.Append("&");
      AppendEncodedCut(&work, n->key.c_str(), kTagItemBytes);
      work.Append("=");
      AppendEncodedCut(&work, n->value ? n->value->c_str() : u"", kTagItemBytes);
    }
    work.Append("\n");
    out.Put(work);
  }

  out.Format("wizardused=%i\n", project.wizardUsed ? 1 : 0);
  out.Format("cacheid=%I64d\n", project.GetCacheId());
  return out.Complete();
}

bool WriteProjectText(const LProject& project, LStringA* text, bool relativePaths) {
  text->Clear();
  LOut out{text};
  out.Format("version=%i\n", kProjectFileVersion);
  out.Format("hindex=%I64d\n", static_cast<int64_t>(ReadHandleCounter()));
  // The body keeps its own LOut, so a dropped append in there is known here only through its
  // return value.
  if (!WriteProjectBody(project, text, relativePaths)) out.complete = false;
  out.Format("revision=891606\n");
  bool complete = out.Complete();
  const uint64_t before = text->length;
  // Has to come after every other line, and the flag asks for a checksum line that never verifies
  // when the text is already known to be incomplete.
  AppendProjectChecksum(text, !complete);
  // The checksum line itself must be whole too.
  if (complete && (!out.Complete() || text->length != before + 74)) {
    // Cuts off the damaged checksum line before the failing one is written, so that the text does
    // not end with parts of both.
    text->length = before;
    text->Terminate();
    AppendProjectChecksum(text, true);
    complete = false;
  }
  return complete;
}

bool BuildProjectText(LProject& project, LStringA* text, bool relativePaths) {
  LStringA built = LStringA::WithCapacity(project.textSizeHint > 128000 ? project.textSizeHint : 128000);
  const bool complete = WriteProjectText(project, &built, relativePaths);
  *text = static_cast<LStringA&&>(built);
  // Leaves room for the next save to grow without reallocating: a text of 400000 bytes gives a
  // hint of 500000. Below the floor of 128000 the hint has no effect.
  project.textSizeHint = (text->length / 4) * 5;
  return complete;
}

bool SaveProjectText(const char16_t* path, const LStringA& text) {
  if (!path || !path[0]) return false;
  // Two processes saving the same project take turns through its lock file.
  LFileHandle lock = kInvalidFileHandle;
  bool locked = false;
  // Fifty tries with 20 ms between them wait about one second for another save before giving up.
  for (int attempt = 0; attempt < 50 && !locked; ++attempt) {
    locked = ClaimLockFile(&lock, path);
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!locked) return false;
  // New files of earlier saves that were killed before their rename.
  RemoveStaleAtomicFiles(path);
  bool ok = false;
  {
    // The inner block ends the life of the atomic file before the lock is released below.
    LPlatformAtomicFile file;
    if (file.Begin(path)) {
      uint64_t done = 0;
      // A short write counts as a failure, and Commit runs only after the full length was written,
      // so a partial text is never renamed over the project.
      ok = PlatformWriteFile(file.handle(), text.c_str(), text.length, &done) && done == text.length &&
           file.Commit();
      if (!ok) file.Abandon();
    }
  }
  if (lock != kInvalidFileHandle) PlatformCloseFile(lock);
  return ok;
}

bool SaveProjectFile(LProject& project) {
  LStringA text;
  // A text that could not be built whole never replaces the file.
  if (!BuildProjectText(project, &text, false)) return false;
  return SaveProjectText(project.projectPath, text);
}
