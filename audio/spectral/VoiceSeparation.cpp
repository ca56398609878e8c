/*
 * Splits audio written to a sink into voice and background by masking its spectrum. Feed gathers
 * hop blocks, and BuildFrame turns each block and the one before it into a transform frame per
 * separated channel. Once a chunk of frames is full, ProcessSeparationChunk normalises it, lets
 * the mask workers run the network, and overlap-adds the masked frames into the output sinks,
 * carrying the unfinished tail into the next chunk. Finish flushes the last partial chunk and
 * reports 0 for done, 1 for cancelled or 2 for failed; after a nonzero status further writes are
 * ignored.
 */
#include "audio/spectral/VoiceSeparation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "audio/ChannelConvertSource.h"
#include "audio/Fft.h"
#include "audio/WindowTables.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "base/threads/ProgressSink.h"
#include "gpu/NeuralNet.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace {

constexpr int32_t kTensorFrames = 128;
// Output goes to the sinks in pieces of at most this many frames, which is what the mixed and
// written buffers are sized for.
constexpr int64_t kWriteBlockFrames = 8192;

// A zeroed float array through the memory check; empty when refused.
struct LFloatBlock {
  float* data = nullptr;
  uint64_t size = 0;
  LFloatBlock() = default;
  ~LFloatBlock() { CheckedFree(data); }
  LFloatBlock(LFloatBlock&& other) noexcept : data(other.data), size(other.size) {
    other.data = nullptr;
    other.size = 0;
  }
  LFloatBlock(const LFloatBlock&) = delete;
  LFloatBlock& operator=(const LFloatBlock&) = delete;
  // An unchanged size returns early and keeps the old contents; otherwise they are dropped and the
  // new array is zeroed. Size 0 succeeds with no array, as happens for the carries when the hop
  // equals the frame size. On failure the block is left empty.
  bool Resize(uint64_t n) {
    if (n == size && data) return true;
    CheckedFree(data);
    data = n ? AllocArrayIfMemoryAvailable<float>(n) : nullptr;
    size = data ? n : 0;
    if (data) std::memset(data, 0, n * sizeof(float));
    return data != nullptr || n == 0;
  }
  void Zero() {
    if (data) std::memset(data, 0, size * sizeof(float));
  }
};

class LMaskWorkerThread final : public LThread {
 public:
  explicit LMaskWorkerThread(LMaskWorker* worker) : worker(worker) { SetName("LMaskWorkerThread"); }
  // Stops here, while Run of this class can still be called; by the time the base destructor runs
  // this part of the object is gone. The worker is not owned and has to outlive the thread.
  ~LMaskWorkerThread() override { StopAndWait(); }
  // The thread passes itself as the progress sink, so stopping the thread is what the worker sees
  // as a cancel.
  void Run() override { worker->Run(this); }
  LMaskWorker* worker;
};

// Rounds the frame length up to a power of two within 32 .. 32768: 2048 gives 11, 2049 gives 12.
uint32_t FftLog2For(int32_t frameLength) {
  uint32_t log2 = 5;
  while (log2 < 15 && (int64_t{1} << log2) < frameLength) ++log2;
  return log2;
}

}  // namespace

// ---------------------------------------------------------------------------
// LMaskWorker

LMaskWorker::LMaskWorker(LNeuralNet* network, bool gpuForm, int32_t bins, int32_t first, int32_t last, int32_t mode)
    : first(first), last(last), bins(bins), mode(mode), network(network), gpuForm(gpuForm) {
  finished = PlatformCreateEvent(true, false);
}

// The worker owns the network it was given and the input tensor that Run creates.
LMaskWorker::~LMaskWorker() {
  delete input;
  delete network;
  if (finished) PlatformCloseHandle(finished);
}

