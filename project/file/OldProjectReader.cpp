// The sections of project texts below version 7: folders, files (imported),
// sub-clips, the main sequence's clips in their saved order, transitions,
// effects, audio tracks with their sound processes, sound clips, bookmarks
// subtitles, text and picture overlays, and the clean-ups after them.
#include "project/file/OldProjectReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/text/InvariantNumber.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "platform/FileSystem.h"
#include "project/ArrayAppend.h"
#include "project/Effect.h"
#include "project/EffectFactory.h"
#include "project/Handles.h"
#include "project/Project.h"
#include "project/RecordValues.h"
#include "project/bins/Folder.h"
#include "project/clips/Clip.h"
#include "project/clips/FadePoint.h"
#include "project/clips/LegacySource.h"
#include "project/file/HandleIndex.h"
#include "project/file/ProjectFileReader.h"
#include "project/file/ProjectFileWriter.h"
#include "project/file/ProjectLineReader.h"
#include "project/file/ProjectLoad.h"
#include "project/file/ProjectLoadServices.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

// Reads a handle field. The value starts at 0 and anything above kMaxLoadedHandle also becomes 0,
// so the section readers can treat 0 as "no usable handle" and skip the record or the reference.
LHandle Handle(const LParamMap& map, const char* key) {
  int64_t value = 0;
  RecordUnsigned(map, key, &value);
  return value > kMaxLoadedHandle ? 0 : value;
}

// The colour of an old solid-colour text: "%20" become blanks, controls
// blanks, runs of blanks one; longer than 11 characters: the part after the
// last separator; 5 to 11 characters: "r g b"; anything else black.
uint32_t OldSolidColour(const char16_t* text) {
  LStringW t;
  t.Assign(text);
  t.ReplaceAll(u"%20", u" ");
  LStringW squeezed;
  for (const char16_t* p = t.c_str(); *p; ++p) {
    const char16_t c = *p <= 32 ? u' ' : *p;
    // Only a blank that follows a blank is dropped, so a run at the very start still leaves one
    // blank, which counts towards the length tested below.
    if (c == u' ' && squeezed.length && squeezed.data[squeezed.length - 1] == u' ') continue;
    squeezed.AppendChar(c);
  }
  squeezed.Terminate();
  const char16_t* s = squeezed.c_str();
  uint64_t n = squeezed.length;
  // "255 255 255" has 11 characters, the most a plain triple needs, and "0 0 0" has 5, the least.
  // Longer text is taken as a path with the triple as its last part.
  if (n > 11) {
    for (const char16_t* p = s; *p; ++p)
      if (*p == u'/' || *p == u'\\') s = p + 1;
    n = StrLenW(s);
  }
  if (n < 5 || n > 11) return 0;
  LUtf8Buf utf8(s);
  int values[3] = {0, 0, 0};
  const char* at = utf8.text;
  for (int k = 0; k < 3; ++k) {
    char* end = nullptr;
    const long v = std::strtol(at, &end, 10);
    if (end == at) return 0;
    // Keeps the low byte only, so 300 becomes 44 and -1 becomes 255. No component can spill into
    // its neighbour when they are packed.
    values[k] = static_cast<int>(v) & 0xFF;
    at = end;
  }
  // The first number goes into the lowest byte: "255 128 0" gives 255 + 128 * 256 = 33023, or
  // 0x0080FF.
  return static_cast<uint32_t>(values[0] | values[1] << 8 | values[2] << 16);
}

}  // namespace

// Maps the stored type number to a clip kind. With a missing or empty type the kind comes from the
// text in described, which NormalizeLegacySource may rewrite, so callers must go on with described
// rather than the text they passed in. A result of 0 means no known kind; 3 and other unlisted
// numbers end there.
int32_t OldFileLineKind(const LParamMap& line, LStringW* described) {
  const char* typeText = line.Get("type", "");
  switch (*typeText ? RecordInt32(line, "type", -1) : -1) {
    case 0: return kClipVideo;
    case 1: return kClipAudio;
    case 2: return kClipImage;
    case 4: return kClipBlank;
    case -1: return NormalizeLegacySource(described);
    default: return 0;
  }
}

namespace {

// State of one load. All sections are read from the same forward reader, so each Read method must
// consume exactly its own lines, including those of records it rejects; otherwise the next section
// starts at the wrong line. The methods return 0 to go on and 1 when the user cancelled; ReadFiles
// can also return 2 for missing files.
class LOldLoad {
 public:
  LOldLoad(LProject& p, LProgressSink& sink, LProjectLoadContext& c)
      : project(p), progress(sink), context(c), services(GetProjectLoadServices()), reader(c.text, c.length) {
    GetProjectFolder(project.projectPath, folder);
  }

  int32_t Run();

 private:
  bool Cancelled() { return progress.IsCancelled(); }
  // Reads the next line into the one shared map. The previous record is gone after this call, so
  // take what is needed from a record before calling it again.
  LParamMap& Next() {
    map.Clear();
    map.Parse(reader.ReadLine().c_str());
    return map;
  }
  // Dereferences without a check. Run makes sure that a current sequence exists before the first
  // section is read.
  LSequence& Sequence() { return *project.GetCurrentSequence(); }
  void ReadFolders(uint32_t count);
  int32_t ReadFiles();
  int32_t ReadSubClips();
  int32_t ReadSequenceClips();
  int32_t ReadTransitions();
  int32_t ReadEffects();
  int32_t ReadSubtitles();
  int32_t ReadOverlays();
  void PlaceInOrder();
  int32_t ApplyEffects();
  int32_t ReadAudioTracks();
  int32_t ReadSoundClips();
  int32_t ReadBookmarks();
  void CleanUp();

