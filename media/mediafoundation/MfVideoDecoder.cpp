/*
 * Decodes compressed video into frames through one decoder transform. The constructor vets the
 * stream, turns H.264 and HEVC parameter sets into Annex B form, creates the transform and settles
 * the input type before the output type; if a step fails, transfer_.failed stays set and
 * SendPacket refuses. SendPacket wraps each packet in a sample for the transform, and ReceiveFrame
 * fetches pictures, settling the output type again when the stream changes. The sizes, frame
 * format and conversion flags chosen on the way are kept in transfer_, which is handed to
 * CopyFrameFromMemory for each picture.
 */
#include "media/mediafoundation/MfVideoDecoder.h"

#include <cstring>

#include "app/diagnostics/CallStackRecord.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/threads/ProgressSink.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"
#include "frame/VideoFrame.h"
#include "media/containers/CodecKinds.h"
#include "media/mediafoundation/MfApi.h"
#include "media/mediafoundation/MfGpuAdmission.h"
#include "media/mediafoundation/MfRole.h"

namespace {

// Counted within one ReceiveFrame call; the change after the 101st ends it.
constexpr int32_t kMaxStreamChanges = 101;
// Counted across calls, unlike the stream changes, until a picture arrives or Flush is called.
constexpr uint32_t kMaxFailResults = 100;
// Ends the walk over output types even if a transform never reports the end of its list.
constexpr uint32_t kMaxOutputTypes = 100;

// The platform is taken as the newest system the decoders know.
constexpr bool kWindows10OrLater = true;

struct LSubtypeEntry {
  int32_t codec;
  uint32_t subtype;
};
// Searched by codec, so each codec has one subtype, whereas the source reader maps several onto
// one codec. The 7 is the number that reader gives dvsd.
constexpr LSubtypeEntry kSubtypes[] = {
    {kVideoCodecH264, MfFourCC("H264")}, {7, MfFourCC("dvsd")},           {kVideoCodecMjpeg, MfFourCC("MJPG")},
    {kVideoCodecMp4v, MfFourCC("MP4V")}, {kVideoCodecM4s2, MfFourCC("M4S2")}, {kVideoCodecMpeg2, kMfSubtypeMpeg2},
    {kVideoCodecMpeg1, MfFourCC("MPG1")}, {kVideoCodecVc1, MfFourCC("WVC1")}, {kVideoCodecWmv1, MfFourCC("WMV1")},
    {kVideoCodecWmv2, MfFourCC("WMV2")}, {kVideoCodecWmv3, MfFourCC("WMV3")}, {kVideoCodecHevc, MfFourCC("HEVC")},
    {kVideoCodecVp8, MfFourCC("VP80")},  {kVideoCodecVp9, MfFourCC("VP90")},  {kVideoCodecAv1, MfFourCC("AV01")},
};

}  // namespace

// Gives 0 for a codec without an entry, on which CreateTransform fails before asking for a
// transform.
uint32_t LMfVideoDecoder::SubtypeOf(int32_t codec) {
  for (const LSubtypeEntry& entry : kSubtypes)
    if (entry.codec == codec) return entry.subtype;
  return 0;
}

// H.264 is taken up to profile 100 (High) and level 52 (5.2), so a High 10 stream with profile 110
// is refused. The MPEG-1 and MPEG-2 height limit is 1088 rather than 1080 because coded heights
// are multiples of 16.
bool LMfVideoDecoder::IsStreamAdmissible(int32_t codec, int32_t width, int32_t height, int32_t profile,
                                         int32_t level) {
  if (codec == kVideoCodecH264 && (profile > 100 || level > (kWindows10OrLater ? 52 : 51))) return false;
  if (width < 48 || height < 48) return false;
  if ((codec == kVideoCodecMpeg2 || codec == kVideoCodecMpeg1) && (width > 1920 || height > 1088)) return false;
  return true;
}

