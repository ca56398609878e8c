#include "media/open/ContainerOpen.h"

#include <initializer_list>

#include "base/containers/CheckedAlloc.h"
#include "base/files/Paths.h"
#include "base/threads/SilentProgressSink.h"
#include "base/text/Strings.h"
#include "frame/NullFrameSource.h"
#include "frame/PixelFormat.h"
#include "media/ContentProbe.h"
#include "media/apng/ApngReader.h"
#include "media/matroska/MatroskaReader.h"
#include "media/mediafoundation/MfSourceReader.h"
#include "media/mediafoundation/MfSourceReaderRole.h"
#include "media/mp4/Mp4Reader.h"
#include "media/mpegps/ProgramStreamReader.h"
#include "media/open/ContainerDecoders.h"
#include "media/open/MediaOpen.h"
#include "media/sources/DecodedAudioSource.h"
#include "media/sources/DecodedVideoSource.h"

namespace {

enum LGroup { kGroupNone, kGroupMp4, kGroupMatroska, kGroupProgramStream, kGroupApng };
enum LPurpose { kForVideo, kForAudio, kForDemuxer };

// The extension with its dot, lower-cased.
void GetLowerExtension(const char16_t* path, char16_t* out) {
  GetFileExtension(out, path);
  for (char16_t* c = out; *c; ++c)
    if (*c >= u'A' && *c <= u'Z') *c = static_cast<char16_t>(*c + (u'a' - u'A'));
}

bool IsOneOf(const char16_t* extension, std::initializer_list<const char16_t*> list) {
  for (const char16_t* entry : list)
    if (StrCompareW(entry, extension) == 0) return true;
  return false;
}

LGroup GroupOf(const char16_t* extension, LPurpose purpose) {
  if (IsOneOf(extension, {u".mp4", u".mov"}) ||
      (purpose != kForDemuxer && StrCompareW(extension, u".prores") == 0) ||
      (purpose == kForAudio && StrCompareW(extension, u".m4a") == 0))
    return kGroupMp4;
  if (IsOneOf(extension, {u".mkv", u".webm", u".weba"})) return kGroupMatroska;
  if (IsOneOf(extension, {u".mpg", u".mpeg", u".vob", u".ps"})) return kGroupProgramStream;
  if (purpose != kForAudio && StrCompareW(extension, u".apng") == 0) return kGroupApng;
  return kGroupNone;
}

// The group's demultiplexer on the video or the audio stream; null when it
// does not open. Fragmented MP4 files are left to the other readers.
LContainerReader* OpenGroupReader(const char16_t* path, LGroup group, bool video, int32_t stream) {
  LContainerReader* reader = nullptr;
  switch (group) {
    case kGroupMp4: {
      auto* mp4 = CheckedNew<LMp4Reader>(path, video ? kMp4SelectVideo : stream == -1 ? kMp4SelectAudio : stream);
      if (mp4 && mp4->IsFragmented()) {
        delete mp4;
        return nullptr;
      }
      reader = mp4;
      break;
    }
    case kGroupMatroska: reader = CheckedNew<LMatroskaReader>(path, video); break;
    case kGroupProgramStream: reader = CheckedNew<LMpegPsReader>(path, video); break;
    case kGroupApng:
      if (!video) return nullptr;
      reader = CheckedNew<LApngReader>(path);
      break;
    case kGroupNone: return nullptr;
  }
  if (reader && reader->IsFailed()) {
    delete reader;
    return nullptr;
  }
  return reader;
}

// Whether the platform role's source reader is offered the file: its
// extensions, and for the ISO media ones only files that really are.
bool OfferedToRole(const char16_t* path, const char16_t* extension, bool audio) {
  if (!IsMediaFoundationExtension(extension)) return false;
  bool iso = IsOneOf(extension, {u".mp4", u".mov", u".m4v"}) || (audio && StrCompareW(extension, u".m4a") == 0);
  return !iso || IsIsoMediaFile(path);
}

LFrameSource* NewVideoSource(LContainerReader* reader, LVideoDecoder* decoder, int32_t outputFormat) {
  auto* source = CheckedNew<LDecodedVideoSource>(reader, decoder, outputFormat);
  if (!source) {
    delete decoder;
    delete reader;
  }
  return source;
}

LAudioSource* NewAudioSource(LContainerReader* reader, LAudioDecoder* decoder) {
  auto* source = CheckedNew<LDecodedAudioSource>(reader, decoder);
  if (!source) {
    delete decoder;
    delete reader;
  }
  return source;
}

// A silent stream that carries why there is no sound.
LAudioSource* NewSilence(uint8_t state) {
  auto* silence = CheckedNew<LDecodedAudioSource>(nullptr, nullptr);
  if (silence) silence->state = state;
  return silence;
}

// The platform role's audio: a failed reader gives silence with its failure
// code, a stream without a decoder nothing.
LAudioSource* RoleAudio(const char16_t* path, int32_t stream) {
  auto* reader = CheckedNew<LMfSourceReader>(path, stream);
  if (!reader) return nullptr;
  if (reader->IsFailed()) {
    uint8_t code = static_cast<uint8_t>(reader->State());
    delete reader;
    return NewSilence(code);
  }
  LAudioDecoder* decoder = CreateMfReaderAudioDecoder(*reader);
  if (!decoder) {
    delete reader;
    return nullptr;
  }
  return NewAudioSource(reader, decoder);
}

// A decoder can take a stream at set-up and still give no picture of it (a
// 4:4:4 stream where only 4:2:0 is delivered): the first frame is decoded
// once, and the source goes back to it. The decoder's format before any
// picture is a promise; the picture's own one (a JPEG's full range, told
// only by the picture) is what the source delivers.
bool DeliversFirstFrame(LFrameSource& source) {
  LSilentProgressSink sink;
  LVideoFrame frame;
  if (!source.ReadFrame(sink, frame, 0)) return false;
  if (IsI420PixelFormat(frame.buffer.format) && IsI420PixelFormat(source.format.image.format))
    source.format.image.format = frame.buffer.format;
  return source.Seek(frame.time);
}

// The open chain's slots: new sources, no reference taken.
LFrameSource* ContainerVideoSlot(const char16_t* path, bool softwareDecoding) {
  LContainerReader* reader = nullptr;
  LVideoDecoder* decoder = nullptr;
  int32_t format = -1;
  bool found = OpenContainerVideo(path, &reader, &decoder, &format, softwareDecoding);
  // The null kind names the codec that found no decoder.
  const int32_t codec = reader ? reader->GetVideoCodec() : -1;
  if (found) {
    LFrameSource* source = NewVideoSource(reader, decoder, format);
    if (source && DeliversFirstFrame(*source)) return source;
    delete source;
  } else {
    delete decoder;
    delete reader;
  }
  return CheckedNew<LNullFrameSource>(NullKindOfReaderError(codec));
}

LAudioSource* ContainerAudioSlot(const char16_t* path, int32_t stream) {
  char16_t extension[kMaxPath];
  GetLowerExtension(path, extension);
  LGroup group = GroupOf(extension, kForAudio);
  if (LContainerReader* reader = OpenGroupReader(path, group, false, stream)) {
    LAudioDecoder* decoder = nullptr;
    if (group == kGroupMp4) decoder = CreateMp4AudioDecoder(*static_cast<LMp4Reader*>(reader));
    if (group == kGroupMatroska) decoder = CreateMatroskaAudioDecoder(*static_cast<LMatroskaReader*>(reader));
    if (group == kGroupProgramStream) decoder = CreatePsAudioDecoder(*static_cast<LMpegPsReader*>(reader));
    if (!decoder) {
      delete reader;
    } else if (LAudioSource* source = NewAudioSource(reader, decoder)) {
      if (source->state == kAudioStateUsable) return source;
      delete source;
    }
  }
  if (!OfferedToRole(path, extension, true)) return nullptr;
  return RoleAudio(path, stream == -1 ? kMfFirstAudioStream : stream);
}

}  // namespace

