/*
 * Frames and samples are pushed into their encoders, and the packets that come out are written to
 * the container at once. Synchronous encoders are emptied after each input; asynchronous ones are
 * driven by events, so a frame goes in only when the encoder asks for it. All functions share the
 * caller's LEncodeMuxState, which owns nothing here. At the end the caller drains the video
 * encoder itself before DrainVideoEncoder, while DrainAudioEncoder does both steps.
 */
#include "export/mux/EncodeAndMux.h"

#include "base/text/Format.h"
#include "base/system/SettingsAccess.h"
#include "frame/VideoFrame.h"
#include "platform/Clock.h"

namespace {

// Waits for the next event of an asynchronous encoder; false on a refusal
// or a time-out (which is recorded).
bool NextEvent(LVideoEncoder* encoder, int32_t* type) {
  LEncoderEventWaiter* waiter = encoder->EventWaiter();
  // An event has to be requested before it can be waited for. A refused request is not recorded as
  // a time-out.
  if (!waiter || !waiter->BeginGetEvent()) return false;
  if (!waiter->WaitEvent(kEncoderEventWaitMs, type)) {
    RecordEncoderTimeout();
    return false;
  }
  return true;
}

bool WriteVideoPacket(LEncodeMuxState* state, const LStreamPacket& packet) {
  return state->writer->WritePacket(packet, state->videoStream);
}

}  // namespace

void RecordEncoderTimeout() {
  WriteSettingString(u"RDF", u"ID", u"WMFEncTO");
  LStringW time;
  AppendFormatW(&time, u"%I64d", FormatArgs(static_cast<int64_t>(PlatformTickCount64())).data());
  WriteSettingString(u"RDF", u"Time", time.c_str());
}

bool EncodeAndWriteFrame(LEncodeMuxState* state, LVideoFrame& frame) {
  // A first frame at 40 ms is encoded at 0 and again at 40. The flag is set before the inner call,
  // and the frame's time is restored even when that call fails.
  if (!state->firstFrameDone && frame.time > 0) {
    int64_t time = frame.time;
    frame.time = 0;
    state->firstFrameDone = true;
    bool ok = EncodeAndWriteFrame(state, frame);
    frame.time = time;
    if (!ok) return false;
  }
  state->firstFrameDone = true;
  if (!state->video || !state->writer) return false;
  state->lastFrameTime = frame.time;
  LVideoEncoder* encoder = state->video;
  if (encoder->IsAsync()) {
    // Finished packets are written until the encoder wants input, then the frame goes in. Its own
    // packet comes out during a later call or the drain.
    for (;;) {
      int32_t type = 0;
      if (!NextEvent(encoder, &type)) return false;
      if (type == kEncoderEventNeedInput) return encoder->EncodeFrame(frame);
      if (type == kEncoderEventDrainComplete) return true;
      if (type != kEncoderEventOutputReady) return false;
      LStreamPacket packet;
      if (!encoder->ReceivePacket(&packet) || !WriteVideoPacket(state, packet)) return false;
    }
  }
  if (!encoder->EncodeFrame(frame)) return false;
  LStreamPacket packet;
  // One frame may yield no packet, while the encoder holds frames back, or several.
  while (encoder->ReceivePacket(&packet)) {
    if (!WriteVideoPacket(state, packet)) return false;
    if (state->extra) {
      for (int32_t i = 0; i < state->extra->Count(); ++i) {
        // Extra streams are asked after each written video packet, with the time of the frame last
        // handed in rather than the packet's own.
        LStreamPacket extra;
        // A subtitle that cannot be written does not stop the picture.
        if (state->extra->PacketAt(i, state->lastFrameTime, &extra)) state->writer->WritePacket(extra, i + 3);
      }
    }
  }
  return true;
}

bool EncodeAndWriteSamples(LEncodeMuxState* state, const float* samples, int64_t frames) {
  if (!state->audio || !state->writer) return false;
  if (!state->audio->EncodeSamples(samples, frames)) return false;
  bool ok = true;
  LStreamPacket packet;
  while (state->audio->ReceivePacket(&packet))
    if (!state->writer->WritePacket(packet, state->audioStream)) ok = false;
  return ok;
}

bool DrainVideoEncoder(LEncodeMuxState* state) {
  LVideoEncoder* encoder = state->video;
  if (!encoder || !state->writer) return true;
  // Without a waiter no event can arrive, so there is nothing to drain.
  if (encoder->IsAsync() && !encoder->EventWaiter()) return true;
  for (;;) {
    if (encoder->IsAsync()) {
      int32_t type = 0;
      if (!NextEvent(encoder, &type) || type == kEncoderEventDrainComplete) return true;
      // Requests for input are passed over, as no more frames will come.
      if (type != kEncoderEventOutputReady) continue;
    }
    LStreamPacket packet;
    if (!encoder->ReceivePacket(&packet)) return true;
    if (!WriteVideoPacket(state, packet)) return false;
  }
}

bool DrainAudioEncoder(LEncodeMuxState* state) {
  if (!state->audio || !state->writer) return true;
  // Packets are still collected after a failed Drain, but the result stays false.
  bool ok = state->audio->Drain();
  LStreamPacket packet;
  while (state->audio->ReceivePacket(&packet))
    if (!state->writer->WritePacket(packet, state->audioStream)) ok = false;
  return ok;
}
