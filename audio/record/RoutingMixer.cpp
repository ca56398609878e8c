/*
 * Mixes the routed channels of several inputs into one interleaved float stream. The list owns the
 * inputs and guards them with its lock; the mixer works on snapshots of it, so a stream can be
 * replaced while a read is under way. Only the constructor converts sample rates, so a stream set
 * later must already have the mixer's rate. Read adds each input through its routes and gains,
 * while position, length and seek are worked out from the inputs' own positions and lengths.
 */
#include "audio/record/RoutingMixer.h"

#include <algorithm>
#include <cmath>

#include "audio/SourceFormatConversion.h"
#include "base/containers/CheckedAlloc.h"

LMixerInput::LMixerInput(const LAudioSourceRef& s, int32_t id) : id(id), stream(s.get() ? s : LAudioSourceRef(nullptr)) {}

LMixerInputList::~LMixerInputList() {
  for (LMixerInput* in : inputs) delete in;
}

void LMixerInputList::AddInput(const LAudioSourceRef& stream, int32_t id) {
  std::lock_guard<std::mutex> hold(lock);
  bool found = false;
  for (LMixerInput* in : inputs)
    if (in->id == id) {
      found = true;
      if (in->stream.get() != stream.get()) in->stream = stream;
    }
  if (found) return;
  LMixerInput* fresh = CheckedNew<LMixerInput>(stream, id);
  if (fresh) inputs.insert(inputs.begin(), fresh);
}

// Goes by id 0, not by place in the list; without such an input nothing changes.
void LMixerInputList::SetFirstInputStream(const LAudioSourceRef& stream) {
  std::lock_guard<std::mutex> hold(lock);
  for (LMixerInput* in : inputs)
    if (in->id == 0) {
      if (in->stream.get() != stream.get()) in->stream = stream;
      return;
    }
}

void LMixerInputList::AddRoute(int32_t id, int32_t inputChannel, int32_t outputChannel) {
  std::lock_guard<std::mutex> hold(lock);
  // 255 is the last index of the routes table. The output channel is not checked here, since Read
  // skips those the mixer lacks.
  if (inputChannel < 0 || inputChannel > 255) return;
  for (LMixerInput* in : inputs)
    if (in->id == id) {
      std::vector<int32_t>& r = in->routes[inputChannel];
      // A route listed twice would be added twice by Read and come out at double amplitude.
      if (r.size() < 256 && std::find(r.begin(), r.end(), outputChannel) == r.end()) r.push_back(outputChannel);
      return;
    }
}

// The input pointers are not owning. They stay valid as long as the list, because only its
// destructor deletes inputs.
std::vector<std::pair<LMixerInput*, LAudioSourceRef>> LMixerInputList::Snapshot() {
  std::lock_guard<std::mutex> hold(lock);
  std::vector<std::pair<LMixerInput*, LAudioSourceRef>> out;
  for (LMixerInput* in : inputs) out.emplace_back(in, in->stream);
  return out;
}

LRoutingMixerSource::LRoutingMixerSource(LMixerInputList* list, int32_t rate, uint8_t channelCount,
                                         const uint8_t* mode)
    : list(list), mode(mode) {
  sampleRate = rate;
  channels = channelCount;
  DefaultInvalidFormat();
  {
    std::lock_guard<std::mutex> hold(list->lock);
    for (LMixerInput* in : list->inputs)
      if (in->stream->sampleRate != sampleRate) {
        LAudioSourceRef converted = in->stream;
        ConvertAudioSourceFormat(sampleRate, converted->channels, &converted);
        in->stream = converted;
      }
  }
  scratch.assign(static_cast<size_t>(kScratchSamples), 0.0f);
}