// Computes masks for frames first .. last of the spectra that were handed over, one tensor of 128
// frames at a time. The tensor holds a row of frames per bin, while spectra and masks hold a row
// of bins per frame, so both copies transpose. Every exit stores the code and sets the event, so a
// waiting thread is released after an error too.
int32_t LMaskWorker::Run(LProgressSink* sink) {
  int32_t code = 0;
  const int64_t frames = static_cast<int64_t>(last) - first + 1;
  const uint64_t tensorCount = static_cast<uint64_t>(bins) * kTensorFrames;
  // Each bin b also writes the mask at fftSize - 1 - b, so the transform must be at least twice as
  // long as the bin count.
  if (!network || bins <= 0 || frames <= 0 || !real || !imaginary || fftSize < 2 * bins) code = 2;
  // Created on the first run and kept, because a later short chunk reuses the frames left in it.
  if (code == 0 && !input) {
    input = new (std::nothrow) LNnTensor(this, tensorCount);
    if (!input || !input->IsValid()) {
      if (!input) ReportAllocationFailure();
      delete input;
      input = nullptr;
      code = 2;
    }
  }
  // Rounded up: 300 frames take 3 tensors, the last with 44 new frames.
  const int64_t tensors = (frames + kTensorFrames - 1) / kTensorFrames;
  for (int64_t t = 0; code == 0 && t < tensors; ++t) {
    progress = static_cast<double>(t) / static_cast<double>(tensors);
    if (t % 16 == 0 && sink && sink->IsCancelled()) {
      code = 1;
      break;
    }
    const int64_t start = first + t * kTensorFrames;
    const int64_t count = std::min<int64_t>(kTensorFrames, last + 1 - start);
    // A chunk shorter than a tensor slides the previous tensor's frames
    // down and adds the new ones at the end, so the network still sees 128
    // real frames; a short last tensor keeps the previous tensor's frames
    // after its own.
    const int64_t place = frames < kTensorFrames ? kTensorFrames - count : 0;
    for (int32_t b = 0; b < bins; ++b) {
      float* row = input->data + static_cast<uint64_t>(b) * kTensorFrames;
      // With chunks of 100 frames, columns 100 .. 127 move to 0 .. 27 and the new frames fill 28
      // .. 127. The two ranges overlap when more is kept than added, hence memmove.
      if (place > 0) std::memmove(row, row + count, static_cast<size_t>(place) * sizeof(float));
      for (int64_t i = 0; i < count; ++i) {
        const uint64_t at = static_cast<uint64_t>(start + i) * static_cast<uint64_t>(fftSize) + b;
        row[place + i] = std::sqrt(real[at] * real[at] + imaginary[at] * imaginary[at]);
      }
    }
    if (!network->SetInput(*input)) {
      code = 2;
      break;
    }
    int32_t ran = network->Run(sink);
    if (ran != 0) {
      code = ran == 1 ? 1 : 2;
      break;
    }
    const LNnTensor* output = network->Output();
    // The loop below reads a full bins x 128 block, so a smaller output is refused.
    if (!output || !output->data || output->count < tensorCount) {
      code = 2;
      break;
    }
    for (int32_t b = 0; b < bins; ++b) {
      if (b % 16 == 0 && sink && sink->IsCancelled()) {
        // Leaves only the bin loop; the nonzero code then ends the tensor loop as well.
        code = 1;
        break;
      }
      const float* row = output->data + static_cast<uint64_t>(b) * kTensorFrames;
      for (int64_t i = 0; i < count; ++i) {
        float w = row[place + i];
        // The GPU form and the background mode map -1 .. 1 onto 0 .. 1, so 0.5 becomes 0.75;
        // otherwise the network's value is the mask itself.
        float v = gpuForm || mode == kSeparateBackground ? (w + 1.0f) * 0.5f : w;
        const uint64_t frame = static_cast<uint64_t>(start + i) * static_cast<uint64_t>(fftSize);
        // With 2048 points, bins 0 .. 1023 are mirrored to 2047 .. 1024, so the whole frame gets a
        // mask value.
        const uint64_t mirror = static_cast<uint64_t>(fftSize - 1 - b);
        if (mode != kSeparateBackground && voiceMask) {
          voiceMask[frame + b] = v;
          voiceMask[frame + mirror] = v;
        }
        if (mode != kSeparateVoice && backgroundMask) {
          backgroundMask[frame + b] = 1.0f - v;
          backgroundMask[frame + mirror] = 1.0f - v;
        }
      }
    }
  }
  if (code == 0) progress = 1.0;
  // Stored before the event is set, because the waiting side reads it once the event fires.
  result.store(code);
  if (finished) PlatformSetEvent(finished);
  return code;
}

// ---------------------------------------------------------------------------
// LVoiceSeparator

LVoiceSeparator::~LVoiceSeparator() = default;

int32_t LVoiceSeparator::PrepareChannel(int32_t) { return 0; }