LMfVideoDecoder::LMfVideoDecoder(int32_t codec, int32_t width, int32_t height, int32_t profile, int32_t level,
                                 const uint8_t* privateData, uint64_t privateSize, bool softwareDecoding)
    : codec_(codec), softwareDecoding_(softwareDecoding) {
  // Set before anything can return, so that each early exit leaves a decoder that refuses packets.
  transfer_.failed = true;
  transfer_.pictureWidth = width;
  transfer_.pictureHeight = height;
  if (codec == kVideoCodecProRes) return;
  if (codec == kVideoCodecHevc || codec == kVideoCodecAv1) softwareDecoding_ = false;
  // Comes after the software flag is cleared for HEVC and AV1, since the request depends on it.
  // From here each way out has to give the admission back or leave admitted_ set for the
  // destructor.
  admitted_ = TryAdmitGpuDecoder(softwareDecoding_);
  if (!IsStreamAdmissible(codec, width, height, profile, level)) {
    if (admitted_) ReturnGpuAdmission();
    admitted_ = false;
    return;
  }
  ReadParameterSets(privateData, privateSize);
  // CreateTransform runs below and reads the copy, not the caller's bytes. If the copy fails, only
  // the subtypes that must have user data are refused.
  if (privateData && privateSize && !privateData_) {
    privateData_ = static_cast<uint8_t*>(CheckedMalloc(privateSize));
    if (privateData_) {
      std::memcpy(privateData_, privateData, privateSize);
      privateSize_ = privateSize;
    }
  }
  transfer_.failed = !CreateTransform(!admitted_);
  // The role's transforms never give GPU output: an admission goes back.
  if (admitted_ && !gpuOutput_) {
    ReturnGpuAdmission();
    admitted_ = false;
  }
}

// admitted_ is cleared wherever the admission went back earlier, so it is not returned twice.
LMfVideoDecoder::~LMfVideoDecoder() {
  delete transform_;
  CheckedFree(privateData_);
  CountOutGpuDecoder();
  if (admitted_) ReturnGpuAdmission();
}

// Packets are converted only if the private data yielded parameter sets in Annex B form; otherwise
// they pass to the transform as they come. For codecs other than H.264 and HEVC nothing is
// converted.
void LMfVideoDecoder::ReadParameterSets(const uint8_t* data, uint64_t size) {
  bool converted = false;
  if (codec_ == kVideoCodecH264) {
    nalLengthSize_ = AvccNalLengthSize(data, size);
    converted = ConvertAvccToAnnexB(data, size, &parameterSets_);
  } else if (codec_ == kVideoCodecHevc) {
    nalLengthSize_ = HvccNalLengthSize(data, size);
    converted = ConvertHvccToAnnexB(data, size, &parameterSets_);
  }
  convertPackets_ = converted && parameterSets_.size > 0;
}

// A failure after creation leaves transform_ in place for the destructor to delete. Drain and
// Flush still reach it then, while SendPacket is stopped by transfer_.failed.
bool LMfVideoDecoder::CreateTransform(bool cpuOnly) {
  uint32_t subtype = SubtypeOf(codec_);
  const LMfApi* api = GetMfApi();
  if (!subtype || !api) return false;
  transform_ = api->createVideoDecoder(subtype);
  if (!transform_) {
    // The main window warns about the missing decoder later.
    WriteSettingInt(u"Settings", u"WMFDecoderMissingMessage", codec_);
    return false;
  }
  // Called without a buffer to learn the length. No name at all fails the setup; one too long for
  // the local buffer only skips the record of the running decoder.
  int32_t nameLength = transform_->GetFriendlyName(nullptr, 0);
  if (nameLength <= 0) return false;
  if (nameLength <= 258) {
    char16_t name[260];
    transform_->GetFriendlyName(name, 260);
    char16_t text[278];
    LFixedStringW target(text, 278);
    FormatString(&target, u"%s, %s, %d, %d x %d",
                 FormatArgs(static_cast<const char16_t*>(name), cpuOnly ? u"CPU" : u"GPU", codec_,
                            transfer_.pictureWidth, transfer_.pictureHeight)
                     .data());
    target.Terminate();
    WriteSettingString(u"Software", u"RunningDecoder", text);
  }
  // GPU output needs a D3D11-aware transform; the role's are not (no GPU transfer here).
  gpuOutput_ = false;
  uint32_t inputs = 0, outputs = 0;
  transform_->GetStreamCount(&inputs, &outputs);
  if (inputs != 1 || outputs != 1) return false;
  // Anything but success here means the plain ids 0 and 0, not a failure.
  if (transform_->GetStreamIds(&inputStream_, &outputStream_) != kMfOk) inputStream_ = outputStream_ = 0;
  // The order matters: a decoder's output types depend on the input type already set.
  return SetInputType() && SetOutputType();
}

