/*
 * Chooses a container writer and audio parameters from export settings, and ties them to one
 * output file whose life follows a reference count. The constructor opens the file and asks the
 * registered backend for a writer; CreateVideoSink and CreateAudioSink each attach at most one
 * encoder to that writer and return a sink that holds the bundle. Frames and samples pass straight
 * from the sink to its encoder. The destructor finishes the encoders, completes the writer and
 * commits the file only if that succeeded. The backend pointer and the encoder count are shared by
 * all bundles.
 */
#include "audio/EncoderBundle.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/containers/CheckedAlloc.h"
#include "base/files/FileStreams.h"
#include "platform/AtomicFile.h"

namespace {

// Not owned here. It is read when a bundle is built and again when each sink is made, so the
// backend has to stay registered until the sinks exist.
std::atomic<LBundleBackend*> gBackend{nullptr};

std::mutex& ActiveLock() {
  static std::mutex lock;
  return lock;
}
// Guarded by ActiveLock(). It rises once an encoder is stored in its bundle and falls when the
// destructor deletes it, so an encoder whose Setup failed is never counted.
int32_t gActiveEncoders = 0;

void CountEncoder(int32_t change) {
  std::lock_guard<std::mutex> hold(ActiveLock());
  gActiveEncoders += change;
}

bool IsAacOrMp3(int32_t a) { return a == kAudioCodecMp3 || a == kAudioCodecAac; }

// A value of 10 gives 36 * 10 + 2000 = 2360, while 0 stays 0 instead of becoming 2000.
int32_t OwnWriterParameter(const LBundleSettings& s) { return s.writerValue != 0 ? 36 * s.writerValue + 2000 : 0; }

// AAC's sampling rates, in the order that decides between equally near ones.
constexpr int32_t kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};

// The strict comparison keeps the earlier, higher rate on a tie: 46050 lies 1950 from both 48000
// and 44100 and gives 48000. The 64-bit differences cannot overflow for extreme rates.
int32_t NearestAacRate(int32_t rate) {
  int32_t best = kAacRates[0];
  for (int32_t r : kAacRates) {
    if (std::llabs(static_cast<int64_t>(r) - rate) < std::llabs(static_cast<int64_t>(best) - rate)) best = r;
  }
  return best;
}

bool UsesQualityBitrates(int32_t outputType) {
  switch (outputType) {
    case 4: case 5: case 6: case 9: case 10: case 15: case 16: case 17: case 18:
      return true;
    default:
      return false;
  }
}

LBundleVideoEncoderType VideoEncoderTypeOf(const LBundleWriterChoice& choice, const LBundleSettings& s) {
  if (choice.kind != 1) return LBundleVideoEncoderType::kOwn;
  return s.windowsMediaVideo == 1 ? LBundleVideoEncoderType::kWindowsMedia : LBundleVideoEncoderType::kEncoderProgram;
}

LBundleAudioEncoderType AudioEncoderTypeOf(const LBundleWriterChoice& choice, const LBundleSettings& s) {
  switch (choice.kind) {
    case 1:
      if (s.outputType == 1) {
        return s.audioCodec == kAudioCodecWma2 ? LBundleAudioEncoderType::kWindowsMediaAudio2
                                               : LBundleAudioEncoderType::kWindowsMediaAudio9;
      }
      return LBundleAudioEncoderType::kAacProgram;
    case 2: return LBundleAudioEncoderType::kFFmpegAc3;
    case 3: return LBundleAudioEncoderType::kLinearPcm;
    default: return LBundleAudioEncoderType::kOwn;
  }
}

}  // namespace