  LProject& project;
  LProgressSink& progress;
  LProjectLoadContext& context;
  LProjectLoadServices& services;
  LProjectLineReader reader;
  LParamMap map;
  char16_t folder[kMaxPath];
  // Handles of the clips made by ReadSubClips. CleanUp looks them up again by handle, because a
  // clip may have been deleted in the meantime.
  LArray<LHandle> subClips;
  // Runs parallel to effectLines: the same index in both belongs to one clip, so the two arrays
  // must grow and shrink together.
  LArray<LHandle> effectClips;     // the effect table: clip handle, line
  LArray<LStringA*> effectLines;
  // Only refers to the chains. The array below owns them and the destructor deletes them, so the
  // index must not be used after that.
  LHandleIndex trackChains;        // audio track handle -> LEffectChain*
  LArray<LEffectChain*> chains;

 public:
  ~LOldLoad() {
    for (uint64_t i = 0; i < effectLines.used; ++i) delete effectLines[i];
    for (uint64_t i = 0; i < chains.used; ++i) delete chains[i];
  }
};

void LOldLoad::ReadFolders(uint32_t count) {
  LProjectState& state = *project.GetCurrentState();
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    // The line is consumed before the folder is created, so a folder that can't be added still
    // doesn't shift the lines after it.
    const char* line = reader.ReadLine().c_str();
    if (LFolder* f = state.AddFolder(false)) f->ReadRecord(line);
  }
}

// Imports the media files and creates the blank clips that later sections refer to by handle. A
// missing file doesn't end the loop: the whole list is worked through so that each missing file is
// recorded, and only then is 2 returned, which makes Run stop before the sub-clips.
int32_t LOldLoad::ReadFiles() {
  progress.SetText(u"Loading files...", 0);
  LParamMap header;
  header.Parse(reader.ReadLine().c_str());
  const int64_t count = RecordInt64(header, "files", 0);
  const bool relative = header.GetBool("relativepath", false);
  bool missing = false;
  // The count comes from the text and may be larger than the number of lines left, so the end of
  // the text also ends the loop. The other sections do the same.
  for (int64_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    Next();
    const LHandle handle = Handle(map, "h");
    char16_t stored[kMaxPath], path[kMaxPath];
    map.GetTextUtf8AsWide("path", u"", stored);
    // The kind of an entry without one comes from the stored text: a prefix
    // names a sound file, an image file or a colour, and only the path that
    // remains is resolved (a colour is no path at all).
    LStringW described;
    described.Assign(stored);
    const int32_t type = OldFileLineKind(map, &described);
    if (type == 0) {
      services.RecordFailedClipFile(stored, u"Unrecognised clip type");
      continue;
    }
    // Replacements are looked up by the text exactly as stored, before any prefix is removed or
    // folder added, and a match wins over both other ways to form the path.
    if (const char16_t* replaced = FindPathReplacement(context.replacements, stored, nullptr))
      CopyMaxPathW(path, replaced);
    else if (type == kClipBlank)
      CopyMaxPathW(path, stored);
    else
      ResolveStoredPath(folder, relative, described.c_str(), path);
    if (!path[0]) continue;
    LHandle folderHandle = Handle(map, "folder");
    // A blank clip has no file to import. It is built by filling a record with the fields
    // ReadParams takes, with 0 to duration as its range and 5000 as the default duration.
    if (type == kClipBlank) {
      LClip* blank = services.MakeClip(kClipBlank, 0);
      if (!blank) continue;
      const int64_t duration = RecordInt64(map, "duration", 5000);
      if (folderHandle == 0) project.ResolveClipFolder(&folderHandle, kClipBlank);
      LParamMap record;
      record.SetInt64("h", handle);
      record.SetString("name", "Blank Clip");
      record.SetInt64("in", 0);
      record.SetInt64("out", duration);
      record.SetInt64("duration", duration);
      record.SetInt64("hfolder", folderHandle);
      // The colour comes from described and not from path, so a path replacement doesn't change
      // it.
      record.SetInt64("color", OldSolidColour(described.c_str()));
      blank->ReadParams(record);
      BoundLoadedTimes(*blank);
      blank->MarkModified();
      // The clip isn't in the project yet, so a hit here is another clip that already uses this
      // handle. The first one stays, and the new one is deleted because nothing owns it so far.
      if (blank->GetHandle() == 0 || project.FindMediaClip(blank->GetHandle())) {
        delete blank;
        continue;
      }
      project.AddClip(blank);
      continue;
    }
    LFileInfo info;
    if (!PlatformGetFileInfoFollow(path, &info)) {
      services.RecordFailedClipFile(path, u"Couldn't locate file.");
      // There is no continue here: a file that can't be found is still passed to ImportMediaFile
      // below, and the flag only changes the final result.
      missing = true;
    } else if (info.kind != kFileKindFile) {
      continue;  // a FIFO or a device would block the import
    }
    // A sound entry followed by the video entry of the same file and the
    // next handle: one import makes both.
    LHandle second = 0;
    // Remembers where the next line starts, since finding out whether it belongs to this entry
    // means reading it. If it doesn't, the reader goes back and the loop handles that line as an
    // entry of its own.
    const uint64_t mark = reader.Position();
    if (type == kClipAudio && !reader.AtEnd()) {
      LParamMap next;
      next.Parse(reader.ReadLine().c_str());
      const char* nextType = next.Get("type", "");
      // All the conditions must hold: type 0, the handle one higher and the same stored path. Type
      // 1 with h=7 followed by type 0 with h=8 gives second = 8. Handle 0 is excluded because it
      // would otherwise pair with a line whose handle is 1.
      if (*nextType && RecordInt32(next, "type", -1) == 0 && Handle(next, "h") == handle + 1 && handle != 0 &&
          std::strcmp(next.Get("path", ""), map.Get("path", "")) == 0) {
        second = handle + 1;
        ++i;  // the consumed line is one of the file lines
      } else {
        reader.Rewind(mark);
      }
    }
    LMediaImportRequest request;
    FillImportRequest(request, project, context, path, handle, second, folderHandle);
    // Only a cancelled import ends the loop; with any other result it goes on to the next entry.
    if (services.ImportMediaFile(progress, request) == 1) return 1;
  }
  return missing ? 2 : 0;
}

