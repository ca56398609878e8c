/*
 * Decodes compressed audio packets to interleaved 32-bit float samples through a transform taken
 * from LMfApi. The constructor creates the transform, settles the input type, then the output
 * type, and starts the stream; if a step fails, transform_ is null and no audio comes out.
 * SendPacket feeds the transform, and ObtainBlock pulls one decoded block and keeps it locked
 * while ReadSamples and GetPosition work from it. Both fetch the next block once the current one
 * is used up.
 */
#include "media/mediafoundation/MfAudioDecoder.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "media/containers/CodecKinds.h"
#include "media/mediafoundation/MfApi.h"
#include "media/mediafoundation/MfRole.h"

namespace {

struct LAudioSubtype {
  int32_t codec;
  uint32_t subtype;
};
constexpr LAudioSubtype kSubtypes[] = {
    {kAudioCodecMp3, kMfAudioMp3},        {kAudioCodecAac, kMfAudioAac},      {3, kMfAudioWma2},
    {4, kMfAudioWmaPro},                  {5, kMfAudioWmaLossless},           {kAudioCodecMpegLayer12, kMfAudioMpeg},
    {kAudioCodecAc3, kMfAudioDolbyAc3},   {kAudioCodecVorbis, kMfAudioVorbis}, {kAudioCodecOpus, kMfAudioOpus},
};

// Longer AAC user data is taken as a whole wave-info block already.
constexpr uint64_t kBareConfigLimit = 13;
constexpr uint32_t kWaveInfoBytes = 12;

}  // namespace

// Zero for a codec outside the table, which makes the constructor stop before it creates a
// transform.
uint32_t LMfAudioDecoder::SubtypeOf(int32_t codec) {
  for (const LAudioSubtype& entry : kSubtypes)
    if (entry.codec == codec) return entry.subtype;
  return 0;
}

LMfAudioDecoder::LMfAudioDecoder(int32_t codec, int32_t rate, int32_t channels, int64_t bitsPerSample,
                                 const uint8_t* privateData, uint64_t privateSize, const LMfWaveFormat* waveFormat)
    : codec_(codec), rate_(rate), channels_(static_cast<uint8_t>(channels)), bitsPerSample_(bitsPerSample) {
  const LMfApi* api = GetMfApi();
  uint32_t subtype = SubtypeOf(codec);
  if (!api || !subtype || !api->createAudioDecoder) return;
  transform_ = api->createAudioDecoder(subtype);
  if (!transform_) return;
  uint32_t inputs = 0, outputs = 0;
  transform_->GetStreamCount(&inputs, &outputs);
  bool ok = inputs == 1 && outputs == 1;
  // A transform may decline to list stream ids, which in Media Foundation means that they count
  // from zero.
  if (ok && transform_->GetStreamIds(&inputStream_, &outputStream_) != kMfOk) inputStream_ = outputStream_ = 0;
  // The order matters: the output types on offer depend on the input type, and the stream may
  // start only when both are set.
  ok = ok && NegotiateInput(privateData, privateSize, waveFormat) && NegotiateOutput() &&
       transform_->ProcessMessage(kMfMessageStartOfStream) == kMfOk;
  if (!ok) {
    delete transform_;
    transform_ = nullptr;
  }
}

LMfAudioDecoder::~LMfAudioDecoder() {
  ReleaseBlock();
  delete transform_;
}

