/*
 * Opens an audio file by trying one way after another until one gives a usable stream; 0 means
 * opened, 1 cancelled and 2 on to the next way. OpenAudioFileSource runs OpenSteps, which asks
 * ByExtension for a reader first and then works through the platform role, decoder programs,
 * helper jobs and FFmpeg. The later steps share one temporary path reserved in OpenSteps, and
 * OpenDecoded turns a finished WAV file into the stream. At the end OpenAudioFileSource folds the
 * codes and makes sure that a failed open leaves no usable stream behind.
 */
#include "audio/files/AudioFileOpener.h"

#include <atomic>
#include <cstring>
#include <new>

#include "audio/AudioStream.h"
#include "audio/AudioTransfer.h"
#include "audio/TempFileAudioSource.h"
#include "audio/WavReader.h"
#include "audio/WavWriter.h"
#include "audio/cd/CdRip.h"
#include "audio/decoders/RawAudioOptions.h"
#include "audio/files/AiffReader.h"
#include "audio/files/AudioOpenerServices.h"
#include "audio/files/GsmFileSource.h"
#include "audio/files/TempWavPath.h"
#include "audio/files/VocFileSource.h"
#include "audio/flac/FlacFileSource.h"
#include "audio/mpeg/MpegAudioFileSource.h"
#include "base/containers/CheckedAlloc.h"
#include "base/system/Components.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"
#include "base/text/TextCompare.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace {

constexpr uint32_t kDefaultDecodeLimitMs = 60 * 60 * 1000;
// Read at the start of each WriteStreamToWav, so a change affects later decodes and not one
// already running.
std::atomic<uint32_t> gDecodeLimitMs{kDefaultDecodeLimitMs};

// Helper job blocks: two fixed fields of wide characters.
constexpr uint32_t kDssField = 260;
// Three times the DSS field: a path of 300 characters is refused for a DSS job but still fits this
// one.
constexpr uint32_t kDirectXField = 780;

bool IsAny(const char16_t* extension, std::initializer_list<const char16_t*> list) {
  for (const char16_t* e : list) {
    if (TextEquals(extension, e)) return true;
  }
  return false;
}

bool Usable(const LAudioSourceRef& stream) { return stream && stream->state == kAudioStateUsable; }

// Extensions handed to the plug-in decoder (the non-RIFF ".act" joins them).
bool IsPluginExtension(const char16_t* e) {
  return IsAny(e, {u".spx", u".oga", u".ogg", u".aac", u".m4a", u".m4b", u".m4r", u".mp4", u".rec", u".rcd",
                   u".mpc", u".sd2", u".caf", u".shn", u".ape"});
}

}  // namespace

bool IsSoxDecoderExtension(const char16_t* e) {
  return IsAny(e, {u".f32",  u".f64",  u".s8",   u".s16",    u".s24",  u".s32",  u".u8",    u".u16",  u".u24",
                   u".u32",  u".ul",   u".al",   u".lu",     u".la",   u".f4",   u".f8",    u".s1",   u".s2",
                   u".s3",   u".s4",   u".u1",   u".u2",     u".u3",   u".u4",   u".sb",    u".sw",   u".sl",
                   u".ub",   u".uw",   u".8svx", u".amb",    u".amr-nb", u".amr-wb", u".au", u".snd",  u".avr",
                   u".caf",  u".cdda", u".cdr",  u".cvsd",   u".cvs",  u".cvu",  u".dat",   u".dvms", u".vms",
                   u".fap",  u".paf",  u".flac", u".fssd",   u".gsrt", u".gsm",  u".hcom",  u".htk",  u".ircam",
                   u".ima",  u".lpc",  u".lpc10", u".mat",   u".mat4", u".mat5", u".m3u",   u".maud", u".mp3",
                   u".mp2",  u".mp4",  u".m4a",  u".nist",   u".ogg",  u".vorbis", u".pls", u".prc",  u".pvf",
                   u".sd2",  u".sds",  u".sf",   u".sph",    u".smp",  u".sndr", u".sndt",  u".sou",  u".sox",
                   u".txw",  u".voc",  u".vox",  u".w64",    u".wav",  u".wavpcm", u".wv",  u".wve",  u".xa",
                   u".xi"});
}

