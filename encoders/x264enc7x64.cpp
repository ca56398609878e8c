// The H.264 encoder program: the encoder protocol
// (export/encoders/EncoderProtocol.h) on standard input and output over
// libx264, pictures and access units through the shared file named at the
// open.
#include <signal.h>
#include <stdint.h>

#include <cstring>
#include <vector>

extern "C" {
#include <x264.h>
}

#include "encoders/EncoderSession.h"
#include "export/encoders/EncoderProtocol.h"

namespace {

// Open must succeed before Frame or Flush, because both use encoder_ unchecked. Frame and Flush
// each run the encoder and pass what it returned to Answer, so one request gets one answer,
// holding at most one access unit.
class LX264Session : public LEncoderSession {
 public:
  ~LX264Session() override {
    if (encoder_) x264_encoder_close(encoder_);
  }

  bool Open(const uint8_t* block) override {
    if (!OpenPicture(block, kX264OpenMemoryName, kX264OpenMarker)) return false;
    double crf;
    memcpy(&crf, block + kX264OpenCrf, sizeof(crf));
    int32_t bitrate = static_cast<int32_t>(GetLe32(block + kX264OpenBitrate));
    int32_t maxBitrate = static_cast<int32_t>(GetLe32(block + kX264OpenMaxBitrate));
    int32_t keyInterval = static_cast<int32_t>(GetLe32(block + kX264OpenKeyInterval));
    char profile[21] = {};
    // The array is one byte longer than the field and starts zeroed, so a name filling all 20
    // bytes still ends in a NUL.
    memcpy(profile, block + kX264OpenProfile, 20);
    bool globalHeader = block[kX264OpenGlobalHeader] != 0;

    x264_param_t param;
    if (x264_param_default_preset(&param, "medium", nullptr) < 0) return false;
    param.i_log_level = X264_LOG_ERROR;
    param.i_csp = X264_CSP_I420;
    param.i_width = width_;
    param.i_height = height_;
    param.vui.i_sar_width = static_cast<int>(GetLe32(block + kX264OpenAspectNum));
    param.vui.i_sar_height = static_cast<int>(GetLe32(block + kX264OpenAspectDen));
    // With variable frame rate input x264 times pictures by their stamps, counted in the time base
    // below, and not by a frame rate. Frame passes planes.time as that stamp, so a time base with
    // a zero term is refused.
    param.b_vfr_input = 1;
    param.i_timebase_num = GetLe32(block + kX264OpenTimeBaseNum);
    param.i_timebase_den = GetLe32(block + kX264OpenTimeBaseDen);
    if (param.i_timebase_num == 0 || param.i_timebase_den == 0) return false;
    int32_t threads = static_cast<int32_t>(GetLe32(block + kX264OpenThreads));
    // 1 to 128 is taken as given; zero, negative and larger counts leave the choice to x264.
    param.i_threads = threads > 0 && threads <= 128 ? threads : X264_THREADS_AUTO;
    param.b_repeat_headers = globalHeader ? 0 : 1;
    param.b_annexb = 1;
    param.b_aud = block[kX264OpenFlagA] ? 1 : 0;  // transport streams want delimiters
    // Neither global headers nor delimiters: the AVI writer, whose frames
    // carry no composition times, so pictures stay in display order.
    if (!globalHeader && !block[kX264OpenFlagA]) param.i_bframe = 0;
    if (block[kX264OpenFlagB]) param.i_nal_hrd = X264_NAL_HRD_VBR;
    int32_t level = static_cast<int32_t>(GetLe32(block + kX264OpenLevel));
    // Levels are written times ten, so 41 means level 4.1 and 62 is level 6.2. Other values leave
    // x264 to pick the level.
    if (level > 0 && level <= 62) param.i_level_idc = level;
    if (keyInterval > 0) param.i_keyint_max = keyInterval;
    if (bitrate > 0) {
      param.rc.i_rc_method = X264_RC_ABR;
      param.rc.i_bitrate = bitrate;
      if (maxBitrate > 0) {
        param.rc.i_vbv_max_bitrate = maxBitrate;
        // The buffer holds one second at the peak rate: a maximum of 8000 kbit/s gives 8000 kbit.
        param.rc.i_vbv_buffer_size = maxBitrate;
      }
    } else {
      param.rc.i_rc_method = X264_RC_CRF;
      // A factor of zero, below zero, above 51 or NaN fails the comparison and becomes 23.
      param.rc.f_rf_constant = crf > 0 && crf <= 51 ? static_cast<float>(crf) : 23.0f;
    }
    // Applied after the settings above because a profile restricts them; set earlier, a later
    // assignment could break its limits. An empty name skips the step, and a name x264 rejects
    // fails the open.
    if (profile[0] && x264_param_apply_profile(&param, profile) < 0) return false;
    encoder_ = x264_encoder_open(&param);
    if (!encoder_) return false;

    // The parameter sets alone (SPS and PPS), start codes included.
    uint8_t sets[4096];
    uint32_t length = 0;
    if (globalHeader) {
      x264_nal_t* nals = nullptr;
      int count = 0;
      if (x264_encoder_headers(encoder_, &nals, &count) < 0) return false;
      for (int i = 0; i < count; ++i) {
        // The SEI naming the encoder's settings goes in front of the first
        // access unit, as it would in a stream with repeated headers.
        if (nals[i].i_type == NAL_SEI) sei_.assign(nals[i].p_payload, nals[i].p_payload + nals[i].i_payload);
        if (nals[i].i_type != NAL_SPS && nals[i].i_type != NAL_PPS) continue;
        uint32_t n = static_cast<uint32_t>(nals[i].i_payload);
        // length never exceeds the array, so the subtraction cannot wrap. With 4000 bytes used, a
        // set of 97 is refused because 96 remain.
        if (n > sizeof(sets) - length) return false;
        memcpy(sets + length, nals[i].p_payload, n);
        length += n;
      }
    }
    // Without global headers the length is 0 here, and the sets travel in the stream ahead of the
    // key frames.
    return SendOpenAnswer(sets, length);
  }

