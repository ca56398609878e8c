/*
 * Turns an audio format into a program's command line, starts that program, writes PCM to it and
 * cuts its output back into single frames. The constructor does the starting; after that Write
 * feeds the input while ReadAvailable and ReadFrame both go through ReadPayload, differing only in
 * whether they wait. failed_ stops writing and reading alike, while finished_ stops reading only.
 * Partly read state, such as a length word without its payload, is kept in the object between
 * calls, so the output must be read through these methods alone.
 */
#include "export/encoders/AudioEncoderProcess.h"

#include "base/text/Format.h"
#include "export/encoders/AacConfig.h"
#include "export/encoders/EncoderProtocol.h"

namespace {

constexpr uint32_t kAudioInputPipe = 1048576;
constexpr uint32_t kAudioOutputPipe = 16384;
// The length of the "#!AMR" line, newline included, that opens an AMR file.
constexpr uint32_t kAmrHeaderBytes = 6;

struct LAmrMode {
  int32_t bitrate;
  const char16_t* name;
  int32_t bytes;
};
// A frame covers 20 ms: 12200 bit/s gives 244 bits, rounded up to 31 bytes, and the header byte
// makes 32.
constexpr LAmrMode kAmrModes[] = {{4750, u"MR475", 13}, {5150, u"MR515", 14}, {5900, u"MR59", 16},
                                  {6700, u"MR67", 18},  {7400, u"MR74", 20},  {7950, u"MR795", 21},
                                  {10200, u"MR102", 27}, {12200, u"MR122", 32}};

void AddNumber(LStrList* arguments, const char16_t* format, int32_t value) {
  LStringW text;
  AppendFormatW(&text, format, FormatArgs(value).data());
  arguments->Add(text.c_str());
}

const char16_t* ProgramOf(LAudioProcessKind kind) {
  switch (kind) {
    case LAudioProcessKind::kAac: return u"aacenc3";
    case LAudioProcessKind::kMp3: return u"mp3el2";
    default: return u"amrenc2";
  }
}

}  // namespace

const char16_t* AmrModeName(int32_t bitrate, int32_t* frameBytes) {
  for (const LAmrMode& mode : kAmrModes)
    if (mode.bitrate == bitrate) {
      *frameBytes = mode.bytes;
      return mode.name;
    }
  *frameBytes = 20;
  return u"MR74";
}

void AudioEncoderArguments(LAudioProcessKind kind, int32_t rate, int32_t channels, int32_t bitrate, bool raw,
                           LStrList* arguments) {
  if (kind == LAudioProcessKind::kAac) {
    arguments->Add(u"-C");
    AddNumber(arguments, u"%d", channels == 7 ? 6 : channels);
    arguments->Add(u"-R");
    AddNumber(arguments, u"%d", rate);
    arguments->Add(u"-b");
    AddNumber(arguments, u"%d", bitrate > 320 ? 320 : bitrate);
    if (raw) arguments->Add(u"-r");
    for (const char16_t* a : {u"-X", u"-Z", u"-o", u"-", u"-"}) arguments->Add(a);
  } else if (kind == LAudioProcessKind::kMp3) {
    arguments->Add(u"-r");
    arguments->Add(u"-x");
    arguments->Add(u"-s");
    LStringW text;
    // The rate is given in kHz with three decimals. The zero padding matters: 22050 becomes
    // 22.050, where an unpadded remainder would read 22.50.
    AppendFormatW(&text, u"%d.%03d", FormatArgs(rate / 1000, rate % 1000).data());
    arguments->Add(text.c_str());
    if (channels == 1) {
      arguments->Add(u"-m");
      arguments->Add(u"m");
    } else if (channels >= 2) {
      arguments->Add(u"-m");
      arguments->Add(u"j");
    }
    arguments->Add(u"-S");
    arguments->Add(u"-b");
    AddNumber(arguments, u"%d", bitrate);
    for (const char16_t* a : {u"--cbr", u"--nores", u"--qvxvideo", u"-", u"-"}) arguments->Add(a);
  } else {
    int32_t bytes = 0;
    // Only the bit rate matters for AMR; rate, channels and raw are ignored, and the frame size is
    // dropped here because the constructor looks it up itself.
    arguments->Add(AmrModeName(bitrate, &bytes));
    arguments->Add(u"-");
    arguments->Add(u"-");
  }
}

