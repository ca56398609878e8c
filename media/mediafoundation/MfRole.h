// The Media Foundation role on this platform: decoder transforms with the
// status codes, media types, samples and buffers the decoders negotiate
// with, served by our own module over libavcodec (MfApi.h binds it). Only
// what the decoders use is here; the transforms are not GPU-aware.
#pragma once

#include <atomic>
#include <cstdint>

// Results (HRESULT values).
inline constexpr int32_t kMfOk = 0;
inline constexpr int32_t kMfFail = static_cast<int32_t>(0x80004005);            // E_FAIL
inline constexpr int32_t kMfNotImplemented = static_cast<int32_t>(0x80004001);  // E_NOTIMPL
inline constexpr int32_t kMfInvalidArgument = static_cast<int32_t>(0x80070057);
inline constexpr int32_t kMfNoMoreTypes = static_cast<int32_t>(0xC00D36B9);
inline constexpr int32_t kMfNotAccepting = static_cast<int32_t>(0xC00D36B5);
inline constexpr int32_t kMfInvalidMediaType = static_cast<int32_t>(0xC00D36B4);
inline constexpr int32_t kMfTypeNotSet = static_cast<int32_t>(0xC00D6D60);
inline constexpr int32_t kMfStreamChange = static_cast<int32_t>(0xC00D6D61);   // MF_E_TRANSFORM_STREAM_CHANGE
inline constexpr int32_t kMfNeedMoreInput = static_cast<int32_t>(0xC00D6D72);  // MF_E_TRANSFORM_NEED_MORE_INPUT
// ProcessOutput status: the output format changed.
inline constexpr uint32_t kMfOutputFormatChange = 0x100;
// GetOutputStreamInfo flags: the transform gives its own samples.
inline constexpr uint32_t kMfProvidesSamples = 0x100;
inline constexpr uint32_t kMfCanProvideSamples = 0x200;

enum LMfMessage : uint32_t { kMfMessageFlush = 0, kMfMessageDrain = 1, kMfMessageStartOfStream = 2 };

// Subtypes by their four characters (MPEG-2 video, a GUID of its own on
// Windows, gets a code of ours).
constexpr uint32_t MfFourCC(const char (&t)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) | static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
}
inline constexpr uint32_t kMfSubtypeMpeg2 = MfFourCC("MPG2");
// Audio subtypes: wave-format tags, and codes of ours for the GUID-only ones.
inline constexpr uint32_t kMfAudioPcm = 0x0001;
inline constexpr uint32_t kMfAudioFloat = 0x0003;
inline constexpr uint32_t kMfAudioMpeg = 0x0050;
inline constexpr uint32_t kMfAudioMp3 = 0x0055;
inline constexpr uint32_t kMfAudioWma2 = 0x0161;
inline constexpr uint32_t kMfAudioWmaPro = 0x0162;
inline constexpr uint32_t kMfAudioWmaLossless = 0x0163;
inline constexpr uint32_t kMfAudioAac = 0x1610;
inline constexpr uint32_t kMfAudioOpus = 0x704F;
inline constexpr uint32_t kMfAudioDolbyAc3 = MfFourCC("AC-3");
inline constexpr uint32_t kMfAudioVorbis = MfFourCC("VORB");

// A reference-counted contiguous block (IMFMediaBuffer).
class LMfMediaBuffer {
 public:
  void AddRef() { refs_.fetch_add(1); }
  void Release() {
    if (refs_.fetch_sub(1) == 1) delete this;
  }
  // The bytes, the capacity and the bytes in use; false when it cannot be locked.
  virtual bool Lock(uint8_t** data, uint32_t* maxLength, uint32_t* currentLength) = 0;
  virtual void Unlock() = 0;
  uint32_t GetCurrentLength() const { return current_; }
  bool SetCurrentLength(uint32_t n) {
    if (n > max_) return false;
    current_ = n;
    return true;
  }
  uint32_t GetMaxLength() const { return max_; }

 protected:
  explicit LMfMediaBuffer(uint32_t maxLength) : max_(maxLength) {}
  virtual ~LMfMediaBuffer() = default;
  uint32_t max_;
  uint32_t current_ = 0;

 private:
  std::atomic<int32_t> refs_{1};
};

// MFCreateMemoryBuffer: a heap block of n bytes; null when memory is short.
LMfMediaBuffer* MfCreateMemoryBuffer(uint32_t n);

// A sample (IMFSample) with one buffer; times in 100-ns units.
class LMfSample {
 public:
  LMfSample() = default;
  ~LMfSample() { SetBuffer(nullptr); }
  LMfSample(const LMfSample&) = delete;
  LMfSample& operator=(const LMfSample&) = delete;

  // Takes a reference of its own.
  void SetBuffer(LMfMediaBuffer* buffer) {
    if (buffer) buffer->AddRef();
    if (buffer_) buffer_->Release();
    buffer_ = buffer;
  }
  // ConvertToContiguousBuffer: the one buffer with a new reference, or null.
  LMfMediaBuffer* GetContiguousBuffer() {
    if (buffer_) buffer_->AddRef();
    return buffer_;
  }
  LMfMediaBuffer* PeekBuffer() const { return buffer_; }

  int64_t time = 0;
  bool hasTime = false;
  int64_t duration = 0;  // 0: none
  bool keyFrame = false;  // MFSampleExtension_CleanPoint
  int64_t decodeTime = 0;  // MFSampleExtension_DecodeTimestamp
  bool hasDecodeTime = false;