namespace {

bool StartsWithRiff(const char16_t* path) {
  // Write sharing lets the check work while another program has the file open for writing. A file
  // that cannot be opened or is shorter than four bytes counts as not RIFF, which sends an ".act"
  // file to the plug-in decoder.
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (file == kInvalidFileHandle) return false;
  uint8_t head[4] = {};
  uint64_t got = 0;
  bool riff = PlatformReadFile(file, head, 4, &got) && got == 4 && std::memcmp(head, "RIFF", 4) == 0;
  PlatformCloseFile(file);
  return riff;
}

bool Cancelled(LAudioOpenContext* context) { return context->progress->IsCancelled(); }

// A decoder's WAV output through the stream that deletes it.
bool OpenDecoded(LAudioSourceRef* stream, const char16_t* path) {
  OpenTempWavFileSource(stream, path);
  return Usable(*stream);
}

// A decoder program's output: its own path when it chose one, else ours.
int32_t RunProgram(const LAudioOpenerServices& s, const char16_t* program, const char16_t* extension,
                   const char16_t* path, const char16_t* tempPath, LAudioOpenContext* context,
                   LAudioSourceRef* stream) {
  // A missing service gives 2, while a program's own failure code is passed on unchanged, so
  // callers test for 0 and 1 and treat the rest as failure.
  if (!s.decodeWithProgram) return 2;
  char16_t own[kMaxPath] = {};
  int32_t code = s.decodeWithProgram(program, extension, path, tempPath ? tempPath : u"", own, context);
  if (code != 0) return code;
  return OpenDecoded(stream, own[0] ? own : tempPath) ? 0 : 2;
}

// The job block of a helper: the two paths in fields of `field` characters.
// A path that does not fit whole is refused, never cut.
int32_t RunHelper(const LAudioOpenerServices& s, const char16_t* job, uint32_t field, const char16_t* path,
                  const char16_t* tempPath, LAudioOpenContext* context) {
  if (!s.runHelperJob) return 2;
  size_t a = 0, b = 0;
  while (path[a]) ++a;
  while (tempPath[b]) ++b;
  // Equality is refused too, because the field must keep room for the terminating zero: 260
  // characters hold a path of at most 259. The terminator itself comes from the zeroed block.
  if (a >= field || b >= field) return 2;
  // In bytes: a field of 260 gives 1040, with the second path starting at byte 520.
  uint32_t size = 2 * field * sizeof(char16_t);
  auto* block = static_cast<char16_t*>(CheckedMalloc(size));
  if (!block) return 2;
  std::memset(block, 0, size);
  std::memcpy(block, path, a * sizeof(char16_t));
  std::memcpy(block + field, tempPath, b * sizeof(char16_t));
  int32_t code = s.runHelperJob(job, block, size, context);
  CheckedFree(block);
  return code;
}

// The raw output of the AMR decoder: 8000 Hz mono 16-bit little-endian, the
// options handed straight to the reader (the user's stored raw-audio
// settings are never touched).
bool OpenRawSpeech(LAudioSourceRef* stream, const char16_t* path) {
  LFileInfo info;
  // Headerless data cannot show by itself that decoding produced nothing, so an empty file is
  // refused before the reader gets it.
  if (!PlatformGetFileInfo(path, &info) || info.size == 0) return false;
  *stream = CreateRawAudioSource(path, LRawAudioOptions{8000, 1, 3, 0, 0});
  return Usable(*stream);
}


// A decoded stream read through into the temporary WAV file, which then
// serves it: its length is exact from the start, however the decoder finds
// its end. Float samples keep what the decoder gave: 24-bit and float
// sources lose nothing on the way.
int32_t TransferToTempWav(const LAudioSourceRef& decoded, const char16_t* path, const char16_t* tempPath,
                          LAudioOpenContext* context, LAudioSourceRef* stream) {
  int32_t result = WriteStreamToWav(context->progress, decoded, path, tempPath);
  if (result != 0) return result;
  return OpenDecoded(stream, tempPath) ? 0 : 2;
}

// Step 15: the FFmpeg libraries decode the file into the temporary WAV file.
int32_t DecodeWithFfmpeg(const LAudioOpenerServices& s, const char16_t* path, const char16_t* tempPath,
                         LAudioOpenContext* context, LAudioSourceRef* stream) {
  char16_t found[kMaxPath] = {};
  // Installation is attempted only when the component is not found already; if that fails too, the
  // step ends with 2.
  if (!FindInstalledComponent(u"ffmpeg23x64", found) &&
      !EnsureComponentInstalled(context->progress, u"ffmpeg23x64", u"Video Component", found)) {
    return 2;
  }
  if (!s.openFfmpegAudio || !tempPath[0]) return 2;
  char16_t codec[kMaxPath] = {};
  LAudioSourceRef decoded;
  s.openFfmpegAudio(&decoded, path, ReadSettingInt(u"FFMPEGAUDIO", u"SoundStreamIndex", -1), codec);
  // The open above fills in the name of the further component, so this check cannot come earlier.
  if (codec[0] && !FindInstalledComponent(codec, found) &&
      !EnsureComponentInstalled(context->progress, codec, nullptr, found)) {
    return 2;
  }
  if (!Usable(decoded)) return 2;
  return TransferToTempWav(decoded, path, tempPath, context, stream);
}

// Stage 1: 0 opened, 1 cancelled, 2 on to stage 2.
int32_t ByExtension(LAudioSourceRef* stream, const char16_t* path, const char16_t* e, LAudioOpenContext* context) {
  // A registered reader replaces the built-in one outright: when it gives no usable stream, the
  // file goes on to stage 2 and not to the branches below.
  if (LAudioExtensionReader reader = FindAudioExtensionReader(e)) {
    if (reader(stream, path, context) == 1) return 1;
    return Usable(*stream) ? 0 : 2;
  }
  if (TextEquals(e, u".wav")) {
    OpenWavFileSource(stream, path);
  } else if (IsAny(e, {u".aif", u".aiff", u".aifc"})) {
    OpenAiffFileSource(stream, path);
  } else if (TextEquals(e, u".gsm")) {
    OpenGsmFileSource(stream, path);
  } else if (TextEquals(e, u".flac")) {
    OpenFlacFileSource(stream, path);
  } else if (TextEquals(e, u".mp3")) {
    OpenMp3FileSource(stream, path);
  } else if (TextEquals(e, u".voc")) {
    OpenVocFileSource(stream, path);
    // Only the no-decoder state leads on to the program. Other failures return 2 and continue in
    // stage 2, where the SoX list also holds ".voc".
    if (Usable(*stream)) return 0;
    // Another maker's voice files go to their decoder program.
    if ((*stream)->state != kAudioStateNoDecoder) return 2;
    // No temporary path is reserved yet in stage 1, so null is passed and the program has to name
    // its own output file.
    int32_t code = RunProgram(GetAudioOpenerServices(), u"devoc", e, path, nullptr, context, stream);
    // Other failure codes become 2, since OpenSteps stops on anything that is not 2.
    return code == 1 ? 1 : code == 0 ? 0 : 2;
  } else if (TextEquals(e, u".qcp")) {
    int32_t code = RunProgram(GetAudioOpenerServices(), u"qcpdec", e, path, nullptr, context, stream);
    return code == 1 ? 1 : code == 0 ? 0 : 2;
  } else {
    return 2;
  }
  return Usable(*stream) ? 0 : 2;
}

}  // namespace