// Tries the offered types of the wanted subtype in turn until one is accepted, and fails once the
// transform has no more to offer. The picture size is filled in before each attempt.
bool LMfVideoDecoder::SetInputType() {
  const uint32_t wanted = SubtypeOf(codec_);
  for (uint32_t index = 0;; ++index) {
    LMfMediaType type;
    if (transform_->GetInputAvailableType(index, &type) != kMfOk) return false;
    if (type.subtype != wanted) {
      if (codec_ != kVideoCodecVp9) continue;
      type.subtype = wanted;  // VP9 types are made to fit
    }
    bool userData = wanted == MfFourCC("MP4V") || wanted == MfFourCC("mp4v");
    bool userDataRequired = wanted == MfFourCC("M4S2") || wanted == MfFourCC("WMV3") || wanted == MfFourCC("WMV2") ||
                            wanted == MfFourCC("WVC1");
    // Without user data no other type in the list could work either, so the search stops at once.
    // For MP4V the data is passed when present but not demanded.
    if (userDataRequired && !privateData_) return false;
    if ((userData || userDataRequired) && privateData_ &&
        !type.SetUserData(privateData_, static_cast<uint32_t>(privateSize_)))
      return false;
    if (codec_ == kVideoCodecH264) type.interlaceMode = 7;  // mixed interlaced or progressive
    type.width = static_cast<uint32_t>(transfer_.pictureWidth);
    type.height = static_cast<uint32_t>(transfer_.pictureHeight);
    if (transform_->SetInputType(type) == kMfOk) return true;
  }
}

// Works in two passes: the first notes where each usable format stands in the transform's list,
// the second tries them in our order, which is NV12, P010, planar I420, YV12 and YUY2. It runs
// again after a stream change, so the flags of the last choice are cleared first.
bool LMfVideoDecoder::SetOutputType() {
  transfer_.swapChroma = false;
  transfer_.p010ToCpu = false;
  p010OnGpu_ = false;
  int64_t nv12 = -1, p010 = -1, iyuv = -1, yuy2 = -1, yv12 = -1;
  for (uint32_t index = 0;; ++index) {
    if (index == kMaxOutputTypes) {
      RecordCallStack(u"WMFSetOutputType");
      break;
    }
    LMfMediaType type;
    if (transform_->GetOutputAvailableType(index, &type) != kMfOk) break;
    uint32_t s = type.subtype;
    if (s == MfFourCC("NV12")) nv12 = index;
    // P010 is passed over for VP8 and VP9 unless the output stays on the GPU.
    if (s == MfFourCC("P010") && (gpuOutput_ || (codec_ != kVideoCodecVp8 && codec_ != kVideoCodecVp9))) p010 = index;
    if (gpuOutput_) continue;
    if (s == MfFourCC("IYUV") || s == MfFourCC("I420")) iyuv = index;
    if (s == MfFourCC("YUY2")) yuy2 = index;
    if (s == MfFourCC("YV12")) yv12 = index;
  }
  // An index of -1 means the format was not offered. outputFormat_ is set before the call because
  // ApplyOutputType builds the frame format from it.
  auto apply = [&](int64_t index, int32_t format) {
    if (index < 0) return false;
    outputFormat_ = format;
    return ApplyOutputType(static_cast<uint32_t>(index));
  };
  if (apply(nv12, kPixelNv12)) return true;
  if (p010 >= 0) {
    if (gpuOutput_) {
      p010OnGpu_ = true;
      if (apply(p010, kPixelBgra32)) return true;
      p010OnGpu_ = false;
    }
    // Set before the attempt and taken back if it is refused, so the flag does not linger for the
    // formats tried next.
    transfer_.p010ToCpu = true;
    if (apply(p010, kPixelI420)) return true;
    transfer_.p010ToCpu = false;
  }
  if (apply(iyuv, kPixelI420)) return true;
  // YV12 is I420 with the two chroma planes in the other order, so it is taken as I420 with this
  // flag set.
  transfer_.swapChroma = true;
  if (apply(yv12, kPixelI420)) return true;
  transfer_.swapChroma = false;
  if (apply(yuy2, kPixelYuy2)) return true;
  outputFormat_ = -1;
  return false;
}

