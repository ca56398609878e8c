/*
 * Serves the encoder bundle with an MP4/MOV writer and with encoders that run H.264, H.265, AAC
 * and MP3 programs. The backend object makes each part on request; an encoder's Setup then opens
 * its program, adds a track to the writer and hands over the codec data. Packets go from the
 * encoder through the encode-and-multiplex functions into the writer, whose lock guards the tracks
 * and the begun, completed and ok flags. Every Setup must come before the first packet, because
 * that packet begins the file.
 */
#include "export/mux/BundleBackend.h"

#include <mutex>

#include "audio/EncoderBundle.h"
#include "base/bytes/ByteStream.h"
#include "export/encoders/AudioEncoderProcess.h"
#include "export/encoders/ProcessAudioEncoder.h"
#include "export/encoders/ProcessVideoEncoder.h"
#include "export/mp4/Mp4Writer.h"
#include "export/mux/EncodeAndMux.h"
#include "export/settings/OutputType.h"
#include "frame/VideoFrame.h"

namespace {

// The bundle's output stream as the writers' output file.
class LStreamOutput : public LOutputFile {
 public:
  // The stream is borrowed: nothing here releases it, so it must outlive the writer.
  explicit LStreamOutput(LByteStream* stream) : stream_(stream) {}

 protected:
  bool WriteAt(uint64_t position, const void* data, uint64_t n) override {
    // A seek that lands elsewhere or a short write counts as a failure, as LOutputFile expects of
    // WriteAt.
    uint64_t at = 0, done = 0;
    return stream_->Seek(static_cast<int64_t>(position), kStreamSeekSet, &at) == kStreamOk && at == position &&
           stream_->Write(data, n, &done) == kStreamOk && done == n;
  }

 private:
  LByteStream* stream_;
};

// The export settings the own writers read, from the bundle's record (the
// bundle names H.265 by its little-endian tag).
LExportSettings SettingsOf(const LBundleSettings& b) {
  LExportSettings s;
  s.outputType = b.outputType;
  // The output type is set before the defaults and the other fields after them, so the bundle's
  // codecs and quality replace whatever SetDefaults chose.
  s.SetDefaults();
  s.videoCodec = b.videoCodec == kVideoCodecH265 ? kCodecHevc : b.videoCodec;
  s.audioCodec = b.audioCodec;
  s.video.useQualityScale = true;
  s.video.quality = b.qualityIndex;
  return s;
}

// The own MP4/MOV writer behind one lock: the bundle's sinks may be fed
// from two threads. The file begins with the first packet.
class LBundleMp4Writer : public LBundleWriter, public LMuxWriter {
 public:
  // The MP4 writer keeps working on output_, a member of this object, so the destructor body
  // deletes mp4_ before the members go away.
  LBundleMp4Writer(const LBundleWriterChoice& choice, const LBundleSettings& settings, LByteStream* stream)
      : settings_(SettingsOf(settings)), output_(stream) {
    if (settings_.outputType == kOutputMov) mp4_ = new LMovWriter(settings_, &output_);
    else mp4_ = new LMp4Writer(settings_, &output_);
    mp4_->reserveSize = choice.parameter;
  }
  ~LBundleMp4Writer() override {
    // A writer dropped without Complete still finishes its file here; after an earlier Complete
    // this does nothing.
    Complete();
    delete mp4_;
  }

  int32_t AddVideoTrack(int32_t width, int32_t height, double fps) {
    std::lock_guard<std::mutex> hold(lock_);
    settings_.frameRate = fps;
    return mp4_->Mp4AddVideoTrack(width, height, fps);
  }
  int32_t AddAudioTrack(int32_t rate, int32_t channels) {
    std::lock_guard<std::mutex> hold(lock_);
    // The rate is filed under the index the audio track will get: 1 behind a video track, 0 when
    // alone. WritePacket looks it up by stream number, so the video track has to be added first
    // when there is one.
    rates_[mp4_->videoStream >= 0 ? 1 : 0] = rate;
    return mp4_->Mp4AddAudioTrack(rate, channels);
  }