// Zero restores the one-hour default.
void SetAudioDecodeTimeLimitForTesting(uint32_t ms) { gDecodeLimitMs.store(ms ? ms : kDefaultDecodeLimitMs); }

uint32_t AudioDecodeTimeLimitMs() { return gDecodeLimitMs.load(); }

int32_t WriteStreamToWav(LProgressSink* progress, const LAudioSourceRef& decoded, const char16_t* title,
                         const char16_t* wavPath) {
  int32_t result;
  LAudioTransferJob job;
  job.title = title;
  job.source = decoded;
  // Rate and channel count are read from decoded, so it must not be null; the callers in this file
  // test Usable first.
  CreateFloatWavFileWriter(&job.sink, wavPath, decoded->sampleRate, decoded->channels);
  // The time limit starts counting at this construction, so the sink is made right before the
  // transfer.
  LDecodeLimitSink limited(progress, gDecodeLimitMs.load());
  result = TransferAudioStream(&limited, &job);
  // The transfer reports a timeout and a user's cancel alike as 1. When a limit of 1000 ms has
  // passed and the user has not cancelled, the 1 becomes 2, so the opener tries its next way
  // instead of stopping.
  if (result == 1 && limited.expired && !progress->IsCancelled()) result = 2;
  ReleaseAudioTransferJob(&job);  // the writer finishes its file here
  return result;
}

