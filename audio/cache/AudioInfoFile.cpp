/*
 * Reads and writes the chunk file that describes a cache entry. Readers go through VisitRoot,
 * which opens and checks the file and hands its root children to a lambda, with VisitChildren for
 * the containers inside; the file is opened afresh for each call, so no contents are kept between
 * calls. Writers generally build a payload in memory and store it as one root item. Source
 * matching weighs up to three things: the request, the stored identity and the file on disk now.
 * Ids become paths through the store, so calls by id fail while no folder is set.
 */
#include "audio/cache/AudioInfoFile.h"

#include <cwctype>
#include <cstring>

#include "audio/cache/AudioCacheIds.h"
#include "audio/cache/AudioCacheStore.h"
#include "base/files/BufferedFile.h"
#include "base/bytes/ByteOrder.h"
#include "base/text/CharsetConversion.h"
#include "base/formats/SdfFormat.h"
#include "base/formats/SdfNewFile.h"
#include "base/formats/SdfReader.h"
#include "base/formats/SdfUpdate.h"
#include "platform/FileSystem.h"

namespace {

constexpr uint32_t kOpenTimeoutMs = 3000;
// A stored path longer than this many bytes cannot name a file: the chunk is
// damaged and is not read.
constexpr int64_t kMaxPathBytes = kMaxPath * 4;

// An open, checked ".audinfo" file.
struct LInfoReader {
  LBufferedFile file;
  // Holds a pointer to the member above, so file must stay declared first and this struct must not
  // be copied or moved.
  LSdfReader reader{&file};
  bool Open(const char16_t* path) {
    // The order matters: the kind is checked only once the file is open, and a file of another
    // kind is refused before any chunk is visited.
    return path && path[0] && file.Open(path, kOpenTimeoutMs) && reader.Open(kSdfKindAudioAnalysis);
  }
};

bool InfoPath(uint16_t id, char16_t* path) { return BuildAudioCachePath(path, id, kAudInfoExtension); }

// Visits each root child; visit(iterator) returns false to stop. The payload
// of every child is skipped afterwards whatever visit read.
template <typename Visit>
bool VisitRoot(const char16_t* path, Visit visit) {
  LInfoReader info;
  if (!info.Open(path)) return false;
  for (LSdfChildIterator it(&info.reader, info.reader.root); SdfChildValid(&it); info.reader.NextChild(&it)) {
    // Taken before the visit, because a visitor may read all, part or none of the payload. The
    // seek afterwards puts the file just past it: a payload at offset 100 with length 8 ends at
    // 108.
    uint64_t end = static_cast<uint64_t>(it.child.dataOffset + it.child.length);
    bool go = visit(&it);
    info.file.Seek(end);
    if (!go) break;
  }
  // True means only that the file opened with the right kind, not that a child was found, so
  // callers keep their own found flag.
  return true;
}

// An item that is not a container has no children, so the visitor is not called. The visitor
// cannot stop the walk; a caller that wants the first match keeps a flag. Calls may nest, as for
// trim regions, because each level seeks to the end of its own child again.
template <typename Visit>
void VisitChildren(LSdfChildIterator* parent, Visit visit) {
  if (parent->child.type != kSdfContainer) return;
  LSdfReader* reader = parent->reader;
  for (LSdfChildIterator it(reader, parent->child); SdfChildValid(&it); reader->NextChild(&it)) {
    uint64_t end = static_cast<uint64_t>(it.child.dataOffset + it.child.length);
    visit(&it);
    reader->file->Seek(end);
  }
}

// Values are read with the width their tag stands for, whatever the type field says.
bool ReadI32(LSdfChildIterator* it, int32_t* v) { return SdfReadInt32Value(it, v); }
bool ReadI64(LSdfChildIterator* it, int64_t* v) { return SdfReadInt64(it, v); }

bool ReadPath(LSdfChildIterator* it, char16_t* out) {
  // A damaged length is refused before the string is read. WriteAudioInfoSource keeps to the same
  // limit, terminator included, so its paths can be read back.
  if (it->child.length <= 0 || it->child.length > kMaxPathBytes) return false;
  LStringA text;
  if (!SdfReadString(it, &text)) return false;
  return Utf8ToWideMaxPath(out, text.c_str()) > 0;
}

bool ReadSourceChunk(LSdfChildIterator* it, LAudioSourceIdentity* identity) {
  *identity = LAudioSourceIdentity{};
  // Children may come in any order and unknown tags are skipped. Both time tags fill the same
  // field, the older one widened from 32 bits, so the later one in the file counts. Only the path
  // is required; a missing time, size or stream index stays 0.
  bool havePath = false;
  VisitChildren(it, [&](LSdfChildIterator* child) {
    int32_t v32 = 0;
    switch (child->child.tag) {
      case kAudInfoSourcePath: havePath = ReadPath(child, identity->path); break;
      case kAudInfoSourceTime: ReadI64(child, &identity->modificationTime); break;
      case kAudInfoSourceTime32:
        if (ReadI32(child, &v32)) identity->modificationTime = v32;
        break;
      case kAudInfoSourceSize: ReadI64(child, &identity->size); break;
      case kAudInfoSourceStream: ReadI32(child, &identity->streamIndex); break;
      default: break;
    }
  });
  return havePath;
}

bool SameFileNow(const LAudioSourceIdentity& identity) {
  int64_t time = 0;
  int64_t size = 0;
  // The test is equality, not "newer than", so a source replaced by an older copy also counts as
  // changed.
  return GetSourceFileIdentity(identity.path, &time, &size) && time == identity.modificationTime &&
         size == identity.size;
}

// Folds one UTF-16 unit at a time by the C locale in force, so letters outside ASCII may stay
// distinct.
char16_t Fold(char16_t c) { return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c))); }