 private:
  LMfMediaBuffer* buffer_ = nullptr;
};

enum LMfMajorType : uint32_t { kMfMajorNone = 0, kMfMajorVideo = 1, kMfMajorAudio = 2 };

// A new sample with a memory buffer of n bytes (for transforms that do not
// give their own samples); null when memory is short.
LMfSample* MfCreateSampleWithBuffer(uint32_t n);
// A packet time in its time base as 100-ns units (0 for a time base whose
// denominator is not positive), saturating instead of overflowing.
int64_t MfTimeFromPacket(int64_t pts, int32_t num, int32_t den);

// MFNominalRange values: samples over 0-255 or over 16-235.
inline constexpr uint32_t kMfRangeFull = 1;
inline constexpr uint32_t kMfRangeLimited = 2;

// A media type: the major type and subtype, the video frame size, rate,
// aspect, interlacing and colour facts or the audio format, and the codec's
// user data and sequence header (owned copies).
class LMfMediaType {
 public:
  LMfMediaType() = default;
  ~LMfMediaType();
  LMfMediaType(const LMfMediaType&) = delete;
  LMfMediaType& operator=(const LMfMediaType&) = delete;
  void CopyFrom(const LMfMediaType& other);
  // Copies the bytes (none: clears); false when memory is short.
  bool SetUserData(const uint8_t* data, uint32_t size);
  const uint8_t* UserData() const { return userData_; }
  uint32_t UserDataSize() const { return userDataSize_; }
  // MF_MT_MPEG_SEQUENCE_HEADER, likewise.
  bool SetSequenceHeader(const uint8_t* data, uint32_t size);
  const uint8_t* SequenceHeader() const { return header_; }
  uint32_t SequenceHeaderSize() const { return headerSize_; }

  uint32_t major = kMfMajorNone;
  uint32_t subtype = 0;
  uint32_t width = 0;  // MF_MT_FRAME_SIZE
  uint32_t height = 0;
  uint32_t interlaceMode = 0;
  uint32_t primaries = 0;  // MFVideoPrimaries; 0 absent
  uint32_t transfer = 0;   // MFVideoTransferFunction; 0 absent
  uint32_t nominalRange = 0;  // MF_MT_VIDEO_NOMINAL_RANGE: kMfRangeFull or kMfRangeLimited; 0 absent
  uint32_t samplesPerSecond = 0;  // audio
  uint32_t channels = 0;
  uint32_t bitsPerSample = 0;
  uint32_t avgBytesPerSecond = 0;
  uint32_t blockAlignment = 0;
  uint32_t frameRateNum = 0;  // MF_MT_FRAME_RATE; 0 absent
  uint32_t frameRateDen = 0;
  uint32_t aspectNum = 0;  // MF_MT_PIXEL_ASPECT_RATIO; 0 absent
  uint32_t aspectDen = 0;
  uint32_t rotation = 0;  // MF_MT_VIDEO_ROTATION, degrees
  uint32_t profile = 0;   // MF_MT_MPEG2_PROFILE and _LEVEL; 0 absent
  uint32_t level = 0;
  char16_t language[261] = {};  // MF_PD_PREFERRED_LANGUAGE; empty absent

 private:
  uint8_t* userData_ = nullptr;
  uint32_t userDataSize_ = 0;
  uint8_t* header_ = nullptr;
  uint32_t headerSize_ = 0;
};

// A decoder transform (IMFTransform) with one input and one output stream.
class LMfTransform {
 public:
  virtual ~LMfTransform() = default;
  virtual void GetStreamCount(uint32_t* inputs, uint32_t* outputs) = 0;
  // kMfNotImplemented when the ids are 0 and 0.
  virtual int32_t GetStreamIds(uint32_t* input, uint32_t* output) = 0;
  // MFT_FRIENDLY_NAME_Attribute into n characters; its length.
  virtual int32_t GetFriendlyName(char16_t* out, uint32_t n) = 0;
  // MF_SA_D3D11_AWARE.
  virtual bool IsD3D11Aware() = 0;
  virtual int32_t GetInputAvailableType(uint32_t index, LMfMediaType* type) = 0;
  virtual int32_t SetInputType(const LMfMediaType& type) = 0;
  virtual int32_t GetOutputAvailableType(uint32_t index, LMfMediaType* type) = 0;
  virtual int32_t SetOutputType(const LMfMediaType& type) = 0;
  virtual int32_t GetOutputCurrentType(LMfMediaType* type) = 0;
  virtual int32_t GetOutputStreamInfo(uint32_t* flags, uint32_t* size) = 0;
  virtual int32_t ProcessMessage(LMfMessage message) = 0;
  virtual int32_t ProcessInput(LMfSample* sample) = 0;
  // A transform that provides samples puts a new one into *sample.
  virtual int32_t ProcessOutput(LMfSample** sample, uint32_t* status) = 0;
};

// The output call as the decoders make it: the output stream's facts, a
// sample with a buffer of the stream's size unless the transform gives its
// own, then ProcessOutput. False, with nothing called, when the facts or
// the sample cannot be had; otherwise *result holds ProcessOutput's result
// and *sample its sample (the caller deletes it).
bool MfCallProcessOutput(LMfTransform* transform, LMfSample** sample, uint32_t* status, int32_t* result);