// Goes through the types the transform offers, fills each one of the wanted subtype with the
// stream's format and stops at the first accepted. Running out of types is the failure exit.
bool LMfAudioDecoder::NegotiateInput(const uint8_t* privateData, uint64_t privateSize,
                                     const LMfWaveFormat* waveFormat) {
  const uint32_t wanted = SubtypeOf(codec_);
  const bool wma = codec_ >= kAudioCodecWma && codec_ <= kAudioCodecWmaLast;
  if (wma && (!privateData || privateSize == 0)) return false;
  // Leaves room for the 12-byte header, so that the sum still fits in 32 bits.
  if (privateSize > UINT32_MAX - kWaveInfoBytes) return false;
  for (uint32_t index = 0;; ++index) {
    LMfMediaType type;
    if (transform_->GetInputAvailableType(index, &type) != kMfOk) return false;
    if (type.subtype != wanted) continue;
    type.bitsPerSample = static_cast<uint32_t>(bitsPerSample_);
    type.samplesPerSecond = static_cast<uint32_t>(rate_);
    type.channels = channels_;
    bool written = true;
    if (wma) {
      if (waveFormat) {
        type.avgBytesPerSecond = waveFormat->avgBytesPerSecond;
        type.blockAlignment = waveFormat->blockAlignment;
      }
      written = type.SetUserData(privateData, static_cast<uint32_t>(privateSize));
    } else if (codec_ == kAudioCodecAac && privateData && privateSize) {
      // Up to 13 bytes count as a bare config: 2 bytes are sent as 14, behind a zeroed header.
      // From 14 bytes on, the data is taken to have its header already.
      if (privateSize > kBareConfigLimit) {
        written = type.SetUserData(privateData, static_cast<uint32_t>(privateSize));
      } else {
        // A bare AudioSpecificConfig goes behind the wave-info header of raw AAC.
        uint8_t info[kWaveInfoBytes + kBareConfigLimit] = {};
        std::memcpy(info + kWaveInfoBytes, privateData, privateSize);
        written = type.SetUserData(info, static_cast<uint32_t>(kWaveInfoBytes + privateSize));
      }
    } else if ((codec_ == kAudioCodecOpus || codec_ == kAudioCodecVorbis) && privateData && privateSize) {
      written = type.SetUserData(privateData, static_cast<uint32_t>(privateSize));
    }
    if (!written) return false;
    if (transform_->SetInputType(type) == kMfOk) return true;
  }
}

// Sets each offered type and reads it back, since only a current type of 32-bit float will do.
// Until the first block has arrived, the rate and channel count of that type replace the ones
// given to the constructor; afterwards they are left alone.
bool LMfAudioDecoder::NegotiateOutput() {
  for (uint32_t index = 0;; ++index) {
    LMfMediaType type;
    if (transform_->GetOutputAvailableType(index, &type) != kMfOk) return false;
    if (transform_->SetOutputType(type) != kMfOk) continue;
    LMfMediaType current;
    if (transform_->GetOutputCurrentType(&current) != kMfOk) return false;
    if (current.subtype != kMfAudioFloat || current.bitsPerSample != 32) continue;
    if (started_) return true;
    if (current.samplesPerSecond == 0 || current.channels == 0) return false;
    rate_ = static_cast<int32_t>(current.samplesPerSecond);
    channels_ = static_cast<uint8_t>(current.channels);
    return true;
  }
}

// Leaves both counters at zero, so the block counts as used up. blockFloats_ points into the
// locked buffer and must not be used after this.
void LMfAudioDecoder::ReleaseBlock() {
  if (block_) {
    block_->Unlock();
    block_->Release();
  }
  block_ = nullptr;
  blockFloats_ = nullptr;
  blockCount_ = blockRead_ = 0;
}

// False covers a transform that needs more input as well as real failures; callers cannot tell
// them apart. The old block is kept until a new sample has arrived.
bool LMfAudioDecoder::ObtainBlock() {
  if (!transform_) return false;
  for (;;) {
    LMfSample* sample = nullptr;
    uint32_t status = 0;
    int32_t result = kMfFail;
    if (!MfCallProcessOutput(transform_, &sample, &status, &result)) return false;
    if (result == kMfOk && sample) {
      // Asks for the output type again at the first sample, before rate_ is used to work out the
      // block's start.
      if (!started_ && !NegotiateOutput()) {
        delete sample;
        return false;
      }
      started_ = true;
      // To the nearest sample: a time in 100 ns units lies up to 100 ns
      // before the sample it names (1024 samples at 48 kHz are 213333.3).
      __int128 scaled = static_cast<__int128>(rate_) * sample->time;
      // For a time of 213333 at 48 kHz the product is 10,239,984,000; adding half the divisor
      // gives 1024, where plain division would give 1023. The product needs 128 bits, as 64 would
      // overflow after about 222 days at that rate.
      blockStart_ = static_cast<int64_t>((scaled + (scaled < 0 ? -5000000 : 5000000)) / 10000000);
      ReleaseBlock();
      LMfMediaBuffer* buffer = sample->GetContiguousBuffer();
      delete sample;
      if (!buffer) return false;
      uint8_t* bytes = nullptr;
      uint32_t length = 0;
      if (!buffer->Lock(&bytes, nullptr, &length) || !bytes || length < 4) {
        if (bytes) buffer->Unlock();
        buffer->Release();
        return false;
      }
      block_ = buffer;
      blockFloats_ = reinterpret_cast<const float*>(bytes);
      // Counts single floats over all channels, not sample frames.
      blockCount_ = length / 4;
      blockRead_ = 0;
      return true;
    }
    delete sample;
    // A changed output format delivers no data by itself; a new type has to be agreed before the
    // transform is asked again.
    if (result == kMfStreamChange && (status & kMfOutputFormatChange)) {
      if (!NegotiateOutput()) return false;
      continue;
    }
    return false;
  }
}