// The first match wins, so the order of the tests matters. Type 4 with H.264 and AAC gets its own
// MP4 writer, with H.264 and AC-3 it falls through to the FFmpeg multiplexer, and with MPEG-4
// video it matches nothing and keeps kind -1.
LBundleWriterChoice ChooseBundleWriter(const LBundleSettings& s) {
  LBundleWriterChoice c;
  if (!s.usable) return c;
  const int32_t t = s.outputType, v = s.videoCodec, a = s.audioCodec;
  auto pick = [&](int32_t kind, LBundleWriterType writer, int32_t parameter = 0) {
    c.kind = kind;
    c.writer = writer;
    c.parameter = parameter;
    return c;
  };
  if (t == 0 && s.plainWriter) return pick(0, LBundleWriterType::kType0);
  if (t == 13 && ((s.discFlag && v == kVideoCodecH264 && a == kAudioCodecBluRayPcm) ||
                  (!s.discFlag && v == kVideoCodecMpeg2 && a == kAudioCodecAc3))) {
    return pick(3, LBundleWriterType::kType13);
  }
  if ((t == 15 && IsAacOrMp3(a) && (v == kVideoCodecMpeg4 || v == kVideoCodecH264 || v == kVideoCodecAv1)) ||
      (t == 17 && a == kAudioCodecVorbis && (v == kVideoCodecTheora || v == kVideoCodecVp8))) {
    return pick(1, LBundleWriterType::kOwnMp4Type15);
  }
  if (t == 4 && IsAacOrMp3(a) && (v == kVideoCodecH264 || v == kVideoCodecH265)) {
    return pick(1, LBundleWriterType::kOwnMp4Type4, OwnWriterParameter(s));
  }
  if (t == 5 && IsAacOrMp3(a) && (v == kVideoCodecMpeg4 || v == kVideoCodecH264 || v == kVideoCodecH265)) {
    return pick(1, LBundleWriterType::kOwnMp4Type5, OwnWriterParameter(s));
  }
  // Has to follow the tests by output type, or it would take their H.264 and H.265 exports away
  // from the more specific writers.
  if (v == kVideoCodecH264 || v == kVideoCodecH265 || t == 1) return pick(1, LBundleWriterType::kFFmpegMux);
  if (t == 7 && v == kVideoCodecMpeg2) return pick(2, LBundleWriterType::kProgramStream);
  return c;
}

// Settles the channels and rate first because the bit rate depends on both. AAC in stereo at 8000
// Hz with 192 kbit/s set starts at 192 / 2 * 2 = 192 and is then capped at 2 * 4.5 * 8000 / 1000 =
// 72.
LBundleAudioParams ChooseBundleAudioParams(const LBundleSettings& s, int32_t callerRate, int32_t callerChannels) {
  LBundleAudioParams p;
  p.sampleRate = s.sampleRate >= 1 ? s.sampleRate : callerRate;
  p.channels = s.channels;
  if (p.channels == 0) {
    p.channels = callerChannels;
    // The limit applies only to a count taken from the caller; a count fixed in the settings is
    // used as it is.
    if (s.maxChannels > 0) p.channels = std::min(p.channels, s.maxChannels);
  }
  const bool aac = s.audioCodec == kAudioCodecAac;
  if (aac) {
    // AAC replaces negative counts, 7 and anything above 8 with 6. A count of 0 passes through and
    // makes the bit rate 0.
    if (p.channels < 0 || p.channels == 7 || p.channels > 8) p.channels = 6;
    p.sampleRate = NearestAacRate(p.sampleRate);
  }
  int32_t twoChannelRate = s.audioBitrate;
  if (UsesQualityBitrates(s.outputType)) {
    static constexpr int32_t kQualityRates[] = {64, 128, 160, 192, 320};
    twoChannelRate = s.qualityBitrate ? kQualityRates[std::clamp(s.qualityIndex, 0, 4)]
                                      : (s.audioBitrate > 0 ? s.audioBitrate : 192);
  }
  // Divides before multiplying, so an odd rate loses its last unit: 129 for two channels gives 64
  // * 2 = 128. Six channels at 192 give 96 * 6 = 576.
  p.bitrate = twoChannelRate / 2 * p.channels;
  if (aac) {
    auto cap = static_cast<int32_t>(p.channels * 4.5 * p.sampleRate / 1000);
    p.bitrate = std::min(p.bitrate, cap);
  }
  return p;
}