LDecodeLimitSink::LDecodeLimitSink(LProgressSink* inner, uint32_t limitMs)
    : LForwardingProgressSink(inner), deadline(PlatformTickCount64() + limitMs) {}

bool LDecodeLimitSink::IsCancelled() {
  if (inner->IsCancelled()) return true;
  // Once set, expired stays set. The caller's own cancel returns before this line and leaves it
  // alone, which lets WriteStreamToWav tell the two apart.
  expired = expired || PlatformTickCount64() >= deadline;
  return expired;
}

void AudioFileExtension(const char16_t* path, char16_t* out) { GetLowerFileExtension(out, path); }

namespace {

int32_t OpenSteps(LAudioSourceRef* stream, const char16_t* path, LAudioOpenContext* context) {
  char16_t e[kMaxPath];
  AudioFileExtension(path, e);
  int32_t first = ByExtension(stream, path, e, context);
  // Both 0 and 1 are final, so a temporary path is reserved only for files that stage 1 could not
  // open.
  if (first != 2) return first;

  // One copy serves all the steps below, so a registration made during the open cannot mix two
  // tables.
  LAudioOpenerServices s = GetAudioOpenerServices();
  LTempWavPath reserved;
  reserved.Reserve();
  // An empty path means there is nowhere to write: steps that need it test temp[0] and are skipped
  // or count as failed.
  const char16_t* temp = reserved.Path();
  // MPEG audio of layer I or II, also when saved as ".mp3", goes to the
  // platform role.
  bool layer12 = IsAny(e, {u".mp1", u".mp2"}) || (TextEquals(e, u".mp3") && IsMpegLayer12File(path));
  if (layer12 && s.openMfAudio && temp[0]) {
    // The role's stream finds its length only as it decodes.
    LAudioSourceRef decoded;
    s.openMfAudio(&decoded, path);
    if (Usable(decoded)) {
      int32_t code = TransferToTempWav(decoded, path, temp, context, stream);
      // A failed or timed-out transfer falls through: ".mp2" and ".mp3" are in the SoX list and
      // get soxdec next, while ".mp1" goes straight to the child decode.
      if (code != 2) return code;
    }
  }
  bool childDecode = true;  // step 12
  // An ".act" file that does begin with RIFF matches no branch below and goes straight to the
  // child decode. Extensions in both lists, such as ".ogg" and ".caf", are taken here and do not
  // reach the SoX branch.
  bool plugin = IsPluginExtension(e) || (TextEquals(e, u".act") && !StartsWithRiff(path));
  if (plugin) {
    if (Cancelled(context)) return 1;
    int32_t code = temp[0] ? RunProgram(s, nullptr, e, path, temp, context, stream) : 2;
    if (code == 1) return 1;
    // A cancel noticed after the stream is open still counts; OpenAudioFileSource then swaps the
    // usable stream for a silent one.
    if (code == 0) return Cancelled(context) ? 1 : 0;
  } else if (TextEquals(e, u".amr")) {
    // RunProgram does not fit here, because it opens the output as WAV and this decoder writes
    // bare samples. If those cannot be opened, the child decode is still tried.
    char16_t own[kMaxPath] = {};
    int32_t code = temp[0] && s.decodeWithProgram ? s.decodeWithProgram(u"amrdec", e, path, temp, own, context) : 2;
    if (code != 0) return code;  // the decoder's own failure ends the opener
    if (OpenRawSpeech(stream, own[0] ? own : temp)) return 0;
  } else if (TextEquals(e, u".dss")) {
    int32_t code = temp[0] ? RunHelper(s, u"DSSDecode", kDssField, path, temp, context) : 2;
    if (code == 1) return 1;
    if (code == 0 && OpenDecoded(stream, temp)) return 0;
    // A failed DSS job skips the DirectX helper and leaves FFmpeg as the last way; a failed CD
    // track below does the same.
    childDecode = false;
  } else if (TextEquals(e, u".cda")) {
    int32_t code = temp[0] ? RipCdaFileToWav(context->progress, path, temp) : 2;
    if (code == 1) return 1;
    if (code == 0 && OpenDecoded(stream, temp)) return 0;
    childDecode = false;
  } else if (IsAny(e, {u".ra", u".ram", u".rm", u".rmj", u".ac3", u".dvs", u".opus"})) {
    // With no program step and no child decode, FFmpeg is the one way left for these.
    childDecode = false;
  } else if (TextEquals(e, u".wv") || IsSoxDecoderExtension(e)) {
    // The SoX list holds ".wv" too, so the program is chosen by name here. A ".wav" file that its
    // reader could not open goes through soxdec, the DirectX helper and then FFmpeg; a failed
    // ".wv" skips the helper.
    bool wavpack = TextEquals(e, u".wv");
    int32_t code = temp[0] ? RunProgram(s, wavpack ? u"wavpackdec" : u"soxdec", e, path, temp, context, stream) : 2;
    if (code == 1) return 1;
    if (code == 0) return 0;
    childDecode = !wavpack;
  }
  if (childDecode && temp[0]) {
    int32_t code = RunHelper(s, u"DirectXAudioDecoding", kDirectXField, path, temp, context);
    if (code == 1) return 1;
    if (code == 0 && OpenDecoded(stream, temp)) return 0;
  }
  // A protected file ends here with 2, after the DirectX helper and before FFmpeg. Without a
  // registered probe the file goes on to FFmpeg.
  if (IsAny(e, {u".wmv", u".wma"}) && s.isProtectedWindowsMedia && s.isProtectedWindowsMedia(path)) return 2;
  if (TextEquals(e, u".mpdp")) return 2;
  return DecodeWithFfmpeg(s, path, temp, context, stream);
}

}  // namespace

int32_t OpenAudioFileSource(LAudioSourceRef* stream, const char16_t* path, LAudioOpenContext* context) {
  int32_t result = OpenSteps(stream, path, context);
  if (result != 0) {
    // The ".amr" branch can return a program's own failure code; a 5, for example, becomes 2 here.
    result = result == 1 ? 1 : 2;
    // A stream that already carries a failure state is kept, so the caller can still read that
    // state. Only a null reference or a usable stream is replaced, the latter after a late cancel.
    if (!*stream || Usable(*stream)) *stream = LAudioSourceRef::CreateSilence(kAudioStateNoDecoder);
  }
  return result;
}