// Asks for the type again by its index, since the search kept only positions. The size is then
// read from the type in force, not from the one that was offered.
bool LMfVideoDecoder::ApplyOutputType(uint32_t index) {
  LMfMediaType type;
  if (transform_->GetOutputAvailableType(index, &type) != kMfOk || transform_->SetOutputType(type) != kMfOk)
    return false;
  LMfMediaType current;
  if (transform_->GetOutputCurrentType(&current) != kMfOk) return false;
  // Planar pictures over all 256 levels (MJPEG's) are tagged so.
  if (outputFormat_ == kPixelI420 && current.nominalRange == kMfRangeFull) outputFormat_ = kPixelI420Full;
  transfer_.decoderWidth = static_cast<int32_t>(current.width);
  transfer_.decoderHeight = static_cast<int32_t>(current.height);
  LImageFormat& format = transfer_.frameFormat;
  // If the decoder's picture is smaller in either direction, both dimensions are taken from it:
  // 1920 x 1080 asked and 1440 x 1080 given makes 1440 x 1080. A larger one, such as 1088 lines
  // for 1080, leaves the picture size alone.
  if (transfer_.decoderWidth < transfer_.pictureWidth || transfer_.decoderHeight < transfer_.pictureHeight) {
    transfer_.pictureWidth = transfer_.decoderWidth;
    transfer_.pictureHeight = transfer_.decoderHeight;
    uint64_t luma = static_cast<uint64_t>(transfer_.decoderWidth);
    format.SetWithRowBytes(outputFormat_, transfer_.pictureWidth, transfer_.pictureHeight, luma);
    // At a width of 1440, NV12 has 1440 bytes a row in both planes and no third, as its chroma is
    // interleaved; I420 has 1440, 720 and 720.
    format.SetPlaneRowBytes(luma, outputFormat_ == kPixelNv12 ? luma : luma / 2, outputFormat_ == kPixelNv12 ? 0 : luma / 2);
  } else {
    format.Set(outputFormat_, transfer_.pictureWidth, transfer_.pictureHeight);
  }
  return true;
}

// An empty packet counts as sent though nothing reaches the transform. False also covers a
// transform that takes no more input for now; the packet is not kept here, so the caller has to
// offer it again.
bool LMfVideoDecoder::SendPacket(LMediaPacket* packet) {
  if (transfer_.failed || !transform_ || !GetMfApi() || !packet || packet->timeBaseDen <= 0) return false;
  if (!packet->data || packet->size <= 0) return true;
  const uint8_t* data = packet->data;
  const uint64_t size = static_cast<uint64_t>(packet->size);
  bool annexB = size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1;
  // A packet that already begins with a four-byte start code is left as it is, even where
  // conversion is on.
  bool convert = convertPackets_ && !annexB;
  bool key = (packet->keyFrame & 1) != 0;
  // Only key packets get the parameter sets, so decoding can start at any of them. The size
  // computed here and the write below must use the same count.
  uint64_t setBytes = key ? parameterSets_.size : 0;
  uint64_t bytes = convert ? AnnexBPacketSize(data, size, nalLengthSize_, setBytes) : size;
  // Lengths that overrun the packet refuse it rather than cut it short.
  if (bytes == 0 || bytes > UINT32_MAX) return false;
  LMfMediaBuffer* buffer = MfCreateMemoryBuffer(static_cast<uint32_t>(bytes));
  if (!buffer) return false;
  uint8_t* out = nullptr;
  uint32_t capacity = 0;
  buffer->Lock(&out, &capacity, nullptr);
  uint64_t written = 0;
  if (convert) {
    written = WriteAnnexBPacket(data, size, nalLengthSize_, key ? parameterSets_.data : nullptr, setBytes, out, capacity);
  }
  // Reached without conversion and also when the conversion wrote nothing; the packet then goes in
  // unchanged. The buffer was sized for converted bytes, hence the check against its capacity.
  if (written == 0) {
    if (size > capacity) {
      buffer->Unlock();
      buffer->Release();
      return false;
    }
    std::memcpy(out, data, size);
    written = size;
  }
  buffer->Unlock();
  buffer->SetCurrentLength(static_cast<uint32_t>(written));
  LMfSample sample;
  sample.SetBuffer(buffer);
  // Drops the creating reference. The sample holds its own until it goes out of scope on return.
  buffer->Release();
  sample.hasTime = packet->pts != kNoTimestamp;
  // For example a pts of 90,000 in a time base of 1/90,000 becomes 10,000,000, or one second.
  sample.time = sample.hasTime ? MfTimeFromPacket(packet->pts, packet->timeBaseNum, packet->timeBaseDen) : 0;
  sample.keyFrame = key;
  return transform_->ProcessInput(&sample) == kMfOk;
}

