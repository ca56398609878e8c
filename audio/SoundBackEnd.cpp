/*
 * Does the work the output roles share: holding the stream, opening and configuring the device,
 * and pushing float samples out in the device's format. ConfigurePcm needs an open device and also
 * allocates the conversion buffer, so WritePcm may only follow its success. When either opening
 * step fails, no device stays open and error holds the reason. The stream handle and the levels
 * each have their own mutex, but pcm and the conversion buffer have none here, so opening, closing
 * and writing must not overlap.
 */
#include "audio/SoundBackEnd.h"

#include <cmath>
#include <cstring>

#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "platform/Thread.h"

namespace {

std::atomic<LSoundOutputOpener> opener{nullptr};

int16_t ToInt16(float x) {
  float v = std::round(x * 32767.0f);  // half away from zero
  // The negated test also catches NaN, which becomes silence. Both limits are checked before the
  // cast, which is undefined for values outside the integer range.
  if (!(v >= -32768.0f)) return v != v ? 0 : -32768;
  if (v > 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

}  // namespace

void SetSoundOutputOpener(LSoundOutputOpener o) { opener = o; }

const char* PcmNameOf(const LSoundDevice& device) { return device.pcmName[0] ? device.pcmName : "default"; }

LSoundBackEnd::LSoundBackEnd() : stream(GetSilentAudioSource()) {}

LSoundBackEnd::~LSoundBackEnd() {
  ClosePcm();
  CheckedFree(convert);
}

int64_t LSoundBackEnd::GetEndPositionMs() { return GetSourceLengthMs(CurrentStream()); }

bool LSoundBackEnd::PauseOutput() { return pcm && pcm->SetPaused(true); }
void LSoundBackEnd::RestartOutput() {
  if (pcm) pcm->SetPaused(false);
}
bool LSoundBackEnd::IsActive() { return pcm != nullptr; }
bool LSoundBackEnd::IsStopped() { return pcm == nullptr; }

bool LSoundBackEnd::ReplaceStream(const LAudioSourceRef& source) {
  if (!IsSourceUsable(source)) return false;
  // The open device keeps its format.
  if (pcm && (GetSourceChannelCount(source) != config.channels || GetSourceSampleRate(source) != config.rate))
    return false;
  HoldStream(source);
  return true;
}

int32_t LSoundBackEnd::SampleRate() {
  LAudioSourceRef s = CurrentStream();
  // The silent source set by the constructor stands for having no stream and is recognised by its
  // pointer.
  return s.get() == GetSilentAudioSource() ? 44100 : GetSourceSampleRate(s);
}

void LSoundBackEnd::CopyLevels(LSoundLevels* out) {
  std::lock_guard<std::mutex> hold(levelLock);
  *out = levels;
}

void LSoundBackEnd::SetLevels(const LSoundLevels& measured) {
  std::lock_guard<std::mutex> hold(levelLock);
  levels = measured;
}

LAudioSourceRef LSoundBackEnd::CurrentStream() {
  // The handle is copied under the lock, so the caller keeps the stream it got even if another
  // thread replaces it.
  std::lock_guard<std::mutex> hold(streamLock);
  return stream;
}

void LSoundBackEnd::HoldStream(const LAudioSourceRef& source) {
  std::lock_guard<std::mutex> hold(streamLock);
  stream = source;
  channels = std::max<int32_t>(1, GetSourceChannelCount(source));
}

void LSoundBackEnd::ReleaseStream() {
  std::lock_guard<std::mutex> hold(streamLock);
  stream.Reset();
}

bool LSoundBackEnd::OpenPcm(const char* pcmName, int32_t rate, int32_t channelCount, int32_t format,
                            int32_t bufferFrames, int32_t periodFrames) {
  return OpenPcmDevice(pcmName) && ConfigurePcm(rate, channelCount, format, bufferFrames, periodFrames);
}

bool LSoundBackEnd::OpenPcmDevice(const char* pcmName) {
  // A device still open is deleted first, since pcm is the owning pointer and is overwritten
  // below.
  ClosePcm();
  LSoundOutputOpener open = opener.load();
  pcm = open ? open(pcmName) : PlatformOpenSoundOutput(pcmName);
  if (!pcm) {
    error = kSoundErrorNoDevice;
    return false;
  }
  return true;
}

bool LSoundBackEnd::ConfigurePcm(int32_t rate, int32_t channelCount, int32_t format, int32_t bufferFrames,
                                 int32_t periodFrames) {
  if (!pcm) return false;
  config = LPcmConfig{rate, channelCount, format, bufferFrames, periodFrames};
  int32_t result = pcm->Configure(&config);
  if (result != 0) {
    // The device has to be asked before ClosePcm deletes it. Only its rate is kept, for a player
    // that wants to resample and try again.
    if (result == kPcmErrorFormat) {
      int32_t nativeChannels = 0;
      pcm->GetNativeFormat(&deviceMixRate, &nativeChannels);
    }
    error = result == kPcmErrorFormat ? kSoundErrorFormat : kSoundErrorNoDevice;
    ClosePcm();
    return false;
  }
  // The conversion buffer holds the largest block any role writes at once.
  int64_t frames = std::max<int64_t>(8192, config.bufferFrames);
  int64_t bytes = frames * channelCount * 4;
  if (frames > convertFrames || !convert) {
    CheckedFree(convert);
    convert = CheckedMalloc(static_cast<uint64_t>(bytes));
    convertFrames = convert ? frames : 0;
  }
  if (!convert) {
    ClosePcm();
    error = kSoundErrorOther;
    return false;
  }
  framesWritten = 0;
  return true;
}

void LSoundBackEnd::ClosePcm() {
  delete pcm;
  pcm = nullptr;
}

bool LSoundBackEnd::WritePcm(const float* samples, int64_t frames) {
  if (!pcm) return false;
  // Read once, so a volume change during the call is heard from the next call on.
  float g = gain.load();
  while (frames > 0) {
    int64_t n = std::min(frames, convertFrames);
    int64_t count = n * config.channels;
    if (config.format == kPcmFormatInt16) {
      int16_t* out = static_cast<int16_t*>(convert);
      for (int64_t i = 0; i < count; ++i) out[i] = ToInt16(samples[i] * g);
    } else {
      float* out = static_cast<float*>(convert);
      for (int64_t i = 0; i < count; ++i) out[i] = samples[i] * g;
    }
    const char* bytes = static_cast<const char*>(convert);
    int64_t frameBytes = config.channels * (config.format == kPcmFormatInt16 ? 2 : 4);
    // Callers write only what fits; a device that takes nothing for about
    // two seconds (held, or stuck) fails the write instead of holding on.
    int stalls = 0;
    for (int64_t done = 0; done < n;) {
      int64_t w = pcm->Write(bytes + done * frameBytes, n - done);
      // Up to 200 empty writes are waited out for each chunk, and the next one fails it. Frames
      // accepted before that stay counted in framesWritten.
      if (w < 0 || (w == 0 && ++stalls > 200)) {
        error = kSoundErrorWrite;
        return false;
      }
      // A chunk can be larger than the device buffer, so the room asked for is capped at what that
      // buffer holds. The sleep keeps the loop from spinning when the wait returns false.
      if (w == 0 && !pcm->WaitForRoom(std::min<int64_t>(n - done, config.bufferFrames), 10)) PlatformSleep(10);
      done += w;
      framesWritten += w;
    }
    samples += count;
    frames -= n;
  }
  return true;
}