bool SamePathNoCase(const char16_t* a, const char16_t* b) {
  for (; *a && *b; ++a, ++b) {
    if (Fold(*a) != Fold(*b)) return false;
  }
  // True only when both strings ended together, so a path that is merely the start of the other
  // does not match.
  return *a == *b;
}

// A small in-memory chunk builder for containers written as one item.
struct LChunkBytes {
  uint8_t bytes[kMaxPathBytes + 128];
  uint64_t size = 0;
  bool ok = true;
  // An item that does not fit is left out whole and clears ok, which is not set again. UpdateAs
  // then refuses, so a container with a piece missing does not reach the file.
  void Put(uint16_t tag, uint16_t type, const void* payload, uint64_t n) {
    if (size + kSdfChunkHeaderSize + n > sizeof bytes) {
      ok = false;
      return;
    }
    StoreSdfChunkHeader(bytes + size, tag, type, static_cast<int64_t>(n));
    for (uint64_t i = 0; i < n; ++i) bytes[size + kSdfChunkHeaderSize + i] = static_cast<const uint8_t*>(payload)[i];
    size += kSdfChunkHeaderSize + n;
  }
  void PutI32(uint16_t tag, int32_t v) {
    uint8_t b[4];
    StoreLE32(b, static_cast<uint32_t>(v));
    Put(tag, kSdfInt32, b, 4);
  }
  void PutI64(uint16_t tag, int64_t v) {
    uint8_t b[8];
    StoreLE64(b, static_cast<uint64_t>(v));
    Put(tag, kSdfInt64, b, 8);
  }
  void PutF32(uint16_t tag, float v) {
    uint8_t b[4];
    __builtin_memcpy(b, &v, 4);
    Put(tag, kSdfFloat, b, 4);
  }
  void PutF64(uint16_t tag, double v) {
    uint8_t b[8];
    __builtin_memcpy(b, &v, 8);
    Put(tag, kSdfDouble, b, 8);
  }
  // Wraps everything so far as the payload of one container chunk.
  bool UpdateAs(uint16_t id, uint16_t tag) {
    char16_t path[kMaxPath];
    return ok && InfoPath(id, path) && SdfUpdateItem(path, tag, kSdfContainer, bytes, size);
  }
};

bool UpdateValue(uint16_t id, uint16_t tag, uint16_t type, const void* payload, uint64_t n) {
  char16_t path[kMaxPath];
  return InfoPath(id, path) && SdfUpdateItem(path, tag, type, payload, n);
}

}  // namespace

