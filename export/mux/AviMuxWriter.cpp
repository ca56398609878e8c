/*
 * Encoded H.264 and MP3 packets become container samples for the AVI writer, which writes through
 * a stream adapter over the caller's output file. The Add calls set formats and timing and come
 * before Begin; packets follow, then Finish. A single flag, ok_, carries failure: after the first
 * failed call packets are refused, and Finish reports it.
 */
#include "export/mux/AviMuxWriter.h"

#include "base/math/FrameRate.h"
#include "base/math/Rational.h"
#include "export/encoders/TransformAudioEncoders.h"

LAviMuxWriter::LAviMuxWriter(LOutputFile* output) {
  stream_ = new LOutputFileStream(output);
  writer_ = new LAviWriter(stream_);
}

// Finish still needs the writer and its stream, so both go only afterwards, the stream last. The
// output file must outlive this object.
LAviMuxWriter::~LAviMuxWriter() {
  Finish();
  delete writer_;
  stream_->Release();
}

int32_t LAviMuxWriter::AddVideoStream(int32_t width, int32_t height, double fps) {
  if (!(fps > 0)) return -1;
  LBitmapInfoHeader header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 12;
  header.biCompression = 0x34363248;  // "H264"
  // 12 bits per pixel: 1920 x 1080 gives 3110400 bytes. A size beyond 32 bits is declared as 0.
  uint64_t image = static_cast<uint64_t>(width) * height * 3 / 2;
  header.biSizeImage = image >= 0x100000000ull ? 0 : static_cast<uint32_t>(image);
  if (!writer_->SetVideoFormat(header)) return -1;
  LRational frame;
  FpsToTimeBase(fps, &frame);
  writer_->timeScale = static_cast<uint32_t>(frame.numerator);
  writer_->timeRate = static_cast<uint32_t>(frame.denominator);
  writer_->frameDuration = FrameDuration100ns(fps);
  writer_->ready = true;
  return 0;
}

int32_t LAviMuxWriter::AddMp3Stream(int32_t rate, int32_t channels, int32_t kbps, uint32_t averageBytes) {
  if (rate <= 0 || channels <= 0 || kbps <= 0) return -1;
  LWaveFormatEx format;
  format.wFormatTag = 0x55;
  format.nChannels = static_cast<uint16_t>(channels);
  format.nSamplesPerSec = static_cast<uint32_t>(rate);
  format.nAvgBytesPerSec = averageBytes;
  format.nBlockAlign = 1;
  format.wBitsPerSample = 0;
  format.cbSize = 12;
  // MPEGLAYER3WAVEFORMAT: id 1, flags 4 (no padding), block size, one frame
  // per block, no codec delay.
  uint8_t extra[12] = {};
  // Stored low byte first: a block of 417 bytes (0x1A1) becomes A1 01.
  uint32_t blockSize = static_cast<uint32_t>(Mp3BlockSize(kbps, rate));
  extra[0] = 1;
  extra[2] = 4;
  extra[6] = static_cast<uint8_t>(blockSize);
  extra[7] = static_cast<uint8_t>(blockSize >> 8);
  extra[8] = 1;
  if (!writer_->SetAudioFormat(format, extra)) return -1;
  writer_->hasAudio = true;
  writer_->audioFixedRate = false;
  writer_->compressedSampleRate = rate;
  writer_->audioBlockSize = 0;
  // A rate above 0 is also what makes WritePacket accept stream 1.
  audioRate_ = rate;
  return 1;
}

// The writer's Begin runs even after an earlier failure, but ok_ can't turn true again.
bool LAviMuxWriter::Begin() { return ok_ = writer_->Begin() && ok_; }

bool LAviMuxWriter::WritePacket(const LStreamPacket& packet, int32_t stream) {
  if (!ok_ || (stream != 0 && !(stream == 1 && audioRate_ > 0))) return false;
  LContainerSample sample;
  if (stream == 1) {
    sample.time = packet.pts == kNoPacketTime ? 0 : packet.pts;
    sample.num = packet.timeBaseNum;
    sample.den = packet.timeBaseDen;
    sample.flags = kContainerSampleKey;
    sample.data = packet.data;
    sample.size = packet.size;
    if (!writer_->WriteSample(&sample, 1)) ok_ = false;
    return ok_;
  }
  // Video time is a plain frame count in the time base set by AddVideoStream; the packet's own
  // times are ignored, since frames arrive in decode order.
  sample.time = frames_++;
  sample.num = static_cast<int32_t>(writer_->timeScale);
  sample.den = static_cast<int32_t>(writer_->timeRate);
  sample.flags = packet.IsKeyFrame() ? kContainerSampleKey : 0;
  sample.data = packet.data;
  sample.size = packet.size;
  if (!writer_->WriteSample(&sample, 0)) ok_ = false;
  return ok_;
}

bool LAviMuxWriter::Finish() {
  if (finished_) return ok_;
  finished_ = true;
  if (!writer_->Finish()) ok_ = false;
  return ok_;
}