LSeparationConfig::LSeparationConfig() : voice(CreateNullAudioSink()), background(CreateNullAudioSink()) {}

// Needs two channels or more and one processor per channel out of half of them: stereo runs
// threaded from 4 processors up, while 2 or 3 leave one usable. A single processor is not halved
// to zero.
bool ChooseThreadedSeparation(int32_t channels, uint32_t processors) {
  uint32_t usable = processors > 1 ? processors / 2 : processors;
  return channels >= 2 && usable >= static_cast<uint32_t>(channels);
}

// ---------------------------------------------------------------------------
// LSeparationSink

struct LSeparationSink::Impl {
  struct Channel {
    // Spectra and masks hold chunkFrames rows of n values each; the spectra are normalised in
    // place.
    LFloatBlock real, imaginary, voiceMask, backgroundMask;
    LFloatBlock voiceOut, backgroundOut;
    // The overlap the next chunk adds in: the last frames' tails, not yet
    // divided by their window sum.
    LFloatBlock voiceCarry, backgroundCarry;
    // The chunk's largest magnitude, multiplied back in at resynthesis.
    float scale = 1.0f;
    // Without threads only channel 0 has a worker, and it serves all channels in turn.
    LMaskWorker* worker = nullptr;
    LMaskWorkerThread* thread = nullptr;
  };

  LSeparationConfig config;
  LProgressSink* progress = nullptr;
  LVoiceSeparator* separator = nullptr;
  int32_t mode = kSeparateVoice;
  int32_t separation = 1;  // channels separated
  int32_t n = 0, bins = 0, hop = 0, chunkFrames = 0;
  LFft* fft = nullptr;
  LWindowTable window;
  std::vector<Channel> channels;
  // windowCarry is to windowSum what the channels' carries are to their audio: the part that
  // frames of the next chunk still add to.
  LFloatBlock windowSum, windowCarry, frameReal, frameImaginary, spectrumReal, spectrumImaginary;
  LFloatBlock block, previous, mixed, written;
  int64_t fill = 0;            // frames in block
  int64_t completeBlocks = 0;  // hop blocks completed so far
  int32_t framesInChunk = 0;
  // Frames taken from the caller and frames sent on. The silence added by Flush is not counted, so
  // their difference is the audio still owed.
  int64_t totalIn = 0, emitted = 0;
  int32_t sizedFor = -1;  // the frame count the output buffers were sized for

  ~Impl() {
    for (Channel& channel : channels) {
      delete channel.thread;  // stops and waits first
      delete channel.worker;
    }
    delete fft;
  }
};

