// The H.264 encoder program: speaks the encoder protocol
// (export/encoders/EncoderProtocol.h) on standard input and output over
// libx264, taking pictures from and putting access units into the shared
// file it is told at the open.
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

extern "C" {
#include <x264.h>
}

#include "encoders/StdPipes.h"
#include "export/encoders/EncoderProtocol.h"

namespace {

struct LSharedView {
  uint8_t* bytes = nullptr;
  uint64_t size = 0;
};

struct LAnswer {
  uint64_t size = 0;
  int64_t pts = 0;
  int64_t dts = 0;
  bool key = false;
};

bool SendAnswer(const LAnswer& answer) {
  uint8_t block[kEncoderAnswerSize] = {};
  PutLe64(block + kAnswerSize, answer.size);
  PutLe64(block + kAnswerPts, static_cast<uint64_t>(answer.pts));
  PutLe64(block + kAnswerDts, static_cast<uint64_t>(answer.dts));
  block[kAnswerKey] = answer.key ? 1 : 0;
  PutLe32(block + kAnswerMarker, kEncoderProtocolMarker);
  return WriteAll(1, block, sizeof(block));
}

// The NAL units of one call, one after the other, into [offset, offset + room)
// of the shared view; false when they do not fit.
bool PlaceNals(const LSharedView& view, uint64_t offset, uint64_t room, const x264_nal_t* nals, int count,
               uint64_t* size) {
  if (offset > view.size || room > view.size - offset) return false;
  uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    uint64_t n = static_cast<uint64_t>(nals[i].i_payload);
    if (n > room - total) return false;
    memcpy(view.bytes + offset + total, nals[i].p_payload, n);
    total += n;
  }
  *size = total;
  return true;
}

bool Answer(const LSharedView& view, uint64_t offset, uint64_t room, int bytes, const x264_nal_t* nals, int count,
            const x264_picture_t& out) {
  LAnswer answer;
  if (bytes > 0) {
    if (!PlaceNals(view, offset, room, nals, count, &answer.size)) return false;
    answer.pts = out.i_pts;
    answer.dts = out.i_dts;
    answer.key = out.b_keyframe != 0;
  }
  return SendAnswer(answer);
}

class LEncoderSession {
 public:
  ~LEncoderSession() {
    if (encoder) x264_encoder_close(encoder);
    if (view.bytes) munmap(view.bytes, view.size);
  }