bool GetSourceFileIdentity(const char16_t* path, int64_t* modificationTime, int64_t* size) {
  LFileInfo info;
  // Links are followed, so the identity is that of the target. The outputs are untouched on false.
  if (!path || !path[0] || !PlatformGetFileInfoFollow(path, &info) || info.kind != kFileKindFile) return false;
  // UTC on purpose: a time-zone or daylight-saving change must not make every entry stale.
  *modificationTime = FileTimeToUnixSeconds(info.writeTime);
  *size = static_cast<int64_t>(info.size);
  return true;
}

bool CreateAudioInfoFile(const char16_t* path, int32_t rate, int32_t channels) {
  LSdfNewFile file;
  if (!file.Begin(path, kSdfKindAudioAnalysis)) return false;
  SdfWriteInt(&file.writer, kAudInfoRate, rate);
  SdfWriteInt(&file.writer, kAudInfoChannels, channels);
  return file.Commit(kOpenTimeoutMs);
}

bool AudioInfoHasChunk(uint16_t id, uint16_t tag) {
  bool present = false;
  ScanAudioInfoChunks(id, &tag, &present, 1);
  return present;
}

bool ScanAudioInfoChunks(uint16_t id, const uint16_t* tags, bool* present, int32_t count) {
  char16_t path[kMaxPath];
  bool any = false;
  // Cleared before the path is built, so the caller can use the array even when the scan fails.
  for (int32_t i = 0; i < count; ++i) present[i] = false;
  if (!InfoPath(id, path)) return false;
  VisitRoot(path, [&](LSdfChildIterator* it) {
    for (int32_t i = 0; i < count; ++i) {
      if (tags[i] == it->child.tag) present[i] = any = true;
    }
    return true;
  });
  return any;
}

bool ReadAudioInfoFormat(const char16_t* path, int32_t* rate, int32_t* channels) {
  int32_t r = 0;
  int32_t c = 0;
  // Values go through locals, so the caller's variables keep their contents when the file is
  // missing or damaged.
  VisitRoot(path, [&](LSdfChildIterator* it) {
    if (it->child.tag == kAudInfoRate) ReadI32(it, &r);
    if (it->child.tag == kAudInfoChannels) ReadI32(it, &c);
    return true;
  });
  // A count of 0, a negative one or one no stream can have is a damaged file.
  if (r <= 0 || c <= 0 || c > 255) return false;
  *rate = r;
  *channels = c;
  return true;
}

bool ReadAudioInfoLastUsed(const char16_t* path, int64_t* time) {
  bool found = false;
  VisitRoot(path, [&](LSdfChildIterator* it) {
    int32_t v32 = 0;
    if (it->child.tag == kAudInfoLastUsed) found = ReadI64(it, time);
    if (it->child.tag == kAudInfoLastUsedOld && ReadI32(it, &v32)) {
      *time = v32;
      found = true;
    }
    // The first readable stamp of either width ends the scan; an unreadable one lets it go on.
    return !found;
  });
  return found;
}

bool ReadAudioInfoSource(const char16_t* path, LAudioSourceIdentity* identity) {
  bool found = false;
  VisitRoot(path, [&](LSdfChildIterator* it) {
    // Each source chunk tried overwrites *identity, so after a false result it may hold a source
    // that no longer matches. The disk is asked only about a chunk that has a path.
    if (it->child.tag == kAudInfoSource && ReadSourceChunk(it, identity) && SameFileNow(*identity)) found = true;
    return !found;
  });
  return found;
}

bool AudioInfoMatchesSource(uint16_t id, const LAudioSourceIdentity& identity) {
  char16_t path[kMaxPath];
  if (!InfoPath(id, path)) return false;
  bool found = false;
  VisitRoot(path, [&](LSdfChildIterator* it) {
    LAudioSourceIdentity stored;
    if (it->child.tag != kAudInfoSource || !ReadSourceChunk(it, &stored)) return true;
    if (!SamePathNoCase(stored.path, identity.path) || stored.modificationTime != identity.modificationTime ||
        stored.size != identity.size || stored.streamIndex != identity.streamIndex) {
      return true;
    }
    // Equality with the request is not enough, since the request itself may be out of date. When
    // the disk disagrees, the scan goes on to later source chunks.
    found = SameFileNow(stored);
    return !found;
  });
  // Tested last, so the entry's files are looked up only after a match.
  return found && AudioCacheFilesExist(id);
}