// Has a side effect: it tries to decode, and a block it obtains is kept for ReadSamples. Once the
// first block has arrived, the answer is false.
bool LMfAudioDecoder::NeedsInput() {
  if (started_) return false;
  return !ObtainBlock();
}

// Copies the packet, so the caller keeps its own data. True does not prove that the packet was
// taken, as a refusal for lack of room also returns true.
bool LMfAudioDecoder::SendPacket(LMediaPacket* packet) {
  if (!transform_ || !packet || !packet->data || packet->size <= 0 || packet->size > UINT32_MAX) return false;
  LMfMediaBuffer* buffer = MfCreateMemoryBuffer(static_cast<uint32_t>(packet->size));
  if (!buffer) return false;
  uint8_t* bytes = nullptr;
  buffer->Lock(&bytes, nullptr, nullptr);
  std::memcpy(bytes, packet->data, static_cast<size_t>(packet->size));
  buffer->Unlock();
  buffer->SetCurrentLength(static_cast<uint32_t>(packet->size));
  LMfSample sample;
  sample.SetBuffer(buffer);
  buffer->Release();
  sample.hasTime = packet->pts != kNoTimestamp;
  sample.time = sample.hasTime ? MfTimeFromPacket(packet->pts, packet->timeBaseNum, packet->timeBaseDen) : 0;
  if (codec_ == kAudioCodecVorbis) sample.duration = 0;
  int32_t result = transform_->ProcessInput(&sample);
  return result == kMfOk || result == kMfNotAccepting;  // a refused packet is dropped
}

// The position is in sample frames and may decode a block to find out. With a block starting at
// 1024 and 960 floats read in stereo, it is 1024 + 480 = 1504.
int64_t LMfAudioDecoder::GetPosition() {
  if (blockRead_ >= blockCount_ && !ObtainBlock()) return kNoAudioPosition;
  return blockStart_ + (channels_ ? blockRead_ / channels_ : 0);
}

// The count is in floats, and one call never goes past the current block: asking for 3000 with
// 2048 left returns 2048. A short result is therefore not the end; only zero means that no block
// could be had.
int64_t LMfAudioDecoder::ReadSamples(float* out, int64_t count) {
  if (!out || count <= 0) return 0;
  if (blockRead_ >= blockCount_ && !ObtainBlock()) return 0;
  int64_t n = blockCount_ - blockRead_;
  if (n > count) n = count;
  std::memcpy(out, blockFloats_ + blockRead_, static_cast<size_t>(n) * sizeof(float));
  blockRead_ += n;
  return n;
}

// Tells the transform that no more input follows for now, so that it gives out what it still
// holds; ReadSamples then collects it.
void LMfAudioDecoder::Drain() {
  if (transform_) transform_->ProcessMessage(kMfMessageDrain);
}

void LMfAudioDecoder::Flush() {
  if (transform_) transform_->ProcessMessage(kMfMessageFlush);
  // Marks the rest of the block as read, so old audio is not returned after a seek. The buffer
  // itself stays locked until the next block or the destructor releases it.
  blockRead_ = blockCount_;
}
