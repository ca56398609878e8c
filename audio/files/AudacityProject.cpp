/*
 * Turns an Audacity project into one mono stream. OpenAudacityProjectSource parses the XML and
 * handles each "wavetrack" in turn: ImportTrack finds its block files, ImportBlock renders them
 * into the audio cache, and LTrackSegments places the cached segments on the track's time line. A
 * finished track becomes a cached source that is paired with the mix so far and folded to one
 * channel. LImportState carries the block budget and the cancel flag across the tracks; a block
 * file that cannot be opened or rendered is skipped.
 */
#include "audio/files/AudacityProject.h"

#include <new>
#include <string>
#include <vector>

#include "audio/SourceFormatConversion.h"
#include "audio/StereoPairSource.h"
#include "audio/cache/AudioCacheDecode.h"
#include "audio/cache/AudioCacheIds.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/CachedAudioSource.h"
#include "audio/files/SndFileSource.h"
#include "base/containers/CheckedAlloc.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "base/files/TextFile.h"
#include "base/formats/XmlReader.h"

namespace {

constexpr int32_t kTrackRate = 44100;

// A name that stays inside the folder it is joined to.
bool IsPlainName(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find(u'/') == std::u16string::npos && name.find(u'\\') == std::u16string::npos;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Up to two hexadecimal digits at *at; false when there are none.
bool ScanHex(const std::u16string& text, size_t* at, int* value) {
  int digits = 0;
  *value = 0;
  // *at stops on the first character not taken, so a second call continues there: "1f2a" gives
  // 0x1f, then 0x2a.
  while (digits < 2 && *at < text.size() && HexDigit(text[*at]) >= 0) {
    *value = *value * 16 + HexDigit(text[(*at)++]);
    ++digits;
  }
  return digits > 0;
}

std::u16string TwoHex(char16_t prefix, int value) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  return std::u16string{prefix, kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

const char16_t* Attribute(const LXmlElement& element, const char16_t* name, const char16_t* defaultText) {
  return element.attributes.Get(name, defaultText);
}

// A leading decimal integer, leniently (no digits: 0).
int64_t LeadingInteger(const char16_t* text) {
  int64_t v = 0;
  bool negative = *text == u'-';
  if (*text == u'-' || *text == u'+') ++text;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    v = v * 10 + (*text - u'0');
    // Checked after each digit, so v is at most 0x7FFFFFFF before it is multiplied and int64_t
    // cannot overflow; a longer number returns the 32-bit limit at once.
    if (v > 0x7FFFFFFF) return negative ? -0x80000000LL : 0x7FFFFFFF;
  }
  return negative ? -v : v;
}

// The segments of one track, each holding one reference to its id.
class LTrackSegments {
 public:
  ~LTrackSegments() {
    for (const LAudioSegment& s : list) Release(s.id);
  }
  // Puts the block's segments at frame position, splitting what lies there
  // and filling a gap before it with silence; later audio moves on.
  void InsertAt(int64_t position, std::vector<LAudioSegment>& block) {
    int64_t start = 0;
    size_t index = 0;
    // Looks for the segment that contains position, with start as its first frame. A position
    // equal to a segment's start selects that segment, so the block goes in before it.
    for (; index < list.size(); ++index) {
      const int64_t end = start + list[index].frameCount;
      if (position < end) break;
      start = end;
    }
    if (index == list.size()) {
      if (position > start) list.push_back(LAudioSegment{kAudioCacheSilentId, position - start, 1.0f, 0});
      index = list.size();
    } else if (position > start) {
      // Splitting 100 frames at offset 40 leaves 40 in place and makes a tail of 60 whose
      // startFrame is 40 further on; the block then goes between them.
      LAudioSegment tail = list[index];
      const int64_t offset = position - start;
      list[index].frameCount = offset;
      tail.startFrame += offset;
      tail.frameCount -= offset;
      // Both halves now name the same id, and the destructor releases it once for each.
      if (tail.id != kAudioCacheSilentId) AddAudioCacheIdRef(tail.id);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(++index), tail);
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), block.begin(), block.end());
    block.clear();  // the references now belong to the track
  }
  std::vector<LAudioSegment> list;

 private:
  static void Release(uint16_t id) {
    // The silent id is not counted, here or when InsertAt splits a segment.
    if (id != kAudioCacheSilentId) ReleaseAudioCacheId(id);
  }
};

struct LImportState {
  LProgressSink* progress;
  std::u16string projectPath;
  std::u16string projname;
  int32_t maxBlocks;
  int32_t blocks = 0;
  bool cancelled = false;
};

void ImportBlock(LImportState& state, const LXmlElement& file, int64_t position, LTrackSegments& track) {
  if (state.progress->IsCancelled()) {
    state.cancelled = true;
    return;
  }
  char16_t blockPath[kMaxPath];
  // Only rendered blocks use up the budget, since state.blocks grows after a successful render.
  if (state.blocks >= state.maxBlocks ||
      !AudacityBlockPath(state.projectPath.c_str(), state.projname.c_str(), Attribute(file, u"filename", u""),
                         blockPath))
    return;
  LAudioSourceRef stream;
  OpenSndFileSource(&stream, blockPath);
  if (stream->state != 0) return;
  if (stream->channels > 1) ConvertAudioSourceFormat(stream->sampleRate, 1, &stream);
  std::vector<LAudioSegment> block;
  int32_t rate = kTrackRate, channels = 1;
  if (RenderSegmentsToCache(state.progress, &block, &rate, &channels, stream) != 0) {
    // A failed render may leave ids in the block that no track owns yet, so they are given back
    // here.
    for (const LAudioSegment& s : block) ReleaseAudioCacheId(s.id);
    return;
  }
  ++state.blocks;
  track.InsertAt(position, block);
}