// Turns each record into a clone of an imported media clip with its own handle, range and name. If
// the media clip has a linked partner, that is cloned as well and the two clones are linked to
// each other, not to the originals.
int32_t LOldLoad::ReadSubClips() {
  progress.SetText(u"Loading clips...", 0);
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "clips=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    Next();
    const LHandle handle = Handle(map, "h"), file = Handle(map, "hfile");
    const int64_t in = RecordInt64(map, "in", 0), out = RecordInt64(map, "out", 0);
    LClip* media = project.FindMediaClip(file);
    // Skips records without a handle, without a known media file, with an empty end, or with a
    // handle already in use. The line has been read by then, so the reader stays in step.
    if (handle == 0 || !media || out == 0 || project.FindMediaClip(handle)) continue;
    char16_t name[kMaxPath], extension[kMaxPath];
    map.GetTextUtf8AsWide("name", u"", name);
    // The stored name gets the extension of the media clip's path appended.
    GetFileExtension(extension, media->GetMediaPath() ? media->GetMediaPath() : u"");
    LStringW fullName;
    fullName.Assign(name);
    fullName.Append(extension);
    fullName.Terminate();
    // Gives both halves of a linked pair the same range and name. BoundLoadedTimes has to come
    // after in and out are set, because those are the file's values it works on.
    auto shape = [&](LClip& c, LHandle h, LHandle folderHandle) {
      c.handle = h;
      c.folder = folderHandle;
      c.in = in;
      c.out = out;
      BoundLoadedTimes(c);
      c.name.Assign(fullName.c_str());
    };
    LClip* clone = media->Clone();
    if (!clone) continue;
    const LHandle folderHandle = Handle(map, "hfolder");
    // A record without a folder puts the sub-clip beside the media clip it was made from.
    shape(*clone, handle, folderHandle ? folderHandle : media->folder);
    project.AddClip(clone);
    AppendToArray(subClips, handle);
    if (LClip* linked = project.FindMediaClip(media->GetLinkedClip())) {
      if (LClip* other = linked->Clone()) {
        // The record has only one handle, which the first clone took, so the partner needs a new
        // one. Run has already raised the handle counter past the handles found in the text, which
        // keeps the new handle from matching a record read later.
        shape(*other, NewHandle(), linked->folder);
        other->SetLinkedClip(handle);
        clone->SetLinkedClip(other->GetHandle());
        project.AddClip(other);
        AppendToArray(subClips, other->GetHandle());
      }
    }
  }
  return 0;
}

// Puts the main sequence's clips on the first video track, all at position 0. Their real positions
// follow only in PlaceInOrder, from the order line that comes after the overlays.
int32_t LOldLoad::ReadSequenceClips() {
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "sequenceclips=");
  LTrack* track = Sequence().FindTrack(Sequence().GetTrackAt(0, kTrackVideo, true));
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    Next();
    const LHandle handle = Handle(map, "h"), file = Handle(map, "hfile");
    const int64_t out = RecordInt64(map, "out", 0);
    LClip* media = project.FindMediaClip(file);
    if (!track || handle == 0 || !media || out == 0 || project.FindTrackClip(handle)) continue;
    if (media == &Sequence() || media->GetType() == kClipSequence) continue;  // no nesting in old files
    auto* clip = CheckedNew<LTrackClip>(*media, 0, true);
    if (!clip) continue;
    clip->handle = handle;
    clip->in = RecordInt64(map, "in", 0);
    clip->out = out;
    BoundLoadedTimes(*clip);
    // The track owns the clip only if the insertion succeeds; otherwise it has to be deleted here.
    if (!track->InsertClipSorted(clip)) delete clip;
  }
  return 0;
}