int32_t ReadAudioInfoTypeClass(uint16_t id) {
  char16_t path[kMaxPath];
  int32_t value = kAudioTypeMissing;
  if (!InfoPath(id, path)) return value;
  VisitRoot(path, [&](LSdfChildIterator* it) {
    if (it->child.tag != kAudInfoTypeClass) return true;
    if (it->child.type != kSdfContainer) {
      ReadI32(it, &value);
      return false;
    }
    bool first = true;
    VisitChildren(it, [&](LSdfChildIterator* child) {
      // Only the first child is considered; when it has another tag, the result stays
      // kAudioTypeMissing.
      if (first && child->child.tag == kAudInfoTypeClassOld) ReadI32(child, &value);
      first = false;
    });
    return false;
  });
  return value;
}

bool ReadAudioInfoGainLevel(uint16_t id, double* gainPercent, float* level) {
  char16_t path[kMaxPath];
  *gainPercent = 100.0;
  *level = 1.0f;
  bool found = false;
  if (!InfoPath(id, path)) return false;
  VisitRoot(path, [&](LSdfChildIterator* it) {
    if (it->child.tag != kAudInfoGain) return true;
    found = true;
    // A gain chunk that lacks one of the two values leaves that default in place, and the result
    // is still true.
    VisitChildren(it, [&](LSdfChildIterator* child) {
      if (child->child.tag == kAudInfoGainPercent) SdfReadDouble(child, gainPercent);
      if (child->child.tag == kAudInfoGainLevel) SdfReadFloat(child, level);
    });
    return false;
  });
  return found;
}

bool ReadAudioInfoTrimRegions(uint16_t id, LTrimRegion* regions, int32_t maxRegions, int32_t* count) {
  char16_t path[kMaxPath];
  *count = 0;
  bool found = false;
  if (!InfoPath(id, path)) return false;
  VisitRoot(path, [&](LSdfChildIterator* it) {
    if (it->child.tag != kAudInfoTrim) return true;
    found = true;
    VisitChildren(it, [&](LSdfChildIterator* region) {
      // Regions beyond the limit are ignored and are no error: with A, B, C in the file and a
      // limit of 2, A and B are kept and the swap below returns B, A.
      if (region->child.tag != kAudInfoTrimRegion || *count >= maxRegions) return;
      LTrimRegion r;
      VisitChildren(region, [&](LSdfChildIterator* v) {
        if (v->child.tag == kAudInfoTrimFirst) ReadI64(v, &r.first);
        if (v->child.tag == kAudInfoTrimEnd) ReadI64(v, &r.end);
        if (v->child.tag == kAudInfoTrimThird) ReadI64(v, &r.third);
      });
      regions[(*count)++] = r;
    });
    return false;
  });
  for (int32_t i = 0, j = *count - 1; i < j; ++i, --j) {
    LTrimRegion t = regions[i];
    regions[i] = regions[j];
    regions[j] = t;
  }
  return found;
}

bool ReadAudioInfoDereverb(uint16_t id, float* value, int8_t* level) {
  char16_t path[kMaxPath];
  bool found = false;
  if (!InfoPath(id, path)) return false;
  VisitRoot(path, [&](LSdfChildIterator* it) {
    if (it->child.tag != kAudInfoDereverb) return true;
    bool haveValue = false;
    VisitChildren(it, [&](LSdfChildIterator* child) {
      int32_t stored = 0;
      if (child->child.tag == kAudInfoDereverbValue) haveValue = SdfReadFloat(child, value);
      // The level counts only after a value in the same container, which is the order
      // WriteAudioInfoDereverb uses. It is clamped to fit the int8_t, so 200 becomes 127. An
      // incomplete container lets the scan try a later one.
      if (child->child.tag == kAudInfoDereverbLevel && haveValue && ReadI32(child, &stored)) {
        *level = static_cast<int8_t>(stored < -127 ? -127 : stored > 127 ? 127 : stored);
        found = true;
      }
    });
    return !found;
  });
  return found;
}