LAudioEncoderProcess::LAudioEncoderProcess(LAudioProcessKind kind, int32_t rate, int32_t channels, int32_t bitrate,
                                           bool raw, const std::atomic<bool>* cancel)
    : kind_(kind), rate_(rate), channels_(channels) {
  pipe_.SetCancel(cancel);
  if (kind == LAudioProcessKind::kAmr) AmrModeName(bitrate, &amrFrameBytes_);
  LStrList arguments;
  AudioEncoderArguments(kind, rate, channels, bitrate, raw, &arguments);
  if (arguments.count == 0) return;
  if (!pipe_.Start(ProgramOf(kind), arguments.items, static_cast<uint32_t>(arguments.count), kAudioInputPipe,
                   kAudioOutputPipe))
    return;
  // failed_ starts out true and is cleared only here, so both early returns above leave the object
  // failed.
  failed_ = false;
}

int32_t LAudioEncoderProcess::FrameSize() const {
  switch (kind_) {
    case LAudioProcessKind::kAac: return 1024;
    // MPEG-1 rates, from 32000 Hz up, carry two granules of 576 samples per frame; the lower rates
    // carry one.
    case LAudioProcessKind::kMp3: return rate_ < 32000 ? 576 : 1152;
    default: return 160;
  }
}

bool LAudioEncoderProcess::Write(const void* bytes, uint64_t size) {
  if (failed_) return false;
  if (pipe_.Write(bytes, size)) return true;
  // Gone or stalled: it is not waited for again.
  failed_ = true;
  pipe_.Kill();
  return false;
}

uint32_t LAudioEncoderProcess::GetCodecPrivate(uint8_t* bytes) const {
  if (kind_ != LAudioProcessKind::kAac) return 0;
  uint16_t config = AacAudioSpecificConfig(rate_, channels_);
  // High byte first, as the configuration is stored in containers: 0x1210 becomes 0x12, 0x10. The
  // caller's buffer needs two bytes.
  bytes[0] = static_cast<uint8_t>(config >> 8);
  bytes[1] = static_cast<uint8_t>(config);
  return 2;
}

// Returns the size of one frame, or 0. Without waiting, 0 may just mean that the frame is not
// complete yet; finished_ is set only when the stream has ended or cannot go on.
uint32_t LAudioEncoderProcess::ReadPayload(uint8_t* buffer, uint32_t room, bool wait) {
  if (kind_ == LAudioProcessKind::kAmr) {
    uint32_t frame = static_cast<uint32_t>(amrFrameBytes_);
    if (frame > room) {
      finished_ = true;
      return 0;
    }
    // The first read must cover the stream header too: at 12200 bit/s that is 38 bytes, then 32
    // for each later frame.
    uint32_t need = frame + (headerRead_ ? 0 : kAmrHeaderBytes);
    uint32_t waiting = 0;
    // ReadExact may block, so a read that must not wait first checks that everything it needs is
    // there.
    if (!wait && (!pipe_.Available(&waiting) || waiting < need)) return 0;
    if (!headerRead_) {
      uint8_t header[kAmrHeaderBytes];
      if (!pipe_.ReadExact(header, sizeof(header))) {
        finished_ = true;
        return 0;
      }
      headerRead_ = true;
    }
    if (!pipe_.ReadExact(buffer, frame)) {
      finished_ = true;
      return 0;
    }
    return frame;
  }
  for (;;) {
    uint32_t waiting = 0;
    // A length word already taken from the pipe is remembered. Reading another here would take the
    // first payload bytes for a length.
    if (!havePending_) {
      if (!wait && (!pipe_.Available(&waiting) || waiting < 4)) return 0;
      uint8_t word[4];
      if (!pipe_.ReadExact(word, sizeof(word))) {
        finished_ = true;
        return 0;
      }
      int32_t length = static_cast<int32_t>(GetLe32(word));
      if (length <= 0) continue;  // empty frames are skipped
      if (static_cast<uint32_t>(length) > room) {
        // A length past the buffer ends the stream rather than overrun it.
        finished_ = true;
        return 0;
      }
      pendingLength_ = static_cast<uint32_t>(length);
      havePending_ = true;
    }
    // The room can be smaller than in the call that read the length, so it is checked again.
    if (pendingLength_ > room) {
      finished_ = true;
      return 0;
    }
    if (!wait && (!pipe_.Available(&waiting) || waiting < pendingLength_)) return 0;
    if (!pipe_.ReadExact(buffer, pendingLength_)) {
      finished_ = true;
      return 0;
    }
    havePending_ = false;
    return pendingLength_;
  }
}

uint32_t LAudioEncoderProcess::ReadAvailable(uint8_t* buffer, uint32_t room) {
  if (failed_ || finished_) return 0;
  return ReadPayload(buffer, room, false);
}

uint32_t LAudioEncoderProcess::ReadFrame(uint8_t* buffer, uint32_t room) {
  if (failed_ || finished_) return 0;
  return ReadPayload(buffer, room, true);
}