int32_t LOldLoad::ReadTransitions() {
  progress.SetText(u"Loading transitions...", 0);
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "transitions=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    Next();
    const LHandle a = Handle(map, "hclipA"), b = Handle(map, "hclipB");
    const int64_t durationA = RecordInt64(map, "durationA", 0), durationB = RecordInt64(map, "durationB", 0);
    LClip* clipA = project.FindClip(a);
    // A transition may have no second clip (hclipB 0), and then durationB isn't checked. If a
    // second clip is named, it must exist and have a duration of at least 1, as the first must.
    if (!clipA || (b != 0 && !project.FindClip(b)) || durationA < 1 || (b != 0 && durationB < 1)) continue;
    LTrack* track = project.FindTrackOfClip(clipA);
    int32_t type = RecordInt32(map, "type", 0);
    if (!track || type == 0) continue;
    // On an audio track a type below 57 is moved up by kAudioTransitionBase: 5 becomes 5 +
    // kAudioTransitionBase, while 57 and above stay as stored.
    if (track->GetKind() == kTrackAudio && type < 57) type += kAudioTransitionBase;
    LTransition* transition = CreateTransition(type);
    if (!transition) continue;
    transition->durationA = std::min(durationA, kMaxLoadedTime);
    transition->durationB = std::clamp<int64_t>(durationB, 0, kMaxLoadedTime);
    // The total is derived from the two bounded parts: 1000 before and 500 after the cut give
    // 1500.
    transition->duration = transition->durationA + transition->durationB;
    // The second clip is set on the transition the track returns, not on the one passed in, and
    // only if the track returned one.
    if (LTransition* attached = track->SetTransitionAfter(a, transition)) attached->SetClipB(b);
  }
  return 0;
}

// Only stores the effect lines by clip handle. They can name clips that are read later, such as
// overlays, so ApplyEffects works through them once those clips exist.
int32_t LOldLoad::ReadEffects() {
  progress.SetText(u"Loading effects...", 0);
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "effects=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    const char* line = reader.ReadLine().c_str();
    map.Clear();
    map.Parse(line);
    const LHandle clip = Handle(map, "hclip");
    if (clip == 0) continue;
    // Finds the clip's entry. If there is none, at equals the old length, which is the index both
    // appends below fill, so effectLines[at] is valid in either case.
    uint64_t at = 0;
    while (at < effectClips.used && effectClips[at] != clip) ++at;
    if (at == effectClips.used) {
      auto* copy = CheckedNew<LStringA>();
      if (!copy || !AppendToArray(effectClips, clip)) {
        delete copy;
        continue;
      }
      if (!AppendToArray(effectLines, copy)) {
        delete copy;
        // Takes back the handle just added. Without this the two arrays would differ in length and
        // later lines would be stored under the wrong clip.
        --effectClips.used;
        continue;
      }
    }
    effectLines[at]->Assign(line);  // a later line for the clip replaces the earlier
  }
  return 0;
}

int32_t LOldLoad::ReadSubtitles() {
  const char* line = reader.ReadLine().c_str();
  // The section has one of two headings, and which one decides whether a list of title styles
  // follows the cues.
  const bool titles = std::strncmp(line, "titleclips=", 11) == 0;
  const uint32_t count = ParseCountLine(line, titles ? "titleclips=" : "subtitleclips=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    Next();
    LOldSubtitle cue;
    cue.handle = Handle(map, "h");
    if (cue.handle == 0) continue;
    char16_t text[kMaxPath];
    map.GetTextUtf8AsWide("text", u"", text);
    cue.text.Assign(text);
    cue.position = std::clamp<int64_t>(RecordInt64(map, "position", 0), 0, kMaxLoadedTime);
    cue.duration = std::clamp<int64_t>(RecordInt64(map, "duration", 3000), 0, kMaxLoadedTime);
    // Tells a missing colour from a stored 0. The same is done below for the charset and the
    // outline colour.
    cue.hasColour = *map.Get("color", "") != 0;
    cue.colour = static_cast<uint32_t>(RecordInt64(map, "color", 0));
    cue.height = RecordInt32(map, "height", 12);
    cue.weight = RecordInt32(map, "weight", 400);
    cue.underline = RecordInt32(map, "underline", 0) == 1;
    cue.italic = RecordInt32(map, "italic", 0) == 1;
    cue.strikeout = RecordInt32(map, "strikeout", 0) == 1;
    cue.wrap = RecordInt32(map, "wrap", 0) == 1;
    char16_t face[kMaxPath];
    map.GetTextUtf8AsWide("face", u"Arial", face);
    // The default covers only a missing face, so a face stored as empty text is replaced here.
    cue.face.Assign(face[0] ? face : u"Arial");
    cue.hasCharset = *map.Get("charset", "") != 0;
    cue.charset = RecordInt32(map, "charset", 0);
    cue.hasOutlineColour = *map.Get("outline", "") != 0;
    cue.outlineColour = static_cast<uint32_t>(RecordInt64(map, "outline", 0));
    cue.verticalAlign = RecordInt32(map, "valign", 0);
    cue.horizontalAlign = RecordInt32(map, "halign", 0);
    services.AddOldSubtitle(Sequence(), cue);
  }
  // The styles aren't used, but their lines must be passed over so that the reader stands at the
  // overlay section.
  if (titles) reader.SkipLines(ParseCountLine(reader.ReadLine().c_str(), "titlestyles="));
  return 0;
}

namespace {

enum : int32_t { kTransparencyEffect = 28, kMotionEffect = 30 };

// The media clip a picture overlay names: the first top-level clip that is
// no sound clip whose file name, or whole path, is the text.
LClip* FindPictureOf(LProject& project, const char16_t* text) {
  for (LClip* c = project.GetCurrentState()->clips; c; c = c->next) {
    if (c->GetType() == kClipAudio || !c->GetMediaPath()) continue;
    char16_t name[kMaxPath];
    GetPathNamePart(c->GetMediaPath(), name);
    // If the path yields no name part, the whole path is compared in its place.
    if (StrCompareW(name[0] ? name : c->GetMediaPath(), text) == 0 || StrCompareW(c->GetMediaPath(), text) == 0)
      return c;
  }
  return nullptr;
}

}  // namespace

