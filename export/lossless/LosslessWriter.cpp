/*
 * Builds one continuous H.264 file with sound from a list of pieces: copied packets are restamped
 * and passed on, while gaps are rendered and encoded anew. WriteLosslessExport takes the stream
 * facts from the first copy source, opens file, container and sound encoder in that order, then
 * walks the pieces. Both kinds of piece write through the shared LLosslessOutput, which carries
 * the last decode time, the sound written so far and the parameter sets from piece to piece.
 * Configuration bytes go to the container before Begin, and the container is finished and
 * destroyed before the file is committed. Output times are in milliseconds.
 */
#include "export/lossless/LosslessWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/containers/CheckedAlloc.h"
#include "base/files/Paths.h"
#include "base/math/Rational.h"
#include "base/text/Format.h"
#include "base/text/TextCompare.h"
#include "base/threads/ProgressSink.h"
#include "export/encoders/AudioEncoderProcess.h"
#include "export/encoders/ProcessAudioEncoder.h"
#include "export/encoders/ProcessVideoEncoder.h"
#include "export/front/VideoFitting.h"
#include "export/lossless/LosslessRules.h"
#include "export/mp4/Mp4Writer.h"
#include "export/mp4/OutputFile.h"
#include "export/mux/AviMuxWriter.h"
#include "export/mux/EncodeAndMux.h"
#include "export/mux/EncoderChoice.h"
#include "export/mux/MatroskaWriter.h"
#include "export/settings/EncoderParams.h"
#include "export/settings/OutputType.h"
#include "frame/DisplayAspectNode.h"
#include "frame/VideoFrame.h"
#include "media/containers/ContainerReader.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegPacketReader.h"
#include "media/open/ContainerOpen.h"
#include "platform/Processors.h"
#include "render/FixedRateSource.h"

namespace {

// Counted in frames, not floats: the buffer made in OpenAudio holds this many frames times the
// channel count, so larger requests have to be split.
constexpr int64_t kAudioBlock = 8192;

// Pieces from the same file share one reader. The vector may move entries as it grows, but the
// reader stays on the heap, so pointers from FindReader remain valid.
struct LReaderEntry {
  char16_t path[260];
  std::unique_ptr<LContainerReader> reader;
};

// The container, the sound encoder and where the writing stands.
struct LLosslessOutput {
  // Declared first so that it is destroyed last, because the writer in mux is given a pointer to
  // it.
  LFileOutput file;
  std::unique_ptr<LMuxWriter> mux;
  // Borrowed views of the object mux owns. OpenContainer sets at most one of the three, and
  // OpenAudio picks its call by testing which one is set.
  LMp4WriterBase* mp4 = nullptr;
  LMatroskaWriter* mkv = nullptr;
  LAviMuxWriter* avi = nullptr;
  LEncodeMuxState state;  // audio through the shared encode step
  int32_t videoStream = -1;
  bool lengthPrefixed = false;  // the output stores 4-byte length units
  LPacketBuffer parameterSets;  // length-prefixed SPS/PPS block, may be empty
  int64_t compositionDelay = 0;
  // Output time in milliseconds, INT64_MIN for none yet. CopyPiece sets it and DrainGapPackets
  // stays above it, so decode times still rise where a gap follows a copy.
  int64_t lastDts = INT64_MIN;
  int64_t lastReported = 0;
  int64_t total = 0;
  // Sound written so far, in frames of the encoder's rate.
  LAudioSourceRef audio;
  int32_t audioRate = 0;
  int32_t audioChannels = 0;
  int64_t audioWritten = 0;
  std::unique_ptr<float[]> audioBlock;