// A failure here leaves the object usable but inert: failed_ makes Write return at once and Finish
// skip the flush and report 2. The separator and progress sink are kept as plain pointers and not
// owned.
LSeparationSink::LSeparationSink(const LSeparationConfig& config, LProgressSink* progress,
                                 LVoiceSeparator* separator) {
  sampleRate = config.sampleRate;
  channels = static_cast<uint8_t>(config.channels > 0 && config.channels < 256 ? config.channels : 1);
  impl = new (std::nothrow) Impl;
  if (!impl || !separator) {
    if (!impl) ReportAllocationFailure();
    failed_ = true;
    status_ = 2;
    return;
  }
  Impl& s = *impl;
  s.config = config;
  s.config.channels = channels;
  s.progress = progress;
  s.separator = separator;
  s.mode = separator->mode;
  s.separation = config.separateChannels ? channels : 1;
  separator->channelCount = s.separation;
  int32_t hop = 0, frameLength = 0;
  separator->GetFrameParameters(&hop, &frameLength);
  uint32_t log2 = FftLog2For(frameLength);
  s.n = 1 << log2;
  // Only the lower half goes to the network; the workers mirror its result.
  s.bins = s.n / 2;
  s.hop = hop;
  // Values outside 0 .. 127 count as 0, so a chunk has 1 .. 128 frames: a skip of 28 gives 100.
  // Shorter chunks give output sooner but run the network more often for the same audio.
  int32_t skip = config.skip > 127 || config.skip < 0 ? 0 : config.skip;
  s.chunkFrames = kTensorFrames - skip;
  if (s.mode != kSeparateBackground && s.mode != kSeparateVoice && s.mode != kSeparateBoth) s.mode = kSeparateVoice;
  if (s.mode == kSeparateBackground) s.config.voice.ResetToNull();
  if (s.mode == kSeparateVoice) s.config.background.ResetToNull();
  bool ok = hop > 0 && hop <= s.n;
  if (ok) {
    s.fft = new (std::nothrow) LFft(log2);
    s.window = MakeHannWindow(static_cast<uint64_t>(s.n));
    ok = s.fft && s.fft->bitReverse && s.window.data;
  }
  const uint64_t spectrum = static_cast<uint64_t>(s.chunkFrames) * static_cast<uint64_t>(s.n);
  if (ok) {
    s.channels.resize(static_cast<size_t>(s.separation));
    for (Impl::Channel& channel : s.channels) {
      ok = ok && channel.real.Resize(spectrum) && channel.imaginary.Resize(spectrum) &&
           channel.voiceMask.Resize(spectrum) && channel.backgroundMask.Resize(spectrum) &&
           channel.voiceCarry.Resize(static_cast<uint64_t>(s.n - hop)) &&
           channel.backgroundCarry.Resize(static_cast<uint64_t>(s.n - hop));
    }
    ok = ok && s.windowCarry.Resize(static_cast<uint64_t>(s.n - hop)) &&
         s.frameReal.Resize(static_cast<uint64_t>(s.n)) && s.frameImaginary.Resize(static_cast<uint64_t>(s.n)) &&
         s.spectrumReal.Resize(static_cast<uint64_t>(s.n)) &&
         s.spectrumImaginary.Resize(static_cast<uint64_t>(s.n)) &&
         s.block.Resize(static_cast<uint64_t>(hop) * s.separation) &&
         s.previous.Resize(static_cast<uint64_t>(hop) * s.separation) &&
         s.mixed.Resize(static_cast<uint64_t>(kWriteBlockFrames) * s.separation) &&
         s.written.Resize(static_cast<uint64_t>(kWriteBlockFrames) * channels);
  }
  // One worker per channel on its own thread, or one worker for all.
  const int32_t workers = config.threaded ? s.separation : 1;
  for (int32_t c = 0; ok && c < workers; ++c) {
    LMaskWorker* worker = separator->CreateMaskWorker(progress, s.bins, 0, s.chunkFrames - 1, s.mode);
    if (!worker || !worker->IsValid()) {
      delete worker;
      ok = false;
      break;
    }
    // Stored before the thread is allocated, so the worker is freed with impl if that allocation
    // fails.
    s.channels[c].worker = worker;
    if (config.threaded) {
      s.channels[c].thread = new (std::nothrow) LMaskWorkerThread(worker);
      if (!s.channels[c].thread) {
        ReportAllocationFailure();
        ok = false;
      }
    }
  }
  if (!ok) {
    failed_ = true;
    status_ = 2;
  }
}

// Can still process and write the remaining audio, so the separator and the progress sink must be
// alive at this point.
LSeparationSink::~LSeparationSink() {
  Finish();
  delete impl;
}

// Flushes at most once; later calls, including the destructor's, only return the status.
int32_t LSeparationSink::Finish() {
  if (impl && !finished_ && !failed_ && status_ == 0) Flush();
  finished_ = true;
  return failed_ && status_ == 0 ? 2 : status_;
}