// Each overlay becomes a track clip on a source: an existing media clip for a picture, a new text
// clip otherwise. Opacity, fade, size, alignment and scrolling are turned into effects or text
// settings, and the clip then goes on a video track above the first.
int32_t LOldLoad::ReadOverlays() {
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "overlayclips=");
  LSequence& sequence = Sequence();
  int32_t textNumber = 0;
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    Next();
    const LHandle handle = Handle(map, "h");
    const int64_t duration = std::clamp<int64_t>(RecordInt64(map, "duration", 0), 0, kMaxLoadedTime);
    if (handle == 0 || duration == 0 || project.FindTrackClip(handle)) continue;
    char16_t text[kMaxPath];
    map.GetTextUtf8AsWide("text", u"", text);
    if (const char16_t* replaced = FindPathReplacement(context.replacements, text, nullptr)) CopyMaxPathW(text, replaced);
    const int64_t position = std::clamp<int64_t>(RecordInt64(map, "position", 0), 0, kMaxLoadedTime);
    const bool picture = RecordInt32(map, "image", 0) >= 1;

    LClip* source = nullptr;
    if (picture) {
      source = FindPictureOf(project, text);
    } else if ((source = services.MakeClip(kClipText, 0)) != nullptr) {
      // The text clip reads its style and layout from the overlay's record
      // but keeps a handle of its own (the record's is the track clip's).
      const LHandle own = source->GetHandle();
      source->ReadParams(map);
      source->handle = own;
      source->SetLinkedClip(0);
      LStringW name;
      // The number counts text overlays only, starting at 0; pictures in between don't use one up.
      AppendFormatString(&name, u"Text Overlay Clip %i", FormatArgs(textNumber++).data());
      name.Terminate();
      source->name.Assign(name.c_str());
      services.SetTextClipText(*source, text);
      source->in = 0;
      source->out = source->length = duration;
      source->folder = 0;
      project.ResolveClipFolder(&source->folder, kClipText);
      if (source->folder == 0) source->folder = project.CreateRootFolder(kClipText);
      // From here on the project owns the text clip, so the early exits below delete at most the
      // track clip.
      project.AddClip(source);
    }
    if (!source) continue;
    auto* clip = CheckedNew<LTrackClip>(*source, position, false);
    if (!clip) continue;
    clip->handle = handle;
    clip->in = 0;
    clip->out = clip->length = duration;

    // Creates an effect and hands it to the track clip. The result is null if the effect couldn't
    // be created, and the callers then leave its settings out.
    auto effect = [&](int32_t type) {
      LEffect* e = CreateEffect(type);
      if (e) clip->InsertEffect(e);
      return e;
    };
    if (picture) {
      if (LEffect* e = effect(kTransparencyEffect)) services.SetEffectParam(*e, nullptr, RecordInt32(map, "opacity", 100));
    }
    // The level is 0 at 0.2, reaches 100 at 0.3, holds until 0.7 and is back at 0 at 0.8. On a
    // picture this is a second transparency effect next to the one for opacity.
    if (RecordInt32(map, "fade", 0) == 1)
      if (LEffect* e = effect(kTransparencyEffect))
        for (const auto& key : {std::pair{0.2, 0.0}, {0.3, 100.0}, {0.7, 100.0}, {0.8, 0.0}})
          services.AddEffectKeyframe(*e, nullptr, key.first, key.second);
    const char* hText = map.Get("hscrollrate", "");
    const char* vText = map.Get("vscrollrate", "");
    double h = 0.0, v = 0.0;  // old files wrote "." whatever the writer's locale was
    if (*hText) ParseDoubleInvariant(hText, &h);
    if (*vText) ParseDoubleInvariant(vText, &v);
    if (picture) {
      if (LEffect* motion = effect(kMotionEffect)) {
        // A height of 72 stands for full size. Height 36 gives size 50 and w = 25, the distance
        // from the centre at which the picture touches an edge.
        const double size = RecordInt32(map, "height", 72) * 100.0 / 72.0;
        const double w = (100.0 - size) / 2.0;
        auto place = [&](const char* align, const char* margin) {
          const int32_t a = RecordInt32(map, align, 1);
          const double m = RecordInt32(map, margin, 0);
          // Only alignments 0 and 2 use the margin; others centre the picture. With w = 25 and a
          // margin of 5, alignment 0 gives -20 and alignment 2 gives 20.
          return a == 0 ? -w + m : a == 2 ? w - m : 0.0;
        };
        services.SetEffectParam(*motion, "positionx", place("halign", "hmargin"));
        services.SetEffectParam(*motion, "positiony", place("valign", "vmargin"));
        services.SetEffectParam(*motion, "scale", size / 100.0);
        services.ClearEffectKeyframes(*motion);
        // Motion runs along one axis only. If both rates are set, the horizontal one wins, and
        // only the sign of the rate matters: positive runs from -100 to 100, negative the other
        // way.
        const char* axis = h != 0 ? "positionx" : v != 0 ? "positiony" : nullptr;
        const double rate = h != 0 ? h : v;
        if (axis) {
          services.AddEffectKeyframe(*motion, axis, 0, rate > 0 ? -100 : 100);
          services.AddEffectKeyframe(*motion, axis, 1, rate > 0 ? 100 : -100);
        }
      }
    } else if (h != 0 || v != 0) {
      // Scrolling is set on the source, not on the track clip. Each text overlay has a source of
      // its own, so no other overlay changes with it.
      services.SetTextClipScrolling(*source, h > 0 ? 3 : h < 0 ? 4 : v > 0 ? 1 : 2);
    }

    // The first video track after the first on which the overlay meets no clip.
    LTrack* target = nullptr;
    // The first video track holds the main sequence's clips. They all still stand at position 0
    // here, so a free range on that track would mean nothing yet.
    bool first = true;
    for (LTrack* t = sequence.GetTracks(); t && !target; t = t->next) {
      if (t->GetKind() != kTrackVideo) continue;
      if (first) {
        first = false;
        continue;
      }
      if (t->IsRangeFree(position, position + duration, 0)) target = t;
    }
    // Every further video track is taken in this range, or there is none, so a new one is added.
    if (!target) target = sequence.FindTrack(sequence.AddTrack(kTrackVideo));
    if (!target || !target->InsertClipSorted(clip)) delete clip;
  }
  return 0;
}