// Tells the transform that no more input follows for now; ReceiveFrame then fetches the pictures
// it still holds.
void LMfVideoDecoder::Drain() {
  if (transform_) transform_->ProcessMessage(kMfMessageDrain);
}

// Restarts the count of failures but leaves transfer_.failed alone, so a decoder that has given up
// stays that way.
void LMfVideoDecoder::Flush() {
  nextFrameTime_ = -1;
  failResults_ = 0;
  if (transform_) transform_->ProcessMessage(kMfMessageFlush);
}

// Loops until it has a picture or a reason to stop. False may mean that more input is wanted, a
// cancel or a failure; only giving up for good sets transfer_.failed. The caller's frame is
// written only by the copy.
bool LMfVideoDecoder::ReceiveFrame(LProgressSink* sink, LVideoFrame* frame) {
  nextFrameTime_ = -1;
  if (!GetMfApi() || !transform_ || !frame || (sink && sink->IsCancelled())) return false;
  int32_t streamChanges = 0;
  for (;;) {
    LMfSample* sample = nullptr;
    uint32_t status = 0;
    int32_t result = kMfFail;
    // False means ProcessOutput was not called, so the result holds nothing to act on.
    if (!MfCallProcessOutput(transform_, &sample, &status, &result)) return false;
    if (result == kMfOk && sample) {
      LMfMediaType current;
      // Read with each picture, so the colour facts follow a change within the stream; if the type
      // cannot be had, the last ones stay.
      if (transform_->GetOutputCurrentType(&current) == kMfOk) {
        primaries_ = current.primaries;
        transferFunction_ = current.transfer;
      }
      // Counted before the copy, so a picture that cannot be copied still counts and still ends a
      // run of failures.
      ++framesDelivered_;
      failResults_ = 0;
      bool delivered = false;
      if (transfer_.decoderWidth >= transfer_.pictureWidth && transfer_.decoderHeight >= transfer_.pictureHeight) {
        delivered = CopyFrameFromMemory(&transfer_, sample, frame);
        nextFrameTime_ = transfer_.nextFrameTime;
      }
      delete sample;
      return delivered;
    }
    delete sample;
    // No picture comes with a stream change. The stream count and ids are checked again, a new
    // output type is settled, and the same call then asks once more.
    if (result == kMfStreamChange) {
      if (!(status & kMfOutputFormatChange)) return false;
      uint32_t inputs = 0, outputs = 0;
      transform_->GetStreamCount(&inputs, &outputs);
      if (inputs != 1 || outputs != 1) return false;
      if (transform_->GetStreamIds(&inputStream_, &outputStream_) != kMfOk) inputStream_ = outputStream_ = 0;
      if (!SetOutputType()) return false;
      if (++streamChanges > kMaxStreamChanges) {
        RecordCallStack(u"WMFGetDecodedFrame");
        return false;
      }
      if (sink && sink->IsCancelled()) return false;
      continue;
    }
    if (result == kMfFail) {
      // A general failure is retried at once. Sixty in one cancelled call and forty in the next
      // reach the limit of 100, while a picture in between starts the count again.
      if (++failResults_ >= kMaxFailResults) {
        RecordCallStack(u"WMFEFailLoop");
        transfer_.failed = true;
        return false;
      }
      if (sink && sink->IsCancelled()) return false;
      continue;
    }
    return false;  // more input wanted, or another refusal
  }
}