int32_t BundleEncoderThreads(bool allowThreads, uint32_t processors, int32_t width, int32_t height) {
  if (!allowThreads) return 1;
  // The processor count may be reported as 0 when it is unknown, which counts as one here.
  auto threads = static_cast<int32_t>(std::max<uint32_t>(processors, 1));
  if (static_cast<int64_t>(width) * height > 8294399) threads = std::max(threads / 2, 1);
  return threads;
}

void SetEncoderBundleBackend(LBundleBackend* backend) { gBackend.store(backend); }

int32_t GetActiveEncoderCount() {
  std::lock_guard<std::mutex> hold(ActiveLock());
  return gActiveEncoders;
}

// Each early return leaves the later members null, and the destructor copes with every such partly
// built state. The choice is stored only once a writer exists, so WriterKind() stays -1 after any
// failure.
LEncoderBundle::LEncoderBundle(const LBundleSettings& bundleSettings, bool threads, const char16_t* outputPath)
    : settings(bundleSettings), allowThreads(threads) {
  LBundleBackend* backend = gBackend.load();
  LBundleWriterChoice wanted = ChooseBundleWriter(settings);
  // Checked before the output is opened, so settings without a writer never start a file.
  if (wanted.kind < 0 || !backend) return;
  output = CheckedNew<LPlatformAtomicFile>();
  if (!output || !output->Begin(outputPath)) return;
  auto* stream = CheckedNew<LFileWriteStream>(output->handle());
  if (!stream) return;
  outputStream = stream;
  writer = backend->CreateWriter(wanted, settings, outputStream);
  if (writer) choice = wanted;
}

// The order is essential: the encoders may still deliver data to the writer, the writer uses the
// stream, and the stream uses the output's handle. Each is therefore finished and deleted before
// the thing it depends on.
LEncoderBundle::~LEncoderBundle() {
  if (videoEncoder) {
    if (videoEncoder->Finish()) videoEncoder->WaitUntilFinished();
    delete videoEncoder;
    CountEncoder(-1);
  }
  if (audioEncoder) {
    audioEncoder->Finish();
    LEncodedPacket packet;
    // A refused packet does not end the loop; whether the file is good is left to Complete()
    // below.
    while (audioEncoder->NextPacket(&packet)) {
      if (writer) writer->WritePacket(audioStream, packet);
    }
    delete audioEncoder;
    CountEncoder(-1);
  }
  // A file with a failed write is never put in place as a finished export.
  bool wrote = writer != nullptr && writer->Complete();
  delete writer;
  if (outputStream) {
    // The handle belongs to the output file, which closes it.
    static_cast<LFileWriteStream*>(outputStream)->file = kInvalidFileHandle;
    outputStream->Release();
  }
  if (output) {
    if (wrote) output->Commit();
    delete output;  // abandons a file that was not committed
  }
}

void LEncoderBundle::SetCodecData(const uint8_t* data, uint64_t size) {
  if (writer && choice.kind == 1) writer->SetCodecData(data, size);
}

void LEncoderBundle::SetRotation(int32_t degrees) {
  if (writer) writer->SetRotation(degrees);
}

void AddReference(LEncoderBundle* bundle) { AddCountedReference(bundle); }

// Dropping the last reference runs the destructor, so the wait for the video encoder and the
// commit happen on the thread that drops it.
void ReleaseReference(LEncoderBundle* bundle) { ReleaseCountedReference(bundle); }

// A non-empty handle does not prove that the file opened: a bundle without a writer is returned
// too, and its WriterKind() is -1.
void CreateEncoderBundle(LEncoderBundleRef* out, const LBundleSettings& settings, bool allowThreads,
                         const char16_t* outputPath) {
  *out = LEncoderBundleRef(CheckedNew<LEncoderBundle>(settings, allowThreads, outputPath));
}