// Lays the main sequence's clips end to end in the order of the handle list. With "12,15,9" and
// lengths 5000, 4000 and 2000 they start at 0, 5000 and 9000. A handle that matches no clip takes
// up no time and leaves no gap.
void LOldLoad::PlaceInOrder() {
  const char* line = reader.ReadLine().c_str();
  // If the line isn't the order line, one more line is read in its place; no search goes further
  // than that.
  if (!std::strstr(line, "sequence=")) line = reader.ReadLine().c_str();
  LParamMap order;
  order.Parse(line);
  LSequence& sequence = Sequence();
  int64_t sum = 0;
  for (const char* at = order.Get("sequence", ""); *at;) {
    uint64_t value = 0;
    const char* end = at;
    if (!ParseSaturatedDecimal(at, INT64_MAX, &value, &end)) break;
    if (LTrackClip* clip = sequence.FindTrackClip(static_cast<LHandle>(value)); clip && value != 0) {
      if (project.FindMediaClip(clip->GetOriginalClipHandle())) {
        clip->SetTimelinePosition(sum);
        // A clip whose end lies before its start adds 0 rather than moving the next clip back, and
        // the sum stops at kMaxLoadedTime.
        sum = std::min(sum + std::max<int64_t>(clip->GetOut() - clip->GetIn(), 0), kMaxLoadedTime);
      }
    }
    // Continues after the next comma, whatever stands between it and the number.
    const char* comma = std::strchr(end, ',');
    if (!comma) break;
    at = comma + 1;
  }
  sequence.UpdateLength(false);
}

int32_t LOldLoad::ApplyEffects() {
  progress.SetText(u"Loading effects...", 0);
  for (uint64_t i = 0; i < effectClips.used; ++i) {
    if (Cancelled()) return 1;
    LClip* clip = project.FindClip(effectClips[i]);
    if (!clip) continue;
    LParamMap line;
    line.Parse(effectLines[i]->c_str());
    // Only a track clip has an original to take the picture size from. For other clips the size
    // stays 0 by 0 and the last argument of ApplyOldEffect is false.
    LClip* original = clip->GetType() == kClipTrackClip ? project.FindMediaClip(clip->GetOriginalClipHandle()) : nullptr;
    int32_t width = 0, height = 0;
    if (original) original->GetDimensions(&width, &height);
    // Limits the stored count by the number of pairs in the line: effectobjects=1000000 on a line
    // with five pairs runs at most five rounds.
    const int64_t count = std::min<int64_t>(RecordInt64(line, "effectobjects", 0), RecordPairCount(line));
    for (int64_t j = 0; j < count; ++j)
      ApplyOldEffect(*clip, RecordInt32(line, LIndexedKey("type%I64d", j), 0), line.Get(LIndexedKey("data%I64d", j), ""),
                     width, height, original != nullptr);
  }
  return 0;
}

// Creates one audio track for each record and builds an effect chain from its sound processes. The
// chain is kept aside by track handle, and ReadSoundClips gives it to the clips that name the
// track.
int32_t LOldLoad::ReadAudioTracks() {
  progress.SetText(u"Loading audio...", 0);
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "tracks=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    Next();
    LTrack* track = Sequence().FindTrack(Sequence().AddTrack(kTrackAudio));
    if (!track) continue;
    char16_t name[kMaxPath];
    map.GetTextUtf8AsWide("name", u"", name);
    track->SetName(name);
    if (map.GetBool("mute", false)) track->SetOutput(false);
    auto* chain = CheckedNew<LEffectChain>();
    if (!chain || !AppendToArray(chains, chain)) {
      delete chain;
      continue;
    }
    const int64_t processes = std::min<int64_t>(RecordInt64(map, "soundprocesschain", 0), RecordPairCount(map));
    for (int64_t k = 0; k < processes; ++k) {
      // Processes that are switched off are left out of the chain; a missing flag counts as
      // switched on.
      if (!map.GetBool(LIndexedKey("enabled%I64d", k), true)) continue;
      if (LEffect* effect = MapOldSoundProcess(map.Get(LIndexedKey("data%I64d", k), ""))) chain->AppendEffect(effect);
    }
    trackChains.Add(track->GetHandle(), chain);
  }
  return 0;
}

