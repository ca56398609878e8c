// The source reader of the Media Foundation role (IMFSourceReader): a
// file's streams with their native types, stream selection, positioning and
// compressed samples. Served by our module over libavformat.
#pragma once

#include <cstdint>

class LMfMediaType;
class LMfSample;

// Stream numbers besides an index.
inline constexpr int32_t kMfFirstVideoStream = -4;
inline constexpr int32_t kMfFirstAudioStream = -3;
inline constexpr int32_t kMfAllStreams = -2;
// ReadSample flags.
inline constexpr uint32_t kMfReaderError = 0x1;
inline constexpr uint32_t kMfReaderEndOfStream = 0x2;
// Results.
inline constexpr int32_t kMfInvalidStream = static_cast<int32_t>(0xC00D36B3);  // MF_E_INVALIDSTREAMNUMBER
inline constexpr int32_t kMfDrmUnsupported = static_cast<int32_t>(0xC00D36E5);
inline constexpr int32_t kMfAttributeNotFound = static_cast<int32_t>(0xC00D36E6);

class LMfSourceReaderRole {
 public:
  virtual ~LMfSourceReaderRole() = default;
  virtual int32_t SetStreamSelection(int32_t stream, bool selected) = 0;
  // kMfInvalidStream past the last stream.
  virtual int32_t GetCurrentMediaType(int32_t stream, LMfMediaType* type) = 0;
  virtual int32_t GetNativeMediaType(int32_t stream, uint32_t index, LMfMediaType* type) = 0;
  virtual int32_t SetCurrentMediaType(int32_t stream, const LMfMediaType& type) = 0;
  // MF_PD_DURATION in 100-ns units; kMfAttributeNotFound when the source has none.
  virtual int32_t GetDuration(int64_t* duration) = 0;
  virtual int32_t SetCurrentPosition(int64_t position) = 0;
  // The next sample of the stream (any selected stream for kMfAllStreams);
  // *sample is null at the end, with kMfReaderEndOfStream in the flags.
  virtual int32_t ReadSample(int32_t stream, uint32_t* flags, LMfSample** sample) = 0;
};