  bool Frame(const uint8_t* block) override {
    LFramePlanes planes;
    if (!ReadFramePlanes(view_, block, width_, height_, &planes)) return false;
    x264_picture_t in;
    x264_picture_init(&in);
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    for (int i = 0; i < 3; ++i) {
      // x264 copies the picture during the encode call, so these pointers need to stay valid only
      // until it returns.
      in.img.plane[i] = planes.plane[i];
      in.img.i_stride[i] = planes.stride[i];
    }
    in.i_pts = planes.time;
    in.i_type = planes.forceKey ? X264_TYPE_IDR : X264_TYPE_AUTO;
    x264_nal_t* nals = nullptr;
    int count = 0;
    x264_picture_t out;
    // The encoder looks ahead, so early pictures commonly return 0 bytes. That is no failure:
    // Answer then sends an empty answer and does not read out.
    int bytes = x264_encoder_encode(encoder_, &nals, &count, &in, &out);
    return bytes >= 0 && Answer(planes.total, planes.room, bytes, nals, count, out);
  }

  bool Flush(uint64_t offset, uint64_t room) override {
    x264_nal_t* nals = nullptr;
    int count = 0;
    x264_picture_t out;
    int bytes = 0;
    // A call without a picture can return 0 bytes while frames are still in work, so it is
    // repeated until one access unit comes out or none is left. Once nothing is delayed, bytes
    // stays 0 and the empty answer goes out.
    while (bytes == 0 && x264_encoder_delayed_frames(encoder_) > 0) {
      bytes = x264_encoder_encode(encoder_, &nals, &count, nullptr, &out);
      if (bytes < 0) return false;
    }
    return Answer(offset, room, bytes, nals, count, out);
  }

 private:
  bool Answer(uint64_t offset, uint64_t room, int bytes, const x264_nal_t* nals, int count,
              const x264_picture_t& out) {
    LAnswer answer;
    if (bytes > 0) {
      LOutputArea area{&view_, offset, room};
      if (!sei_.empty() && !area.Add(sei_.data(), sei_.size())) return false;
      // Cleared after the first access unit, so the settings are written once.
      sei_.clear();
      for (int i = 0; i < count; ++i)
        if (!area.Add(nals[i].p_payload, static_cast<uint64_t>(nals[i].i_payload))) return false;
      // Taken from the area and not from bytes, because the encoder's count leaves out the SEI
      // written in front.
      answer.size = area.used;
      answer.pts = out.i_pts;
      answer.dts = out.i_dts;
      answer.key = out.b_keyframe != 0;
    }
    return SendAnswer(answer);
  }

  x264_t* encoder_ = nullptr;
  // Filled in Open with global headers only; otherwise it stays empty and Answer adds nothing.
  std::vector<uint8_t> sei_;
};

}  // namespace

int main() {
  // A write to a pipe whose reader has gone then returns an error instead of killing the process,
  // so main can return and the session's destructor runs.
  signal(SIGPIPE, SIG_IGN);
  LX264Session session;
  return RunEncoderProtocol(&session, kX264OpenBlockSize);
}