int32_t LOldLoad::ReadSoundClips() {
  LParamMap header;
  header.Parse(reader.ReadLine().c_str());
  const int64_t count = RecordInt64(header, "soundclips", 0);
  const bool relative = header.GetBool("relativepath", false);
  LSequence& sequence = Sequence();
  for (int64_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    Next();
    const LHandle handle = Handle(map, "h");
    if (handle == 0 || project.FindTrackClip(handle)) continue;
    const LHandle track = sequence.GetTrackAt(RecordInt64(map, "trackno", 0), kTrackAudio, false);
    // Rejects numbers outside the tracks created by ReadAudioTracks, so a sound clip can't start
    // from a track the file didn't define.
    if (track == 0 || RecordInt64(map, "trackno", 0) < 0) continue;
    // The value of cutlistaudio is a record in itself. Only its entry 0 is used: path0, start0 and
    // length0.
    LParamMap cut;
    cut.Parse(map.Get("cutlistaudio", ""));
    char16_t stored[kMaxPath], path[kMaxPath];
    cut.GetTextUtf8AsWide("path0", u"", stored);
    if (const char16_t* replaced = FindPathReplacement(context.replacements, stored, nullptr))
      CopyMaxPathW(path, replaced);
    else if (!relative || !CombinePath(path, folder, stored))
      CopyMaxPathW(path, stored);
    LClip* media = nullptr;
    // Sound clips name their media by path, not by handle, so the path must equal that of an audio
    // clip already in the project. A clip without a match is skipped.
    for (LClip* c = project.GetCurrentState()->clips; c && !media; c = c->next)
      if (c->GetType() == kClipAudio && c->GetMediaPath() && StrCompareW(c->GetMediaPath(), path) == 0) media = c;
    if (!media) continue;
    auto* clip = CheckedNew<LTrackClip>(*media, std::clamp<int64_t>(RecordInt64(map, "position", 0), 0, kMaxLoadedTime), true);
    if (!clip) continue;
    // The chain belongs to the track named in the record, even if the clip ends up on another one
    // below. It must be set before the fade points, which are appended to the clip's chain.
    if (auto* chain = static_cast<LEffectChain*>(trackChains.Find(track))) clip->SetEffectChain(*chain);
    int64_t rate = RecordInt64(cut, "samplerate", 44100);
    // The rate is a divisor below, so zero and negative values fall back to 44100.
    if (rate <= 0) rate = 44100;
    const int64_t start = std::clamp<int64_t>(RecordInt64(cut, "start0", 0), 0, kMaxLoadedTime);
    const int64_t length = std::clamp<int64_t>(RecordInt64(cut, "length0", 0), 0, kMaxLoadedTime);
    // Converts samples to milliseconds: at 44100, start0=88200 gives in = 2000, and length0=44100
    // then gives out = 3000.
    clip->in = start * 1000 / rate;
    clip->out = clip->in + length * 1000 / rate;
    clip->handle = handle;
    BoundLoadedTimes(*clip);
    const int64_t points = std::min<int64_t>(RecordInt64(map, "fadepoints", 0), RecordPairCount(map));
    // Moves link to the end of the list so that the new points keep their stored order behind
    // those already there. A point that can't be created leaves link where it was.
    LFadePoint** link = &clip->GetEffectChain().fadePoints;
    while (*link) link = &(*link)->next;
    for (int64_t k = 0; k < points; ++k) {
      const char* volume = map.Get(LIndexedKey("volume%I64d", k), "");
      double level = 0.0;
      if (*volume) ParseDoubleInvariant(volume, &level);
      LFadePoint* point = NewFadePoint(RecordInt64(map, LIndexedKey("pos%I64d", k), 0), level,
                                       RecordInt32(map, LIndexedKey("fadetype%I64d", k), 0));
      if (!point) continue;
      *link = point;
      link = &point->next;
    }
    if (map.GetBool("connected", false)) {
      // Links the sound and its picture clip in both directions and takes over the picture's
      // speed, before the search for a free track asks for the clip's end on the timeline.
      if (LTrackClip* video = sequence.FindTrackClip(Handle(map, "hsequenceclip"))) {
        video->SetLinkedClip(handle);
        clip->SetLinkedClip(video->GetHandle());
        clip->SetSpeed(video->GetEffectChain().GetSpeed());
      }
    }
    // The first audio track from "trackno" on where the clip overlaps nothing.
    int64_t index = RecordInt64(map, "trackno", 0);
    LHandle target = 0;
    for (;; ++index) {
      target = sequence.GetTrackAt(index, kTrackAudio, true);
      LTrack* t = sequence.FindTrack(target);
      if (!t || t->IsRangeFree(clip->GetPosition(), clip->GetTimelineEnd(), 0)) break;
    }
    LTrack* chosen = sequence.FindTrack(target);
    if (!chosen || !chosen->InsertClipSorted(clip)) delete clip;
  }
  return 0;
}

int32_t LOldLoad::ReadBookmarks() {
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "bookmarks=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    Next();
    char16_t name[kMaxPath];
    map.GetTextUtf8AsWide("name", u"", name);
    Sequence().AddBookmark(name, RecordInt64(map, "position", 0), static_cast<uint32_t>(RecordInt64(map, "color", 0)));
  }
  return 0;
}