namespace {

// Builds one STFT frame of a channel from the previous and the current hop
// block into the chunk's spectra.
void BuildFrame(LSeparationSink::Impl& s, int32_t channel, int32_t frame) {
  float* re = s.frameReal.data;
  float* im = s.frameImaginary.data;
  std::memset(re, 0, sizeof(float) * static_cast<size_t>(s.n));
  std::memset(im, 0, sizeof(float) * static_cast<size_t>(s.n));
  const int32_t cs = s.separation;
  const int32_t take = std::min(s.hop, s.n - s.hop);
  // The frame ends with the current block and starts with the previous.
  for (int32_t k = 0; k < take; ++k) re[s.n - s.hop - take + k] = s.previous.data[(s.hop - take + k) * cs + channel];
  for (int32_t k = 0; k < s.hop; ++k) re[s.n - s.hop + k] = s.block.data[k * cs + channel];
  for (int32_t k = 0; k < s.n; ++k) re[k] *= s.window.data[k];
  s.fft->Forward(re, im);
  const uint64_t at = static_cast<uint64_t>(frame) * static_cast<uint64_t>(s.n);
  std::memcpy(s.channels[channel].real.data + at, re, sizeof(float) * static_cast<size_t>(s.n));
  std::memcpy(s.channels[channel].imaginary.data + at, im, sizeof(float) * static_cast<size_t>(s.n));
}

// Waits for every threaded worker's event; a cancel through the sink stops
// the workers (they look at their stop event) and still waits for them.
void WaitForWorkers(LSeparationSink::Impl& s) {
  bool cancelled = false;
  for (LSeparationSink::Impl::Channel& channel : s.channels) {
    if (!channel.thread) continue;
    PlatformHandle event = channel.worker->finished;
    while (!PlatformIsEventSet(event)) {
      // After a cancel the sink is no longer waited on; the plain wait lets the stopped workers
      // finish, since they still use the chunk's buffers.
      if (s.progress && !cancelled) {
        LWaitResult waited = s.progress->WaitForHandle(event, kWaitInfinite);
        if (waited == LWaitResult::kCancelled) {
          cancelled = true;
          for (LSeparationSink::Impl::Channel& other : s.channels) {
            if (other.thread) other.thread->SignalStop();
          }
        } else if (waited != LWaitResult::kSignalled) {
          (void)PlatformWaitForHandle(event, kPlatformInfinite);
        }
      } else {
        (void)PlatformWaitForHandle(event, kPlatformInfinite);
      }
    }
    // The event is set just before the thread's body returns; the next
    // chunk may start the thread only once it has ended.
    channel.thread->Join();
  }
}

// Runs the masks of a chunk of frames, resynthesises and writes it; false
// when the sink must stop (status set).
bool ProcessSeparationChunk(LSeparationSink::Impl& s, int32_t frames, int64_t emit, int32_t* status) {
  const uint64_t n = static_cast<uint64_t>(s.n);
  const uint64_t spectrum = static_cast<uint64_t>(frames) * n;
  for (LSeparationSink::Impl::Channel& channel : s.channels) {
    float largest = 0.0f;
    for (uint64_t i = 0; i < spectrum; ++i) {
      float m = std::sqrt(channel.real.data[i] * channel.real.data[i] +
                          channel.imaginary.data[i] * channel.imaginary.data[i]);
      largest = std::max(largest, m);
    }
    // A nearly silent chunk keeps its level, which avoids dividing by zero or blowing up noise.
    if (std::fabs(largest) < 0.0001f) largest = 1.0f;
    channel.scale = largest;
    const float inverse = 1.0f / largest;
    for (uint64_t i = 0; i < spectrum; ++i) {
      channel.real.data[i] *= inverse;
      channel.imaginary.data[i] *= inverse;
    }
    std::fill(channel.voiceMask.data, channel.voiceMask.data + spectrum, 1.0f);
    std::fill(channel.backgroundMask.data, channel.backgroundMask.data + spectrum, 1.0f);
  }
  auto hand = [&](LMaskWorker* worker, LSeparationSink::Impl::Channel& channel) {
    worker->real = channel.real.data;
    worker->imaginary = channel.imaginary.data;
    worker->voiceMask = channel.voiceMask.data;
    worker->backgroundMask = channel.backgroundMask.data;
    worker->fftSize = s.n;
    worker->first = 0;
    worker->last = frames - 1;
    // Must come before the worker starts, or the wait would return on the previous chunk's signal.
    PlatformResetEvent(worker->finished);
  };
  int32_t code = 0;
  if (s.config.threaded) {
    for (LSeparationSink::Impl::Channel& channel : s.channels) {
      hand(channel.worker, channel);
      // Assumes failure until Run stores its own code.
      channel.worker->result.store(2);
      if (!channel.thread->Start(kThreadPriorityNormal)) {
        channel.worker->result.store(2);
        // No run will set the event now, so it is set here to keep WaitForWorkers from blocking.
        PlatformSetEvent(channel.worker->finished);
      }
    }
    WaitForWorkers(s);
    // The highest code wins, so a failure outranks a cancel, unless the progress sink itself was
    // cancelled.
    for (LSeparationSink::Impl::Channel& channel : s.channels) code = std::max(code, channel.worker->result.load());
    if (s.progress && s.progress->IsCancelled()) code = 1;
  } else {
    LMaskWorker* worker = s.channels[0].worker;
    for (LSeparationSink::Impl::Channel& channel : s.channels) {
      hand(worker, channel);
      code = worker->Run(s.progress);
      if (code != 0) break;
    }
  }
  if (code != 0) {
    *status = code == 1 ? 1 : 2;
    return false;
  }

  // Resynthesis by overlap-add, divided by the frames' window-square sum.
  const uint64_t length = static_cast<uint64_t>(frames - 1) * static_cast<uint64_t>(s.hop) + n;
  const uint64_t tail = n - static_cast<uint64_t>(s.hop);
  // Full chunks share one size, so this allocates on the first chunk and again when the final one
  // is shorter.
  if (s.sizedFor != frames) {
    bool ok = s.windowSum.Resize(length);
    for (LSeparationSink::Impl::Channel& channel : s.channels) {
      ok = ok && channel.voiceOut.Resize(length) && channel.backgroundOut.Resize(length);
    }
    if (!ok) {
      *status = 2;
      return false;
    }
    s.sizedFor = frames;
  }
  s.windowSum.Zero();
  for (int32_t i = 0; i < frames; ++i) {
    float* sum = s.windowSum.data + static_cast<uint64_t>(i) * s.hop;
    for (uint64_t k = 0; k < n; ++k) sum[k] += s.window.data[k] * s.window.data[k];
  }
  // The old carry goes in before the new one is saved: in a chunk shorter than the tail, part of
  // the old overlap reaches past this chunk too.
  for (uint64_t k = 0; k < tail; ++k) s.windowSum.data[k] += s.windowCarry.data[k];
  for (uint64_t k = 0; k < tail; ++k) s.windowCarry.data[k] = s.windowSum.data[static_cast<uint64_t>(frames) * s.hop + k];

  const bool wantVoice = s.mode != kSeparateBackground;
  const bool wantBackground = s.mode != kSeparateVoice;
  for (int32_t c = 0; c < s.separation; ++c) {
    LSeparationSink::Impl::Channel& channel = s.channels[c];
    // Gives the separator a chance to act, or to stop the run, before each channel is
    // resynthesised; the default does nothing.
    int32_t prepared = s.separator->PrepareChannel(c);
    if (prepared != 0) {
      *status = prepared == 1 ? 1 : 2;
      return false;
    }
    channel.voiceOut.Zero();
    channel.backgroundOut.Zero();
    for (int pass = 0; pass < 2; ++pass) {
      if ((pass == 0 && !wantVoice) || (pass == 1 && !wantBackground)) continue;
      const float* mask = pass == 0 ? channel.voiceMask.data : channel.backgroundMask.data;
      float* out = pass == 0 ? channel.voiceOut.data : channel.backgroundOut.data;
      float* carry = pass == 0 ? channel.voiceCarry.data : channel.backgroundCarry.data;
      for (int32_t i = 0; i < frames; ++i) {
        const uint64_t at = static_cast<uint64_t>(i) * n;
        // magnitude x mask x (cos, sin) of the phase is the normalised
        // value times the scale and the mask.
        for (uint64_t k = 0; k < n; ++k) {
          const float gain = mask[at + k] * channel.scale;
          s.spectrumReal.data[k] = channel.real.data[at + k] * gain;
          s.spectrumImaginary.data[k] = channel.imaginary.data[at + k] * gain;
        }
        s.fft->Inverse(s.spectrumReal.data, s.spectrumImaginary.data);
        float* place = out + static_cast<uint64_t>(i) * s.hop;
        // The window is applied a second time here, after BuildFrame, which is why the divisor
        // sums its squares.
        for (uint64_t k = 0; k < n; ++k) place[k] += s.spectrumReal.data[k] * s.window.data[k];
      }
      for (uint64_t k = 0; k < tail; ++k) out[k] += carry[k];
      // Saved before the division below. The next chunk adds its frames to this tail and divides
      // by the completed window sum, so a tail already divided would be scaled twice.
      for (uint64_t k = 0; k < tail; ++k) carry[k] = out[static_cast<uint64_t>(frames) * s.hop + k];
      for (uint64_t k = 0; k < length; ++k) {
        // Where the windows add up to almost nothing, as at the very start of the stream, the
        // sample stays undivided instead of being hugely amplified.
        if (s.windowSum.data[k] > 0.001f) out[k] /= s.windowSum.data[k];
      }
    }
  }

  // Out: a separated channel goes to its own output channel and, when the
  // separation has fewer channels, to every channel above it.
  const int32_t outChannels = s.config.channels;
  if (emit > static_cast<int64_t>(length)) emit = static_cast<int64_t>(length);
  // The silence that completes the last chunk is not the input's.
  if (emit > s.totalIn - s.emitted) emit = s.totalIn - s.emitted;
  if (emit < 0) emit = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if ((pass == 0 && !wantVoice) || (pass == 1 && !wantBackground)) continue;
    LAudioSink* sink = pass == 0 ? s.config.voice.get() : s.config.background.get();
    if (!sink) continue;
    for (int64_t done = 0; done < emit;) {
      const int64_t count = std::min(kWriteBlockFrames, emit - done);
      for (int64_t j = 0; j < count; ++j) {
        for (int32_t o = 0; o < outChannels; ++o) {
          const LSeparationSink::Impl::Channel& channel = s.channels[std::min(o, s.separation - 1)];
          const float* out = pass == 0 ? channel.voiceOut.data : channel.backgroundOut.data;
          s.written.data[j * outChannels + o] = out[done + j];
        }
      }
      sink->Write(s.written.data, count);
      done += count;
    }
  }
  s.emitted += emit;
  return true;
}

}  // namespace

