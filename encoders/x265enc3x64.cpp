// The H.265 encoder program: the encoder protocol
// (export/encoders/EncoderProtocol.h) on standard input and output over
// libx265, pictures and access units through the shared file named at the
// open.
#include <signal.h>
#include <stdint.h>

#include <cstring>

#include <x265.h>

#include "encoders/EncoderSession.h"
#include "export/encoders/EncoderProtocol.h"

namespace {

// The block gives the bit rate as bits per frame of the export's rate,
// which it does not name; rate control runs at this nominal rate, where
// the per-frame budget is the same.
constexpr uint32_t kNominalFps = 25;

// Open builds the parameters, encoder and picture once. Frame and Flush then differ only in
// whether they give Encode a picture. All three objects live until the destructor, which also
// cleans up after an Open that stopped halfway.
class LX265Session : public LEncoderSession {
 public:
  ~LX265Session() override {
    if (picture_) x265_picture_free(picture_);
    if (encoder_) x265_encoder_close(encoder_);
    if (param_) x265_param_free(param_);
  }

  bool Open(const uint8_t* block) override {
    if (!OpenPicture(block, kX265OpenMemoryName, kX265OpenMarker)) return false;
    double crf;
    memcpy(&crf, block + kX264OpenCrf, sizeof(crf));
    uint32_t bitsPerFrame = GetLe32(block + kX265OpenBitsPerFrame);
    char preset[17] = {};
    memcpy(preset, block + kX265OpenPreset, 16);

    param_ = x265_param_alloc();
    if (!param_ || x265_param_default_preset(param_, preset[0] ? preset : "medium", nullptr) < 0) return false;
    param_->logLevel = X265_LOG_ERROR;
    param_->internalCsp = X265_CSP_I420;
    param_->sourceWidth = width_;
    param_->sourceHeight = height_;
    param_->fpsNum = kNominalFps;
    param_->fpsDenom = 1;
    // A nonzero first byte keeps the parameter sets out of the stream. Open sends them in its
    // answer in either case.
    param_->bRepeatHeaders = block[0] ? 0 : 1;
    param_->bAnnexB = 1;
    // The explicit width and height below are written to the stream only under this extended code.
    param_->vui.aspectRatioIdc = X265_EXTENDED_SAR;
    param_->vui.sarWidth = static_cast<int>(GetLe32(block + kX264OpenAspectNum));
    param_->vui.sarHeight = static_cast<int>(GetLe32(block + kX264OpenAspectDen));
    if (bitsPerFrame > 0) {
      param_->rc.rateControlMode = X265_RC_ABR;
      // x265 takes kbit/s: 40000 bits per frame times 25 is 1000000 bits, so 1000. The product is
      // formed in 64 bits because a large budget times 25 can pass 32 bits.
      param_->rc.bitrate = static_cast<int>(static_cast<uint64_t>(bitsPerFrame) * kNominalFps / 1000);
    } else {
      param_->rc.rateControlMode = X265_RC_CRF;
      // Used only when no bit budget is given. A factor outside 0 to 51, or 0 itself, becomes 28.
      param_->rc.rfConstant = crf > 0 && crf <= 51 ? crf : 28.0;
    }
    encoder_ = x265_encoder_open(param_);
    picture_ = x265_picture_alloc();
    if (!encoder_ || !picture_) return false;

    // The parameter sets (VPS, SPS, PPS), start codes included.
    uint8_t sets[4096];
    uint32_t length = 0;
    x265_nal* nals = nullptr;
    uint32_t count = 0;
    if (x265_encoder_headers(encoder_, &nals, &count) < 0) return false;
    for (uint32_t i = 0; i < count; ++i) {
      // In H.265 the types 32, 33 and 34 are VPS, SPS and PPS; others, such as SEI, are left out
      // of the answer.
      if (nals[i].type < 32 || nals[i].type > 34) continue;
      // length stays within the array, so the remaining room cannot wrap below zero.
      if (nals[i].sizeBytes > sizeof(sets) - length) return false;
      memcpy(sets + length, nals[i].payload, nals[i].sizeBytes);
      length += nals[i].sizeBytes;
    }
    return SendOpenAnswer(sets, length);
  }

  bool Frame(const uint8_t* block) override {
    LFramePlanes planes;
    if (!ReadFramePlanes(view_, block, width_, height_, &planes)) return false;
    // The one picture is reused, so it is reset to the defaults for param_ before each frame;
    // nothing from the previous frame carries over.
    x265_picture_init(param_, picture_);
    for (int i = 0; i < 3; ++i) {
      picture_->planes[i] = planes.plane[i];
      picture_->stride[i] = planes.stride[i];
    }
    picture_->pts = planes.time;
    picture_->sliceType = planes.forceKey ? X265_TYPE_IDR : X265_TYPE_AUTO;
    return Encode(picture_, planes.total, planes.room);
  }

  // A null picture asks x265 for a frame it still holds back, at most one per call.
  bool Flush(uint64_t offset, uint64_t room) override { return Encode(nullptr, offset, room); }

 private:
  bool Encode(x265_picture* in, uint64_t offset, uint64_t room) {
    x265_nal* nals = nullptr;
    uint32_t count = 0;
    x265_picture out;
    x265_picture_init(param_, &out);
    int result = x265_encoder_encode(encoder_, &nals, &count, in, &out);
    if (result < 0) return false;
    LAnswer answer;
    // A result of 0 means no access unit is ready yet, or none is left when flushing. The default
    // answer is then sent and out is not read.
    if (result > 0 && count > 0) {
      LOutputArea area{&view_, offset, room};
      for (uint32_t i = 0; i < count; ++i)
        if (!area.Add(nals[i].payload, nals[i].sizeBytes)) return false;
      answer.size = area.used;
      answer.pts = out.pts;
      answer.dts = out.dts;
      // True for X265_TYPE_I as well as X265_TYPE_IDR, so a key answer is not necessarily an IDR
      // picture.
      answer.key = IS_X265_TYPE_I(out.sliceType);
    }
    return SendAnswer(answer);
  }

  // Kept after Open because every Encode call initialises its output picture from it.
  x265_param* param_ = nullptr;
  x265_encoder* encoder_ = nullptr;
  x265_picture* picture_ = nullptr;
};

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  LX265Session session;
  return RunEncoderProtocol(&session, kX265OpenBlockSize);
}