void LOldLoad::CleanUp() {
  // PlaceInOrder changed positions without moving the clips within their track, so the tracks are
  // put in order of start here.
  for (LClip* c = project.GetCurrentState()->clips; c; c = c->next)
    if (c->GetType() == kClipSequence)
      for (LTrack* t = static_cast<LSequence*>(c)->GetTracks(); t; t = t->next) t->SortClipsByStart();
  // Sub-clips that only repeat a whole media file nobody places are dropped.
  for (uint64_t i = 0; i < subClips.used; ++i) {
    LClip* sub = project.FindMediaClip(subClips[i]);
    if (!sub || !sub->GetMediaPath() || sub->GetIn() != 0 || sub->GetOut() != sub->GetLength()) continue;
    if (project.IsClipOnTimeline(sub)) continue;
    // A twin is another media clip with the same path. Clips are deleted one at a time and each
    // deletion needs a twin that is still there, so the last clip of a path stays.
    bool twin = false;
    for (const LClip* c = project.GetCurrentState()->clips; c && !twin; c = c->next)
      twin = c != sub && c->IsMediaFileType() && c->GetMediaPath() && StrCompareW(c->GetMediaPath(), sub->GetMediaPath()) == 0;
    if (twin) project.DeleteClip(sub->GetHandle());
  }
  // Empty audio tracks go until one audio track is left.
  for (LClip* c = project.GetCurrentState()->clips; c; c = c->next) {
    if (c->GetType() != kClipSequence) continue;
    auto* sequence = static_cast<LSequence*>(c);
    for (LTrack* t = sequence->GetTracks(); t;) {
      // Taken before the removal, after which t can't be used to move on.
      LTrack* next = t->next;
      // The tracks are counted again for each candidate, so the last audio track stays even if it
      // is empty.
      if (t->GetKind() == kTrackAudio && !t->HasClips() && sequence->CountTracks(kTrackAudio) > 1)
        sequence->RemoveTrack(t->GetHandle());
      t = next;
    }
    // A file without sound tracks still gets one audio and one video track:
    // the current reader opens no file with fewer than two, so the first
    // save would otherwise not open again.
    if (sequence->CountTracks(kTrackAudio) == 0) sequence->AddTrack(kTrackAudio);
    if (sequence->CountTracks(kTrackVideo) == 0) sequence->AddTrack(kTrackVideo);
  }
}

// Reads the sections in the order they have in the text; the calls can't be rearranged without
// losing the reader's place. The first result other than 0 ends the load, so after missing files
// the project holds only what was read up to then and CleanUp doesn't run.
int32_t LOldLoad::Run() {
  reader.ReadLine();
  uint64_t index = 0;
  const char* hindex = reader.ReadLine().c_str();
  if (std::strncmp(hindex, "hindex=", 7) == 0) ParseSaturatedDecimal(hindex + 7, kMaxLoadedHandle, &index, nullptr);
  if (index != 0) StoreLoadedHandleIndex(static_cast<LHandle>(index));
  // Raises the counter to the highest handle found in the text before anything is created, so that
  // new sequences, tracks and clips don't take a handle that a record still has to claim.
  RaiseHandleCounter(HighestRecordHandle(context.text, context.length, kMaxLoadedHandle));
  project.Reset();
  if (!project.SelectFirstSequence()) project.AddNewSequence();
  LSequence& sequence = Sequence();
  // Removes the audio track the sequence starts with. ReadAudioTracks adds one for each stored
  // track, and "trackno" 0 has to mean the first of those. The loop ends at once because t is gone
  // after the removal.
  for (const LTrack* t = sequence.GetTracks(); t; t = t->next)
    if (t->GetKind() == kTrackAudio) {
      sequence.RemoveTrack(t->GetHandle());
      break;
    }
  if (Cancelled()) return 1;
  // Version 6 has a second folder list in front of the usual one, read by the same method.
  if (context.version == 6) ReadFolders(ParseCountLine(reader.ReadLine().c_str(), "filefolders="));
  ReadFolders(ParseCountLine(reader.ReadLine().c_str(), "folders="));
  int32_t result = ReadFiles();
  if (result == 0) result = ReadSubClips();
  if (result == 0) result = ReadSequenceClips();
  if (result == 0) result = ReadTransitions();
  if (result == 0) result = ReadEffects();
  if (result == 0 && context.version >= 3) result = ReadSubtitles();
  if (result == 0 && context.version >= 3) result = ReadOverlays();
  if (result != 0) return result;
  // Needs the sequence clips in place, and reads the order line that follows the overlays.
  // ApplyEffects after it reads nothing from the text and uses the lines already stored.
  PlaceInOrder();
  result = ApplyEffects();
  if (result == 0) result = ReadAudioTracks();
  if (result == 0) result = ReadSoundClips();
  if (result == 0) result = ReadBookmarks();
  if (result != 0) return result;
  CleanUp();
  project.cacheId = services.NewCacheId();
  return 0;
}

}  // namespace

// Clears the project and loads the text into it. Returns 0 when complete, 1 when cancelled, and 2
// when media files are missing or memory ran out.
int32_t ReadOldProjectFile(LProject& project, LProgressSink& progress, LProjectLoadContext& context) {
  project.ClearAll();
  context.project = &project;
  const int32_t failures = AllocationFailureCount();
  LOldLoad load(project, progress, context);
  const int32_t result = load.Run();
  // Failed allocations only make the readers skip a record, so they show up solely as a changed
  // count. A cancelled load keeps its result of 1 and shows no error.
  if (result != 1 && AllocationFailureCount() != failures) {
    // A record the load could not keep is missing: no project with holes.
    progress.ShowError(u"Could not read the project file: memory ran out while reading it.");
    return 2;
  }
  return result;
}