// Every "simpleblockfile" of the track, in document order.
void ImportTrack(LImportState& state, const LXmlElement& wavetrack, LTrackSegments& track) {
  const int64_t rate = LeadingInteger(Attribute(wavetrack, u"rate", u"44100"));
  for (const LXmlElement* clip = wavetrack.firstChild; clip && !state.cancelled; clip = clip->next) {
    if (!clip->name || std::u16string(clip->name) != u"waveclip") continue;
    for (const LXmlElement* seq = clip->firstChild; seq && !state.cancelled; seq = seq->next) {
      if (!seq->name || std::u16string(seq->name) != u"sequence") continue;
      for (const LXmlElement* block = seq->firstChild; block && !state.cancelled; block = block->next) {
        if (!block->name || std::u16string(block->name) != u"waveblock") continue;
        // Through whole milliseconds, as the project's blocks always were.
        const int64_t start = LeadingInteger(Attribute(*block, u"start", u"0"));
        // Both conversions drop the fraction, so a block can start slightly earlier than stated:
        // at 44100 Hz a start of 44150 becomes 1001 ms and then frame 44144. A rate of 0 or less
        // puts the block at frame 0.
        const int64_t ms = rate > 0 ? start / rate * 1000 + start % rate * 1000 / rate : 0;
        const int64_t position = rate > 0 ? rate * (ms / 1000) + rate * (ms % 1000) / 1000 : 0;
        for (const LXmlElement* file = block->firstChild; file && !state.cancelled; file = file->next)
          if (file->name && std::u16string(file->name) == u"simpleblockfile") ImportBlock(state, *file, position, track);
      }
    }
  }
}

}  // namespace

bool AudacityBlockPath(const char16_t* projectPath, const char16_t* projname, const char16_t* filename,
                       char16_t* out) {
  out[0] = 0;
  const std::u16string project(projectPath), folderName(projname), name(filename);
  if (!IsPlainName(folderName) || !IsPlainName(name)) return false;
  const size_t slash = project.find_last_of(u"/\\");
  // A slash at index 0 is kept, so a project in the root folder yields "/"; without any slash the
  // path stays relative.
  std::u16string folder = slash == std::u16string::npos ? u"" : project.substr(0, slash == 0 ? 1 : slash);
  int first = 0, second = 0;
  size_t at = 1;
  // The subfolders come from the file name: "e1f2a3b.au" lies in e1f/d2a. A name that does not
  // yield both numbers is looked for in e00/d00.
  if (name[0] != u'e' || !ScanHex(name, &at, &first) || !ScanHex(name, &at, &second)) first = second = 0;
  std::u16string path = folder;
  for (const std::u16string& part : {folderName, TwoHex(u'e', first), TwoHex(u'd', second), name}) {
    if (!path.empty() && path.back() != u'/' && path.back() != u'\\') path += u'/';
    path += part;
  }
  // Leaves room for the terminating zero; on refusal out keeps the empty string set at the top.
  if (path.size() >= kMaxPath) return false;
  std::copy(path.begin(), path.end(), out);
  out[path.size()] = 0;
  return true;
}

int32_t OpenAudacityProjectSource(LAudioSourceRef* out, LProgressSink* progress, const char16_t* path,
                                  int32_t maxBlocks) {
  *out = LAudioSourceRef(GetSilentAudioSource());
  LXmlElement document;
  {
    LStringW text;
    // An unreadable file, like one without a "project" element, returns 0 with the silent source
    // in out; 1 is kept for cancelling.
    if (!ReadTextFileW(path, &text)) return 0;
    char16_t error[LXmlReader::kErrorUnits];
    LXmlReader reader(text.c_str() ? text.c_str() : u"", error, nullptr);
    reader.Parse(&document);
  }
  const LXmlElement* project = document.FindChild(u"project");
  if (!project) return 0;
  LImportState state{progress, path, Attribute(*project, u"projname", u""), maxBlocks};
  progress->SetIndeterminate();
  LAudioSourceRef result(GetSilentAudioSource());
  for (const LXmlElement* child = project->firstChild; child; child = child->next) {
    if (!child->name || std::u16string(child->name) != u"wavetrack") continue;
    LTrackSegments track;
    ImportTrack(state, *child, track);
    // The destructor of track gives back its cache ids on this way out, and *out stays the silent
    // source.
    if (state.cancelled) {
      progress->SetDeterminate();
      return 1;
    }
    LAudioSourceRef trackStream(new (std::nothrow) LCachedAudioSource(
        track.list.data(), static_cast<int32_t>(track.list.size()), kTrackRate, 1));
    // A nonzero state means there is no usable mix yet, so the track takes its place instead of
    // being paired with it.
    if (result->state != 0) {
      result = trackStream;
      continue;
    }
    // Summed: the pair's two channels folded to one.
    LAudioSourceRef pair(new (std::nothrow) LStereoPairSource(result, trackStream));
    // Folding after each pairing keeps the mix at one channel, so the next track is again paired
    // mono with mono.
    if (pair->channels > 1) ConvertAudioSourceFormat(pair->sampleRate, 1, &pair);
    result = pair;
  }
  progress->SetDeterminate();
  *out = result;
  return 0;
}