bool WriteAudioInfoSource(uint16_t id, const char16_t* path, int64_t modificationTime, int64_t size,
                          int32_t streamIndex) {
  char text[kMaxPathBytes];
  if (!path || WideToUtf8N(text, path, static_cast<int>(sizeof text)) <= 0) return false;
  LChunkBytes bytes;
  // The terminator is stored with the text, hence the extra byte.
  bytes.Put(kAudInfoSourcePath, kSdfString, text, strlen(text) + 1);
  bytes.PutI64(kAudInfoSourceTime, modificationTime);
  bytes.PutI64(kAudInfoSourceSize, size);
  bytes.PutI32(kAudInfoSourceStream, streamIndex);
  if (!bytes.UpdateAs(id, kAudInfoSource)) return false;
  // The index is told only after the file holds the source. If the stamp then fails, the result is
  // false although the source is already stored.
  NoteAudioCacheSource(id, path, streamIndex);
  return StampAudioInfoLastUsed(id);
}

bool StampAudioInfoLastUsed(uint16_t id) {
  uint8_t b[8];
  StoreLE64(b, static_cast<uint64_t>(AudioCacheNow()));
  return UpdateValue(id, kAudInfoLastUsed, kSdfInt64, b, 8);
}

bool WriteAudioTypeClass(uint16_t id, int32_t typeClass) {
  uint8_t b[4];
  StoreLE32(b, static_cast<uint32_t>(typeClass));
  bool written = UpdateValue(id, kAudInfoTypeClass, kSdfInt32, b, 4);
  // The analysers are woken whether or not the write succeeded; only the return value tells the
  // two apart.
  WakeAudioAnalysers(kAudioCacheChangeType);
  return written;
}

bool WriteAudioInfoGainLevel(uint16_t id, double gainPercent, float level) {
  char16_t path[kMaxPath];
  if (!InfoPath(id, path)) return false;
  // An existing chunk is updated value by value, with sizes that match the double and the float.
  // If either update fails, both values are written together as a new container payload.
  if (AudioInfoHasChunk(id, kAudInfoGain)) {
    const uint16_t gainPath[2] = {kAudInfoGain, kAudInfoGainPercent};
    const uint16_t levelPath[2] = {kAudInfoGain, kAudInfoGainLevel};
    if (SdfUpdateNestedItem(path, &gainPercent, 8, gainPath) && SdfUpdateNestedItem(path, &level, 4, levelPath)) {
      return true;
    }
  }
  LChunkBytes bytes;
  bytes.PutF64(kAudInfoGainPercent, gainPercent);
  bytes.PutF32(kAudInfoGainLevel, level);
  return bytes.UpdateAs(id, kAudInfoGain);
}

bool WriteAudioInfoTrimRegions(uint16_t id, const LTrimRegion* regions, int32_t count) {
  LChunkBytes bytes;
  // Each region is packed in its own builder first, because its header needs the finished length.
  // All regions share one fixed buffer: when they do not fit, nothing is written and the result is
  // false, instead of a shortened list being stored.
  for (int32_t i = 0; i < count && bytes.ok; ++i) {
    LChunkBytes region;
    region.PutI64(kAudInfoTrimFirst, regions[i].first);
    region.PutI64(kAudInfoTrimEnd, regions[i].end);
    region.PutI64(kAudInfoTrimThird, regions[i].third);
    bytes.Put(kAudInfoTrimRegion, kSdfContainer, region.bytes, region.size);
  }
  return bytes.UpdateAs(id, kAudInfoTrim);
}

bool WriteAudioInfoDereverb(uint16_t id, float value, int32_t level) {
  LChunkBytes bytes;
  bytes.PutF32(kAudInfoDereverbValue, value);
  // Stored as the full 32 bits; the clamping is left to ReadAudioInfoDereverb.
  bytes.PutI32(kAudInfoDereverbLevel, level);
  return bytes.UpdateAs(id, kAudInfoDereverb);
}