  // LBundleWriter: video times in ms, audio times in samples.
  bool WritePacket(int32_t stream, const LEncodedPacket& packet) override {
    LStreamPacket p;
    p.data = packet.data;
    p.size = static_cast<int64_t>(packet.size);
    p.pts = packet.pts;
    p.dts = packet.dts;
    p.flags = packet.keyFrame ? kStreamPacketKey : 0;
    // Video gets a base of 1/1000 s, audio one of 1/rate: at 48000 Hz a pts of 48000 is one
    // second. A stream without a known rate falls back to 1.
    p.timeBaseDen = stream == mp4_->videoStream ? 1000 : (stream >= 0 && stream < 2 && rates_[stream] > 0 ? rates_[stream] : 1);
    // The other overload takes the lock. std::mutex is not recursive, so it must not be held at
    // this call.
    return WritePacket(p, stream);
  }
  void SetCodecData(const uint8_t* data, uint64_t size) override {
    // The writer takes a 32-bit length; longer data is dropped rather than cut.
    if (size <= 0xFFFFFFFF) SetVideoCodecPrivate(data, static_cast<uint32_t>(size));
  }
  void SetRotation(int32_t degrees) override {
    std::lock_guard<std::mutex> hold(lock_);
    // Only these three angles are kept. Others become 0, including equivalents such as -90 or 450.
    mp4_->rotation = degrees == 90 || degrees == 180 || degrees == 270 ? degrees : 0;
  }
  // The first call decides the result and later calls repeat it. A file that never got a packet
  // was never begun and counts as failed. The flush comes last because finishing the MP4 can still
  // leave bytes in the output buffer.
  bool Complete() override {
    std::lock_guard<std::mutex> hold(lock_);
    if (completed_) return ok_;
    completed_ = true;
    if (!begun_ || !mp4_->Finish() || !output_.Flush()) ok_ = false;
    return ok_;
  }

  // LMuxWriter, for the encode-and-multiplex step.
  bool Begin() override { return true; }
  // The first packet begins the file, which is why Begin above has nothing to do. After a failure
  // or after Complete packets are refused, so nothing is appended to a finished file.
  bool WritePacket(const LStreamPacket& packet, int32_t stream) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!ok_ || completed_) return false;
    if (!begun_) {
      begun_ = true;
      if (!mp4_->Begin()) ok_ = false;
    }
    if (ok_ && !mp4_->WritePacket(packet, stream)) ok_ = false;
    return ok_;
  }
  void SetVideoCodecPrivate(const uint8_t* bytes, uint32_t length) override {
    std::lock_guard<std::mutex> hold(lock_);
    mp4_->SetVideoCodecPrivate(bytes, length);
  }
  void SetAudioCodecPrivate(const uint8_t* bytes, uint32_t length) override {
    std::lock_guard<std::mutex> hold(lock_);
    mp4_->SetAudioCodecPrivate(bytes, length);
  }
  bool Finish() override { return Complete(); }

  const LExportSettings& Settings() const { return settings_; }

 private:
  LExportSettings settings_;
  LStreamOutput output_;
  LMp4WriterBase* mp4_ = nullptr;
  std::mutex lock_;
  int32_t rates_[2] = {};
  bool begun_ = false;
  bool completed_ = false;
  bool ok_ = true;
};

// Owns the encoder in state_.video but only borrows the writer, which must stay alive through
// Encode and Finish. Setup returns the stream index, or a negative number with nothing kept.
class LBundleProcessVideoEncoder : public LBundleVideoEncoder {
 public:
  ~LBundleProcessVideoEncoder() override { delete state_.video; }

  int32_t Setup(LBundleWriter* writer, const LVideoFormat& format, int32_t threads) override {
    auto* mp4 = dynamic_cast<LBundleMp4Writer*>(writer);
    // Joining the sizes with OR leaves the lowest bit set when either is odd, so 1280 x 721 is
    // refused.
    const LImageFormat& picture = format.image;
    // Frames reach this encoder in the format given here: I420 of even size.
    if (!mp4 || picture.format != kPixelI420 || (picture.width | picture.height) & 1) return -1;
    LProcessVideoEncoder* encoder = nullptr;
    const LExportSettings& settings = mp4->Settings();
    if (settings.videoCodec == kCodecH264) {
      LX264Options options;
      options.threads = threads;
      options.globalHeader = true;
      options.profileIdc = 77;
      encoder = new LX264Encoder(picture, settings.video, options);
      if (encoder->Failed()) {
        delete encoder;
        // This separate code lets the caller tell a missing encoder from the other refusals, which
        // all give -1.
        return -2;  // the missing H.264 encoder component
      }
    } else if (settings.videoCodec == kCodecHevc) {
      encoder = new LX265Encoder(picture, settings.video, format.frameRate);
      if (encoder->Failed()) {
        delete encoder;
        return -1;
      }
    } else {
      return -1;
    }
    // The track is added only once the encoder has started, so a failed start leaves no empty
    // track in the file.
    int32_t stream = mp4->AddVideoTrack(picture.width, picture.height, format.frameRate);
    if (stream < 0) {
      delete encoder;
      return -1;
    }
    uint32_t length = 0;
    // The parameter sets reach the writer during Setup, ahead of the first packet that begins the
    // file.
    const uint8_t* sets = encoder->CodecPrivate(&length);
    mp4->SetVideoCodecPrivate(sets, length);
    state_.video = encoder;
    state_.writer = mp4;
    state_.videoStream = stream;
    return stream;
  }
  bool Encode(const LVideoFrame& frame) override {
    // EncodeAndWriteFrame sets a late first frame's time to 0 for an extra pass and then restores
    // it, so the caller sees the frame unchanged.
    LVideoFrame& shared = const_cast<LVideoFrame&>(frame);  // only its time moves, and moves back
    return EncodeAndWriteFrame(&state_, shared);
  }
  bool Finish() override {
    // The write result is not needed here: a failed packet clears the writer's ok_, and Complete
    // reports it.
    if (state_.video && state_.video->Drain()) DrainVideoEncoder(&state_);
    return false;  // nothing left to wait for
  }