// The sinks hold the bundle, so the file is finished when the last of them
// and the bundle's own handle are gone.
class LBundleVideoSink final : public LFrameSink {
 public:
  explicit LBundleVideoSink(const LEncoderBundleRef& owner) : bundle(owner) {}
  // Needs no null check, because CreateVideoSink stores the encoder before handing out the sink,
  // and the bundle held here keeps it alive.
  bool PutFrame(const LVideoFrame& frame) override { return bundle->videoEncoder->Encode(frame); }

 private:
  LEncoderBundleRef bundle;
};

class LBundleAudioSink final : public LAudioSink {
 public:
  explicit LBundleAudioSink(const LEncoderBundleRef& owner) : bundle(owner) {}
  // The samples must come at the rate and channel count the sink announces, since the encoder was
  // set up with them.
  void Write(const float* buffer, int64_t frames) override {
    if (frames <= 0) return;
    framesWritten += frames;
    bundle->audioEncoder->Encode(buffer, frames);
  }

 private:
  LEncoderBundleRef bundle;
};

void CreateVideoSink(LFrameSinkRef* out, const LEncoderBundleRef& handle, const LVideoFormat& format) {
  LEncoderBundle* b = handle.get();
  LBundleBackend* backend = gBackend.load();
  // An existing encoder is refused as well, so a bundle accepts one video sink in its life.
  if (!b || !b->writer || b->videoEncoder || !backend) {
    *out = LFrameSinkRef::CreateNull(kFrameNullUnusable);
    return;
  }
  b->threadCount = BundleEncoderThreads(b->allowThreads, std::thread::hardware_concurrency(), format.image.width,
                                        format.image.height);
  LBundleVideoEncoder* encoder =
      backend->CreateVideoEncoder(b->choice.kind, VideoEncoderTypeOf(b->choice, b->settings), b->settings);
  int32_t stream = encoder ? encoder->Setup(b->writer, format, b->threadCount) : -1;
  auto* sink = stream >= 0 ? CheckedNew<LBundleVideoSink>(handle) : nullptr;
  // On failure the encoder still belongs to this function and the bundle's encoder pointer is
  // still null, so a later call may try again.
  if (!sink) {
    delete encoder;
    *out = LFrameSinkRef::CreateNull(stream == -2 ? kFrameNullEncoder : kFrameNullUnusable);
    return;
  }
  // From here the bundle owns the encoder, and the count added below is taken back by its
  // destructor.
  b->videoEncoder = encoder;
  b->videoStream = stream;
  CountEncoder(1);
  sink->SetVideoFormat(format);
  *out = LFrameSinkRef(sink);
}

void CreateAudioSink(LAudioSinkRef* out, const LEncoderBundleRef& handle, int32_t rate, int32_t channels) {
  LEncoderBundle* b = handle.get();
  LBundleBackend* backend = gBackend.load();
  if (!b || !b->writer || b->audioEncoder || !backend) {
    *out = CreateNullAudioSink();
    return;
  }
  LBundleAudioParams p = ChooseBundleAudioParams(b->settings, rate, channels);
  LBundleAudioEncoder* encoder =
      backend->CreateAudioEncoder(b->choice.kind, AudioEncoderTypeOf(b->choice, b->settings), b->settings);
  int32_t stream = encoder ? encoder->Setup(b->writer, p.sampleRate, p.channels, p.bitrate) : -1;
  auto* sink = stream >= 0 ? CheckedNew<LBundleAudioSink>(handle) : nullptr;
  if (!sink) {
    delete encoder;
    *out = CreateNullAudioSink();
    return;
  }
  b->audioEncoder = encoder;
  b->audioStream = stream;
  CountEncoder(1);
  sink->sampleRate = p.sampleRate;
  // Clamped before narrowing to 8 bits, where 256 would otherwise wrap to 0. A negative count
  // becomes 0 and so takes the failed path below.
  sink->channels = static_cast<uint8_t>(std::clamp(p.channels, 0, 255));
  if (sink->channels == 0) {
    sink->channels = 1;
    sink->flags |= kAudioSinkFailed;
  }
  *out = LAudioSinkRef(sink);
}