bool OpenContainerVideo(const char16_t* path, LContainerReader** reader, LVideoDecoder** decoder,
                        int32_t* outputFormat, bool softwareDecoding) {
  *reader = nullptr;
  *decoder = nullptr;
  *outputFormat = -1;
  char16_t extension[kMaxPath];
  GetLowerExtension(path, extension);
  if (LContainerReader* own = OpenGroupReader(path, GroupOf(extension, kForVideo), true, -1)) {
    *reader = own;
    *decoder = CreateContainerVideoDecoder(*own, softwareDecoding, outputFormat);
    if (*decoder) return true;
  }
  if (!OfferedToRole(path, extension, false)) return false;
  auto* role = CheckedNew<LMfSourceReader>(path, kMfFirstVideoStream);
  if (role && !role->IsFailed()) {
    if (LVideoDecoder* found = CreateMfReaderVideoDecoder(*role, softwareDecoding, outputFormat)) {
      delete *reader;
      *reader = role;
      *decoder = found;
      return true;
    }
  }
  delete role;
  return false;
}

LFrameSourcePtr MakeContainerFrameSource(LContainerReader* reader, LVideoDecoder* decoder, int32_t outputFormat) {
  return LFrameSourcePtr(NewVideoSource(reader, decoder, outputFormat));
}

LFrameSourcePtr OpenContainerVideoSource(const char16_t* path, bool softwareDecoding) {
  return LFrameSourcePtr(ContainerVideoSlot(path, softwareDecoding));
}

LContainerReader* OpenContainerDemuxer(const char16_t* path) {
  char16_t extension[kMaxPath];
  GetLowerExtension(path, extension);
  if (LContainerReader* own = OpenGroupReader(path, GroupOf(extension, kForDemuxer), true, -1)) return own;
  if (!IsMediaFoundationExtension(extension)) return nullptr;
  auto* role = CheckedNew<LMfSourceReader>(path, kMfFirstVideoStream);
  if (role && role->IsFailed()) {
    delete role;
    return nullptr;
  }
  return role;
}

LAudioSourceRef OpenContainerAudio(const char16_t* path, int32_t stream) {
  return LAudioSourceRef(ContainerAudioSlot(path, stream));
}

LFrameSourcePtr OpenReaderVideoSource(LMfSourceReader* reader) {
  if (!reader || reader->IsFailed()) {
    delete reader;
    return LFrameSourcePtr();
  }
  int32_t format = -1;
  LVideoDecoder* decoder = CreateMfReaderVideoDecoder(*reader, true, &format);
  // A set-up can fail while another decoder still holds the device: once more.
  if (!decoder) decoder = CreateMfReaderVideoDecoder(*reader, true, &format);
  if (!decoder) {
    delete reader;
    return LFrameSourcePtr();
  }
  return MakeContainerFrameSource(reader, decoder, format);
}

LAudioSourceRef OpenMediaFoundationAudio(const char16_t* path) {
  return LAudioSourceRef(RoleAudio(path, kMfFirstAudioStream));
}

void InstallContainerReaders(LMediaOpenReaders* readers) {
  readers->containerVideo = ContainerVideoSlot;
  readers->containerAudio = ContainerAudioSlot;
}
