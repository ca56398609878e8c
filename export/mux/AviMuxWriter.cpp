#include "export/mux/AviMuxWriter.h"

#include "base/FrameRate.h"
#include "base/Rational.h"

LAviMuxWriter::LAviMuxWriter(LOutputFile* output) {
  stream_ = new LOutputFileStream(output);
  writer_ = new LAviWriter(stream_);
}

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

bool LAviMuxWriter::Begin() { return ok_ = writer_->Begin() && ok_; }

bool LAviMuxWriter::WritePacket(const LStreamPacket& packet, int32_t stream) {
  if (stream != 0 || !ok_) return false;
  LContainerSample sample;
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