 private:
  LEncodeMuxState state_;
};

// The audio counterpart: owns the encoder in state_.audio and borrows the writer. Packets are
// written while encoding, so none are left to collect.
class LBundleProcessAudioEncoder : public LBundleAudioEncoder {
 public:
  ~LBundleProcessAudioEncoder() override { delete state_.audio; }

  int32_t Setup(LBundleWriter* writer, int32_t sampleRate, int32_t channels, int32_t bitrate) override {
    auto* mp4 = dynamic_cast<LBundleMp4Writer*>(writer);
    if (!mp4 || sampleRate <= 0 || channels <= 0) return -1;
    // Any audio codec other than MP3 is encoded as AAC.
    bool mp3 = mp4->Settings().audioCodec == kCodecMp3;
    auto* process = new LAudioEncoderProcess(mp3 ? LAudioProcessKind::kMp3 : LAudioProcessKind::kAac, sampleRate,
                                             channels, bitrate, true);
    if (process->Failed()) {
      delete process;
      return -1;
    }
    // From here on only encoder is deleted; process is reached through it and used once more below
    // for the codec data.
    auto* encoder = new LProcessAudioEncoder(process, sampleRate, channels);
    int32_t stream = mp4->AddAudioTrack(sampleRate, channels);
    if (stream < 0) {
      delete encoder;
      return -1;
    }
    // AAC needs its decoder configuration in the file, at most the two bytes held here; MP3 frames
    // describe themselves.
    if (!mp3) {
      uint8_t config[2];
      uint32_t length = process->GetCodecPrivate(config);
      mp4->SetAudioCodecPrivate(config, length);
    }
    state_.audio = encoder;
    state_.writer = mp4;
    state_.audioStream = stream;
    return stream;
  }
  void Encode(const float* samples, int64_t frames) override { EncodeAndWriteSamples(&state_, samples, frames); }
  void Finish() override { DrainAudioEncoder(&state_); }
  bool NextPacket(LEncodedPacket*) override { return false; }  // Finish wrote them all

 private:
  LEncodeMuxState state_;
};

// Holds no state and makes a new object per call, which the caller owns. Null means the
// combination is not served.
class LExportBundleBackend final : public LBundleBackend {
 public:
  LBundleWriter* CreateWriter(const LBundleWriterChoice& choice, const LBundleSettings& settings,
                              LByteStream* output) override {
    bool own = choice.writer == LBundleWriterType::kOwnMp4Type4 || choice.writer == LBundleWriterType::kOwnMp4Type5;
    return own && output ? new LBundleMp4Writer(choice, settings, output) : nullptr;
  }
  LBundleVideoEncoder* CreateVideoEncoder(int32_t kind, LBundleVideoEncoderType type,
                                          const LBundleSettings&) override {
    return kind == 1 && type == LBundleVideoEncoderType::kEncoderProgram ? new LBundleProcessVideoEncoder : nullptr;
  }
  LBundleAudioEncoder* CreateAudioEncoder(int32_t kind, LBundleAudioEncoderType type,
                                          const LBundleSettings&) override {
    return kind == 1 && type == LBundleAudioEncoderType::kAacProgram ? new LBundleProcessAudioEncoder : nullptr;
  }
};

}  // namespace

void InstallExportBundleBackend() {
  // A function-local static lives until the program ends, so the registered pointer stays valid; a
  // second call registers the same object again.
  static LExportBundleBackend backend;
  SetEncoderBundleBackend(&backend);
}