  bool Open(const uint8_t* block) {
    if (GetLe32(block + kX264OpenMarker) != kEncoderProtocolMarker) return false;
    char name[kEncoderMemoryNameBytes];
    memcpy(name, block + kX264OpenMemoryName, sizeof(name));
    name[sizeof(name) - 1] = 0;
    int fd = open(name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat facts;
    bool mapped = false;
    if (fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size > 0) {
      void* p = mmap(nullptr, static_cast<size_t>(facts.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) {
        view.bytes = static_cast<uint8_t*>(p);
        view.size = static_cast<uint64_t>(facts.st_size);
        mapped = true;
      }
    }
    close(fd);
    if (!mapped) return false;

    int32_t width = static_cast<int32_t>(GetLe32(block + kX264OpenWidth));
    int32_t height = static_cast<int32_t>(GetLe32(block + kX264OpenHeight));
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || (width | height) & 1) return false;
    double crf;
    memcpy(&crf, block + kX264OpenCrf, sizeof(crf));
    int32_t bitrate = static_cast<int32_t>(GetLe32(block + kX264OpenBitrate));
    int32_t maxBitrate = static_cast<int32_t>(GetLe32(block + kX264OpenMaxBitrate));
    int32_t keyInterval = static_cast<int32_t>(GetLe32(block + kX264OpenKeyInterval));
    char profile[21] = {};
    memcpy(profile, block + kX264OpenProfile, 20);

    x264_param_t param;
    if (x264_param_default_preset(&param, "medium", nullptr) < 0) return false;
    param.i_log_level = X264_LOG_ERROR;
    param.i_csp = X264_CSP_I420;
    param.i_width = width;
    param.i_height = height;
    param.vui.i_sar_width = static_cast<int>(GetLe32(block + kX264OpenAspectNum));
    param.vui.i_sar_height = static_cast<int>(GetLe32(block + kX264OpenAspectDen));
    param.b_vfr_input = 1;
    param.i_timebase_num = GetLe32(block + kX264OpenTimeBaseNum);
    param.i_timebase_den = GetLe32(block + kX264OpenTimeBaseDen);
    if (param.i_timebase_num == 0 || param.i_timebase_den == 0) return false;
    int32_t threads = static_cast<int32_t>(GetLe32(block + kX264OpenThreads));
    param.i_threads = threads > 0 && threads <= 128 ? threads : X264_THREADS_AUTO;
    param.b_repeat_headers = block[kX264OpenGlobalHeader] ? 0 : 1;
    param.b_annexb = 1;
    param.b_aud = block[kX264OpenFlagA] ? 1 : 0;  // transport streams want delimiters
    // Neither global headers nor delimiters: the AVI writer, whose frames
    // carry no composition times, so pictures stay in display order.
    if (!block[kX264OpenGlobalHeader] && !block[kX264OpenFlagA]) param.i_bframe = 0;
    if (block[kX264OpenFlagB]) param.i_nal_hrd = X264_NAL_HRD_VBR;
    int32_t level = static_cast<int32_t>(GetLe32(block + kX264OpenLevel));
    if (level > 0 && level <= 62) param.i_level_idc = level;
    if (keyInterval > 0) param.i_keyint_max = keyInterval;
    if (bitrate > 0) {
      param.rc.i_rc_method = X264_RC_ABR;
      param.rc.i_bitrate = bitrate;
      if (maxBitrate > 0) {
        param.rc.i_vbv_max_bitrate = maxBitrate;
        param.rc.i_vbv_buffer_size = maxBitrate;
      }
    } else {
      param.rc.i_rc_method = X264_RC_CRF;
      param.rc.f_rf_constant = crf > 0 && crf <= 51 ? static_cast<float>(crf) : 23.0f;
    }
    if (profile[0] && x264_param_apply_profile(&param, profile) < 0) return false;
    encoder = x264_encoder_open(&param);
    if (!encoder) return false;
    this->width = width;
    this->height = height;
    return true;
  }

  // The parameter sets alone (SPS and PPS), start codes included.
  bool SendOpenAnswer(bool globalHeader) {
    uint8_t sets[4096];
    uint32_t length = 0;
    if (globalHeader) {
      x264_nal_t* nals = nullptr;
      int count = 0;
      if (x264_encoder_headers(encoder, &nals, &count) < 0) return false;
      for (int i = 0; i < count; ++i) {
        if (nals[i].i_type != NAL_SPS && nals[i].i_type != NAL_PPS) continue;
        uint32_t n = static_cast<uint32_t>(nals[i].i_payload);
        if (n > sizeof(sets) - length) return false;
        memcpy(sets + length, nals[i].p_payload, n);
        length += n;
      }
    }
    uint8_t head[kEncoderOpenAnswerSize];
    PutLe32(head, length);
    PutLe32(head + 4, kEncoderProtocolMarker);
    return WriteAll(1, head, sizeof(head)) && WriteAll(1, sets, length);
  }

  bool Frame(const uint8_t* block) {
    if (GetLe32(block + kFrameMarker) != kEncoderProtocolMarker) return false;
    x264_picture_t in;
    x264_picture_init(&in);
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    for (int i = 0; i < 3; ++i) {
      uint64_t offset = GetLe32(block + kFramePlaneOffsets + 4 * i);
      uint64_t size = GetLe32(block + kFramePlaneSizes + 4 * i);
      uint64_t row = GetLe32(block + kFramePlaneRowBytes + 4 * i);
      uint64_t rows = i == 0 ? static_cast<uint64_t>(height) : static_cast<uint64_t>(height) / 2;
      uint64_t columns = i == 0 ? static_cast<uint64_t>(width) : static_cast<uint64_t>(width) / 2;
      if (offset > view.size || size > view.size - offset || row < columns || row > 0x7FFFFFFF ||
          row * rows > size)
        return false;
      in.img.plane[i] = view.bytes + offset;
      in.img.i_stride[i] = static_cast<int>(row);
    }
    uint64_t total = GetLe32(block + kFrameTotal);
    uint64_t room = GetLe32(block + kFrameRoom);
    in.i_pts = static_cast<int64_t>(GetLe64(block + kFrameTime));
    in.i_type = block[kFrameForceKey] ? X264_TYPE_IDR : X264_TYPE_AUTO;
    x264_nal_t* nals = nullptr;
    int count = 0;
    x264_picture_t out;
    int bytes = x264_encoder_encode(encoder, &nals, &count, &in, &out);
    if (bytes < 0) return false;
    return Answer(view, total, room, bytes, nals, count, out);
  }

  bool Flush(const uint8_t* block) {
    if (GetLe32(block + 16) != kEncoderProtocolMarker) return false;
    uint64_t offset = GetLe64(block);
    uint64_t room = GetLe64(block + 8);
    x264_nal_t* nals = nullptr;
    int count = 0;
    x264_picture_t out;
    int bytes = 0;
    while (bytes == 0 && x264_encoder_delayed_frames(encoder) > 0) {
      bytes = x264_encoder_encode(encoder, &nals, &count, nullptr, &out);
      if (bytes < 0) return false;
    }
    return Answer(view, offset, room, bytes, nals, count, out);
  }

  x264_t* encoder = nullptr;
  LSharedView view;
  int32_t width = 0;
  int32_t height = 0;
};

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  LEncoderSession session;
  bool open = false;
  for (;;) {
    uint8_t word[4];
    if (!ReadAll(0, word, sizeof(word))) return open ? 0 : 1;
    uint32_t command = GetLe32(word);
    if (command == kEncoderCommandOpen && !open) {
      uint8_t block[kX264OpenBlockSize];
      if (!ReadAll(0, block, sizeof(block)) || !session.Open(block)) return 1;
      if (!session.SendOpenAnswer(block[kX264OpenGlobalHeader] != 0)) return 1;
      open = true;
    } else if (command == kEncoderCommandFrame && open) {
      uint8_t block[kEncoderFrameBlockSize];
      if (!ReadAll(0, block, sizeof(block)) || !session.Frame(block)) return 1;
    } else if (command == kEncoderCommandFlush && open) {
      uint8_t block[kEncoderFlushBlockSize];
      if (!ReadAll(0, block, sizeof(block)) || !session.Flush(block)) return 1;
    } else if (command == kEncoderCommandClose) {
      uint8_t marker[4];
      ReadAll(0, marker, sizeof(marker));
      uint8_t ack[4];
      PutLe32(ack, kEncoderProtocolMarker);
      WriteAll(1, ack, sizeof(ack));
      return 0;
    } else {
      return 1;
    }
  }
}