void LSeparationSink::Write(const float* buffer, int64_t frames) {
  if (!impl || finished_ || failed_ || status_ != 0 || !buffer || frames <= 0) return;
  Feed(buffer, frames, true);
}

// A null buffer feeds silence. With counted false the frames advance the blocks but not totalIn,
// so the padding is never sent out.
void LSeparationSink::Feed(const float* buffer, int64_t frames, bool counted) {
  Impl& s = *impl;
  const int32_t in = s.config.channels;
  const int32_t cs = s.separation;
  // A mapping is needed only when several input channels are separated as one.
  LChannelMapping mix = cs == in || !buffer ? nullptr : GetChannelMapping(static_cast<uint8_t>(in), 1);
  for (int64_t done = 0; done < frames;) {
    // Never crosses a block boundary, so each block is completed and handled before the next one
    // starts.
    const int64_t count = std::min(frames - done, s.hop - s.fill);
    float* to = s.block.data + s.fill * cs;
    if (!buffer) {
      std::memset(to, 0, sizeof(float) * static_cast<size_t>(count * cs));
    } else if (mix) {
      mix(buffer + done * in, to, count, in, 1);
    } else {
      std::memcpy(to, buffer + done * in, sizeof(float) * static_cast<size_t>(count * cs));
    }
    s.fill += count;
    done += count;
    if (counted) {
      s.totalIn += count;
      framesWritten += count;
    }
    if (s.fill < s.hop) continue;
    // A whole hop block: with the one before it, a frame per channel.
    if (s.completeBlocks > 0) {
      for (int32_t c = 0; c < cs; ++c) BuildFrame(s, c, s.framesInChunk);
      ++s.framesInChunk;
    }
    ++s.completeBlocks;
    // Swaps only the pointers. The stale samples now in block are harmless, as a frame is built
    // only after the whole block has been overwritten.
    std::swap(s.block.data, s.previous.data);
    s.fill = 0;
    // The first block makes no frame of its own, so a first chunk of 128 frames needs 129 blocks.
    if (s.framesInChunk == s.chunkFrames) {
      s.framesInChunk = 0;
      if (!ProcessSeparationChunk(s, s.chunkFrames, static_cast<int64_t>(s.chunkFrames) * s.hop, &status_)) {
        failed_ = true;
        return;
      }
    }
  }
}

// With hop 1024, n 2048 and 3372 frames written, three blocks are complete and fill is 300. The
// 1748 zeros complete two more, which makes 4 frames and room for 5120 samples, of which the 3372
// owed are sent.
void LSeparationSink::Flush() {
  Impl& s = *impl;
  if (s.totalIn - s.emitted <= 0) return;
  // Silence completes the open block and adds one more, so that the last
  // samples lie under two frames like every other.
  Feed(nullptr, s.hop - s.fill + s.hop, false);
  // The padding may itself have filled a chunk, which Feed has then already processed.
  if (failed_ || s.framesInChunk == 0) return;
  const int32_t frames = s.framesInChunk;
  s.framesInChunk = 0;
  if (!ProcessSeparationChunk(s, frames, s.totalIn - s.emitted, &status_)) failed_ = true;
}