  ~LLosslessOutput() { delete state.audio; }
};

// Stops after 260 units, the size of the stored paths, so two full arrays without a terminator
// still end the loop. Case matters.
bool SameText(const char16_t* a, const char16_t* b) {
  for (int32_t i = 0; i < 260; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  return true;
}

void ReportPosition(LProgressSink& progress, LLosslessOutput& out, int64_t t) {
  // Reports once the position is more than a second past the last report; a time that steps back
  // reports nothing. A total of 0 is kept away from the division below.
  if (t <= out.lastReported + 1000 || out.total <= 0) return;
  char16_t text[64];
  LFixedStringW line(text, 64);
  // For t = 3725000 this gives 1 hour, 62 - 60 = 2 minutes and 3725 - 3720 = 5 seconds, shown as
  // 1:2.5.
  int64_t hours = t / 3600000;
  FormatString(&line, u"Video position: %lld:%lld.%lld",
               FormatArgs(hours, t / 60000 - hours * 60, t / 1000 - (t / 60000) * 60).data());
  line.Terminate();
  progress.SetText(text, 1);
  progress.SetProgress(static_cast<double>(t) / static_cast<double>(out.total));
  out.lastReported = t;
}

// Sound up to t ms: the stream's samples, then silence where it ends.
bool WriteAudioUpTo(LLosslessOutput& out, int64_t t) {
  if (!out.state.audio || out.audioRate <= 0) return true;
  // The amount due comes from the total each time, so rounding does not add up. At 48000 Hz, t =
  // 1000 with nothing written gives 48000 frames: five blocks of 8192 and one of 7040. If the
  // sound is already past t the result is negative and the loop does not run.
  int64_t due = RescaleRounded(t, out.audioRate, 1000, kRoundDown) - out.audioWritten;
  while (due > 0) {
    int64_t n = std::min(due, kAudioBlock);
    float* block = out.audioBlock.get();
    int64_t left = out.audio->GetLength() - out.audio->GetPosition();
    if (left > 0) {
      int64_t take = std::min(n, left);
      out.audio->Read(block, take);
      // take counts frames while the block holds interleaved floats, so the start and the length
      // of the silence are both scaled by the channel count.
      if (take < n) memset(block + take * out.audioChannels, 0, sizeof(float) * (n - take) * out.audioChannels);
    } else {
      memset(block, 0, sizeof(float) * n * out.audioChannels);
    }
    if (!EncodeAndWriteSamples(&out.state, block, n)) return false;
    out.audioWritten += n;
    due -= n;
  }
  return true;
}

// The new writer goes to mux at once, so a later failure still releases it. lengthPrefixed makes
// WriteVideoPacket replace start codes; AVI does without that rewrite. If no writer matches, mux
// stays empty and the result is false.
bool OpenContainer(LLosslessOutput& out, const LExportSettings& settings, const LImageFormat& picture, double fps,
                   int32_t rotation) {
  if (UsesAviH264Writer(settings)) {
    out.avi = new LAviMuxWriter(&out.file);
    out.mux.reset(out.avi);
    out.videoStream = out.avi->AddVideoStream(picture.width, picture.height, fps);
  } else if (UsesMatroskaWriter(settings)) {
    out.mkv = new LMatroskaWriter(settings, &out.file);
    out.mux.reset(out.mkv);
    out.videoStream = out.mkv->AddVideoTrack(picture.width, picture.height, fps);
    out.lengthPrefixed = true;
  } else if (UsesMp4Writer(settings) || UsesMovWriter(settings)) {
    out.mp4 = UsesMp4Writer(settings) ? static_cast<LMp4WriterBase*>(new LMp4Writer(settings, &out.file))
                                      : new LMovWriter(settings, &out.file);
    out.mux.reset(out.mp4);
    out.videoStream = out.mp4->Mp4AddVideoTrack(picture.width, picture.height, fps);
    out.mp4->rotation = rotation;
    out.lengthPrefixed = true;
  }
  return out.mux && out.videoStream >= 0;
}

// A missing or unusable source is success without a track: state.audio stays null, which
// WriteAudioUpTo and the final drain test for. It is set only after every step that can fail.
bool OpenAudio(LLosslessOutput& out, const LExportSettings& settings, LAudioSourceRef audio) {
  if (!audio || audio->state != kAudioStateUsable) return true;
  LEncoderParams params;
  if (!settings.GetCodecParams(&params)) return false;
  int32_t rate = audio->sampleRate, channels = audio->channels;
  int32_t kbps = settings.audio.bitrate > 0 ? settings.audio.bitrate : 192;
  // AVI output gets MP3 whatever the settings say, because the AVI branch below adds an MP3
  // stream.
  bool mp3 = out.avi || params.audioCodec == kCodecMp3;
  auto* process = new LAudioEncoderProcess(mp3 ? LAudioProcessKind::kMp3 : LAudioProcessKind::kAac, rate, channels,
                                           kbps, !mp3 && !out.avi, nullptr);
  if (process->Failed()) {
    delete process;
    return false;
  }
  auto* encoder = new LProcessAudioEncoder(process, rate, channels);
  // The last AVI argument is the byte rate: 1 kbit/s is 125 bytes per second, so 192 gives 24000.
  int32_t stream = out.avi   ? out.avi->AddMp3Stream(rate, channels, kbps, static_cast<uint32_t>(kbps) * 125)
                   : out.mkv ? out.mkv->AddAudioTrack(rate, channels)
                             : out.mp4->Mp4AddAudioTrack(rate, channels);
  if (stream < 0) {
    delete encoder;
    return false;
  }
  if (!mp3) {
    uint8_t config[2];
    uint32_t length = process->GetCodecPrivate(config);
    out.mux->SetAudioCodecPrivate(config, length);
  }
  out.audioBlock.reset(new float[kAudioBlock * channels]);
  out.state.audio = encoder;
  out.state.audioStream = stream;
  out.audio = audio;
  out.audioRate = rate;
  out.audioChannels = channels;
  return true;
}

// Puts a packet's data into the output's form (length-prefixed units, the
// parameter sets in front of key frames) and writes it at the stamps.
bool WriteVideoPacket(LLosslessOutput& out, const uint8_t* data, int64_t size, int64_t pts, int64_t dts, bool key,
                      bool annexB) {
  // An empty packet is skipped as success, while one above the size limit fails the export.
  if (size <= 0) return true;
  if (size > kLosslessMaxPacketBytes) return false;
  LPacketBuffer buffer;
  const uint8_t* payload = data;
  uint64_t length = static_cast<uint64_t>(size);
  uint64_t sets = key ? out.parameterSets.length : 0;
  if (annexB && out.lengthPrefixed) {
    // Room for the parameter sets and the rewrite, which needs twice the size.
    if (!buffer.Reserve(sets + length * 2)) return false;
    length = static_cast<uint64_t>(RewriteAnnexBToLengthPrefixed(data, length, buffer.bytes + sets));
    payload = buffer.bytes + sets;
  }
  // A key frame that already starts with its sequence parameter set keeps it.
  if (sets && !(length > 4 && (payload[4] & 0x1F) == 7)) {
    // Room in front of the payload exists only if the units were rewritten above; otherwise the
    // caller's data is first copied behind it. The test above reads the unit type after a 4-byte
    // length or start code, 0x67 & 0x1F = 7, so a gap key frame that begins with its own set does
    // not get the copied stream's.
    if (payload == data) {
      if (!buffer.Reserve(sets + length)) return false;
      memcpy(buffer.bytes + sets, data, length);
    }
    memcpy(buffer.bytes, out.parameterSets.bytes, sets);
    payload = buffer.bytes;
    length += sets;
  }
  LStreamPacket packet;
  packet.pts = pts;
  packet.dts = dts;
  packet.timeBaseNum = 1;
  packet.timeBaseDen = 1000;
  packet.flags = key ? kStreamPacketKey : 0;
  packet.data = payload;
  packet.size = static_cast<int64_t>(length);
  return out.mux->WritePacket(packet, out.videoStream) && !out.file.Failed();
}

// Null means the path has no open reader. The caller uses this to avoid opening a file twice and
// to fail a copy piece whose source did not open.
LContainerReader* FindReader(std::vector<LReaderEntry>& readers, const char16_t* path) {
  for (LReaderEntry& e : readers)
    if (SameText(e.path, path)) return e.reader.get();
  return nullptr;
}

// One copy piece: from the first key packet at or after start up to end.
int32_t CopyPiece(LProgressSink& progress, LLosslessOutput& out, LContainerReader* reader,
                  const LLosslessPiece& piece, int64_t o, bool annexB) {
  // The loop does not rely on where the seek lands: it skips packets before start and then those
  // before the first key packet, which could not be decoded without earlier pictures.
  if (!reader->Seek(piece.start)) return 2;
  LMediaPacket packet;
  bool started = false;
  while (reader->ReadPacket(packet)) {
    if (!packet.data || packet.size <= 0) continue;
    int64_t stamp = packet.pts != kNoTimestamp ? packet.pts : packet.dts != kNoTimestamp ? packet.dts : 0;
    int64_t t = PacketTimeMs(stamp, packet.timeBaseNum, packet.timeBaseDen);
    if (t == INT64_MIN) return 2;
    if (t < piece.start) continue;
    if (!started && !packet.keyFrame) continue;
    started = true;
    if (t >= piece.end) break;
    // o is the piece's place in the output: start 12000, o 5000 and t 12040 give 5040. The decode
    // time moves by the same amount, so its distance to the presentation time is kept.
    int64_t outTime = t + o - piece.start;
    ReportPosition(progress, out, outTime);
    if (progress.IsCancelled()) return 1;
    int64_t dts = kNoPacketTime;
    if (packet.dts != kNoTimestamp) {
      int64_t d = PacketTimeMs(packet.dts, packet.timeBaseNum, packet.timeBaseDen);
      if (d == INT64_MIN) return 2;
      dts = d + o - piece.start;
      out.lastDts = dts;
    }
    if (!WriteVideoPacket(out, packet.data, packet.size, outTime, dts, packet.keyFrame != 0, annexB)) return 2;
    if (!WriteAudioUpTo(out, outTime)) return 2;
  }
  return 0;
}

// Takes the encoder's packets: everything before its first key packet is
// dropped, stamps move so the gap starts at f0, decode times stay above
// every earlier one.
int32_t DrainGapPackets(LLosslessOutput& out, LVideoEncoder& encoder, int64_t f0, bool* keySeen, int64_t* shift,
                        bool* shiftSet) {
  // The caller keeps keySeen, shift and shiftSet, because one gap is drained over many calls and
  // its packets must share one shift.
  LStreamPacket packet;
  while (encoder.ReceivePacket(&packet)) {
    if (!*keySeen && !packet.IsKeyFrame()) continue;
    *keySeen = true;
    int64_t pts = PacketTimeMs(packet.pts, packet.timeBaseNum, packet.timeBaseDen);
    if (pts == INT64_MIN) return 2;
    if (!*shiftSet) {
      *shift = pts - f0;
      *shiftSet = true;
    }
    int64_t dts = packet.dts != kNoPacketTime ? PacketTimeMs(packet.dts, packet.timeBaseNum, packet.timeBaseDen) : pts;
    if (dts == INT64_MIN) return 2;
    // Copied pictures are decoded up to compositionDelay before they are shown, so the gap's
    // decode times move ahead by as much. With a delay of 80, a frame at 5000 gets 4920; if the
    // last decode time was 4960, the next line raises it to 4961.
    dts = dts - *shift - out.compositionDelay;
    if (out.lastDts != INT64_MIN && dts <= out.lastDts) dts = out.lastDts + 1;
    out.lastDts = dts;
    if (!WriteVideoPacket(out, packet.data, packet.size, pts - *shift, dts, packet.IsKeyFrame(), true)) return 2;
    if (!WriteAudioUpTo(out, pts)) return 2;
  }
  return 0;
}

// Renders the piece at the copied stream's size and rate and encodes it with that stream's profile
// and level. The encoder lives for this call alone, so its pictures are drained before the next
// piece begins.
int32_t EncodeGap(LProgressSink& progress, LLosslessOutput& out, LLosslessWriteJob& job, const LLosslessPiece& piece,
                  const LImageFormat& picture, double fps, int32_t rotation, int32_t threads, int64_t o) {
  LEncoderParams params;
  job.settings.GetCodecParams(&params);
  LX264Options options;
  options.threads = threads;
  options.profileIdc = job.profile;
  options.level = job.level;
  // Headers in every key frame, so the gap's own parameter sets travel
  // with it; no B-frames keep its decode order simple.
  options.globalHeader = false;
  LX264Encoder encoder(picture, params.video, options, nullptr);
  if (encoder.Failed()) return 2;
  LVideoFormat format;
  format.image = picture;
  format.frameRate = fps;
  LFrameSourcePtr source = job.video;
  if (source->IsNull()) return 2;
  source = CreateFixedRateFrameSource(source, fps, 0);
  // The rotation flag turns the gap along with the copied pictures, so frames are first turned the
  // other way: for 90 they are wrapped with 270. The fit to the coded size comes after that.
  if (rotation) source = WrapRotation(source, 360 - rotation);
  source = FitVideoSourceToFormat(source, format, true, false);
  if (!source->Seek(piece.start)) return 2;
  int64_t f0 = o, shift = 0;
  bool first = true, keySeen = false, shiftSet = false;
  LVideoFrame frame;
  for (;;) {
    if (progress.IsCancelled()) return 1;
    if (!source->ReadFrame(progress, frame, 60000)) break;
    if (frame.time >= piece.end) break;
    if (frame.time < piece.start) continue;
    frame.time = frame.time - piece.start + o;
    // The first frame may lie after o, so its own time becomes the gap's start. It is forced to be
    // a key frame, so the gap decodes without the pictures before it.
    if (first) f0 = frame.time;
    if (!encoder.EncodeFrameKey(frame, first)) return 2;
    first = false;
    ReportPosition(progress, out, frame.time);
    int32_t r = DrainGapPackets(out, encoder, f0, &keySeen, &shift, &shiftSet);
    if (r) return r;
  }
  // With no frame encoded there is nothing to drain, and an empty gap counts as written.
  if (first) return source->IsNull() ? 2 : 0;
  if (!encoder.Drain()) return 2;
  return DrainGapPackets(out, encoder, f0, &keySeen, &shift, &shiftSet);
}

}  // namespace

// The caller owns the result. An own demultiplexer that opens but does not know the video codec is
// dropped too, so the file still gets its chance with FFmpeg.
LContainerReader* OpenLosslessPacketReader(const char16_t* path) {
  char16_t extension[260];
  GetFileExtension(extension, path);
  // The own demultiplexers serve MP4, QuickTime and Matroska; AVI and the
  // rest go through FFmpeg.
  if (TextEqualsNoCase(extension, ".mp4") || TextEqualsNoCase(extension, ".mov") ||
      TextEqualsNoCase(extension, ".mkv")) {
    if (LContainerReader* own = OpenContainerDemuxer(path)) {
      if (!own->IsFailed() && own->GetVideoCodec() != kVideoCodecUnknown) return own;
      delete own;
    }
  }
  if (!EnsureFfmpegLoaded()) return nullptr;
  auto* reader = CheckedNew<LFfmpegPacketReader>(path);
  if (reader && reader->IsFailed()) {
    delete reader;
    return nullptr;
  }
  return reader;
}

int32_t WriteLosslessExport(LProgressSink& progress, LLosslessWriteJob& job) {
  if (job.codecKind != kLosslessCodecH264) return 2;  // the own writers copy H.264 only
  progress.SetText(u"Converting video file...", 0);
  const LLosslessPiece* first = nullptr;
  for (const LLosslessPiece& p : job.pieces)
    if (p.isCopy && p.path[0]) {
      first = &p;
      break;
    }
  if (!first || !job.outputPath) return 2;
  char16_t outExt[260], inExt[260];
  GetFileExtension(outExt, job.outputPath);
  GetFileExtension(inExt, first->path);
  if (TextEqualsNoCase(outExt, ".avi") && !TextEqualsNoCase(inExt, ".avi")) {
    progress.ShowError(kLosslessAviMessage);
    return 2;
  }

  std::vector<LReaderEntry> readers;
  for (const LLosslessPiece& p : job.pieces) {
    // A source that does not open is left out here; the write loop fails when it reaches a piece
    // that needs it.
    if (!p.isCopy || !p.path[0] || FindReader(readers, p.path)) continue;
    LContainerReader* reader = OpenLosslessPacketReader(p.path);
    if (!reader) continue;
    LReaderEntry entry;
    // Copies the whole array, not just the text, so a piece's path must be at least as large.
    memcpy(entry.path, p.path, sizeof entry.path);
    entry.reader.reset(reader);
    readers.push_back(std::move(entry));
  }
  if (readers.empty()) return 2;

  // Facts of the first copy source: private data, size, rotation, the
  // composition delay of its first packets.
  std::unique_ptr<LContainerReader> facts(OpenLosslessPacketReader(first->path));
  if (!facts) return 2;
  // A copy, because facts is closed before these bytes are used.
  std::vector<uint8_t> codecPrivate(facts->GetCodecPrivateData(),
                                    facts->GetCodecPrivateData() + facts->GetCodecPrivateDataSize());
  int32_t rotation = facts->GetRotation();
  double sourceRate = facts->GetFrameRate();
  int32_t width = 0, height = 0;
  int32_t aspectNum = 1, aspectDen = 1;
  facts->GetPictureSize(&width, &height, &aspectNum, &aspectDen);
  LLosslessOutput out;
  {
    LMediaPacket packet;
    // Takes the first of up to six packets that is decoded before it is shown; with none, the
    // delay stays 0. A distance of 2 at a time base of 1/25 gives 2 * 1000 / 25 = 80 ms.
    for (int32_t i = 0; i < 6; ++i) {
      if (!facts->ReadPacket(packet)) {
        if (i == 0) return 2;
        break;
      }
      if (packet.pts != kNoTimestamp && packet.dts != kNoTimestamp && packet.dts < packet.pts) {
        out.compositionDelay = RescaleRounded(packet.pts - packet.dts, int64_t{packet.timeBaseNum} * 1000,
                                              packet.timeBaseDen, kRoundNearest);
        break;
      }
    }
  }
  facts.reset();
  if (width <= 0 || height <= 0) return 2;
  // The stream keeps its coded size and carries the rotation as a flag;
  // the gaps are rendered upright and turned back to the coded size.
  LImageFormat picture(kPixelI420, width, height);
  // The copied stream keeps its own rate; the gaps are rendered at it.
  double fps = sourceRate > 0 ? sourceRate : job.settings.frameRate > 0 ? job.settings.frameRate : 25.0;
  // With a configuration record the source's packets are length-prefixed already; otherwise
  // CopyPiece is told to treat them as start-code data.
  bool avcC = IsLengthPrefixedAvcConfig(codecPrivate.data(), codecPrivate.size());

  if (!out.file.Open(job.outputPath)) return 2;
  if (!OpenContainer(out, job.settings, picture, fps, rotation)) return 2;
  if (!OpenAudio(out, job.settings, job.audio)) return 2;
  out.state.writer = out.mux.get();
  out.state.videoStream = out.videoStream;
  if (avcC) {
    if (out.lengthPrefixed) out.mux->SetVideoCodecPrivate(codecPrivate.data(), static_cast<uint32_t>(codecPrivate.size()));
    uint64_t spsBytes = 0;
    if (codecPrivate.size() > 10 && !AvcConfigToLengthPrefixed(codecPrivate.data(), codecPrivate.size(),
                                                                  &out.parameterSets, &spsBytes))
      out.parameterSets.length = 0;
  } else if (out.lengthPrefixed && !codecPrivate.empty()) {
    // Start-code headers: the writers build their configuration from them.
    out.mux->SetVideoCodecPrivate(codecPrivate.data(), static_cast<uint32_t>(codecPrivate.size()));
  }
  if (!out.mux->Begin()) return 2;

  for (const LLosslessPiece& p : job.pieces) out.total += p.end - p.start;
  if (out.total == 0) {
    if (!WriteAudioUpTo(out, 0)) return 2;
  } else {
    out.mux->SetDuration(out.total);
    int32_t processors = static_cast<int32_t>(PlatformProcessorCount());
    // From 3840 x 2160 = 8294400 pixels upwards half the processors are used, but at least one
    // thread. The 64-bit product cannot overflow for large sizes.
    int32_t threads = int64_t{width} * height > 8294399 ? std::max(1, processors / 2) : processors;
    int64_t o = 0;
    for (const LLosslessPiece& p : job.pieces) {
      int32_t r;
      if (p.isCopy) {
        LContainerReader* reader = FindReader(readers, p.path);
        if (!reader) return 2;
        r = CopyPiece(progress, out, reader, p, o, !avcC);
      } else {
        r = EncodeGap(progress, out, job, p, picture, fps, rotation, threads, o);
      }
      if (r) return r;
      // Moves on by the planned length, not by what was written, so a piece that ends early does
      // not shift the later ones. Sound is then filled up to the same point.
      o += p.end - p.start;
      if (!WriteAudioUpTo(out, o)) return 2;
    }
  }
  // Sound still held by the encoder has to become packets before the container is finished.
  if (out.state.audio && !DrainAudioEncoder(&out.state)) return 2;
  if (!out.mux->Finish() || out.file.Failed()) return 2;
  out.mux.reset();
  return out.file.Commit() ? 0 : 2;
}