void LRoutingMixerSource::Read(float* buffer, int64_t frames) {
  // Every input is added onto this silence, which is also the result when no input plays.
  std::fill(buffer, buffer + frames * channels, 0.0f);
  for (auto& [input, stream] : list->Snapshot()) {
    if (stream->state != 0) continue;
    // At least 1, as it divides the scratch size below. A stereo input is read in pieces of up to
    // 2097152 / 2 = 1048576 frames.
    const int32_t n = std::max<int32_t>(stream->channels, 1);
    for (int64_t done = 0; done < frames;) {
      // The scratch holds frames × channels of one input at most.
      const int64_t count = std::min<int64_t>(frames - done, kScratchSamples / n);
      stream->Read(scratch.data(), count);
      for (int32_t i = 0; i < n; ++i) {
        for (int32_t o : input->routes[i]) {
          // Routes beyond the mixer's channels are refused here.
          if (o < 0 || o >= channels) continue;
          // Decibels become a factor: 0 gives 1 and takes the plain loop, -20 gives 0.1, and -127
          // or less mutes the route.
          const int8_t db = input->gain[i][o];
          const float g = db <= -127 ? 0.0f : static_cast<float>(std::pow(10.0, db / 20.0));
          float* out = buffer + done * channels + o;
          const float* in = scratch.data() + i;
          if (g == 1.0f)
            for (int64_t t = 0; t < count; ++t) out[t * channels] += in[t * n];
          else
            for (int64_t t = 0; t < count; ++t) out[t * channels] += in[t * n] * g;
        }
      }
      done += count;
    }
  }
}

// The input that is furthest along sets the position of the mix; 0 without inputs.
int64_t LRoutingMixerSource::GetPosition() {
  int64_t p = 0;
  for (auto& [input, stream] : list->Snapshot()) p = std::max(p, stream->GetPosition());
  return p;
}

int64_t LRoutingMixerSource::GetLength() {
  auto inputs = list->Snapshot();
  // The byte is read on each call, so the caller can switch the rule. Here the input with the
  // least left ends the mix: with A at 100 of 500 and B at 300 of 400, 100 frames are left, and
  // the length is 300 + 100 = 400.
  if (mode && *mode) {
    int64_t least = -1;
    bool any = false;
    for (auto& [input, stream] : inputs) {
      if (stream->state != 0 || stream->Control(8, nullptr, 0)) continue;
      int64_t left = stream->GetLength() - stream->GetPosition();
      least = any ? std::min(least, left) : left;
      any = true;
    }
    return least + GetPosition();
  }
  // One input with this length gives it to the whole mix, before any of the sums below.
  for (auto& [input, stream] : inputs)
    if (stream->GetLength() == 2147483647) return 2147483647;
  LAudioSource* longest = nullptr;
  for (auto& [input, stream] : inputs) {
    if (stream->state != 0) continue;
    if (!longest || stream->GetLength() > longest->GetLength() ||
        (stream->GetLength() == longest->GetLength() &&
         stream->GetLength() - stream->GetPosition() < longest->GetLength() - longest->GetPosition()))
      longest = stream.get();
  }
  if (!longest) return 0;
  // The longest input's length grows until it covers the input with the most left. With the
  // longest at 900 of 1000 and another at 200 of 500, the other has 300 left against 100, so the
  // result is 1200.
  int64_t result = longest->GetLength();
  int64_t a = result - longest->GetPosition();
  for (auto& [input, stream] : inputs) {
    if (stream->state != 0 || stream.get() == longest) continue;
    const int64_t c = stream->GetLength() - stream->GetPosition();
    if (c > a) {
      result += c - a;
      a = c;
    }
  }
  return result;
}

// Moves all inputs by the same distance, which keeps their offsets: with the furthest at 300, a
// seek to 250 takes an input at 100 to 50. None goes past its own length.
void LRoutingMixerSource::Seek(int64_t frame) {
  auto inputs = list->Snapshot();
  int64_t p = 0;
  for (auto& [input, stream] : inputs) p = std::max(p, stream->GetPosition());
  for (auto& [input, stream] : inputs) {
    int64_t target = std::min(stream->GetPosition() + frame - p, stream->GetLength());
    stream->Seek(target);
  }
}

bool LRoutingMixerSource::Control(int32_t request, void* data, int64_t extra) {
  auto inputs = list->Snapshot();
  if (inputs.empty()) return false;
  // Stops at the first refusal; the inputs before it have already handled the request.
  for (auto& [input, stream] : inputs)
    if (!stream->Control(request, data, extra)) return false;
  return true;
}

bool LRoutingMixerSource::IsLive() {
  for (auto& [input, stream] : list->Snapshot())
    if (stream->IsLive()) return true;
  return false;
}

void LRoutingMixerSource::Wait(int32_t milliseconds) {
  for (auto& [input, stream] : list->Snapshot())
    if (stream->IsLive()) stream->Wait(milliseconds);
}
